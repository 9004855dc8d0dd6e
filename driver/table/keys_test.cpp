#include "driver/table/keys.h"
#include "driver/bytes.h"

#include <gtest/gtest.h>

#include <cstring>

#include "driver/pagefile/access.h"
#include "driver/table/definition_builder.h"
#include "driver/table/key_encoding.h"
#include "driver/table/rebuild.h"
#include "driver/table/table.h"
#include "tests/support/files.h"

namespace larkspur {
namespace {

constexpr unsigned kRW =
    platform::OpenMode::ReadWrite | platform::OpenMode::DenyNone | platform::OpenMode::Create;

// ID LONG at 0, NAME STRING(10) at 4, TEAM LONG at 14: 18 bytes.
Definition playerDefinition() {
  DefinitionBuilder b(18);
  b.field(FieldType::Long, 0, 4, "P:ID");
  b.field(FieldType::String, 4, 10, "P:NAME");
  b.field(FieldType::Long, 14, 4, "P:TEAM");
  b.key(KeyFlag::Primary, 0);                            // 0: unique id
  b.key(KeyFlag::Optional | KeyFlag::NoCase, 1);         // 1: unique name, blanks left out
  b.key(KeyFlag::Duplicates, 2);                         // 2: team
  b.key(KeyFlag::Duplicates | KeyFlag::RebuildOnly, 2);  // 3: kept only by rebuild
  return b.definition();
}

Bytes player(int32_t id, const char* name, int32_t team) {
  Bytes r(18, '\0');
  std::memcpy(r.data(), &id, 4);
  Bytes n(name);
  n.resize(10, ' ');
  std::memcpy(r.data() + 4, n.data(), 10);
  std::memcpy(r.data() + 14, &team, 4);
  return r;
}

class Keys : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pf_.open(dir_.file("K.LKF"), "", kRW), 0);
    access_ = std::make_unique<Access>(pf_, true);
    t_ = createTable(pf_, "UNNAMED", def_);
  }
  void TearDown() override { access_.reset(); }
  // Adds a record under a new number; returns the result and the number.
  int add(const Bytes& image, uint32_t* number = nullptr, bool append = false) {
    uint32_t r = pf_.nextNumber();
    if (number) *number = r;
    int rc = updateKeys(table(), bytePtr(image), nullptr, r, append);
    if (rc == 0) putRecord(pf_, t_, r, image);
    return rc;
  }
  KeyedTable table() { return KeyedTable{pf_, t_, def_, false}; }
  // Every index entry of the table (key numbers below 0xF3), and the key counters.
  std::vector<std::pair<Bytes, Bytes>> indexEntries(uint8_t k) {
    Bytes prefix = dataKey(t_, 0).substr(0, 4) + char(k);
    return entriesWithPrefix(pf_, prefix);
  }
  uint32_t count(uint8_t k) { return getCounter(pf_, t_, k)->count; }
  uint32_t mark(uint8_t k) { return getCounter(pf_, t_, k)->oldestUnindexed; }

  lktest::TempDir dir_;
  PageFile pf_;
  std::unique_ptr<Access> access_;
  Definition def_ = playerDefinition();
  uint32_t t_ = 0;
};

TEST_F(Keys, AddsIndexEveryKeyAndCountsTheEntries) {
  ASSERT_EQ(add(player(7, "Ruth", 1)), 0);
  ASSERT_EQ(add(player(3, "Cobb", 2)), 0);
  ASSERT_EQ(add(player(5, "", 1)), 0);  // blank name: left out of key 1
  EXPECT_EQ(count(0), 3u);
  EXPECT_EQ(count(1), 2u);
  EXPECT_EQ(count(2), 3u);
  EXPECT_EQ(indexEntries(1).size(), 2u);
  // Key 0 orders by the LONG value, its data is the record number.
  auto ids = indexEntries(0);
  ASSERT_EQ(ids.size(), 3u);
  EXPECT_LT(ids[0].first, ids[1].first);
  EXPECT_EQ(ids[0].second.size(), 4u);
  // Key 3 is kept only by rebuild: nothing indexed, the mark says from which record.
  EXPECT_TRUE(indexEntries(3).empty());
  EXPECT_EQ(mark(3), t_ + 1);
}

TEST_F(Keys, DuplicatesFollowRecordNumberOrder) {
  uint32_t r1, r2, r3;
  ASSERT_EQ(add(player(1, "A", 9), &r1), 0);
  ASSERT_EQ(add(player(2, "B", 9), &r2), 0);
  ASSERT_EQ(add(player(3, "C", 9), &r3), 0);
  auto team = indexEntries(2);
  ASSERT_EQ(team.size(), 3u);
  uint32_t expect[] = {r1, r2, r3};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(readNumber(bytePtr(team[i].first) + team[i].first.size() - 4), expect[i]);
    EXPECT_TRUE(team[i].second.empty());  // a key with duplicates carries no data
  }
}

TEST_F(Keys, ACaseOnlyDuplicateIsRefusedAndEveryKeyStaysAsItWas) {
  ASSERT_EQ(add(player(1, "Smith", 1)), 0);
  std::vector<std::vector<std::pair<Bytes, Bytes>>> before;
  for (uint8_t k = 0; k < 4; ++k) before.push_back(indexEntries(k));
  uint32_t counts[4] = {count(0), count(1), count(2), count(3)};

  EXPECT_EQ(add(player(2, "SMITH", 4)), 40);  // key 0 was changed before key 1 refused it
  for (uint8_t k = 0; k < 4; ++k) {
    EXPECT_EQ(indexEntries(k), before[k]) << "key " << int(k);
    EXPECT_EQ(count(k), counts[k]) << "key " << int(k);
  }
  EXPECT_TRUE(isDuplicate(table(), 1, bytePtr(player(9, "smith", 0)), 0));
  EXPECT_FALSE(isDuplicate(table(), 1, bytePtr(player(9, "Smythe", 0)), 0));
  EXPECT_FALSE(isDuplicate(table(), 1, bytePtr(player(9, "", 0)), 0));   // empty optional value
  EXPECT_FALSE(isDuplicate(table(), 2, bytePtr(player(9, "x", 1)), 0));  // duplicates allowed
  EXPECT_FALSE(isDuplicate(table(), 0, bytePtr(player(1, "x", 1)), t_ + 1));  // its own record
  EXPECT_TRUE(isDuplicate(table(), 0, bytePtr(player(1, "x", 1)), t_ + 99));
}

TEST_F(Keys, ChangesMoveEntriesAndDeletesRemoveThem) {
  uint32_t r;
  Bytes before = player(4, "Young", 1);
  ASSERT_EQ(add(before, &r), 0);
  Bytes after = player(4, "", 2);  // same id, name blanked, team changed
  ASSERT_EQ(updateKeys(table(), bytePtr(after), bytePtr(before), r, false), 0);
  EXPECT_EQ(count(0), 1u);
  EXPECT_EQ(count(1), 0u);
  EXPECT_TRUE(indexEntries(1).empty());
  auto team = indexEntries(2);
  ASSERT_EQ(team.size(), 1u);
  EXPECT_EQ(team[0].first, buildKeyEntry(t_, 2, def_.keys[2], def_.fields, bytePtr(after), r, false)
                               .bytes.substr(0, team[0].first.size()));
  ASSERT_EQ(updateKeys(table(), nullptr, bytePtr(after), r, false), 0);
  for (uint8_t k = 0; k < 3; ++k) {
    EXPECT_TRUE(indexEntries(k).empty());
    EXPECT_EQ(count(k), 0u);
  }
}

TEST_F(Keys, AppendingMarksKeysInsteadOfIndexing) {
  uint32_t first, second;
  ASSERT_EQ(add(player(1, "A", 1), &first, /*append=*/true), 0);
  ASSERT_EQ(add(player(2, "B", 1), &second, true), 0);
  for (uint8_t k = 0; k < 4; ++k) {
    EXPECT_TRUE(indexEntries(k).empty());
    EXPECT_EQ(mark(k), first) << "key " << int(k);  // the oldest unindexed record stays
  }
}

TEST_F(Keys, RebuildIndexesAppendedRecordsAndClearsTheMark) {
  for (int i = 0; i < 5; ++i)
    ASSERT_EQ(add(player(i, ("P" + std::to_string(i)).c_str(), i % 2)), 0);
  for (int i = 5; i < 15; ++i)
    ASSERT_EQ(add(player(i, ("P" + std::to_string(i)).c_str(), i % 2), nullptr, true), 0);
  ASSERT_EQ(count(2), 5u);
  ASSERT_NE(mark(2), 0u);
  for (uint8_t k = 0; k < 4; ++k) ASSERT_EQ(rebuildKey(table(), k, pf_), 0) << int(k);
  for (uint8_t k = 0; k < 4; ++k) {
    EXPECT_EQ(count(k), 15u) << "key " << int(k);
    EXPECT_EQ(mark(k), 0u) << "key " << int(k);
    EXPECT_EQ(indexEntries(k).size(), 15u) << "key " << int(k);
  }
  // A complete key is left alone.
  EXPECT_EQ(rebuildKey(table(), 0, pf_), 0);
  EXPECT_EQ(count(0), 15u);
}

TEST_F(Keys, RebuildStopsAtTheFirstDuplicateOfAUniqueKey) {
  uint32_t r1, r2, r3;
  ASSERT_EQ(add(player(1, "Same", 1), &r1, true), 0);
  ASSERT_EQ(add(player(2, "Other", 1), &r2, true), 0);
  ASSERT_EQ(add(player(3, "SAME", 1), &r3, true), 0);  // equal to r1 when case is ignored
  EXPECT_EQ(rebuildKey(table(), 1, pf_), 40);
  EXPECT_EQ(mark(1), r3);                 // incomplete from the duplicate on
  EXPECT_EQ(indexEntries(1).size(), 2u);  // r1 and r2
  EXPECT_EQ(count(1), 2u);
  EXPECT_EQ(rebuildKey(table(), 0, pf_), 0);  // the id key has no duplicates
  EXPECT_EQ(count(0), 3u);
}

TEST_F(Keys, RebuildWorksInBatchesOverManyRecords) {
  // Key 2 values are 4 bytes: a batch holds 1,000,000 / 40 = 25,000 records.
  for (int i = 0; i < 60000; ++i) {
    uint32_t r = pf_.nextNumber();
    putRecord(pf_, t_, r, player(i, "", i % 100));
    addToCount(pf_, t_, Stream::Data, 1);
    if (i == 0) lowerOldestUnindexed(pf_, t_, 2, r);
  }
  ASSERT_EQ(rebuildKey(table(), 2, pf_), 0);
  EXPECT_EQ(count(2), 60000u);
  EXPECT_EQ(mark(2), 0u);
  auto team = indexEntries(2);
  ASSERT_EQ(team.size(), 60000u);
  for (size_t i = 1; i < team.size(); ++i) ASSERT_LT(team[i - 1].first, team[i].first);
}

}  // namespace
}  // namespace larkspur

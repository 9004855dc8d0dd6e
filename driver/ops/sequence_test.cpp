#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "driver/ops/table_handle.h"
#include "driver/pagefile/access.h"
#include "driver/table/definition_builder.h"
#include "driver/table/table.h"
#include "platform/os/code_page.h"
#include "tests/support/files.h"

namespace larkspur {
namespace {

constexpr unsigned kOpen = platform::OpenMode::ReadWrite | platform::OpenMode::DenyNone;
constexpr unsigned kCreate = kOpen | platform::OpenMode::Create;

// ID LONG at 0, TEAM LONG at 4, NAME STRING(8) at 8: 16 bytes.
constexpr int kById = 0, kByTeam = 1, kByName = 2;
Definition playerDefinition() {
  DefinitionBuilder b(16);
  b.field(FieldType::Long, 0, 4, "P:ID");
  b.field(FieldType::Long, 4, 4, "P:TEAM");
  b.field(FieldType::String, 8, 8, "P:NAME");
  b.key(KeyFlag::Primary, 0);                     // unique id
  b.key(KeyFlag::Duplicates, 1);                  // team, equal teams in record order
  b.key(KeyFlag::Optional | KeyFlag::NoCase, 2);  // name, blank names left out
  return b.definition();
}

struct Player {
  int32_t id, team;
  const char* name;
};

// One table with its own record buffer.
struct Table {
  uint8_t buffer[16] = {};
  TableHandle handle;

  explicit Table(const std::string& declared, uint8_t attributes = TableHandle::kCreateAllowed)
      : handle(declared, "", attributes, buffer, playerDefinition()) {}

  void set(const Player& p) {
    std::memcpy(buffer, &p.id, 4);
    std::memcpy(buffer + 4, &p.team, 4);
    std::string n(p.name);
    n.resize(8, ' ');
    std::memcpy(buffer + 8, n.data(), 8);
  }
  uint32_t add(const Player& p) {
    set(p);
    EXPECT_EQ(handle.add(), 0);
    return handle.currentRecord();
  }
  int32_t id() const {
    int32_t v;
    std::memcpy(&v, buffer, 4);
    return v;
  }
  // The ids met stepping until the end; the step that ends, and one more, give 33.
  std::vector<int32_t> walk(bool forwards) {
    std::vector<int32_t> ids;
    int rc = 0;
    for (int i = 0; i < 20; ++i) {
      rc = forwards ? handle.next() : handle.previous();
      if (rc != 0) break;
      ids.push_back(id());
    }
    EXPECT_EQ(rc, Result::NoRecord);
    EXPECT_FALSE(handle.recordCurrent());
    EXPECT_EQ(forwards ? handle.next() : handle.previous(), Result::NoRecord);
    return ids;
  }
};

// Two tables in one file, so that every walk has neighbours that are not its records: the
// tested table B follows table A, whose counters, definition and memo-free data lie right
// before B's index entries. Records of the two tables are added alternately, so B's record
// numbers have gaps.
//
// B in record order:   30 10 20 40 50          (records r[0] .. r[4])
// B by id:             10 20 30 40 50
// B by team:           10 40 | 30 20 50        (team 1 | team 2, each in record order)
// B by name:           20 (Aaron) 30 (Cobb) 50 (Mays) 10 (ruth); 40 has no name
class Sequences : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(a_.handle.open(kCreate), 0);
    ASSERT_EQ(b_.handle.open(kCreate), 0);
    const Player players[] = {
        {30, 2, "Cobb"}, {10, 1, "ruth"}, {20, 2, "Aaron"}, {40, 1, ""}, {50, 2, "Mays"}};
    for (const Player& p : players) {
      a_.add({p.id + 1, p.team, p.name});
      r_.push_back(b_.add(p));
    }
  }

  lktest::TempDir dir_;
  std::string file_ = dir_.file("S.LKF");
  Table a_{file_};
  Table b_{file_ + "\\!TEAMB"};
  std::vector<uint32_t> r_;
};

TEST(SequenceEmpty, StepsFindNothingAndTheEndTestsSayso) {
  lktest::TempDir dir;
  Table t(dir.file("E.LKF"));
  ASSERT_EQ(t.handle.open(kCreate), 0);
  t.handle.startRecordOrder();
  EXPECT_TRUE(t.handle.atEnd());
  EXPECT_TRUE(t.handle.atStart());
  EXPECT_EQ(t.handle.next(), Result::NoRecord);
  EXPECT_EQ(t.handle.previous(), Result::NoRecord);
  t.handle.startOfKey(kByTeam);
  EXPECT_TRUE(t.handle.atEnd());
  EXPECT_EQ(t.handle.next(), Result::NoRecord);
  t.handle.recordOrderFrom(5);
  EXPECT_EQ(t.handle.next(), Result::NoRecord);
}

TEST_F(Sequences, EveryModeForwardsAndBackwards) {
  struct Case {
    const char* what;
    std::function<void()> set;
    std::vector<int32_t> forwards, backwards;
  };
  TableHandle& h = b_.handle;
  auto byValue = [&](Player p, std::function<void()> then) {
    return [=, this] {
      b_.set(p);
      then();
    };
  };
  const uint32_t beyond = r_[4] + 100, before = r_[0] - 1;
  const Case cases[] = {
      {"start of record order",
       [&] { h.startRecordOrder(); },
       {30, 10, 20, 40, 50},
       {50, 40, 20, 10, 30}},
      {"record order from a record",
       [&] { h.recordOrderFrom(int32_t(r_[2])); },
       {20, 40, 50},
       {20, 10, 30}},
      {"record order from a number between records",
       [&] { h.recordOrderFrom(int32_t(r_[2] + 1)); },
       {40, 50},
       {20, 10, 30}},
      {"record order from 0 is its start",
       [&] { h.recordOrderFrom(0); },
       {30, 10, 20, 40, 50},
       {50, 40, 20, 10, 30}},
      // Forwards from beyond the last record the last record is reached.
      {"record order from beyond the last",
       [&] { h.recordOrderFrom(int32_t(beyond)); },
       {50},
       {50, 40, 20, 10, 30}},
      // Backwards from before the first record there is none.
      {"record order from before the first",
       [&] { h.recordOrderFrom(int32_t(before)); },
       {30, 10, 20, 40, 50},
       {}},
      // The first (last) team 1 record, then record order from it.
      {"record order from a duplicated value",
       byValue({0, 1, ""}, [&] { h.recordOrderFromKeyValue(kByTeam); }),
       {10, 20, 40, 50},
       {40, 20, 10, 30}},
      {"record order from a unique value",
       byValue({20, 0, ""}, [&] { h.recordOrderFromKeyValue(kById); }),
       {20, 40, 50},
       {20, 10, 30}},
      {"record order from a missing unique value",
       byValue({35, 0, ""}, [&] { h.recordOrderFromKeyValue(kById); }),
       {40, 50},
       {30}},
      {"start of the id key",
       [&] { h.startOfKey(kById); },
       {10, 20, 30, 40, 50},
       {50, 40, 30, 20, 10}},
      {"start of the team key",
       [&] { h.startOfKey(kByTeam); },
       {10, 40, 30, 20, 50},
       {50, 20, 30, 40, 10}},
      {"start of the optional name key",
       [&] { h.startOfKey(kByName); },
       {20, 30, 50, 10},
       {10, 50, 30, 20}},
      {"key order from a duplicated value",
       byValue({0, 2, ""}, [&] { h.keyOrderFromKeyValue(kByTeam); }),
       {30, 20, 50},
       {50, 20, 30, 40, 10}},
      {"key order from the first duplicated value",
       byValue({0, 1, ""}, [&] { h.keyOrderFromKeyValue(kByTeam); }),
       {10, 40, 30, 20, 50},
       {40, 10}},
      {"key order from a missing unique value",
       byValue({35, 0, ""}, [&] { h.keyOrderFromKeyValue(kById); }),
       {40, 50},
       {30, 20, 10}},
      {"key order from a text value in other letter case",
       byValue({0, 0, "COBB"}, [&] { h.keyOrderFromKeyValue(kByName); }),
       {30, 50, 10},
       {30, 20}},
      {"key order from a value and record",
       byValue({0, 2, ""}, [&] { h.keyOrderFromKeyValueAndRecord(kByTeam, int32_t(r_[2])); }),
       {20, 50},
       {20, 30, 40, 10}},
      {"key order from a value and a record without that entry",
       byValue({0, 2, ""}, [&] { h.keyOrderFromKeyValueAndRecord(kByTeam, int32_t(r_[1])); }),
       {20, 50},
       {30, 40, 10}},
      {"key order from a record",
       [&] { h.keyOrderFromRecord(kByTeam, int32_t(r_[2])); },
       {20, 50},
       {20, 30, 40, 10}},
      {"key order from a record in a unique key",
       [&] { h.keyOrderFromRecord(kById, int32_t(r_[0])); },
       {30, 40, 50},
       {30, 20, 10}},
      // A missing record, or one the optional key leaves out: the last entry of the key.
      {"key order from a missing record",
       [&] { h.keyOrderFromRecord(kByTeam, int32_t(beyond)); },
       {50},
       {50, 20, 30, 40, 10}},
      {"key order from a record outside the key",
       [&] { h.keyOrderFromRecord(kByName, int32_t(r_[3])); },
       {10},
       {10, 50, 30, 20}},
      {"key order from record 0 is the key's start",
       [&] { h.keyOrderFromRecord(kByTeam, 0); },
       {10, 40, 30, 20, 50},
       {50, 20, 30, 40, 10}},
  };
  for (const Case& c : cases) {
    for (bool forwards : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (forwards ? ", forwards" : ", backwards"));
      const auto& expected = forwards ? c.forwards : c.backwards;
      c.set();
      // Testing for an end, either way, does not move the sequence.
      EXPECT_EQ(h.atEnd(), c.forwards.empty());
      EXPECT_EQ(h.atStart(), c.backwards.empty());
      EXPECT_EQ(b_.walk(forwards), expected);
    }
  }
}

TEST_F(Sequences, EndTestsLookFromWhereTheSequenceStands) {
  TableHandle& h = b_.handle;
  h.startOfKey(kById);
  ASSERT_EQ(h.next(), 0);  // 10
  EXPECT_TRUE(h.atStart());
  EXPECT_FALSE(h.atEnd());
  h.recordOrderFrom(int32_t(r_[4]));
  ASSERT_EQ(h.next(), 0);  // the last record
  EXPECT_TRUE(h.atEnd());
  EXPECT_FALSE(h.atStart());
  EXPECT_EQ(b_.id(), 50);
}

TEST_F(Sequences, APositionReturnsToItsEntryAfterOtherRecordsWereAdded) {
  TableHandle& h = b_.handle;
  ASSERT_EQ(h.fetchRecord(r_[2]), 0);  // id 20, team 2
  const std::string team = h.keyPosition(kByTeam), id = h.keyPosition(kById), record = h.position();
  // Records on both sides of it in both keys; then the table is opened again.
  b_.add({15, 2, "Ott"});
  b_.add({25, 1, "Foxx"});
  b_.add({5, 2, "Gehrig"});
  h.close();
  ASSERT_EQ(h.open(kOpen), 0);

  ASSERT_EQ(h.keyOrderFromPosition(kByTeam, team), 0);
  EXPECT_EQ(b_.walk(true), (std::vector<int32_t>{20, 50, 15, 5}));
  ASSERT_EQ(h.keyOrderFromPosition(kByTeam, team), 0);
  EXPECT_EQ(b_.walk(false), (std::vector<int32_t>{20, 30, 25, 40, 10}));
  ASSERT_EQ(h.keyOrderFromPosition(kById, id), 0);
  EXPECT_EQ(b_.walk(true), (std::vector<int32_t>{20, 25, 30, 40, 50}));
  ASSERT_EQ(h.recordOrderFromPosition(record), 0);
  EXPECT_EQ(b_.walk(true), (std::vector<int32_t>{20, 40, 50, 15, 25, 5}));

  // A string that is not a position of the key sets nothing.
  h.startOfKey(kById);
  EXPECT_NE(h.keyOrderFromPosition(kByTeam, id + "x"), 0);
  EXPECT_NE(h.recordOrderFromPosition("abc"), 0);
  ASSERT_EQ(h.next(), 0);
  EXPECT_EQ(b_.id(), 5);
}

TEST_F(Sequences, SkipMovesWithoutFetchingAndStopsAtAnEnd) {
  TableHandle& h = b_.handle;
  h.startOfKey(kById);
  b_.set({99, 9, "x"});
  h.skip(2);  // past 10 and 20
  EXPECT_EQ(b_.id(), 99);
  ASSERT_EQ(h.next(), 0);
  EXPECT_EQ(b_.id(), 30);
  h.skip(-2);  // back over 20 to 10
  ASSERT_EQ(h.next(), 0);
  EXPECT_EQ(b_.id(), 20);
  h.skip(100);  // stops at 50
  EXPECT_TRUE(h.atEnd());
  ASSERT_EQ(h.previous(), 0);
  EXPECT_EQ(b_.id(), 40);
  h.skip(-100);  // stops at 10
  EXPECT_TRUE(h.atStart());
  ASSERT_EQ(h.next(), 0);
  EXPECT_EQ(b_.id(), 20);

  // From the start of record order the first skip lands on the first record.
  h.startRecordOrder();
  h.skip(1);
  ASSERT_EQ(h.next(), 0);
  EXPECT_EQ(b_.id(), 10);
  // A skip in mode 4 continues in record order from the record found.
  b_.set({0, 1, ""});
  h.recordOrderFromKeyValue(kByTeam);
  h.skip(1);  // stands on id 10 (the first of team 1), in record order
  ASSERT_EQ(h.next(), 0);
  EXPECT_EQ(b_.id(), 20);
}

// Index entries whose data record disappeared behind the engine's back.
TEST_F(Sequences, StepsPassOverIndexEntriesWithoutTheirRecord) {
  TableHandle& h = b_.handle;
  {
    Access a(*h.pageFile(), true);
    ASSERT_TRUE(deleteRecord(*h.pageFile(), h.tableNumber(), r_[2]));  // id 20
    ASSERT_TRUE(deleteRecord(*h.pageFile(), h.tableNumber(), r_[4]));  // id 50, last by id
    ASSERT_EQ(a.end(), 0);
  }
  h.startOfKey(kByTeam);
  EXPECT_EQ(b_.walk(true), (std::vector<int32_t>{10, 40, 30}));
  h.startOfKey(kByTeam);
  EXPECT_EQ(b_.walk(false), (std::vector<int32_t>{30, 40, 10}));
  h.startOfKey(kById);
  EXPECT_EQ(b_.walk(false), (std::vector<int32_t>{40, 30, 10}));
  h.startRecordOrder();
  EXPECT_EQ(b_.walk(true), (std::vector<int32_t>{30, 10, 40}));

  // A value whose entry is dangling: the walk goes on from it.
  b_.set({20, 0, ""});
  h.keyOrderFromKeyValue(kById);
  EXPECT_EQ(b_.walk(true), (std::vector<int32_t>{30, 40}));
  b_.set({20, 0, ""});
  h.recordOrderFromKeyValue(kById);
  EXPECT_EQ(b_.walk(true), (std::vector<int32_t>{30, 10, 40}));
  // Only dangling entries ahead: the end.
  b_.set({50, 0, ""});
  h.keyOrderFromKeyValue(kById);
  EXPECT_TRUE(h.atEnd());
  EXPECT_EQ(h.next(), Result::NoRecord);
  h.startOfKey(kById);
  h.skip(3);  // 10, 30, 40: the dangling 20 and 50 do not count
  EXPECT_TRUE(h.atEnd());
}

// A table that stores its text in the OEM set: a sequence set from the buffer's value, or from
// a record, meets the index entries built from the stored text.
TEST(SequenceOem, ValuesAndRecordsFindTheirEntries) {
  if (!platform::codePagesAvailable()) GTEST_SKIP() << "no code page converters";
  lktest::TempDir dir;
  Table t(dir.file("O.LKF"), TableHandle::kCreateAllowed | TableHandle::kOem);
  ASSERT_EQ(t.handle.open(kCreate), 0);
  t.add({1, 1, "Zorn"});
  uint32_t mueller = t.add({2, 1, "M\xFCller"});  // u with diaeresis in the ANSI set
  t.add({3, 1, "Abel"});
  t.set({0, 0, "M\xFCller"});
  t.handle.keyOrderFromKeyValue(kByName);
  EXPECT_EQ(t.walk(true), (std::vector<int32_t>{2, 1}));
  t.handle.keyOrderFromRecord(kByName, int32_t(mueller));
  EXPECT_EQ(t.walk(false), (std::vector<int32_t>{2, 3}));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(t.buffer) + 8, 8), "Abel    ");
}

TEST_F(Sequences, TheOtherTableOfTheFileIsWalkedByItself) {
  TableHandle& h = a_.handle;
  h.startRecordOrder();
  EXPECT_EQ(a_.walk(true), (std::vector<int32_t>{31, 11, 21, 41, 51}));
  h.startOfKey(kById);
  EXPECT_EQ(a_.walk(false), (std::vector<int32_t>{51, 41, 31, 21, 11}));
  h.startOfKey(kByName);
  EXPECT_EQ(a_.walk(true), (std::vector<int32_t>{21, 31, 51, 11}));
}

}  // namespace
}  // namespace larkspur

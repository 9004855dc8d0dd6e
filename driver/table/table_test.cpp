/*
 * Checks the table layer against a real page file in a temporary directory. The fixture keeps an
 * access open for the whole test, and reopen() commits, closes and opens the file again, so
 * assertions after it see what was stored and not just pages in memory. Record numbers and table
 * numbers come from the same counter, which several tests rely on to predict them.
 */
#include "driver/table/table.h"

#include <gtest/gtest.h>

#include "driver/lkfbt/tree.h"
#include "driver/pagefile/access.h"
#include "driver/table/definition.h"
#include "tests/support/files.h"

namespace larkspur {
namespace {

// Create lets SetUp make the file; reopen() uses the same mode on the file that then exists.
constexpr unsigned kRW =
    platform::OpenMode::ReadWrite | platform::OpenMode::DenyNone | platform::OpenMode::Create;

TEST(TableName, SplitsAtBackslashBangAndCompletesTheExtension) {
  // The cases include a dot in a folder name, which is no extension, and a separator with nothing
  // after it, which gives an empty table name.
  struct Case {
    const char *declared, *file, *table;
  } cases[] = {
      {"GAMES", "GAMES.LKF", "UNNAMED"},
      {"GAMES\\!OLD", "GAMES.LKF", "OLD"},
      {"games.lkf\\!OLD", "games.lkf", "OLD"},
      {"data/TEAMS.DAT", "data/TEAMS.DAT", "UNNAMED"},
      {"old.dir/TEAMS", "old.dir/TEAMS.LKF", "UNNAMED"},
      {"C\\!", "C.LKF", ""},
      {"DATA\\GAMES\\!OLD", "DATA/GAMES.LKF", "OLD"},  // DOS folders, as the program writes them
      {"c:\\SEASON", "./SEASON.LKF", "UNNAMED"},       // drive C: the current directory
  };
  for (const auto& c : cases) {
    TableName n = splitTableName(c.declared);
    EXPECT_EQ(n.file, c.file) << c.declared;
    EXPECT_EQ(n.table, c.table) << c.declared;
  }
}

// An 8-byte record with a number in bytes 0 to 3 and a string in bytes 4 to 7. Its two keys give
// counters 0 and 1; memo 0 is a 300-byte text and memo 1 a blob.
Definition twoKeyDefinition() {
  Definition d;
  d.recordLength = 8;
  FieldDesc id;
  id.type = FieldType::Long;
  id.offset = 0;
  id.label = "T:ID";
  id.size = 4;
  id.number = 0;
  // Copies the first field, so the size of 4 carries over and only the differing members are set.
  FieldDesc name = id;
  name.type = FieldType::String;
  name.offset = 4;
  name.label = "T:NAME";
  name.number = 1;
  name.length = 4;
  name.picture = "@s4";
  d.fields = {id, name};
  KeyDesc k1;
  k1.label = "T:IDKEY";
  k1.flags = KeyFlag::Primary;
  k1.components = {{0, 0}};
  KeyDesc k2;
  k2.label = "T:NAMEKEY";
  k2.flags = KeyFlag::Duplicates | KeyFlag::NoCase;
  k2.components = {{1, 0}};
  d.keys = {k1, k2};
  MemoDesc notes;
  notes.label = "T:NOTES";
  notes.size = 300;
  MemoDesc picture;
  picture.label = "T:PICTURE";
  picture.flags = MemoFlag::Blob | MemoFlag::Binary;
  d.memos = {notes, picture};
  return d;
}

class TableFile : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pf_.open(dir_.file("T.LKF"), "", kRW), 0);
    access_ = std::make_unique<Access>(pf_, true);
  }
  void TearDown() override { access_.reset(); }
  // Ends the access (commits) and starts a new one after reopening the file.
  void reopen() {
    // The result of end() is checked here, so a failed commit stops the helper before the file is
    // closed.
    ASSERT_EQ(access_->end(), 0);
    access_.reset();
    pf_.close();
    ASSERT_EQ(pf_.open(dir_.file("T.LKF"), "", kRW), 0);
    access_ = std::make_unique<Access>(pf_, true);
  }
  lktest::TempDir dir_;
  PageFile pf_;
  // Declared after the page file, so it is destroyed before it.
  std::unique_ptr<Access> access_;
};

TEST_F(TableFile, TablesAreFoundByNameAndHoldTheirDefinitionAndZeroCounters) {
  Definition d = twoKeyDefinition();
  uint32_t games = createTable(pf_, "UNNAMED", d);
  uint32_t old = createTable(pf_, "OLD", d);
  EXPECT_NE(games, old);
  reopen();
  EXPECT_EQ(findTable(pf_, "UNNAMED"), games);
  EXPECT_EQ(findTable(pf_, "OLD"), old);
  EXPECT_EQ(findTable(pf_, "old"), std::nullopt);  // names compare byte for byte
  auto list = listTables(pf_);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].first, "OLD");  // directory order: by name
  EXPECT_EQ(definitionBlocks(pf_, games), cutIntoBlocks(encodeDefinition(d)));
  // The casts give the list one element type, which its deduction requires.
  for (uint8_t stream : {Stream::Data, uint8_t(0), uint8_t(1)}) {
    auto c = getCounter(pf_, games, stream);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->count, 0u);
    EXPECT_EQ(c->oldestUnindexed, 0u);
  }
  // Two keys have counters 0 and 1 only, so stream 2 has none.
  EXPECT_FALSE(getCounter(pf_, games, 2));
}

TEST_F(TableFile, RecordsAreStoredReplacedAndDeletedByNumber) {
  uint32_t t = createTable(pf_, "UNNAMED", twoKeyDefinition());
  for (uint32_t r = 1; r <= 300; ++r)
    putRecord(pf_, t, pf_.nextNumber(), Bytes(8, char('a' + r % 26)));
  // The records took the numbers right after the table's own, since nothing else drew from the
  // counter in between.
  uint32_t first = t + 1;
  putRecord(pf_, t, first, "replaced");             // same length: in place
  putRecord(pf_, t, first + 1, "a longer image!");  // another length
  EXPECT_TRUE(deleteRecord(pf_, t, first + 2));
  EXPECT_FALSE(deleteRecord(pf_, t, first + 2));
  reopen();
  EXPECT_EQ(getRecord(pf_, t, first), "replaced");
  EXPECT_EQ(getRecord(pf_, t, first + 1), "a longer image!");
  EXPECT_EQ(getRecord(pf_, t, first + 2), std::nullopt);
  // This is the loop's fourth record, filled with 'a' + 4; its neighbour's deletion must not
  // disturb it.
  EXPECT_EQ(getRecord(pf_, t, first + 3), Bytes(8, char('a' + 4 % 26)));
  // Records sort by number: big-endian keys.
  auto all = entriesWithPrefix(pf_, dataKey(t, 0).substr(0, 5));
  // 300 records less the deleted one. The five-byte prefix is the table number and the data stream
  // byte, so counters and definition blocks are not counted.
  ASSERT_EQ(all.size(), 299u);
  for (size_t i = 1; i < all.size(); ++i)
    EXPECT_LT(getBE32((const uint8_t*)all[i - 1].first.data() + 5),
              getBE32((const uint8_t*)all[i].first.data() + 5));
}

TEST_F(TableFile, CountersAddAndKeepTheOldestUnindexedRecord) {
  uint32_t t = createTable(pf_, "UNNAMED", twoKeyDefinition());
  EXPECT_TRUE(addToCount(pf_, t, Stream::Data, 5));
  EXPECT_TRUE(addToCount(pf_, t, Stream::Data, -2));
  // The steps run in order on one counter: 1000 does not raise the mark of 900, and after the
  // reset to 0 even 77 is accepted, though the mark had been 40.
  struct Step {
    bool set;  // set, else lower
    uint32_t value, expect;
  } steps[] = {
      {false, 900, 900}, {false, 1000, 900}, {false, 40, 40}, {true, 0, 0}, {false, 77, 77}};
  for (const auto& s : steps) {
    EXPECT_TRUE(s.set ? setOldestUnindexed(pf_, t, 1, s.value)
                      : lowerOldestUnindexed(pf_, t, 1, s.value));
    EXPECT_EQ(getCounter(pf_, t, 1)->oldestUnindexed, s.expect);
  }
  reopen();
  EXPECT_EQ(getCounter(pf_, t, Stream::Data)->count, 3u);
  EXPECT_EQ(getCounter(pf_, t, 1)->oldestUnindexed, 77u);
  // A missing counter (a damaged table) is reported, not invented.
  EXPECT_FALSE(addToCount(pf_, t, 7, 1));
  EXPECT_FALSE(getCounter(pf_, t, 7));
}

TEST_F(TableFile, MemosAndBlobsAreCutInto256ByteBlocks) {
  Definition d = twoKeyDefinition();
  uint32_t t = createTable(pf_, "UNNAMED", d);
  uint32_t r = pf_.nextNumber();
  const MemoDesc &memo = d.memos[0], &blob = d.memos[1];
  auto blocks = [&](uint8_t m) {
    return entriesWithPrefix(pf_, memoKey(t, r, m, 0).substr(0, 10));
  };

  writeMemo(pf_, t, r, 0, memo, Bytes(300, ' '));
  EXPECT_TRUE(blocks(0).empty());  // blanks store nothing
  EXPECT_EQ(readMemo(pf_, t, r, 0, memo), Bytes(300, ' '));

  Bytes picture;
  // The pattern includes zero bytes and values above 127, so the blob must be handled by length
  // and not as text.
  for (int i = 0; i < 700; ++i) picture += char(i * 7);
  writeMemo(pf_, t, r, 1, blob, picture);
  auto b = blocks(1);
  ASSERT_EQ(b.size(), 3u);
  EXPECT_EQ(b[0].second.size(), 260u);
  EXPECT_EQ(b[1].second.size(), 256u);
  // 700 bytes and the 4-byte length make 704, and 704 - 260 - 256 leaves 188.
  EXPECT_EQ(b[2].second.size(), 188u);
  // The explicit length is needed because the literal contains zero bytes, at which a plain
  // conversion would stop.
  EXPECT_EQ(b[0].second.substr(0, 4), Bytes("\xBC\x02\x00\x00", 4));  // 700, little-endian

  // 272 bytes, of which the two final blanks are not stored: 270 are cut into 256 and 14.
  Bytes text = Bytes(270, 'x') + "  ";
  writeMemo(pf_, t, r, 0, memo, text);
  EXPECT_EQ(blocks(0).size(), 2u);
  reopen();
  EXPECT_EQ(readMemo(pf_, t, r, 1, blob), picture);
  EXPECT_EQ(readMemo(pf_, t, r, 0, memo), Bytes(270, 'x') + Bytes(30, ' '));

  // 100 bytes and the length fit one block, so two of the three old blocks must be removed.
  writeMemo(pf_, t, r, 1, blob, picture.substr(0, 100));  // shorter: the later blocks go
  EXPECT_EQ(blocks(1).size(), 1u);
  EXPECT_EQ(readMemo(pf_, t, r, 1, blob), picture.substr(0, 100));
  deleteMemos(pf_, t, r);
  EXPECT_TRUE(blocks(0).empty());
  EXPECT_TRUE(blocks(1).empty());
}

TEST_F(TableFile, DeletingATablesEntriesLeavesOtherTablesAlone) {
  Definition d = twoKeyDefinition();
  // The tables get consecutive numbers, so their entries are neighbours in the tree, and a
  // deletion running past table A would reach B at once.
  uint32_t a = createTable(pf_, "A", d), b = createTable(pf_, "B", d);
  for (int i = 0; i < 200; ++i) {
    putRecord(pf_, a, pf_.nextNumber(), "aaaaaaaa");
    uint32_t r = pf_.nextNumber();
    putRecord(pf_, b, r, "bbbbbbbb");
    writeMemo(pf_, b, r, 0, d.memos[0], "note");
  }
  deleteTableEntries(pf_, a);
  // Needed separately, because the directory key begins with its stream byte and not with the
  // table number.
  deleteEntry(pf_, directoryKey("A"));
  reopen();
  // Four bytes cover all of A's streams; the five-byte prefix used for B counts its data records
  // and leaves out the memos.
  EXPECT_TRUE(entriesWithPrefix(pf_, dataKey(a, 0).substr(0, 4)).empty());
  EXPECT_EQ(findTable(pf_, "A"), std::nullopt);
  EXPECT_EQ(findTable(pf_, "B"), b);
  EXPECT_EQ(entriesWithPrefix(pf_, dataKey(b, 0).substr(0, 5)).size(), 200u);
  EXPECT_EQ(definitionBlocks(pf_, b), cutIntoBlocks(encodeDefinition(d)));
}

}  // namespace
}  // namespace larkspur

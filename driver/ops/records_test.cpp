/*
 * Exercises a table handle against real files in a temporary directory: adding, fetching, changing
 * and deleting records, batching, memos, blobs, and holds between processes. The handle is given
 * the address of a record buffer, so a test fills that buffer, calls an operation, and reads the
 * same buffer after a fetch. Operations such as change and remove act on the current record, which
 * an add or a successful fetch must set first. Results are checked through the handle's return
 * codes, its record and key counts, and the change count in the file header.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "driver/ops/player_table.h"
#include "driver/ops/table_handle.h"
#include "driver/pagefile/access.h"
#include "driver/table/definition_builder.h"
#include "driver/table/table.h"
#include "platform/os/memory_block.h"
#include "tests/support/files.h"

namespace larkspur {
namespace {

using players::kCreate;
using players::kShared;
using players::Player;
namespace OM = platform::OpenMode;
using players::playerDefinition;

// Opens a fresh table for each test. The handle keeps working on buf_ by address, so table_ is
// declared after it and is destroyed first; dir_ comes before both, so the directory outlives the
// open file.
class Records : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_.file("PLAYERS.LKF");
    table_ = std::make_unique<TableHandle>(path_, "", TableHandle::kCreateAllowed,
                                           reinterpret_cast<uint8_t*>(&buf_), playerDefinition());
    ASSERT_EQ(table_->open(kCreate), 0);
  }
  // Fills the buffer only; the handle's current record stays what it was. The name is padded with
  // blanks and has no terminator, and it must fit the field because the copy is bounded by the
  // text's length alone.
  void set(int32_t id, const char* name, int32_t team) {
    buf_.id = id;
    std::memset(buf_.name, ' ', sizeof buf_.name);
    std::memcpy(buf_.name, name, std::strlen(name));
    buf_.team = team;
  }
  // An all-blank name gives an empty string: the search returns npos, and adding 1 wraps it to 0.
  std::string name() const {
    std::string n(buf_.name, sizeof buf_.name);
    return n.substr(0, n.find_last_not_of(' ') + 1);
  }
  // Reads the header through a page file of its own, not the one table_ uses, so the count is what
  // reached the file. Two equal counts around an operation mean it committed nothing.
  uint32_t changeCount() {
    PageFile pf;
    EXPECT_EQ(pf.open(path_, "", OM::Read | OM::DenyNone), 0);
    Access a(pf, false);
    return pf.header().changeCount();
  }

  lktest::TempDir dir_;
  std::string path_;
  Player buf_{};
  std::unique_ptr<TableHandle> table_;
};

TEST_F(Records, AddFetchChangeAndDelete) {
  set(1, "Ruth", 10);
  ASSERT_EQ(table_->add(), 0);
  uint32_t ruth = table_->currentRecord();
  set(2, "Cobb", 20);
  ASSERT_EQ(table_->add(), 0);
  EXPECT_GT(table_->currentRecord(), ruth);
  EXPECT_EQ(table_->records(), 2u);

  set(0, "RUTH", 0);  // case is ignored by the name key
  // Key 1 is searched with the name in the buffer. The zeros set for id and team are overwritten
  // by the fetch, which is how the next check knows the stored record arrived.
  ASSERT_EQ(table_->fetchByKey(1), 0);
  EXPECT_EQ(buf_.id, 1);
  EXPECT_EQ(table_->currentRecord(), ruth);
  buf_.team = 11;
  ASSERT_EQ(table_->change(), 0);
  // The buffer already holds 11, so only reading the record again shows that the change was
  // stored.
  ASSERT_EQ(table_->fetchRecord(ruth), 0);
  EXPECT_EQ(buf_.team, 11);
  ASSERT_EQ(table_->remove(), 0);
  EXPECT_EQ(table_->records(), 1u);
  EXPECT_EQ(table_->fetchRecord(ruth), Result::RecordNotFound);
  EXPECT_EQ(table_->change(), Result::NoRecord);  // no current record after a failed fetch
  // Cobb's entries alone remain. In key 2 this also proves that changing team 10 to 11 removed the
  // old entry; a leftover would make the count 2.
  EXPECT_EQ(table_->keyEntries(0), 1u);
  EXPECT_EQ(table_->keyEntries(2), 1u);
}

TEST_F(Records, RecordNumbersOnlyGrowAndAreNeverReused) {
  uint32_t numbers[4];
  for (int i = 0; i < 3; ++i) {
    set(i, ("P" + std::to_string(i)).c_str(), 1);
    ASSERT_EQ(table_->add(), 0);
    numbers[i] = table_->currentRecord();
  }
  // Deleting the middle record leaves a gap below numbers[2]. The next add must go above
  // numbers[2] instead of filling it.
  ASSERT_EQ(table_->fetchRecord(numbers[1]), 0);
  ASSERT_EQ(table_->remove(), 0);
  set(9, "again", 1);
  ASSERT_EQ(table_->add(), 0);
  numbers[3] = table_->currentRecord();
  EXPECT_LT(numbers[0], numbers[1]);
  EXPECT_LT(numbers[1], numbers[2]);
  EXPECT_LT(numbers[2], numbers[3]);
}

TEST_F(Records, ADuplicateChangeIsRefusedAndChangesNothing) {
  set(1, "Ruth", 10);
  ASSERT_EQ(table_->add(), 0);
  set(2, "Cobb", 20);
  ASSERT_EQ(table_->add(), 0);
  uint32_t cobb = table_->currentRecord();
  set(2, "RUTH", 30);  // the name is taken (case ignored)
  // Cobb is still the current record, since only the buffer was altered, so this change would give
  // two records the same name.
  EXPECT_TRUE(table_->wouldDuplicate());
  EXPECT_EQ(table_->change(), Result::DuplicateKey);
  ASSERT_EQ(table_->fetchRecord(cobb), 0);
  EXPECT_EQ(name(), "Cobb");
  EXPECT_EQ(buf_.team, 20);
  set(0, "Cobb", 0);
  ASSERT_EQ(table_->fetchByKey(1), 0);  // the old name still finds it
  EXPECT_EQ(table_->currentRecord(), cobb);
  buf_.team = 0;
  set(0, "x", 30);
  // Team 30 exists only in the refused change. Finding it would mean that key 2 was updated before
  // the duplicate in key 1 was noticed.
  EXPECT_EQ(table_->fetchByKey(2), Result::RecordNotFound);  // and the new team does not
  EXPECT_EQ(table_->keyEntries(1), 2u);
}

TEST_F(Records, AChangeThatChangesNoByteWritesNothing) {
  set(1, "Ruth", 10);
  ASSERT_EQ(table_->add(), 0);
  uint32_t before = changeCount();
  // The buffer still holds exactly the bytes that the add stored.
  ASSERT_EQ(table_->change(), 0);
  EXPECT_EQ(changeCount(), before);
}

TEST_F(Records, FetchByAKeyWithDuplicatesTakesTheLowestRecordNumber) {
  // All five records share team 7, and record numbers grow with each add, so the lowest number
  // belongs to id 0.
  for (int i = 0; i < 5; ++i) {
    set(i, ("P" + std::to_string(i)).c_str(), 7);
    ASSERT_EQ(table_->add(), 0);
  }
  set(0, "", 7);
  ASSERT_EQ(table_->fetchByKey(2), 0);
  EXPECT_EQ(buf_.id, 0);
}

TEST_F(Records, TablesOfOneFileShareItsPageFileAndAWriterUpgradesIt) {
  set(1, "Ruth", 10);
  ASSERT_EQ(table_->add(), 0);
  // Closing the fixture's handle first keeps this file out of the baseline count taken next.
  table_.reset();
  size_t before = pageFiles().openFiles();
  Player other{};
  TableHandle reader(path_, "", 0, reinterpret_cast<uint8_t*>(&other), playerDefinition());
  ASSERT_EQ(reader.open(OM::Read | OM::DenyNone), 0);
  TableHandle writer(path_, "", 0, reinterpret_cast<uint8_t*>(&buf_), playerDefinition());
  ASSERT_EQ(writer.open(kShared), 0);
  // Two handles add one open file, not two, although the first was opened for reading only.
  EXPECT_EQ(pageFiles().openFiles(), before + 1);
  EXPECT_EQ(reader.pageFile(), writer.pageFile());
  set(2, "Cobb", 20);
  ASSERT_EQ(writer.add(), 0);
  EXPECT_EQ(reader.records(), 2u);  // the reader's page file is the upgraded one
  // The page file stays open while another handle uses it; the count returns to the baseline only
  // after the reader closes too.
  writer.close();
  EXPECT_EQ(reader.records(), 2u);
  reader.close();
  EXPECT_EQ(pageFiles().openFiles(), before);
}

TEST_F(Records, TwoHandlesAddingInTurnKeepRecordOrder) {
  Player other{};
  TableHandle second(path_, "", 0, reinterpret_cast<uint8_t*>(&other), playerDefinition());
  ASSERT_EQ(second.open(kShared), 0);
  table_->beginBatch();  // keeps pages in memory, so both append cursors stay in their leaves
  std::vector<uint32_t> numbers;
  for (int i = 0; i < 400; ++i) {
    // The second handle takes i = 0, 3, 6 and so on, and table_ takes the two between, so each
    // handle's append position is regularly overtaken by the other's adds.
    TableHandle& t = i % 3 ? *table_ : second;
    Player& b = i % 3 ? buf_ : other;
    b.id = i;
    // Blank names do not collide in the name key, so all 400 adds can succeed.
    std::memset(b.name, ' ', sizeof b.name);
    b.team = i % 5;
    ASSERT_EQ(t.add(), 0) << i;
    numbers.push_back(t.currentRecord());
  }
  ASSERT_EQ(table_->endBatch(), 0);
  EXPECT_EQ(table_->records(), 400u);
  table_->startRecordOrder();
  for (uint32_t r : numbers) {
    ASSERT_EQ(table_->next(), 0);
    EXPECT_EQ(table_->currentRecord(), r);
  }
  EXPECT_EQ(table_->next(), Result::NoRecord);
}

TEST_F(Records, AStreamBatchCommitsOnlyOnceItsBudgetOfDirtyPagesIsUsedUp) {
  // The batch keeps the writer lock between commits: read the header without taking locks.
  // Without a byte budget the batch commits as soon as 40 pages are dirty, never before.
  table_->pageFile()->setBatchBudget(0);
  uint32_t before = lktest::readRawHeader(path_).changeCount;
  table_->beginBatch();
  set(1, "Ruth", 10);
  ASSERT_EQ(table_->add(), 0);
  set(2, "Cobb", 20);
  ASSERT_EQ(table_->add(), 0);
  EXPECT_EQ(lktest::readRawHeader(path_).changeCount, before);  // nothing committed yet
  for (int i = 3; i < 3000; ++i) {
    set(i, ("N" + std::to_string(i)).c_str(), i % 7);
    ASSERT_EQ(table_->add(), 0);
    // The count is tested after a complete add, which may dirty several pages at once; the extra
    // 10 allows for running past 40 before the commit.
    ASSERT_LT(table_->pageFile()->dirtyCount(), 40u + 10u) << i;  // committed near 40
  }
  uint32_t during = lktest::readRawHeader(path_).changeCount;
  EXPECT_GT(during, before);         // enough dirty pages: committed on the way
  EXPECT_LT(during - before, 100u);  // but far fewer commits than adds
  ASSERT_EQ(table_->endBatch(), 0);
  // The pages dirtied since the last commit on the way are written here.
  EXPECT_GT(lktest::readRawHeader(path_).changeCount, during);
  EXPECT_EQ(table_->records(), 2999u);

  // With the default budget the same batch stays in memory until its end.
  ASSERT_GE(PageFile::kDefaultBatchBudget, size_t(1) << 20);
  table_->pageFile()->setBatchBudget(PageFile::kDefaultBatchBudget);
  before = lktest::readRawHeader(path_).changeCount;
  table_->beginBatch();
  for (int i = 3000; i < 6000; ++i) {
    set(i, ("N" + std::to_string(i)).c_str(), i % 7);
    ASSERT_EQ(table_->add(), 0);
  }
  // The batch has passed the 40 pages at which the zero budget committed, so the unchanged count
  // below is due to the larger budget.
  EXPECT_GE(table_->pageFile()->dirtyCount(), 40u);
  EXPECT_EQ(lktest::readRawHeader(path_).changeCount, before);
  ASSERT_EQ(table_->endBatch(), 0);
  EXPECT_EQ(lktest::readRawHeader(path_).changeCount, before + 1);
  EXPECT_EQ(table_->records(), 5999u);
}

TEST_F(Records, MemosAreStoredWithTheirRecord) {
  set(1, "Ruth", 10);
  // The text has 15 characters and 25 blanks, 40 in all. The second record gets 40 blanks, so the
  // fetch must replace the handle's memo and keep its trailing blanks.
  table_->memo(0) = "Called his shot" + std::string(25, ' ');
  ASSERT_EQ(table_->add(), 0);
  uint32_t r = table_->currentRecord();
  set(2, "Cobb", 20);
  table_->memo(0) = std::string(40, ' ');
  ASSERT_EQ(table_->add(), 0);
  ASSERT_EQ(table_->fetchRecord(r), 0);
  EXPECT_EQ(table_->memo(0), "Called his shot" + std::string(25, ' '));
}

TEST_F(Records, OpeningChecksTheDeclarationAgainstTheStoredDefinition) {
  table_.reset();
  struct Case {
    const char* what;
    std::function<void(Definition&)> change;
    int expect;
  } cases[] = {
      {"same", [](Definition&) {}, 0},
      {"a label", [](Definition& d) { d.fields[1].label = "P:SURNAME"; }, 0},
      {"an offset", [](Definition& d) { d.fields[2].offset = 13; }, Result::BadDeclaration},
      {"a key flag", [](Definition& d) { d.keys[2].flags = 0; }, Result::BadDeclaration},
  };
  for (const auto& c : cases) {
    // Each case alters a fresh definition, so one mismatch cannot carry over into the next. A
    // different label is accepted; a different offset or key flag is not.
    Definition d = playerDefinition();
    c.change(d);
    TableHandle t(path_, "", 0, reinterpret_cast<uint8_t*>(&buf_), d);
    EXPECT_EQ(t.open(kShared), c.expect) << c.what;
  }
  // The file exists but has no table of this name. With attributes 0 the open may not create one,
  // and a missing table gives the same result as the missing file below.
  TableHandle other(path_ + "\\!OTHER", "", 0, reinterpret_cast<uint8_t*>(&buf_),
                    playerDefinition());
  EXPECT_EQ(other.open(kShared), Result::NotFound);
  TableHandle missing(dir_.file("NONE"), "", 0, reinterpret_cast<uint8_t*>(&buf_),
                      playerDefinition());
  EXPECT_EQ(missing.open(kShared), Result::NotFound);
}

TEST_F(Records, AddingToATableWithoutItsRecordCountStoresNothing) {
  set(1, "Ruth", 10);
  ASSERT_EQ(table_->add(), 0);
  {
    PageFile* pf = table_->pageFile();
    Access a(*pf, true);
    // Removes the table's record counter under write access and commits, before the add looks for
    // it.
    ASSERT_TRUE(deleteEntry(*pf, counterKey(table_->tableNumber(), Stream::Data)));
    ASSERT_EQ(a.end(), 0);
  }
  set(2, "Cobb", 20);
  EXPECT_EQ(table_->add(), Result::InvalidFile);
  set(0, "Cobb", 0);
  // The failed add must leave no trace in the keys either: Cobb is not found by name, and key 0
  // counts Ruth alone.
  EXPECT_EQ(table_->fetchByKey(1), Result::RecordNotFound);
  EXPECT_EQ(table_->keyEntries(0), 1u);
}

// Another station: a child process that opens the table shared, holds record `r` and waits;
// finish() lets it run `then` on its handle and exit, and says whether all of that worked.
class HoldingStation {
 public:
  using Then = bool (*)(TableHandle&, Player&);
  // Returns in the parent only; the child runs to one of the _exit calls. If a pipe or the fork
  // fails, pid_ stays -1, and holding() then returns false.
  HoldingStation(const std::string& path, uint32_t r, Then then = nullptr) {
    if (pipe(toChild_) != 0 || pipe(toParent_) != 0) return;
    pid_ = fork();
    if (pid_ != 0) return;
    // Ends a child that gets stuck. It holds its own copy of toChild_'s write end, so the parent's
    // death would not end the read below.
    alarm(20);
    Player b{};
    TableHandle t(path, "", 0, reinterpret_cast<uint8_t*>(&b), playerDefinition());
    // Each failing step has its own exit code. _exit skips the exit handlers and buffered output
    // copied from the test process.
    if (t.open(kShared)) _exit(1);
    t.holdNext(0);
    if (t.fetchRecord(r)) _exit(2);
    char c = 'h';
    // Sent only after the fetch succeeded, so the parent knows that the hold is in place.
    if (write(toParent_[1], &c, 1) != 1) _exit(3);
    if (read(toChild_[0], &c, 1) != 1) _exit(4);
    if (then && !then(t, b)) _exit(5);
    _exit(0);
  }
  // Releases and reaps the child when a failed assertion leaves the test before finish() was
  // called.
  ~HoldingStation() {
    if (pid_ > 0 && !finished_) finish();
  }
  // Blocks until the child reports. The child sends a single byte, so call this once.
  bool holding() {
    char c;
    return pid_ > 0 && read(toParent_[0], &c, 1) == 1;
  }
  bool finish() {
    // Set before anything can fail, so the destructor does not try a second time.
    finished_ = true;
    if (write(toChild_[1], "x", 1) != 1) return false;
    int status = 0;
    return waitpid(pid_, &status, 0) == pid_ && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

 private:
  int toChild_[2] = {-1, -1}, toParent_[2] = {-1, -1};
  pid_t pid_ = -1;
  bool finished_ = false;
};

// Hold and watch between two processes: the child holds or changes, the parent sees it.
TEST_F(Records, HoldAndWatchBetweenTwoProcesses) {
  set(1, "Ruth", 10);
  ASSERT_EQ(table_->add(), 0);
  uint32_t r = table_->currentRecord();
  table_.reset();

  // The child holds the record, then changes it while the parent watches.
  HoldingStation child(path_, r, [](TableHandle& t, Player& b) {
    // Runs in the child after finish() wakes it, on the child's own memory; the parent can learn
    // of 99 only through the file.
    b.team = 99;
    return t.change() == 0;
  });
  ASSERT_TRUE(child.holding());
  TableHandle t(path_, "", 0, reinterpret_cast<uint8_t*>(&buf_), playerDefinition());
  ASSERT_EQ(t.open(kShared), 0);
  t.holdNext(0);
  EXPECT_EQ(t.fetchRecord(r), Result::RecordHeld);  // held by the child
  EXPECT_EQ(t.fetchRecord(r), Result::RecordHeld);  // the hold request stays after a 43
  Player other{};
  TableHandle w(path_, "", 0, reinterpret_cast<uint8_t*>(&other), playerDefinition());
  ASSERT_EQ(w.open(kShared), 0);
  w.watchNext();
  ASSERT_EQ(w.fetchRecord(r), 0);  // a plain read works
  other.team = 42;
  EXPECT_EQ(w.change(), Result::AccessDenied);  // the child holds it
  EXPECT_EQ(w.remove(), Result::NoRecord);      // nor can it be deleted
  ASSERT_TRUE(child.finish());
  other.team = 42;
  // Both refusals left w its current record, otherwise this would be NoRecord. The watch compares
  // the stored record, now team 99, with the team 10 that w read.
  EXPECT_EQ(w.change(), Result::Changed);  // changed by the other station since read
  ASSERT_EQ(t.fetchRecord(r), 0);          // the child is gone: the hold succeeds
  EXPECT_EQ(buf_.team, 99);
}

// A change under the writer lock tests every record lock byte at once while none is held;
// a hold taken after that writer access ended must still stop the next change of that record
// and of that record only.
TEST_F(Records, AChangeMeetsAHoldTakenSinceTheLastChange) {
  set(1, "Ruth", 10);
  ASSERT_EQ(table_->add(), 0);
  uint32_t ruth = table_->currentRecord();
  set(2, "Cobb", 20);
  ASSERT_EQ(table_->add(), 0);
  uint32_t cobb = table_->currentRecord();
  buf_.team = 21;
  ASSERT_EQ(table_->change(), 0);  // nothing held anywhere

  HoldingStation child(path_, ruth);
  ASSERT_TRUE(child.holding());
  // A new value is needed, because a change that alters no byte writes nothing.
  buf_.team = 22;
  EXPECT_EQ(table_->change(), 0);  // Cobb is not held
  ASSERT_EQ(table_->fetchRecord(ruth), 0);
  buf_.team = 11;
  EXPECT_EQ(table_->change(), Result::AccessDenied);
  EXPECT_EQ(table_->remove(), Result::NoRecord);
  // Ruth is current after the refused calls, so Cobb must be fetched again before it can be
  // removed.
  ASSERT_EQ(table_->fetchRecord(cobb), 0);
  EXPECT_EQ(table_->remove(), 0);
  ASSERT_TRUE(child.finish());
  ASSERT_EQ(table_->fetchRecord(ruth), 0);
  buf_.team = 11;
  EXPECT_EQ(table_->change(), 0);  // the hold went with the child
}

TEST(Blobs, AreReadAndWrittenByRangeAndTravelInMemoryBlocks) {
  lktest::TempDir dir;
  Definition d = playerDefinition();
  MemoDesc photo;
  photo.label = "P:PHOTO";
  photo.flags = MemoFlag::Blob | MemoFlag::Binary;
  d.memos.push_back(photo);  // memo 2
  Player buf{};
  TableHandle t(dir.file("B.LKF"), "", TableHandle::kCreateAllowed,
                reinterpret_cast<uint8_t*>(&buf), d);
  ASSERT_EQ(t.open(kCreate), 0);
  std::string bytes;
  // A period of 251 does not line up with 256-byte blocks, so blocks swapped or repeated would
  // show in the comparisons.
  for (int i = 0; i < 700; ++i) bytes += char(i % 251);
  // Both ends of a range are included, so 0 to 699 is 700 bytes. The blob is written before the
  // record exists and is stored by the add.
  ASSERT_EQ(t.blobWrite(2, 0, 699, bytes), 0);
  buf.id = 1;
  ASSERT_EQ(t.add(), 0);
  uint32_t r = t.currentRecord();
  {
    Access a(*t.pageFile(), false);
    // Blob calls count memos from 1 and memoKey from 0, so blob 2 is memo 1 here. Cutting the key
    // to 10 bytes drops the block number, which makes the prefix match all its blocks.
    auto blocks = entriesWithPrefix(*t.pageFile(), memoKey(t.tableNumber(), r, 1, 0).substr(0, 10));
    ASSERT_EQ(blocks.size(), 3u);  // 4 + 256, 256, 188
    EXPECT_EQ(blocks[0].second.size(), 260u);
    EXPECT_EQ(blocks[2].second.size(), 188u);
  }
  // Empties the blob in the handle, so the 700 bytes found later must have come from the fetch.
  ASSERT_EQ(t.blobSetProperty(2, TableHandle::kBlobLength, 0), 0);
  ASSERT_EQ(t.fetchRecord(r), 0);
  uint32_t size = 0;
  ASSERT_EQ(t.blobSize(2, size), 0);
  EXPECT_EQ(size, 700u);
  // A range is clipped to the blob: 690 to 800 gives bytes 690 to 699. Starting at the end or
  // having last below first gives no bytes, yet still succeeds.
  struct Range {
    uint32_t first, last;
    size_t expect;
  } ranges[] = {{0, 9, 10}, {690, 800, 10}, {700, 710, 0}, {5, 4, 0}};
  for (const auto& c : ranges) {
    std::string out;
    ASSERT_EQ(t.blobRead(2, c.first, c.last, out), 0);
    EXPECT_EQ(out, bytes.substr(std::min<size_t>(c.first, 700), c.expect)) << c.first;
  }
  std::string handleText;
  ASSERT_EQ(t.blobGetProperty(2, TableHandle::kBlobHandle, handleText), 0);
  uint32_t h = uint32_t(std::stoul(handleText));
  ASSERT_EQ(platform::blockSize(h), 700u);
  EXPECT_EQ(std::memcmp(platform::blockLock(h), bytes.data(), 700), 0);
  uint32_t other = platform::blockAlloc(3);
  std::memcpy(platform::blockLock(other), "abc", 3);
  // Replaces the whole blob with the block's 3 bytes; nothing of the earlier 700 remains, as the
  // read up to 100 shows.
  ASSERT_EQ(t.blobSetProperty(2, TableHandle::kBlobHandle, other), 0);
  std::string out;
  ASSERT_EQ(t.blobRead(2, 0, 100, out), 0);
  EXPECT_EQ(out, "abc");
  platform::blockFree(other);
  EXPECT_NE(t.blobRead(1, 0, 1, out), 0);  // memo 1 is no blob
}

}  // namespace
}  // namespace larkspur

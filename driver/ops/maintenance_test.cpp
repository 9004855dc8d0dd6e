#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>

#include "driver/ops/player_table.h"
#include "driver/ops/table_handle.h"
#include "driver/pagefile/access.h"
#include "driver/table/definition_builder.h"
#include "driver/table/table.h"
#include "platform/os/faulty_disk_file.h"
#include "tests/support/files.h"

namespace larkspur {
namespace {

namespace fs = std::filesystem;

using players::kCreate;
using players::kShared;
using players::Player;
namespace OM = platform::OpenMode;
// Key 0 is looked up by id, key 1 by name and key 2 by team, which may repeat. Key 3 is the
// dynamic one.
Definition playerDefinition() { return players::playerDefinition(/*dynamicKey=*/true); }

// One declared table with its own record buffer.
struct Table {
  // The handle works on buf through this address: fetches fill it and adds read it. A Table
  // therefore has to stay where it was constructed.
  explicit Table(const std::string& declared)
      : handle(declared, "", TableHandle::kCreateAllowed, reinterpret_cast<uint8_t*>(&buf),
               playerDefinition()) {}

  // Fills the whole record, so nothing of an earlier fetch survives. The name is padded with
  // blanks and has no terminator; a longer one is cut to the field.
  void set(int32_t id, const std::string& name, int32_t team, const std::string& notes = "") {
    buf.id = id;
    std::memset(buf.name, ' ', sizeof buf.name);
    std::memcpy(buf.name, name.data(), std::min(name.size(), sizeof buf.name));
    buf.team = team;
    std::string& memo = handle.memo(0);
    // The memo starts as 40 blanks and the notes overwrite its beginning, so "the catch" is
    // followed by 31 blanks.
    memo.assign(40, ' ');
    memo.replace(0, notes.size(), notes);
  }
  std::string name() const {
    std::string n(buf.name, sizeof buf.name);
    // For an all-blank field the search gives npos, and npos + 1 wraps to 0, so the result is an
    // empty string.
    return n.substr(0, n.find_last_not_of(' ') + 1);
  }
  std::string notes() {
    std::string m = handle.memo(0);
    return m.substr(0, m.find_last_not_of(' ') + 1);
  }
  // Adds a record and returns its number.
  uint32_t add(int32_t id, const std::string& name, int32_t team, const std::string& notes = "") {
    set(id, name, team, notes);
    EXPECT_EQ(handle.add(), 0);
    return handle.currentRecord();
  }

  // Declared before handle because members are initialized in this order: the record is already
  // zeroed when the handle receives its address.
  Player buf{};
  TableHandle handle;
};

// What a test expects of one record.
struct Row {
  int32_t id;
  std::string name;
  int32_t team;
  std::string notes;
};
// Ids and teams rise in insertion order while names do not, so key 1 has an order of its own. Team
// 20 occurs twice to exercise duplicates, and Cobb has blank notes.
const std::vector<Row> kRows = {{1, "Ruth", 10, "called his shot"},
                                {2, "Cobb", 20, ""},
                                {3, "Young", 20, "511 wins"},
                                {4, "Mays", 30, "the catch"}};

uint32_t lastNumber(const std::string& path) {
  PageFile pf;
  EXPECT_EQ(pf.open(path, "", OM::Read | OM::DenyNone), 0);
  // Declared after pf, so the access ends before the page file is destroyed.
  Access a(pf, false);
  return pf.header().lastNumber();
}

// Every entry of table `t` in the file at `path`.
std::vector<std::pair<Bytes, Bytes>> entriesOf(const std::string& path, uint32_t t) {
  PageFile pf;
  EXPECT_EQ(pf.open(path, "", OM::Read | OM::DenyNone), 0);
  Access a(pf, false);
  // Entries begin with their table number, high byte first: table 5 gives the prefix 00 00 00 05.
  Bytes prefix(4, '\0');
  putBE32(reinterpret_cast<uint8_t*>(prefix.data()), t);
  return entriesWithPrefix(pf, prefix);
}

class Maintenance : public ::testing::Test {
 protected:
  std::string file(const std::string& name) { return dir_.file(name); }

  // Creates `declared` with kRows (the second row added and deleted again, so the numbers
  // have a gap) and returns the record number of each id.
  std::map<int32_t, uint32_t> createPlayers(const std::string& declared) {
    // Local to this function, so its handle is gone before the caller removes, copies or renames
    // the table.
    Table t(declared);
    EXPECT_EQ(t.handle.open(kCreate), 0);
    std::map<int32_t, uint32_t> numbers;
    t.add(99, "Gone", 99, "deleted");
    EXPECT_EQ(t.handle.remove(), 0);
    for (const Row& r : kRows) numbers[r.id] = t.add(r.id, r.name, r.team, r.notes);
    return numbers;
  }

  // Checks that `declared` holds exactly kRows, found through every stored key with their
  // memos, and returns the record number of each id.
  std::map<int32_t, uint32_t> expectPlayers(const std::string& declared) {
    // These checks use EXPECT because gtest's ASSERT macros return without a value and cannot
    // stand in a function that returns a map. A row that is not found is left out of the map, so
    // callers comparing maps or sizes notice it too.
    Table t(declared);
    std::map<int32_t, uint32_t> numbers;
    EXPECT_EQ(t.handle.open(kShared), 0);
    if (!t.handle.isOpen()) return numbers;
    EXPECT_EQ(t.handle.records(), kRows.size());
    EXPECT_EQ(t.handle.keyEntries(0), kRows.size());
    EXPECT_EQ(t.handle.keyEntries(1), kRows.size());
    EXPECT_EQ(t.handle.keyEntries(2), kRows.size());
    for (const Row& r : kRows) {
      SCOPED_TRACE(r.name);
      // Only the id is given; name, team and notes are blanked, so the values compared below must
      // have come from the file.
      t.set(r.id, "", 0);
      int rc = t.handle.fetchByKey(0);
      EXPECT_EQ(rc, 0);
      if (rc) continue;
      uint32_t number = t.handle.currentRecord();
      numbers[r.id] = number;
      EXPECT_EQ(t.name(), r.name);
      EXPECT_EQ(t.buf.team, r.team);
      EXPECT_EQ(t.notes(), r.notes);
      // Now only the name is given. Reaching the same record number shows that both keys lead to
      // one record.
      t.set(0, r.name, 0);
      EXPECT_EQ(t.handle.fetchByKey(1), 0);
      EXPECT_EQ(t.handle.currentRecord(), number);
    }
    // The key with duplicates: both players of team 20, in record order.
    t.handle.startOfKey(2);
    // Walking key 2 passes teams 10, 20, 20, 30, which are ids 1, 2, 3, 4 only if the two equal
    // teams stay in record order.
    std::vector<int32_t> ids;
    while (t.handle.next() == 0) ids.push_back(t.buf.id);
    EXPECT_EQ(ids, (std::vector<int32_t>{1, 2, 3, 4}));
    t.set(0, "", 20);
    EXPECT_EQ(t.handle.fetchByKey(2), 0);
    // Cobb and Young share team 20; the fetch lands on the earlier record.
    EXPECT_EQ(t.buf.id, 2);
    return numbers;
  }

  lktest::TempDir dir_;
};

// ---- removing -------------------------------------------------------------------------

TEST_F(Maintenance, RemovingTheOnlyTableDeletesTheFile) {
  std::string path = file("SOLO.LKF");
  createPlayers(path);
  Table t(path);
  EXPECT_EQ(t.handle.removeTable(), 0);
  EXPECT_FALSE(fs::exists(path));
  // The handle was never opened, so it can be used again; this time acquiring the file already
  // fails.
  EXPECT_EQ(t.handle.removeTable(), Result::NotFound);  // no file any more
}

TEST_F(Maintenance, RemovingOneOfTwoTablesKeepsTheOther) {
  std::string path = file("PAIR.LKF");
  createPlayers(path + "\\!KEEP");
  createPlayers(path + "\\!DROP");
  // The number has to be read while the name still leads to the table. It is later the only way to
  // search the file for leftover entries.
  uint32_t dropped;
  {
    Table t(path + "\\!DROP");
    ASSERT_EQ(t.handle.open(kShared), 0);
    dropped = t.handle.tableNumber();
  }
  Table drop(path + "\\!DROP");
  EXPECT_EQ(drop.handle.removeTable(), 0);
  EXPECT_TRUE(fs::exists(path));
  EXPECT_TRUE(entriesOf(path, dropped).empty());
  EXPECT_EQ(drop.handle.open(kShared), Result::NotFound);
  // The file exists here, so this result comes from the directory lookup and not from a missing
  // file.
  EXPECT_EQ(drop.handle.removeTable(), Result::NotFound);
  expectPlayers(path + "\\!KEEP");
}

TEST_F(Maintenance, RemovingATableOfAFileStillOpenKeepsTheFile) {
  std::string path = file("BUSY.LKF");
  createPlayers(path + "\\!A");
  createPlayers(path + "\\!B");
  Table b(path + "\\!B");
  ASSERT_EQ(b.handle.open(kShared), 0);
  // The handle's own open state is tested before the file is touched, so table B is still intact
  // for the steps below.
  ASSERT_EQ(b.handle.removeTable(), 52);  // only a closed table is removed
  Table a(path + "\\!A");
  ASSERT_EQ(a.handle.removeTable(), 0);
  // B's handle keeps the file open; B's own removal must not pull the file from under it.
  Table b2(path + "\\!B");
  // No table is left after this, so the file survives only because releasing it did not close it:
  // b still holds it.
  EXPECT_EQ(b2.handle.removeTable(), 0);
  EXPECT_TRUE(fs::exists(path));
  // The open handle keeps working on the emptied file and sees its records gone.
  EXPECT_EQ(b.handle.records(), 0u);
}

// ---- copying --------------------------------------------------------------------------

struct CopyCase {
  // Becomes the last part of the test name, so it may hold only letters, digits and underscores.
  const char* label;
  bool sameFile;
};

class MaintenanceCopy : public Maintenance, public ::testing::WithParamInterface<CopyCase> {};

// Runs once with the copy in a second file and once beside its source, where a single page file is
// both read and written.
TEST_P(MaintenanceCopy, GivesAnEqualTableWithRecordNumbersAboveTheTargets) {
  std::string source = file("SRC.LKF") + "\\!PLAYERS";
  std::string targetFile = GetParam().sameFile ? file("SRC.LKF") : file("DST.LKF");
  std::string target = targetFile + "\\!COPY";
  std::map<int32_t, uint32_t> before = createPlayers(source);
  // An existing target table is replaced by the copy.
  uint32_t oldCopy;
  {
    Table old(target);
    ASSERT_EQ(old.handle.open(kCreate), 0);
    old.add(100, "Old", 1, "old memo");
    oldCopy = old.handle.tableNumber();
  }
  // Taken after the old target table was written and just before the copy, so it bounds every
  // number the target file had issued by then.
  uint32_t targetHigh = lastNumber(targetFile);

  Table src(source);
  ASSERT_EQ(src.handle.copyTo(target), 0);

  std::map<int32_t, uint32_t> after = expectPlayers(target);
  ASSERT_EQ(after.size(), before.size());
  // Both maps are ordered by id, so this is the distance for id 1. With a shift of 40, for
  // example, records 2 to 5 become 42 to 45, and the gaps between them remain.
  uint32_t shift = after.begin()->second - before.begin()->second;
  uint32_t highest = 0;
  for (auto& [id, number] : after) {
    EXPECT_EQ(number - before[id], shift) << id;  // one shift for every record
    EXPECT_GT(number, targetHigh) << id;
    highest = std::max(highest, number);
  }
  // The replaced table is searched by its old number, since its name now leads to the copy.
  EXPECT_TRUE(entriesOf(targetFile, oldCopy).empty());
  EXPECT_EQ(expectPlayers(source), before);  // the source is left as it was

  Table copy(target);
  ASSERT_EQ(copy.handle.open(kShared), 0);
  EXPECT_NE(copy.handle.tableNumber(), oldCopy);
  copy.set(100, "", 0);
  // Id 100 existed only in the replaced table, so finding it would mean old entries had mixed with
  // the copy.
  EXPECT_EQ(copy.handle.fetchByKey(0), Result::RecordNotFound);
  // The file's counter lies above every copied number: a new record numbers above them, and
  // a new memo of it does not land on a copied record's memo.
  uint32_t added = copy.add(5, "Aaron", 40, "755");
  EXPECT_GT(added, highest);
  copy.set(1, "", 0);
  ASSERT_EQ(copy.handle.fetchByKey(0), 0);
  EXPECT_EQ(copy.notes(), "called his shot");
}

INSTANTIATE_TEST_SUITE_P(MaintenanceTargets, MaintenanceCopy,
                         ::testing::Values(CopyCase{"AnotherFile", false},
                                           CopyCase{"SameFile", true}),
                         [](const auto& info) { return std::string(info.param.label); });

// The refusal comes before any file is acquired. Without it, the step that clears an existing
// target would delete the very entries about to be copied.
TEST_F(Maintenance, CopyOntoItselfIsRefused) {
  std::string source = file("SELF.LKF") + "\\!PLAYERS";
  createPlayers(source);
  Table src(source);
  EXPECT_EQ(src.handle.copyTo(source), Result::AccessDenied);
  expectPlayers(source);
}

TEST_F(Maintenance, CopyOfAnOpenOrMissingTableIsRefused) {
  std::string source = file("OPEN.LKF") + "\\!PLAYERS";
  createPlayers(source);
  Table src(source);
  ASSERT_EQ(src.handle.open(kShared), 0);
  // Both calls stop at the open handle, before the target file would be created.
  EXPECT_EQ(src.handle.copyTo(file("X.LKF") + "\\!X"), 52);
  EXPECT_EQ(src.handle.renameTo(file("X.LKF") + "\\!X"), 52);
  Table missing(file("OPEN.LKF") + "\\!NONE");
  // The file is there and src still has it open, but the table is not in it. The next case fails
  // earlier, on the source file itself.
  EXPECT_EQ(missing.handle.copyTo(file("OPEN.LKF") + "\\!X"), Result::NotFound);
  Table noFile(file("NOFILE.LKF") + "\\!NONE");
  EXPECT_EQ(noFile.handle.copyTo(file("OPEN.LKF") + "\\!X"), Result::NotFound);
}

// ---- renaming -------------------------------------------------------------------------

TEST_F(Maintenance, RenameWithinAFileKeepsTheTableNumberAndRecords) {
  // Within one file only the directory entry changes, so the record numbers must equal the earlier
  // ones exactly, not just up to a shift.
  std::string path = file("R.LKF");
  std::map<int32_t, uint32_t> before = createPlayers(path + "\\!OLD");
  uint32_t number;
  {
    Table t(path + "\\!OLD");
    ASSERT_EQ(t.handle.open(kShared), 0);
    number = t.handle.tableNumber();
  }
  Table old(path + "\\!OLD");
  ASSERT_EQ(old.handle.renameTo(path + "\\!NEW"), 0);
  EXPECT_EQ(old.handle.open(kShared), Result::NotFound);
  EXPECT_EQ(expectPlayers(path + "\\!NEW"), before);
  Table renamed(path + "\\!NEW");
  ASSERT_EQ(renamed.handle.open(kShared), 0);
  EXPECT_EQ(renamed.handle.tableNumber(), number);
}

// STAY and THERE hold the same rows as the moved table, so only the table number separates their
// entries. A wrong prefix while moving or deleting would show up in one of them.
TEST_F(Maintenance, RenameToAnotherFileMovesEverything) {
  std::string from = file("FROM.LKF"), to = file("TO.LKF");
  createPlayers(from + "\\!STAY");
  createPlayers(from + "\\!MOVE");
  createPlayers(to + "\\!THERE");
  uint32_t moved;
  {
    Table t(from + "\\!MOVE");
    ASSERT_EQ(t.handle.open(kShared), 0);
    moved = t.handle.tableNumber();
  }
  uint32_t targetHigh = lastNumber(to);
  Table t(from + "\\!MOVE");
  ASSERT_EQ(t.handle.renameTo(to + "\\!MOVED"), 0);
  EXPECT_EQ(t.handle.open(kShared), Result::NotFound);
  // A move deletes each source entry once it is copied; nothing under the old number may remain.
  EXPECT_TRUE(entriesOf(from, moved).empty());
  for (auto& [id, number] : expectPlayers(to + "\\!MOVED")) EXPECT_GT(number, targetHigh);
  expectPlayers(from + "\\!STAY");
  expectPlayers(to + "\\!THERE");
}

// The existing target is discovered only after write access has begun, so both files have to come
// out of the discard unchanged.
TEST_F(Maintenance, RenameOntoAnExistingTableGivesFiveAndChangesNothing) {
  struct Case {
    const char* label;
    std::string target;
  };
  std::string path = file("ONTO.LKF");
  createPlayers(file("OTHER.LKF") + "\\!TAKEN");
  createPlayers(path + "\\!TAKEN");
  createPlayers(path + "\\!MINE");
  for (const Case& c :
       {Case{"same file", path + "\\!TAKEN"}, Case{"other file", file("OTHER.LKF") + "\\!TAKEN"}}) {
    SCOPED_TRACE(c.label);
    // The second round uses the same source table, which therefore has to survive the first
    // refusal.
    Table mine(path + "\\!MINE");
    EXPECT_EQ(mine.handle.renameTo(c.target), Result::AccessDenied);
    expectPlayers(path + "\\!MINE");
    expectPlayers(c.target);
  }
}

// ---- whole files ----------------------------------------------------------------------

TEST_F(Maintenance, WholeFilesAreCopiedAndRenamedWithoutATablePart) {
  std::string a = file("A.LKF");
  std::map<int32_t, uint32_t> numbers = createPlayers(a);
  // Neither name has a table part, so the disk file is copied as a whole and no entry is
  // renumbered.
  Table ta(file("A"));  // the extension is completed on both names
  ASSERT_EQ(ta.handle.copyTo(file("B")), 0);
  EXPECT_EQ(expectPlayers(file("B.LKF")), numbers);  // a byte copy keeps the numbers
  EXPECT_EQ(expectPlayers(a), numbers);

  Table tb(file("B.LKF"));
  // A rename refuses any existing destination, whereas a copy may replace a file that nobody has
  // open.
  EXPECT_EQ(tb.handle.renameTo(a), Result::AccessDenied);  // the name is taken
  ASSERT_EQ(tb.handle.renameTo(file("C")), 0);
  EXPECT_FALSE(fs::exists(file("B.LKF")));
  EXPECT_EQ(expectPlayers(file("C.LKF")), numbers);

  Table missing(file("NONE.LKF"));
  EXPECT_EQ(missing.handle.copyTo(file("D")), Result::NotFound);
  EXPECT_EQ(missing.handle.renameTo(file("D")), Result::NotFound);
}

// A whole-file copy or rename on a disk that fails: the new file's n-th write or its flush, the
// copy's n-th read of the source, or the rename that gives the new file the target's name. Every
// failure is reported, and both files stay byte for byte as they were: the source, and the target
// (missing, or the file it replaced).
struct WholeFileFault {
  const char* name;
  bool rename;        // a rename of the file, else a copy
  bool targetExists;  // the copy goes over another file
  enum { Write, Flush, Read, Rename } fault;
};
class MaintenanceFaults : public Maintenance,
                          public ::testing::WithParamInterface<WholeFileFault> {};

TEST_P(MaintenanceFaults, AFailingCopyOrRenameIsReportedAndChangesNeitherFile) {
  const WholeFileFault c = GetParam();
  const std::string source = file("A.LKF"), target = file("B.LKF");
  createPlayers(source);
  if (c.targetExists) {
    Table other(target);
    ASSERT_EQ(other.handle.open(kCreate), 0);
    other.add(7, "Other", 70);
  }
  const std::string sourceBytes = lktest::readBytes(source);
  const std::string targetBytes = c.targetExists ? lktest::readBytes(target) : "";
  platform::FaultyDisk disk;
  platform::DiskInUse inUse(disk);
  int failures = 0;
  for (uint64_t n = 1;; ++n) {
    SCOPED_TRACE(n);
    // Calls of the faulty file, summed over its DiskFiles: the new file, or for a failing
    // read the copy's reader of the source (the second file made on it: the first is the page
    // file that holds the source during the copy).
    struct Calls {
      uint64_t writes = 0, flushes = 0, reads = 0;
    } calls;
    struct Counted : platform::FaultyDiskFile {
      explicit Counted(Calls& c) : c(c) {}
      ~Counted() override {
        c.writes += writes();
        c.flushes += flushes();
        c.reads += reads();
      }
      Calls& c;
    };
    int sourceFiles = 0;
    disk.files = [&](const std::string& path) -> std::unique_ptr<platform::DiskFile> {
      const bool faulty = c.fault == WholeFileFault::Read
                              ? path == source && ++sourceFiles == 2
                              : path.find(".copying") != std::string::npos;
      if (!faulty) return std::make_unique<platform::DiskFile>();
      auto f = std::make_unique<Counted>(calls);
      if (c.fault == WholeFileFault::Write) f->failWrite(n);
      if (c.fault == WholeFileFault::Flush) f->failFlush(n);
      if (c.fault == WholeFileFault::Read) f->failRead(n);
      return f;
    };
    if (c.fault == WholeFileFault::Rename) disk.failRename(disk.renames() + n);
    const uint64_t renamesBefore = disk.renames();
    Table t(source);
    const int rc = c.rename ? t.handle.renameTo(target) : t.handle.copyTo(target);
    const bool fired = c.fault == WholeFileFault::Write   ? calls.writes >= n
                       : c.fault == WholeFileFault::Flush ? calls.flushes >= n
                       : c.fault == WholeFileFault::Read  ? calls.reads >= n
                                                          : disk.renames() - renamesBefore >= n;
    if (!fired) {
      EXPECT_EQ(rc, 0);
      EXPECT_EQ(lktest::readBytes(target), sourceBytes);
      EXPECT_EQ(fs::exists(source), !c.rename);
      break;
    }
    ++failures;
    EXPECT_EQ(lktest::readBytes(source), sourceBytes);
    EXPECT_NE(rc, 0) << "a failed " << (c.rename ? "rename" : "copy") << " reported success";
    EXPECT_EQ(fs::exists(target), c.targetExists);
    if (c.targetExists) {
      EXPECT_EQ(lktest::readBytes(target), targetBytes);
    }
    EXPECT_FALSE(fs::exists(target + ".copying")) << "the half copy was left behind";
  }
  EXPECT_GT(failures, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, MaintenanceFaults,
    ::testing::Values(
        WholeFileFault{"CopyToANewFileFailsAWrite", false, false, WholeFileFault::Write},
        WholeFileFault{"CopyOverAFileFailsAWrite", false, true, WholeFileFault::Write},
        WholeFileFault{"CopyOverAFileFailsAReadOfTheSource", false, true, WholeFileFault::Read},
        WholeFileFault{"CopyOverAFileFailsItsFlush", false, true, WholeFileFault::Flush},
        WholeFileFault{"CopyOverAFileFailsItsRename", false, true, WholeFileFault::Rename},
        WholeFileFault{"RenameFails", true, false, WholeFileFault::Rename}),
    [](const auto& info) { return std::string(info.param.name); });

// A table copied or renamed into another file while one of the two files fails its n-th write,
// for every n: the target is committed before the source, so a failure loses the table from
// neither file, and an operation that reports success left it where it was asked to go.
TEST_F(Maintenance, ATableCopyOrRenameToAnotherFileNeverLosesTheTable) {
  auto holds = [](const std::string& declared) {
    Table t(declared);
    return t.handle.open(kShared) == 0 && t.handle.records() == kRows.size();
  };
  platform::FaultyDisk disk;
  platform::DiskInUse inUse(disk);
  struct Case {
    bool rename;
    const char* failing;  // the file whose write fails (a copy writes only the target)
  } cases[] = {{false, "B.LKF"}, {true, "B.LKF"}, {true, "A.LKF"}};
  for (const auto [rename, failing] : cases) {
    int failures = 0;
    for (uint64_t n = 1;; ++n) {
      const std::string round =
          std::string(rename ? "rename " : "copy ") + failing + " " + std::to_string(n);
      SCOPED_TRACE(round);
      fs::remove(file("A.LKF"));
      fs::remove(file("B.LKF"));
      const std::string source = file("A.LKF") + "\\!P", target = file("B.LKF") + "\\!MOVED";
      createPlayers(source);
      {
        Table other(file("B.LKF") + "\\!OTHER");  // the target file holds a table already
        ASSERT_EQ(other.handle.open(kCreate), 0);
      }
      uint64_t writes = 0;
      struct Counted : platform::FaultyDiskFile {
        explicit Counted(uint64_t& w) : w(w) {}
        ~Counted() override { w += writes(); }
        uint64_t& w;
      };
      const std::string faulty = file(failing);
      disk.files = [&](const std::string& path) -> std::unique_ptr<platform::DiskFile> {
        if (path != faulty) return std::make_unique<platform::DiskFile>();
        auto f = std::make_unique<Counted>(writes);
        f->failWrite(n);
        return f;
      };
      int rc;
      {
        Table t(source);
        rc = rename ? t.handle.renameTo(target) : t.handle.copyTo(target);
      }
      disk.files = nullptr;
      const bool inSource = holds(source), inTarget = holds(target);
      if (writes < n) {  // the operation wrote less often: it ran without a fault
        EXPECT_EQ(rc, 0);
        EXPECT_TRUE(inTarget);
        EXPECT_EQ(inSource, !rename);
        break;
      }
      EXPECT_TRUE(inSource || inTarget) << "the table is in neither file";
      if (rc == 0) {
        EXPECT_TRUE(inTarget);
        EXPECT_EQ(inSource, !rename);
      } else {
        ++failures;
        EXPECT_TRUE(inSource) << "a failed operation took the table from its file";
      }
    }
    EXPECT_GT(failures, 0) << (rename ? "rename, " : "copy, ") << failing;
  }
}

TEST_F(Maintenance, WholeFileCopyDoesNotOverwriteAnOpenFile) {
  createPlayers(file("A.LKF"));
  createPlayers(file("B.LKF"));
  Table open(file("B.LKF"));
  ASSERT_EQ(open.handle.open(kShared), 0);
  Table a(file("A.LKF"));
  // B is in use within this same process, which must count as open just as use by another process
  // would.
  EXPECT_EQ(a.handle.copyTo(file("B.LKF")), Result::AccessDenied);
  EXPECT_EQ(open.handle.records(), kRows.size());
}

// ---- dynamic indexes ------------------------------------------------------------------

class MaintenanceDynamic : public Maintenance {
 protected:
  // The table stays open for the whole test, as index builds require. Ids run from 1, so
  // numbers_[i] is the record with id i + 1.
  void SetUp() override {
    ASSERT_EQ(t_.handle.open(kCreate), 0);
    // Teams 7, -3, 12, 0, 25, -8, 12 in record order.
    for (int32_t team : {7, -3, 12, 0, 25, -8, 12})
      numbers_.push_back(t_.add(int32_t(numbers_.size() + 1), "", team));
  }
  // The record numbers of the private index in key order, and its stored count.
  std::vector<uint32_t> indexed(uint32_t& count) {
    // Gives the private file once the index is built, and the table's own file before that.
    PageFile& pf = t_.handle.keyFileFor(3);
    Bytes prefix(4, '\0');
    putBE32(reinterpret_cast<uint8_t*>(prefix.data()), t_.handle.tableNumber());
    prefix += char(3);
    std::vector<uint32_t> out;
    for (auto& [key, data] : entriesWithPrefix(pf, prefix))
      out.push_back(getBE32(reinterpret_cast<const uint8_t*>(key.data()) + key.size() - 4));
    auto c = getCounter(pf, t_.handle.tableNumber(), 3);
    // A missing counter becomes the largest unsigned value, so it cannot pass for an empty index.
    count = c ? c->count : ~0u;
    return out;
  }

  std::string path_ = dir_.file("DYN.LKF");
  // Destroyed before dir_, which belongs to the base class, so the handle is gone before the
  // temporary directory object.
  Table t_{path_};
  std::vector<uint32_t> numbers_;
};

TEST_F(MaintenanceDynamic, DescendingLongWithAFilterHoldsOnlyTheFilteredRecordsInOrder) {
  auto nonNegative = [](const uint8_t* rec) {
    int32_t team;
    // The filter sees the raw record. Offset 14 is not a multiple of 4, so team is copied out
    // instead of being read through an int32_t pointer.
    std::memcpy(&team, rec + 14, 4);
    return team >= 0;
  };
  // Leading blanks are skipped, the minus sign selects descending order, and labels match without
  // regard to case.
  ASSERT_EQ(t_.handle.buildDynamicIndex(3, "  -p:team", nonNegative), 0);
  uint32_t count = 0;
  // 25, 12, 12 (equal values in record order), 7, 0.
  std::vector<uint32_t> expected = {numbers_[4], numbers_[2], numbers_[6], numbers_[0],
                                    numbers_[3]};
  EXPECT_EQ(indexed(count), expected);
  EXPECT_EQ(count, expected.size());
  // The table's own file holds no entry of the dynamic key.
  EXPECT_TRUE(entriesOf(path_, t_.handle.tableNumber()).size() > 0);
  // Byte 4 follows the table number and names the key an entry belongs to.
  for (auto& [key, data] : entriesOf(path_, t_.handle.tableNumber())) EXPECT_NE(key[4], 3);

  // Rebuilt without a filter and ascending: every record, negative values first.
  ASSERT_EQ(t_.handle.buildDynamicIndex(3, "+P:TEAM"), 0);
  // These are teams -8, -3, 0, 7, 12, 12, 25. The rebuild starts from a fresh file, so the two
  // records filtered out before now appear and no descending entry remains.
  expected = {numbers_[5], numbers_[1], numbers_[3], numbers_[0],
              numbers_[2], numbers_[6], numbers_[4]};
  EXPECT_EQ(indexed(count), expected);
  EXPECT_EQ(count, expected.size());
}

TEST_F(MaintenanceDynamic, ComponentTextIsParsedIntoTheKeysComponents) {
  struct Case {
    const char* text;
    int rc;
    // Each pair is a field number and its flags: 0 is P:ID, 1 is P:NAME, 2 is P:TEAM, and flag 1
    // means descending.
    std::vector<KeyComponent> components;  // when rc is 0
  };
  // The failing texts include one bad name after a good one, a comma with nothing behind it, and a
  // sign without a name.
  const Case cases[] = {
      {"P:TEAM", 0, {{2, 0}}},
      {"   -p:Team", 0, {{2, 1}}},
      {"+P:TEAM,-P:NAME", 0, {{2, 0}, {1, 1}}},
      {"p:name , -p:id ", 0, {{1, 0}, {0, 1}}},
      {"P:NOPE", 76, {}},
      {"P:TEAM,P:NOPE", 76, {}},
      {"", 76, {}},
      {"P:ID,", 76, {}},
      {"-", 76, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Each round starts from an ascending index on P:ID, so a failing text has a known state to
    // leave untouched.
    ASSERT_EQ(t_.handle.buildDynamicIndex(3, "P:ID"), 0);
    EXPECT_EQ(t_.handle.buildDynamicIndex(3, c.text), c.rc);
    // A text that fails leaves the index as it was.
    std::vector<KeyComponent> want = c.rc ? std::vector<KeyComponent>{{0, 0}} : c.components;
    EXPECT_EQ(t_.handle.definition().keys[3].components, want);
    uint32_t count = 0;
    // No filter is given, so all seven records are indexed, whether the text was accepted or the
    // earlier index stayed.
    EXPECT_EQ(indexed(count).size(), numbers_.size());
  }
}

TEST_F(MaintenanceDynamic, OnlyADynamicKeyOfAnOpenTableIsBuilt) {
  // Key 2 exists but is not dynamic, and key 4 lies past the last key; both get the same code.
  EXPECT_EQ(t_.handle.buildDynamicIndex(2, "P:ID"), 80);
  EXPECT_EQ(t_.handle.buildDynamicIndex(4, "P:ID"), 80);
  EXPECT_EQ(&t_.handle.keyFileFor(3), t_.handle.pageFile());  // nothing built yet
  t_.handle.close();
  EXPECT_EQ(t_.handle.buildDynamicIndex(3, "P:ID"), Result::NotOpen);
}

TEST_F(MaintenanceDynamic, ClosingDiscardsTheIndexAndTheTableReopens) {
  ASSERT_EQ(t_.handle.buildDynamicIndex(3, "-P:TEAM"), 0);
  EXPECT_NE(&t_.handle.keyFileFor(3), t_.handle.pageFile());
  t_.handle.close();
  // The stored definition still gives the dynamic key its declared components.
  ASSERT_EQ(t_.handle.open(kShared), 0);
  // The build had set the components to P:TEAM descending, {2, 1}. Getting {0, 0} back shows that
  // they did not outlive the close.
  EXPECT_EQ(t_.handle.definition().keys[3].components, (std::vector<KeyComponent>{{0, 0}}));
  EXPECT_EQ(&t_.handle.keyFileFor(3), t_.handle.pageFile());
}

}  // namespace
}  // namespace larkspur

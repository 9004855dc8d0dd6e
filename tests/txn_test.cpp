// Table locks, transactions over several files, stream batches, driver options and the import
// services, through the driver's entry function as the runtime calls it. Other processes are
// forked children; a child stopped inside a commit kills itself with SIGKILL at a point the
// transaction's test seam reaches, so the files hold exactly what a crash there leaves.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "driver/ops/table_handle.h"
#include "driver/pagefile/access.h"
#include "driver/table/table.h"
#include "driver/txn/transaction.h"
#include "platform/os/faulty_disk_file.h"
#include "tests/support/child.h"
#include "tests/support/declared.h"
#include "tests/support/entries.h"
#include "tests/support/files.h"

namespace {

using namespace lktest;
using larkspur::PageFile;
using larkspur::TxnPoint;

constexpr uint16_t kSharedMode = 0x42;  // read/write, deny none

class Txn : public ::testing::Test {
 protected:
  void SetUp() override {
    registerRuntime();
    larkspur::transaction().setControlFile(dir_.file("TEST.TCF"));
  }
  void TearDown() override {
    larkspur::transaction().setControlFile(larkspur::Transaction::kDefaultControlFile);
  }
  // A new file `name` holding the records given ("id:name" pairs), closed again.
  std::string makeFile(const std::string& name,
                       const std::vector<std::pair<int, std::string>>& records) {
    std::string path = dir_.file(name);
    DeclaredFile f(path);
    EXPECT_EQ(f.call(Op::Create), 0);
    EXPECT_EQ(f.call(Op::Open, {u16Arg(kSharedMode)}), 0);
    for (auto& [id, n] : records) {
      f.set(id, n);
      EXPECT_EQ(f.call(Op::Add), 0);
    }
    EXPECT_EQ(f.call(Op::Close), 0);
    return path;
  }

  TempDir dir_;
};

// ---- table locks ------------------------------------------------------------------------

TEST_F(Txn, ATableLockedByOneProcessTimesOutInAnotherUntilItIsUnlocked) {
  std::string path = makeFile("LOCK.LKF", {{1, "one"}});
  DeclaredFile mine(path);
  ASSERT_EQ(mine.call(Op::Open, {u16Arg(kSharedMode)}), 0);
  ASSERT_EQ(mine.call(Op::Lock), 0);
  ASSERT_EQ(mine.lastError(), 0);

  Spawned other([&](int in, int out) {
    DeclaredFile f(path);
    if (f.call(Op::Open, {u16Arg(kSharedMode)}) != 0 || f.lastError())
      return sendLine(out, "open failed\n");
    auto start = std::chrono::steady_clock::now();
    f.call(Op::LockFor, {u16Arg(2)});
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::steady_clock::now() - start)
                  .count();
    sendLine(out, "first " + std::to_string(f.lastError()) + " " + std::to_string(ms) + " " +
                      std::to_string(runtimeRecord().pumps) + "\n");
    if (Spawned::readLineFrom(in, 30000) != "again") return;
    runtimeRecord().errors.clear();
    f.call(Op::LockFor, {u16Arg(2)});
    sendLine(out, "second " + std::to_string(f.lastError()) + "\n");
  });
  std::string first = other.next();
  int error = -1, pumps = -1;
  long ms = -1;
  ASSERT_EQ(std::sscanf(first.c_str(), "first %d %ld %d", &error, &ms, &pumps), 3) << first;
  EXPECT_EQ(error, 32);
  EXPECT_GE(ms, 1500) << "the timed lock gave up early";
  EXPECT_GT(pumps, 0) << "the message queue never ran while waiting";

  EXPECT_EQ(mine.call(Op::Unlock), 0);
  other.send("again");
  EXPECT_EQ(other.next(), "second 0");
}

// ---- transactions over several files ------------------------------------------------------

// Where a commit over three files stops: the station kills itself at a point of the commit.
struct KillPoint {
  const char* name;
  TxnPoint point;
  size_t files;  // for FirstPassDone: after how many first passes
};

// How the control file is named and where the next station opens the files from.
enum class Recovery {
  SetByName,           // TCF= an absolute name; recovered from anywhere
  DriveSetting,        // "c:\larkspur.tcf", drive C set to the data folder for every station
  AnotherFolder,       // "c:\larkspur.tcf", drive C the current directory: the station worked
                       // in the data folder, the recovering one runs in another folder
  AnotherMountPath,    // the same, but the recovering station reaches the folder by another
                       // path, and the path the writer used is gone
  ControlFileMissing,  // "c:\larkspur.tcf" in the data folder, deleted before the recovery
};

const char* recoveryName(Recovery r) {
  switch (r) {
    case Recovery::SetByName: return "ControlFileSetByName";
    case Recovery::DriveSetting: return "DriveCSetToTheDataFolder";
    case Recovery::AnotherFolder: return "RecoveredFromAnotherFolder";
    case Recovery::AnotherMountPath: return "RecoveredThroughAnotherMountPath";
    case Recovery::ControlFileMissing: return "ControlFileMissing";
  }
  return "";
}

class TxnKill : public Txn,
                public ::testing::WithParamInterface<std::tuple<KillPoint, Recovery>> {};

KillPoint gKill;
void killAtSeam(TxnPoint point, size_t files) {
  if (point == gKill.point && (point != TxnPoint::FirstPassDone || files == gKill.files))
    ::raise(SIGKILL);
}

TEST_P(TxnKill, EveryFileShowsOneStateAfterTheCommitterDies) {
  const auto [kill, recovery] = GetParam();
  const bool dosName = recovery != Recovery::SetByName;
  // The data folder, as the writing station and as the recovering one reach it.
  fs::create_directory(dir_.file("data"));
  fs::create_directory(dir_.file("elsewhere"));
  std::string writerFolder = dir_.file("data"), recoveryFolder = dir_.file("data");
  if (recovery == Recovery::AnotherMountPath) {
    fs::create_directory_symlink(dir_.file("data"), dir_.file("mountA"));
    fs::create_directory_symlink(dir_.file("data"), dir_.file("mountB"));
    writerFolder = dir_.file("mountA");
    recoveryFolder = dir_.file("mountB");
  }
  const char* names[] = {"T1.LKF", "T2.LKF", "T3.LKF"};
  std::vector<std::string> paths, recoveryPaths;
  for (int i = 0; i < 3; ++i) {
    paths.push_back(
        makeFile("data/" + std::string(names[i]), {{1, std::string(1, char('a' + i))}}));
    recoveryPaths.push_back(recoveryFolder + "/" + names[i]);
  }
  if (recovery == Recovery::DriveSetting)
    setenv("PLATEBOARD_DRIVE_C", dir_.file("data").c_str(), 1);
  struct Unset {
    ~Unset() { unsetenv("PLATEBOARD_DRIVE_C"); }
  } unset;

  ChildResult r = runInChild([&] {
    gKill = kill;
    larkspur::Transaction::setTestSeam(killAtSeam);
    if (::chdir(writerFolder.c_str()) != 0) return std::string("no data folder");
    std::vector<std::unique_ptr<DeclaredFile>> files;
    for (const char* n : names)
      files.push_back(std::make_unique<DeclaredFile>(writerFolder + "/" + n));
    DeclaredFile& first = *files.front();
    if (dosName) first.send("TCF=c:\\larkspur.tcf");
    for (auto& f : files) {
      f->call(Op::Open, {u16Arg(kSharedMode)});
      f->call(Op::BeginTransaction);
      f->set(2, "new");
      f->call(Op::Add);
    }
    first.call(Op::Commit);
    return std::string("not killed ") + std::to_string(first.lastError());
  });
  ASSERT_TRUE(WIFSIGNALED(r.status) && WTERMSIG(r.status) == SIGKILL) << r.how() << " " << r.output;
  if (dosName) {
    ASSERT_TRUE(fs::exists(dir_.file("data/larkspur.tcf")));
  }

  // The logs the dead process left: every file whose first pass ran and whose second did not.
  std::vector<bool> logged;
  size_t pending = 0;
  for (auto& p : paths) {
    logged.push_back(readRawHeader(p).pendingLog());
    pending += logged.back();
  }
  const size_t expected = kill.point == TxnPoint::FirstPassDone ? kill.files
                          : kill.point == TxnPoint::IdRemoved   ? paths.size()
                                                                : 0;
  EXPECT_EQ(pending, expected);

  if (recovery == Recovery::AnotherMountPath) fs::remove(dir_.file("mountA"));
  if (recovery == Recovery::ControlFileMissing) fs::remove(dir_.file("data/larkspur.tcf"));
  const std::string from =
      recovery == Recovery::AnotherFolder ? dir_.file("elsewhere") : recoveryFolder;
  // With the control file, a transaction whose id was not removed is rolled back everywhere.
  // Without it, every file with a log is rolled forward: a transaction stopped between first
  // passes then shows in the files whose first pass ran only.
  const bool durable =
      kill.point == TxnPoint::IdRemoved || kill.point == TxnPoint::SecondPassesDone;
  const std::vector<std::string> before = {"1:a", "1:b", "1:c"},
                                 after = {"1:a,2:new", "1:b,2:new", "1:c,2:new"};
  std::vector<std::string> want;
  for (size_t i = 0; i < paths.size(); ++i) {
    bool isNew = durable || (recovery == Recovery::ControlFileMissing && logged[i]);
    want.push_back(isNew ? after[i] : before[i]);
  }
  // First a reader that changes nothing (as lkf does), then a station that can write.
  ChildResult seen = runInChild([&] {
    if (::chdir(from.c_str()) != 0) return std::string("no folder ") + from;
    std::string out;
    for (uint16_t mode : {uint16_t(0x40), kSharedMode}) {
      for (auto& p : recoveryPaths) {
        DeclaredFile f(p);
        if (f.call(Op::Open, {u16Arg(mode)}) != 0 || f.lastError())
          return "open " + std::to_string(f.lastError());
        out += f.records() + ";";
      }
    }
    return out;
  });
  ASSERT_TRUE(seen.finished()) << seen.how();
  const std::string once = want[0] + ";" + want[1] + ";" + want[2] + ";";
  EXPECT_EQ(seen.output, once + once);
  // Recovered once, every file stays so, also for this process.
  for (size_t i = 0; i < paths.size(); ++i) {
    EXPECT_FALSE(readRawHeader(paths[i]).pendingLog());
    DeclaredFile f(paths[i]);
    ASSERT_EQ(f.call(Op::Open, {u16Arg(kSharedMode)}), 0);
    EXPECT_EQ(f.records(), want[i]);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Points, TxnKill,
    ::testing::Combine(
        ::testing::Values(KillPoint{"AfterTheIdWasStored", TxnPoint::IdStored, 0},
                          KillPoint{"AfterOneFirstPass", TxnPoint::FirstPassDone, 1},
                          KillPoint{"AfterTwoFirstPasses", TxnPoint::FirstPassDone, 2},
                          KillPoint{"AfterAllFirstPasses", TxnPoint::FirstPassDone, 3},
                          KillPoint{"AfterTheIdWasRemoved", TxnPoint::IdRemoved, 0},
                          KillPoint{"AfterTheSecondPasses", TxnPoint::SecondPassesDone, 0}),
        ::testing::Values(Recovery::SetByName, Recovery::DriveSetting, Recovery::AnotherFolder,
                          Recovery::AnotherMountPath, Recovery::ControlFileMissing)),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).name) + "_" +
             recoveryName(std::get<1>(info.param));
    });

TEST_F(Txn, ACommitOverThreeFilesIsSeenWholeByAnotherProcessAndEndsForEveryTable) {
  std::vector<std::string> paths = {makeFile("A.LKF", {{1, "a"}}), makeFile("B.LKF", {{1, "b"}}),
                                    makeFile("C.LKF", {})};
  std::vector<std::unique_ptr<DeclaredFile>> files;
  for (auto& p : paths) {
    files.push_back(std::make_unique<DeclaredFile>(p));
    ASSERT_EQ(files.back()->call(Op::Open, {u16Arg(kSharedMode)}), 0);
    ASSERT_EQ(files.back()->call(Op::BeginTransaction), 0);
    files.back()->set(5, "five");
    ASSERT_EQ(files.back()->call(Op::Add), 0);
  }
  ASSERT_EQ(files[1]->call(Op::Commit), 0);
  EXPECT_EQ(runtimeRecord().errors.size(), 0u);
  EXPECT_EQ(recordsSeenElsewhere(paths[0]), "1:a,5:five");
  EXPECT_EQ(recordsSeenElsewhere(paths[1]), "1:b,5:five");
  EXPECT_EQ(recordsSeenElsewhere(paths[2]), "5:five");
  EXPECT_TRUE(fs::exists(dir_.file("TEST.TCF"))) << "the control file set by TCF= was not used";
  // The commit through B ended the transaction of A and C too: they close normally.
  for (auto& f : files) {
    EXPECT_EQ(f->call(Op::Close), 0);
    EXPECT_EQ(f->lastError(), 0);
  }
}

TEST_F(Txn, ARollBackLeavesEveryFileAsBefore) {
  std::vector<std::string> paths = {makeFile("A.LKF", {{1, "a"}}), makeFile("B.LKF", {{1, "b"}})};
  std::vector<std::unique_ptr<DeclaredFile>> files;
  for (auto& p : paths) {
    files.push_back(std::make_unique<DeclaredFile>(p));
    ASSERT_EQ(files.back()->call(Op::Open, {u16Arg(kSharedMode)}), 0);
    ASSERT_EQ(files.back()->call(Op::BeginTransaction), 0);
    files.back()->set(1, "");
    ASSERT_EQ(files.back()->call(Op::FetchByKey, {u16Arg(1)}), 0);
    files.back()->set(1, "changed");
    ASSERT_EQ(files.back()->call(Op::Change), 0);
    files.back()->set(2, "added");
    ASSERT_EQ(files.back()->call(Op::Add), 0);
  }
  EXPECT_EQ(files[0]->records(), "1:changed,2:added");  // the transaction sees its own changes
  ASSERT_EQ(files[0]->call(Op::RollBack), 0);
  EXPECT_EQ(files[0]->records(), "1:a");
  EXPECT_EQ(files[1]->records(), "1:b");
  EXPECT_EQ(recordsSeenElsewhere(paths[1]), "1:b");
  EXPECT_EQ(files[1]->call(Op::Close), 0);
  EXPECT_EQ(files[1]->lastError(), 0);
}

TEST_F(Txn, OperationsThatEndOrRebuildTheTableAreRefusedDuringATransaction) {
  std::string path = makeFile("R.LKF", {{1, "a"}});
  DeclaredFile f(path);
  ASSERT_EQ(f.call(Op::Open, {u16Arg(0x12)}), 0);  // read/write, deny all: rebuilds are allowed
  ASSERT_EQ(f.call(Op::Lock), 0);
  ASSERT_EQ(f.call(Op::BeginTransaction), 0);
  struct Refused {
    uint16_t op;
    const char* what;
  } refused[] = {{7, "close"},         {13, "empty"},  {3, "rebuild"},     {26, "pack"},
                 {6, "rebuild a key"}, {50, "unlock"}, {22, "begin again"}};
  for (const Refused& r : refused) {
    runtimeRecord().errors.clear();
    if (r.op == 6)
      f.call(r.op, {u16Arg(1)});
    else
      f.call(r.op);
    EXPECT_EQ(f.lastError(), 56) << r.what;
  }
  ASSERT_EQ(f.call(Op::RollBack), 0);
  runtimeRecord().errors.clear();
  EXPECT_EQ(f.call(Op::Commit), -1) << "a commit without a transaction must be refused";
  EXPECT_EQ(f.call(Op::RollBack), -1);
  EXPECT_TRUE(runtimeRecord().errors.empty());
  EXPECT_EQ(f.call(Op::Unlock), 0);
  EXPECT_EQ(f.records(), "1:a");
}

// ---- a failing first pass -----------------------------------------------------------------

struct FaultCase {
  const char* name;
  size_t faulty;  // which file's disk fails (0-based, in the order they joined)
  bool flush;     // the fault hits a flush instead of a write
};
class TxnFault : public Txn, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(TxnFault, AFailingFirstPassLeavesEveryFileAsBeforeAndTheCommitReturnsTheError) {
  const FaultCase c = GetParam();
  std::vector<std::string> paths;
  std::vector<std::unique_ptr<PageFile>> files;
  platform::FaultyDiskFile* faulty = nullptr;
  for (size_t i = 0; i < 3; ++i) {
    paths.push_back(dir_.file("F" + std::to_string(i) + ".LKF"));
    std::unique_ptr<platform::DiskFile> disk;
    if (i == c.faulty) {
      auto f = std::make_unique<platform::FaultyDiskFile>();
      faulty = f.get();
      disk = std::move(f);
    }
    files.push_back(std::make_unique<PageFile>(std::move(disk)));
    ASSERT_EQ(files.back()->open(paths.back(), "", kSharedCreate), 0);
    larkspur::Access a(*files.back(), true);
    put(*files.back(), "before", std::string(300, char('a' + i)));
    ASSERT_EQ(a.end(), 0);
  }
  auto& txn = larkspur::transaction();
  for (auto& pf : files) {
    ASSERT_EQ(txn.join(*pf), 0);
    for (int k = 0; k < 40; ++k) put(*pf, "during-" + std::to_string(k), std::string(200, 'x'));
    erase(*pf, "before");
  }
  if (c.flush)
    faulty->failFlush(faulty->flushes() + 1);
  else
    faulty->failWrite(faulty->writes() + 2);
  EXPECT_NE(txn.commit(), 0);
  EXPECT_FALSE(txn.active());

  Model before;
  for (size_t i = 0; i < files.size(); ++i) {
    files[i]->close();
    EXPECT_FALSE(readRawHeader(paths[i]).pendingLog()) << paths[i];
    Snapshot s = snapshotOf(paths[i], kShared);
    EXPECT_EQ(s.fault(), "");
    EXPECT_EQ(s.entries, (Model{{"before", std::string(300, char('a' + i))}})) << paths[i];
  }
  // The control file keeps no id of the failed commit: it holds no entries at all.
  Snapshot control = snapshotOf(dir_.file("TEST.TCF"), kShared);
  EXPECT_TRUE(control.entries.empty());
}

INSTANTIATE_TEST_SUITE_P(Faults, TxnFault,
                         ::testing::Values(FaultCase{"FirstFileWrite", 0, false},
                                           FaultCase{"SecondFileWrite", 1, false},
                                           FaultCase{"LastFileWrite", 2, false},
                                           FaultCase{"LastFileFlush", 2, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the control file on a failing disk ----------------------------------------------------

// The control file is opened on the disk in use, like every data file: a disk that fails one
// of its writes or flushes, or a station that dies at one of its writes, reaches it.
class ControlFileFaults : public Txn {
 protected:
  // Three new files of one record each, named after `round`.
  std::vector<std::string> makeFiles(const std::string& round) {
    std::vector<std::string> paths;
    for (int i = 0; i < 3; ++i)
      paths.push_back(
          makeFile(round + "T" + std::to_string(i) + ".LKF", {{1, std::string(1, char('a' + i))}}));
    return paths;
  }
  static std::string before(size_t i) { return "1:" + std::string(1, char('a' + i)); }
  static std::string after(size_t i) { return before(i) + ",2:new"; }
  // Opens the three files, adds record 2 to each in one transaction and commits it: the error
  // the commit posted (0: committed).
  static int commitOverThree(const std::vector<std::string>& paths) {
    std::vector<std::unique_ptr<DeclaredFile>> files;
    for (const std::string& p : paths) {
      files.push_back(std::make_unique<DeclaredFile>(p));
      DeclaredFile& f = *files.back();
      if (f.call(Op::Open, {u16Arg(kSharedMode)}) != 0 || f.lastError()) return -1;
      f.call(Op::BeginTransaction);
      f.set(2, "new");
      f.call(Op::Add);
      if (f.lastError()) return -1;
    }
    runtimeRecord().errors.clear();
    files.front()->call(Op::Commit);
    return files.front()->lastError();
  }
  static bool isControlFile(const std::string& path) {
    return path.size() > 4 && path.compare(path.size() - 4, 4, ".TCF") == 0;
  }
  // What every file holds, read by a station that can write (so that it recovers them).
  static std::vector<std::string> contents(const std::vector<std::string>& paths) {
    std::vector<std::string> out;
    for (const std::string& p : paths) {
      DeclaredFile f(p);
      out.push_back(f.call(Op::Open, {u16Arg(kSharedMode)}) == 0 ? f.records() : "no open");
    }
    return out;
  }
  static std::vector<std::string> all(std::string (*state)(size_t)) {
    return {state(0), state(1), state(2)};
  }
};

// The control file's n-th write (or flush) fails, for every n of one commit: a commit that
// reports success has changed every file, one that reports the error none; and the files are
// free for the next transaction.
TEST_F(ControlFileFaults, AFailingWriteOrFlushIsReportedAndLeavesEveryFileAtOneState) {
  struct Seen {
    uint64_t writes = 0, flushes = 0;
  };
  class CountedFile : public platform::FaultyDiskFile {
   public:
    explicit CountedFile(Seen& seen) : seen_(seen) {}
    ~CountedFile() override {
      seen_.writes += writes();
      seen_.flushes += flushes();
    }

   private:
    Seen& seen_;
  };
  struct Plain {
    ~Plain() { platform::useDiskFiles(nullptr); }
  } plain;
  for (bool flush : {false, true}) {
    int failures = 0;
    for (uint64_t n = 1;; ++n) {
      const std::string round = std::string(flush ? "F" : "W") + std::to_string(n);
      SCOPED_TRACE(round);
      std::vector<std::string> paths = makeFiles(round);
      Seen seen;
      platform::useDiskFiles([&](const std::string& path) -> std::unique_ptr<platform::DiskFile> {
        if (!isControlFile(path)) return std::make_unique<platform::DiskFile>();
        auto f = std::make_unique<CountedFile>(seen);
        if (flush)
          f->failFlush(n);
        else
          f->failWrite(n);
        return f;
      });
      const int rc = commitOverThree(paths);
      platform::useDiskFiles(nullptr);
      const bool fired = flush ? seen.flushes >= n : seen.writes >= n;
      if (!fired) {
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(contents(paths), all(after));
        break;
      }
      if (rc) ++failures;
      EXPECT_EQ(contents(paths), all(rc ? before : after)) << "the commit reported " << rc;
      // No transaction is left behind: the next one commits over the same files.
      std::vector<std::unique_ptr<DeclaredFile>> again;
      for (const std::string& p : paths) {
        again.push_back(std::make_unique<DeclaredFile>(p));
        ASSERT_EQ(again.back()->call(Op::Open, {u16Arg(kSharedMode)}), 0);
        again.back()->call(Op::BeginTransaction);
        EXPECT_EQ(again.back()->lastError(), 0);
        again.back()->set(3, "next");
        again.back()->call(Op::Add);
      }
      again.front()->call(Op::Commit);
      EXPECT_EQ(again.front()->lastError(), 0);
    }
    EXPECT_GT(failures, 0) << "no failing " << (flush ? "flush" : "write") << " was reported";
  }
}

// The station dies at the n-th write of the control file (or after putting half of it on the
// disk), for every n of one commit: the next station finds every file at the state before the
// transaction or every file at the state after it.
TEST_F(ControlFileFaults, AStationDyingAtAnyWriteLeavesEveryFileAtOneState) {
  class DiesAtWrite : public platform::DiskFile {
   public:
    DiesAtWrite(uint64_t n, bool torn) : n_(n), torn_(torn) {}

   protected:
    ssize_t sysPwrite(int fd, const void* buf, size_t len, off_t offset) override {
      if (++writes_ == n_) {
        if (torn_) DiskFile::sysPwrite(fd, buf, len / 2, offset);
        ::raise(SIGKILL);
      }
      return DiskFile::sysPwrite(fd, buf, len, offset);
    }

   private:
    uint64_t n_, writes_ = 0;
    bool torn_;
  };
  for (bool torn : {false, true}) {
    int deaths = 0;
    for (uint64_t n = 1;; ++n) {
      const std::string round = std::string(torn ? "H" : "K") + std::to_string(n);
      SCOPED_TRACE(round);
      std::vector<std::string> paths = makeFiles(round);
      ChildResult r = runInChild([&] {
        platform::useDiskFiles([&](const std::string& path) -> std::unique_ptr<platform::DiskFile> {
          if (!isControlFile(path)) return std::make_unique<platform::DiskFile>();
          return std::make_unique<DiesAtWrite>(n, torn);
        });
        return std::to_string(commitOverThree(paths));
      });
      const bool killed = WIFSIGNALED(r.status) && WTERMSIG(r.status) == SIGKILL;
      ASSERT_TRUE(killed || r.finished()) << r.how();
      std::vector<std::string> seen = contents(paths);
      if (!killed) {
        EXPECT_EQ(r.output, "0");
        EXPECT_EQ(seen, all(after));
        break;
      }
      ++deaths;
      EXPECT_TRUE(seen == all(before) || seen == all(after))
          << seen[0] << " / " << seen[1] << " / " << seen[2];
      Snapshot control = snapshotOf(dir_.file("TEST.TCF"), kShared);
      EXPECT_EQ(control.fault(), "");
    }
    EXPECT_GT(deaths, 2);
  }
}

// ---- a file committed alone after a transaction ---------------------------------------------

// A file changed by a transaction carries that transaction's marker. Its next commit on its own
// must never be judged by that id: the id can stand in the control file again (reused by another
// station, or left by one that died mid-commit), and a log rolled back after its pages began to
// go home loses an acknowledged commit and tears the file. Every write of the lone commit fails
// in turn, with the old id back in the control file.
TEST_F(Txn, ACommitOfOneFileAfterATransactionIsNeverJudgedByTheTransactionsId) {
  larkspur::installRecovery();  // as the first table opened does
  bool sawPendingLog = false;
  for (uint64_t k = 1;; ++k) {
    std::string pathA = dir_.file("A" + std::to_string(k) + ".LKF");
    std::string pathB = dir_.file("B" + std::to_string(k) + ".LKF");
    auto disk = std::make_unique<platform::FaultyDiskFile>();
    platform::FaultyDiskFile* faulty = disk.get();
    PageFile a(std::move(disk)), b;
    ASSERT_EQ(a.open(pathA, "", kSharedCreate), 0);
    ASSERT_EQ(b.open(pathB, "", kSharedCreate), 0);
    auto& txn = larkspur::transaction();
    ASSERT_EQ(txn.join(a), 0);
    ASSERT_EQ(txn.join(b), 0);
    for (int i = 0; i < 30; ++i) {
      put(a, "txn-" + std::to_string(i), std::string(200, 'a'));
      put(b, "txn-" + std::to_string(i), std::string(200, 'b'));
    }
    ASSERT_EQ(txn.commit(), 0);

    larkspur::TxnMarker marker;
    {
      larkspur::Access read(a, false);
      ASSERT_TRUE(larkspur::readMarker(a, marker));
    }
    {
      PageFile control;
      ASSERT_EQ(
          control.open(larkspur::Transaction::controlFilePath(marker.controlFile), "", kShared), 0);
      larkspur::Access write(control, true);
      std::string id(4, '\0');
      for (int i = 0; i < 4; ++i) id[size_t(i)] = char(marker.id >> (8 * i));
      larkspur::putEntry(control, id, std::string());
      ASSERT_EQ(write.end(), 0);
    }

    const uint64_t armed = faulty->writes() + k;
    int rc = 0;
    {
      larkspur::Access write(a, true);
      for (int i = 0; i < 30; ++i) erase(a, "txn-" + std::to_string(i));
      put(a, "alone", std::string(300, 'z'));
      faulty->failWrite(armed);
      rc = write.end();
    }
    const bool fired = faulty->writes() >= armed;
    faulty->clearFaults();
    a.close();
    b.close();
    sawPendingLog = sawPendingLog || readRawHeader(pathA).pendingLog();

    Snapshot s = snapshotOf(pathA, kShared);
    EXPECT_EQ(s.fault(), "") << "write " << k;
    if (rc == 0) {
      EXPECT_TRUE(s.entries.count("alone"))
          << "write " << k << ": the acknowledged commit was rolled back";
      EXPECT_FALSE(s.entries.count("txn-0")) << "write " << k;
    } else {
      EXPECT_FALSE(s.entries.count("alone")) << "write " << k;
      EXPECT_TRUE(s.entries.count("txn-0")) << "write " << k;
    }
    if (!fired) break;
  }
  EXPECT_TRUE(sawPendingLog) << "no failing write left the lone commit's log pending";
}

// ---- stream batches -----------------------------------------------------------------------

TEST_F(Txn, AStreamBatchCommitsOnlyWhenManyPagesAreDirtyAndAtItsEnd) {
  std::string path = makeFile("S.LKF", {});
  DeclaredFile f(path);
  ASSERT_EQ(f.call(Op::Open, {u16Arg(kSharedMode)}), 0);
  const uint32_t start = readRawHeader(path).changeCount;
  ASSERT_EQ(f.call(Op::BeginStream), 0);
  for (int i = 1; i <= 20; ++i) {
    f.set(i, "p" + std::to_string(i));
    ASSERT_EQ(f.call(Op::Add), 0);
  }
  EXPECT_EQ(readRawHeader(path).changeCount, start) << "a small batch committed before its end";
  ASSERT_EQ(f.call(Op::EndStream), 0);
  EXPECT_EQ(readRawHeader(path).changeCount, start + 1);
  EXPECT_EQ(recordsSeenElsewhere(path).substr(0, 8), "1:p1,2:p");

  // A long batch commits far less often than once per record: within the page file's batch
  // budget of dirty pages, not at all before its end.
  ASSERT_EQ(f.call(Op::BeginStream), 0);
  for (int i = 21; i <= 6000; ++i) {
    f.set(i, "p" + std::to_string(i));
    ASSERT_EQ(f.call(Op::Add), 0);
  }
  uint32_t during = readRawHeader(path).changeCount - (start + 1);
  EXPECT_LT(during, 600u);
  ASSERT_EQ(f.call(Op::EndStream), 0);
  EXPECT_EQ(f.call(Op::Records), 6000);
}

// ---- driver options -----------------------------------------------------------------------

TEST_F(Txn, DriverOptionsListTablesSetTheControlFileAndRefuseTheRest) {
  std::string path = dir_.file("TWO.LKF");
  for (const char* table : {"B", "A"}) {
    DeclaredFile t(path + "\\!" + table);
    ASSERT_EQ(t.call(Op::Create), 0);
  }
  DeclaredFile a(path + "\\!A");
  EXPECT_EQ(a.send("PNM="), 24) << "PNM= on a table that is not open is not recognised";
  EXPECT_EQ(runtimeRecord().text, "SEND arg not recognised");
  ASSERT_EQ(a.call(Op::Open, {u16Arg(kSharedMode)}), 0);
  struct Option {
    const char* text;
    const char* answer;
  } options[] = {{"PNM=", "A"},
                 {"PNM=A", "B"},
                 {"PNM=B", ""},
                 {"QUICKSCAN=on", "SEND arg not recognised"},
                 {"QUICKSCAN=off", "SEND arg not recognised"}};
  for (const Option& o : options) {
    a.send(o.text);
    EXPECT_EQ(runtimeRecord().text, o.answer) << o.text;
  }
  EXPECT_EQ(a.send("QUICKSCAN=on"), 24);

  std::string tcf = dir_.file("OTHER.TCF");
  EXPECT_EQ(a.send("TCF=" + tcf), 0);
  EXPECT_EQ(runtimeRecord().text, "");
  EXPECT_EQ(larkspur::transaction().controlFile(), tcf);
  // Set through one table, it serves every table of the process.
  std::string p1 = makeFile("X1.LKF", {}), p2 = makeFile("X2.LKF", {});
  DeclaredFile x1(p1), x2(p2);
  for (DeclaredFile* x : {&x1, &x2}) {
    ASSERT_EQ(x->call(Op::Open, {u16Arg(kSharedMode)}), 0);
    ASSERT_EQ(x->call(Op::BeginTransaction), 0);
    x->set(1, "x");
    ASSERT_EQ(x->call(Op::Add), 0);
  }
  ASSERT_EQ(x2.call(Op::Commit), 0);
  EXPECT_TRUE(fs::exists(tcf));
  EXPECT_FALSE(fs::exists(dir_.file("TEST.TCF")));
}

// ---- a key that must be rebuilt -------------------------------------------------------------

TEST_F(Txn, OpeningATableWithAnIncompleteKeyReports46AndLeavesItOpenForTheRebuild) {
  std::string path = makeFile("K.LKF", {{1, "one"}});
  {
    DeclaredFile f(path);
    ASSERT_EQ(f.call(Op::Open, {u16Arg(kSharedMode)}), 0);
    f.set(2, "two");
    ASSERT_EQ(f.call(Op::Append), 0);  // appended: key 1 now misses record 2
    ASSERT_EQ(f.call(Op::Close), 0);
  }
  DeclaredFile f(path);
  EXPECT_EQ(f.call(Op::Open, {u16Arg(kSharedMode)}), 0);
  EXPECT_EQ(f.lastError(), 46);
  EXPECT_EQ(f.call(Op::Records), 2) << "the table must be open and usable";
  ASSERT_EQ(f.call(Op::Lock), 0);  // the lock gives the exclusive access a rebuild needs
  runtimeRecord().errors.clear();
  ASSERT_EQ(f.call(Op::RebuildKeys), 0);
  EXPECT_EQ(f.lastError(), 0);
  ASSERT_EQ(f.call(Op::Unlock), 0);
  EXPECT_EQ(f.call(Op::KeyEntries, {u16Arg(1)}), 2);
  ASSERT_EQ(f.call(Op::Close), 0);
  runtimeRecord().errors.clear();
  EXPECT_EQ(f.call(Op::Open, {u16Arg(kSharedMode)}), 0);
  EXPECT_EQ(f.lastError(), 0) << "a rebuilt key must not be reported again";
}

// ---- validation and import ------------------------------------------------------------------

TEST_F(Txn, ValidateFileAnswersWhetherTheDeclarationMatches) {
  std::string path = makeFile("V.LKF", {{1, "a"}});
  struct Case {
    const char* name;
    std::string file;
    uint16_t idOffset;
    const char* idLabel;
    int32_t answer;
  } cases[] = {{"same", path, 0, "C:ID", 0},
               {"another label", path, 0, "C:NUMBER", 0},
               {"other offsets", path, 8, "C:ID", 47},
               {"no such file", dir_.file("NONE.LKF"), 0, "C:ID", 2},
               {"no such table", path + "\\!OTHER", 0, "C:ID", 2}};
  for (const Case& c : cases) {
    DeclaredFile f(c.file, c.idOffset, c.idLabel);
    EXPECT_EQ(f.send("VALIDATEFILE"), c.answer) << c.name;
    EXPECT_NE(f.cb.tableHandle, nullptr);
    EXPECT_EQ(f.send("FREEFILE"), 0);
    EXPECT_EQ(f.cb.tableHandle, nullptr) << c.name;
  }
  EXPECT_FALSE(fs::exists(dir_.file("NONE.LKF")));
  DeclaredFile open(path);
  ASSERT_EQ(open.call(Op::Open, {u16Arg(kSharedMode)}), 0);
  open.send("VALIDATEFILE");
  EXPECT_EQ(open.lastError(), 52);
}

// The import windows as a script: what to type and choose, and what was shown.
struct ScriptedUi {
  std::string file, owner;
  int pickFileResult = 1;
  std::string choose;  // the table to pick in "Select"
  std::vector<std::string> listed;
  std::string caption, prompt, browseTitle, browseFilter;
  int pickFileCalls = 0;
} gScript;

int scriptedPickFile(char* name, size_t nameCap, char* owner, size_t ownerCap, char*, size_t,
                     const larkspur::OpenFileRequest* browse) {
  ++gScript.pickFileCalls;
  gScript.browseTitle = browse->title;
  gScript.browseFilter = browse->filter;
  if (std::string(name).find_first_not_of(' ') != std::string::npos || nameCap != 81 ||
      ownerCap != 81)
    return -9999;  // the entries must start blank, with room for 80 characters
  std::snprintf(name, nameCap, "%s   ", gScript.file.c_str());
  std::snprintf(owner, ownerCap, "%s", gScript.owner.c_str());
  return gScript.pickFileResult;
}

int scriptedPickItem(const char* caption, const char* prompt, const char* const* items,
                     size_t count) {
  gScript.caption = caption;
  gScript.prompt = prompt;
  gScript.listed.assign(items, items + count);
  for (size_t i = 0; i < count; ++i)
    if (gScript.choose == items[i]) return int(i);
  return -1;
}

const larkspur::ImportUi kScriptedUi{scriptedPickFile, scriptedPickItem};

TEST_F(Txn, ImportOffersTheTablesOfAFileAndReadsTheChosenDefinition) {
  registerRuntime(&kScriptedUi);
  std::string two = dir_.file("TWO.LKF");
  for (const char* table : {"A", "B"}) {
    DeclaredFile t(two + "\\!" + table);
    ASSERT_EQ(t.call(Op::Create), 0);
  }
  std::string single = makeFile("ONE.LKF", {{1, "a"}});

  struct Case {
    const char* name;
    std::string typed;
    std::string choose;
    int pickFileResult;
    int32_t result;
    std::string fullName;
    std::vector<std::string> listed;
  } cases[] = {
      {"two tables, B chosen", dir_.file("TWO"), "B", 1, 1, two + "\\!B", {"A", "B"}},
      {"two tables, cancelled", two, "", 1, 0, "", {"A", "B"}},
      {"one unnamed table", single, "", 1, 1, single, {}},
      {"the file window cancelled", single, "", 0, 0, "", {}},
  };
  for (const Case& c : cases) {
    gScript = ScriptedUi();
    gScript.file = c.typed;
    gScript.choose = c.choose;
    gScript.pickFileResult = c.pickFileResult;
    larkspur::ControlBlock cb;  // no declaration: only the three texts, all empty
    std::string import = "IMPORTFILE";
    Arg arg = textArg(import);
    ArgList list{&arg, 1};
    runtimeRecord().clear();
    EXPECT_EQ(LARKSPUR(Op::Send, &cb, &list), c.result) << c.name;
    EXPECT_TRUE(runtimeRecord().errors.empty()) << c.name;
    EXPECT_EQ(gScript.pickFileCalls, 1);
    EXPECT_EQ(gScript.browseTitle, "Open Larkspur File");
    EXPECT_EQ(gScript.browseFilter, "Larkspur Files (*.lkf)|*.LKF|All Files (*.*)|*.*");
    EXPECT_EQ(gScript.listed, c.listed) << c.name;
    if (!c.listed.empty()) {
      EXPECT_EQ(gScript.caption, "Select Larkspur Table");
      EXPECT_EQ(gScript.prompt, "Table &Name");
    }
    auto* t = static_cast<larkspur::TableHandle*>(cb.tableHandle);
    ASSERT_NE(t, nullptr);
    if (c.result == 1) {
      EXPECT_EQ(runtimeRecord().text, c.fullName) << c.name;
      EXPECT_EQ(t->declaredName(), c.fullName);
      ASSERT_EQ(t->definition().fields.size(), 2u);
      EXPECT_EQ(t->definition().fields[1].label, "C:NAME");
      EXPECT_EQ(t->definition().recordLength, 12);
      ASSERT_EQ(t->definition().keys.size(), 1u);
    } else {
      EXPECT_TRUE(t->definition().fields.empty()) << c.name;
    }
    EXPECT_EQ(LARKSPUR(Op::Send, &cb, &(list = ArgList{&(arg = textArg("FREEFILE")), 1})), 0);
    EXPECT_EQ(cb.tableHandle, nullptr);
  }
}

TEST_F(Txn, ImportOfANamedFileAsksNothingAndReportsOpenErrors) {
  registerRuntime(&kScriptedUi);
  gScript = ScriptedUi();
  std::string single = makeFile("ONE.LKF", {{1, "a"}});
  writeBytes(dir_.file("JUNK.LKF"), std::string(600, 'j'));
  struct Case {
    std::string name;
    int32_t result;
    int error;
  } cases[] = {{single, 1, 0}, {dir_.file("NONE.LKF"), -1, 2}, {dir_.file("JUNK.LKF"), -1, 36}};
  for (const Case& c : cases) {
    DeclaredFile f(c.name);
    f.cb.fields = nullptr;  // an import request carries no declaration
    f.cb.fieldCount = 0;
    runtimeRecord().clear();
    EXPECT_EQ(f.send("IMPORTFILE"), c.result) << c.name;
    EXPECT_EQ(f.lastError(), c.error) << c.name;
    if (c.result == 1) {
      EXPECT_EQ(runtimeRecord().text, c.name);
    }
  }
  EXPECT_EQ(gScript.pickFileCalls, 0);
  EXPECT_EQ(readBytes(dir_.file("JUNK.LKF")), std::string(600, 'j'));
}

}  // namespace

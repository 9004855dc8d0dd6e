// `lkf backup` while a station works: a real station process commits, in a loop, single adds to
// one file and transactions that add one record to each of three files, through the driver's
// entry; meanwhile `lkf backup` copies the three files again and again. Every copy must open,
// pass `lkf check`, and hold a state the station had acknowledged or the step it was in, and a
// transaction is in all three copies or in none.
//
// LARKSPUR_BACKUP_RUNS sets the number of backups (8 by default). The sizes copied, how long
// the backups held the files, and how long the station's steps took (the longest is what a
// writer waited for a backup at worst) are printed.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "driver/txn/transaction.h"
#include "tests/support/child.h"
#include "tests/support/commit_log.h"
#include "tests/support/declared.h"
#include "tests/support/files.h"
#include "tests/support/lkf_tool.h"
#include "tools/lkf_run.h"

namespace {

using namespace lktest;
namespace fs = std::filesystem;

constexpr uint16_t kSharedMode = 0x42;
const char* const kNames[] = {"A", "B", "C"};
constexpr int32_t kFilled = 10'000'000, kFill = 20'000;  // records put in before the station starts

// What the station tells the test, in memory both processes share.
struct StationState {
  std::atomic<uint32_t> started{0}, acknowledged{0};
  std::atomic<bool> stop{false};
  std::atomic<int32_t> error{0};
  std::atomic<uint64_t> steps{0}, totalMicros{0}, longestMicros{0};
};

// Step n: an odd step adds record n ("a<n>") to A on its own; an even step adds record n
// ("t<n>") to A, B and C in one transaction.
[[noreturn]] void station(const std::string& dir, StationState* state) {
  registerRuntime();
  std::vector<std::unique_ptr<DeclaredFile>> files;
  for (const char* name : kNames) {
    files.push_back(std::make_unique<DeclaredFile>(dir + "/" + name));
    if (files.back()->call(Op::Open, {u16Arg(kSharedMode)}) != 0 || files.back()->lastError()) {
      state->error = 1000 + files.back()->lastError();
      _exit(2);
    }
  }
  files.front()->send("TCF=" + dir + "/larkspur.tcf");
  for (uint32_t n = 1; !state->stop; ++n) {
    state->started = n;
    auto began = std::chrono::steady_clock::now();
    std::string name = (n % 2 ? "a" : "t") + std::to_string(n);
    if (n % 2) {
      files[0]->set(int32_t(n), name);
      files[0]->call(Op::Add);
    } else {
      for (auto& f : files) f->call(Op::BeginTransaction);
      for (auto& f : files) {
        f->set(int32_t(n), name);
        f->call(Op::Add);
      }
      files[0]->call(Op::Commit);
    }
    for (auto& f : files)
      if (int e = f->lastError()) {
        state->error = e;
        _exit(1);
      }
    uint64_t us = uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(
                               std::chrono::steady_clock::now() - began)
                               .count());
    state->steps += 1;
    state->totalMicros += us;
    if (us > state->longestMicros) state->longestMicros = us;
    state->acknowledged = n;
  }
  _exit(0);
}

// The record numbers the station wrote, without the filling.
std::vector<int32_t> ids(const std::string& records) {
  std::vector<int32_t> out;
  std::istringstream in(records);
  for (std::string item; std::getline(in, item, ',');)
    if (int32_t id = std::stoi(item.substr(0, item.find(':'))); id < kFilled) out.push_back(id);
  return out;
}

TEST(Backup, CopiesTakenWhileAStationCommitsAreAcknowledgedStatesAndNeverSplitATransaction) {
  TempDir dir;
  const std::string data = dir.file("data");
  fs::create_directories(data);
  // Files of some size: each starts with kFill records above every number the station uses.
  for (const char* name : kNames) {
    ChildResult made = runInChild([&] {
      registerRuntime();
      DeclaredFile f(data + "/" + name);
      f.call(Op::Create);
      f.call(Op::Open, {u16Arg(kSharedMode)});
      f.call(Op::BeginStream);
      for (int32_t i = 0; i < kFill && f.lastError() == 0; ++i) {
        f.set(kFilled + i, "fill");
        f.call(Op::Add);
      }
      f.call(Op::EndStream);
      return std::to_string(f.lastError());
    });
    ASSERT_EQ(made.output, "0");
  }
  auto* state = static_cast<StationState*>(::mmap(
      nullptr, sizeof(StationState), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(state, MAP_FAILED);
  new (state) StationState();
  pid_t child = ::fork();
  if (child == 0) station(data, state);
  auto waitFor = [&](uint32_t steps) {
    for (int i = 0; i < 3000 && state->acknowledged < steps && !state->error; ++i) ::usleep(10000);
    return state->acknowledged >= steps;
  };
  ASSERT_TRUE(waitFor(20)) << "the station did not start: error " << state->error;

  const uint64_t runs = envNumber("LARKSPUR_BACKUP_RUNS", 8);
  // The station's steps for a second without backups, then while the backups run: the figures
  // side by side show what the backups cost the writer.
  state->longestMicros = 0;
  uint64_t stepsBefore = state->steps, microsBefore = state->totalMicros;
  ::usleep(1000000);
  const uint64_t quietSteps = state->steps - stepsBefore,
                 quietMicros = state->totalMicros - microsBefore;
  const uint64_t quietLongest = state->longestMicros;
  state->longestMicros = 0;
  stepsBefore = state->steps, microsBefore = state->totalMicros;
  std::vector<double> lockedMs, waitedMs;
  uint64_t bytes = 0;
  std::string lastReport;
  for (uint64_t run = 0; run < runs; ++run) {
    SCOPED_TRACE("backup " + std::to_string(run));
    const std::string dest = dir.file("copy" + std::to_string(run));
    const uint32_t acknowledgedBefore = state->acknowledged;
    std::vector<std::string> args{"backup"};
    for (const char* name : kNames) args.push_back(data + "/" + name);
    args.push_back(dest);
    lkfrun::Result r = lkfrun::run(dir.file(""), args);
    const uint32_t startedAfter = state->started;
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    size_t at = r.out.find("locked for ");
    ASSERT_NE(at, std::string::npos) << r.out;
    lockedMs.push_back(std::stod(r.out.substr(at + 11)));
    at = r.out.find(", after ");
    ASSERT_NE(at, std::string::npos) << r.out;
    waitedMs.push_back(std::stod(r.out.substr(at + 8)));
    lastReport = r.out;

    // Every copy passes the check and opens; A holds steps 1..m, B and C the transactions
    // among them, all three the same ones.
    std::vector<std::string> records;
    for (const char* name : kNames) {
      const std::string copy = dest + "/" + name + ".LKF";
      EXPECT_EQ(lkfCheck(copy), "") << copy;
      bytes += fs::file_size(copy);
      ChildResult listed = runInChild([&] {
        registerRuntime();
        DeclaredFile f(dest + "/" + name);
        if (f.call(Op::Open, {u16Arg(kSharedMode)}) != 0 || f.lastError())
          return "open failed with " + std::to_string(f.lastError());
        return f.records();
      });
      ASSERT_TRUE(listed.finished()) << listed.how();
      records.push_back(listed.output);
    }
    std::vector<int32_t> a = ids(records[0]);
    ASSERT_FALSE(a.empty()) << records[0];
    const int32_t m = a.back();
    for (int32_t i = 0; i < int32_t(a.size()); ++i) ASSERT_EQ(a[size_t(i)], i + 1) << records[0];
    EXPECT_GE(uint32_t(m), acknowledgedBefore) << "an acknowledged step is missing from the copy";
    EXPECT_LE(uint32_t(m), startedAfter) << "the copy holds a step the station never began";
    std::vector<int32_t> transactions;
    for (int32_t n = 2; n <= m; n += 2) transactions.push_back(n);
    EXPECT_EQ(ids(records[1]), transactions) << "B is split from A at step " << m;
    EXPECT_EQ(ids(records[2]), transactions) << "C is split from A at step " << m;
  }
  const uint64_t steps = state->steps - stepsBefore, micros = state->totalMicros - microsBefore;
  state->stop = true;
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_EQ(state->error, 0);

  std::sort(lockedMs.begin(), lockedMs.end());
  std::sort(waitedMs.begin(), waitedMs.end());
  double sum = 0, waitedSum = 0;
  for (double v : lockedMs) sum += v;
  for (double v : waitedMs) waitedSum += v;
  auto mean = [](uint64_t us, uint64_t n) { return n ? double(us) / 1000.0 / double(n) : 0.0; };
  std::printf(
      "backup under load: %zu backups of 3 files, %.0f bytes a backup on average; files "
      "locked %.2f ms on average, %.2f ms at most; the backup waited for the station's locks "
      "%.2f ms on average, %.2f ms at most\n"
      "  station without backups: %llu steps, %.2f ms a step on average, longest %.2f ms\n"
      "  station during backups:  %llu steps, %.2f ms a step on average, longest %.2f ms\n",
      lockedMs.size(), double(bytes) / double(lockedMs.size()), sum / double(lockedMs.size()),
      lockedMs.back(), waitedSum / double(waitedMs.size()), waitedMs.back(),
      (unsigned long long)quietSteps, mean(quietMicros, quietSteps), double(quietLongest) / 1000.0,
      (unsigned long long)steps, mean(micros, steps), double(state->longestMicros) / 1000.0);
  std::printf("the last backup printed:\n%s", lastReport.c_str());
  ::munmap(state, sizeof(StationState));
}

// A station killed inside a commit over three files leaves each with a pending log and a
// marker. The backup copies them as recovery would leave them: rolled back while the control
// file still holds the transaction's id, rolled forward once it is gone; the sources stay as
// they were, logs and all, for the stations' own recovery.
larkspur::TxnPoint gKillAt;
void killAt(larkspur::TxnPoint point, size_t files) {
  if (point == gKillAt && (point != larkspur::TxnPoint::FirstPassDone || files == 3))
    ::raise(SIGKILL);
}

TEST(Backup, APendingLogIsAppliedToTheCopyAsRecoveryDecides) {
  struct Case {
    const char* name;
    larkspur::TxnPoint killAt;
    std::string expected;  // every copy's records
  } cases[] = {
      {"killed after the last first pass: rolled back", larkspur::TxnPoint::FirstPassDone,
       "1:base"},
      {"killed once the id was removed: rolled forward", larkspur::TxnPoint::IdRemoved,
       "1:base,2:txn"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string data = dir.file("data");
    fs::create_directories(data);
    ChildResult killed = runInChild([&]() -> std::string {
      registerRuntime();
      std::vector<std::unique_ptr<DeclaredFile>> files;
      for (const char* name : kNames) {
        files.push_back(std::make_unique<DeclaredFile>(data + "/" + name));
        files.back()->call(Op::Create);
        files.back()->call(Op::Open, {u16Arg(kSharedMode)});
        files.back()->set(1, "base");
        files.back()->call(Op::Add);
      }
      files.front()->send("TCF=" + data + "/larkspur.tcf");
      gKillAt = c.killAt;
      larkspur::Transaction::setTestSeam(killAt);
      for (auto& f : files) f->call(Op::BeginTransaction);
      for (auto& f : files) {
        f->set(2, "txn");
        f->call(Op::Add);
      }
      files.front()->call(Op::Commit);
      return "not killed";
    });
    ASSERT_TRUE(WIFSIGNALED(killed.status)) << killed.output;
    std::vector<std::string> before;
    for (const char* name : kNames) before.push_back(readBytes(data + "/" + name + ".LKF"));

    // The control file the station left (holding the id when it died before removing it) is
    // backed up with the files: it is a sound file, and every copy is kept.
    std::vector<std::string> args{"backup"};
    for (const char* name : kNames) args.push_back(data + "/" + name);
    args.push_back(data + "/larkspur.tcf");
    args.push_back(dir.file("copy"));
    lkfrun::Result r = lkfrun::run(dir.file(""), args);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(lkfCheck(dir.file("copy") + "/larkspur.tcf"), "");
    EXPECT_NE(r.out.find("backed up 4 files"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(c.killAt == larkspur::TxnPoint::IdRemoved
                             ? "a pending log replayed as recovery decides"
                             : "a pending log abandoned as recovery decides"),
              std::string::npos)
        << r.out;
    for (size_t i = 0; i < 3; ++i) {
      const std::string copy = dir.file("copy") + "/" + kNames[i] + ".LKF";
      EXPECT_EQ(readBytes(data + "/" + kNames[i] + ".LKF"), before[i])
          << "the backup changed its source";
      EXPECT_EQ(lkfCheck(copy), "");
      ChildResult listed = runInChild([&] {
        registerRuntime();
        DeclaredFile f(dir.file("copy") + "/" + kNames[i]);
        f.call(Op::Open, {u16Arg(kSharedMode)});
        return f.records();
      });
      EXPECT_EQ(listed.output, c.expected) << kNames[i];
      // The copy is complete in itself: no log left to replay.
      std::string bytes = readBytes(copy);
      EXPECT_EQ(bytes.substr(6, 4), bytes.substr(10, 4)) << "a log is still pending in the copy";
      // The change count printed is the copy's own (a replayed log raised it).
      const std::string line = r.out.substr(r.out.find(copy + ":"));
      EXPECT_NE(line.substr(0, line.find('\n'))
                    .find("change count " + std::to_string(le32(bytes, 24)) + ","),
                std::string::npos)
          << line.substr(0, line.find('\n'));
    }
  }
}

// What cannot be backed up is refused before anything is copied.
TEST(Backup, RefusesWhatItCannotCopy) {
  TempDir dir;
  ChildResult made = runInChild([&] {
    registerRuntime();
    DeclaredFile f(dir.file("A"));
    f.call(Op::Create);
    return std::to_string(f.lastError());
  });
  ASSERT_EQ(made.output, "0");
  fs::create_directories(dir.file("other"));
  fs::copy_file(dir.file("A.LKF"), dir.file("other/A.LKF"));
  writeBytes(dir.file("plain"), "x");
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"backup", dir.file("A")},
       "lkf: backup: needs at least one source and a destination folder\n"},
      {{"backup", dir.file("A"), dir.file("")},
       "lkf: " + dir.file("A.LKF") + ": lies in " + dir.file("") + ": the copy would replace it\n"},
      {{"backup", dir.file("A"), dir.file("other/A"), dir.file("out")},
       "lkf: " + dir.file("other/A.LKF") + ": has the same name as " + dir.file("A.LKF") +
           ": both would be copied to " + dir.file("out") + "/A.LKF\n"},
      {{"backup", dir.file("A"), dir.file("plain")},
       "lkf: " + dir.file("plain") + ": is not a folder\n"},
      {{"backup", "/dev/zero", dir.file("out")},
       "lkf: /dev/zero: not a regular file (a character device)\n"},
      {{"backup", dir.file("missing"), dir.file("out")},
       "lkf: " + dir.file("missing.LKF") + ": No such file\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    lkfrun::Result r = lkfrun::run(dir.file(""), c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), c.message);
    EXPECT_FALSE(fs::exists(dir.file("out"))) << "the destination was made for nothing";
  }
}

// Backups of three files into one folder, again and again while a station adds records; a
// backup killed at each of its renames. The folder then holds one whole backup, the older one or
// the new one: every file sound, and all three from the same backup.
TEST(Backup, AFolderAlwaysHoldsOneWholeBackupWhateverRenameTheBackupDiesAt) {
  TempDir dir;
  const std::string data = dir.file("data"), copy = dir.file("copy");
  fs::create_directories(data);
  // Adds `records` records ("r<round>") to every file.
  auto add = [&](int round, int records) {
    ChildResult added = runInChild([&] {
      registerRuntime();
      for (const char* name : kNames) {
        DeclaredFile f(data + "/" + name);
        if (round == 0) f.call(Op::Create);
        f.call(Op::Open, {u16Arg(kSharedMode)});
        for (int i = 0; i < records; ++i) {
          f.set(round * 1000 + i + 1, "r" + std::to_string(round));
          f.call(Op::Add);
        }
      }
      return std::string("added");
    });
    ASSERT_EQ(added.output, "added");
  };
  std::vector<std::string> args{"backup"};
  for (const char* name : kNames) args.push_back(data + "/" + name);
  args.push_back(copy);
  // The change counts of the three copies in the folder, as one text.
  auto counts = [&] {
    std::string out;
    for (const char* name : kNames) {
      const std::string bytes = readBytes(copy + "/" + name + ".LKF");
      out += (bytes.size() >= 512 ? std::to_string(le32(bytes, 24)) : std::string("?")) + " ";
    }
    return out;
  };
  add(0, 3);
  ASSERT_EQ(lkfrun::run(dir.file(""), args).status, 0);
  for (int killAt = 1; killAt <= 3; ++killAt) {
    SCOPED_TRACE("killed at rename " + std::to_string(killAt));
    const std::string older = counts();
    add(killAt, 2);
    lkfrun::Setting setting;
    setting.environment = {std::string("LD_PRELOAD=") + KILL_AT_RENAME_PATH,
                           "LKF_KILL_AT_RENAME=" + std::to_string(killAt),
                           "ASAN_OPTIONS=verify_asan_link_order=0"};
    lkfrun::Result r = lkfrun::run(dir.file(""), args, setting);
    for (const char* name : kNames) EXPECT_EQ(lkfCheck(copy + "/" + name + ".LKF"), "") << name;
    const std::string now = counts();
    std::string newer;
    for (const char* name : kNames)
      newer += std::to_string(readRawHeader(data + "/" + name + ".LKF").changeCount) + " ";
    EXPECT_TRUE(now == older || now == newer) << "the folder holds a mixed set: " << now
                                              << "(older " << older << ", newer " << newer << ")\n"
                                              << r.out << r.err;
  }
  // The next backup puts the latest set in place, and leaves nothing of the killed ones.
  lkfrun::Result r = lkfrun::run(dir.file(""), args);
  ASSERT_EQ(r.status, 0) << r.err;
  std::string latest;
  for (const char* name : kNames)
    latest += std::to_string(readRawHeader(data + "/" + name + ".LKF").changeCount) + " ";
  EXPECT_EQ(counts(), latest);
  for (const auto& e : fs::directory_iterator(dir.file("")))
    EXPECT_EQ(e.path().filename().string().find(".copy.backup"), std::string::npos)
        << e.path() << " left behind";
  for (const auto& e : fs::directory_iterator(copy))
    EXPECT_EQ(e.path().filename().string().rfind(".", 0), std::string::npos)
        << e.path() << " left behind";
  // A folder named through a symbolic link is switched where it lies; the link stays a link.
  fs::create_directory_symlink(copy, dir.file("linked"));
  add(9, 1);
  args.back() = dir.file("linked");
  r = lkfrun::run(dir.file(""), args);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::is_symlink(dir.file("linked")));
  std::string newest;
  for (const char* name : kNames)
    newest += std::to_string(readRawHeader(data + "/" + name + ".LKF").changeCount) + " ";
  EXPECT_EQ(counts(), newest);
}

// A source that a reader would read wrongly is refused and named; every other source is still
// backed up, and the exit status says that something was refused.
TEST(Backup, ADamagedSourceIsRefusedAndTheOthersAreKept) {
  TempDir dir;
  const std::string data = dir.file("data");
  fs::create_directories(data);
  ChildResult made = runInChild([&] {
    registerRuntime();
    for (const char* name : kNames) {
      DeclaredFile f(data + "/" + name);
      f.call(Op::Create);
      f.call(Op::Open, {u16Arg(kSharedMode)});
      f.set(1, "base");
      f.call(Op::Add);
    }
    return std::string("made");
  });
  ASSERT_EQ(made.output, "made");
  // B's region tables overlap: no reader can find its pages.
  std::string b = readBytes(data + "/B.LKF");
  b.replace(272 + 4, 4, std::string("\x00\x00\xFF\xFF", 4));
  writeBytes(data + "/B.LKF", b);
  std::vector<std::string> args{"backup"};
  for (const char* name : kNames) args.push_back(data + "/" + name);
  args.push_back(dir.file("copy"));
  lkfrun::Result r = lkfrun::run(dir.file(""), args);
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_NE(r.err.find("lkf: " + data + "/B.LKF: refused: "), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("error: header, region 1"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("backed up 2 files"), std::string::npos) << r.out;
  EXPECT_FALSE(fs::exists(dir.file("copy") + "/B.LKF"));
  for (const char* name : {"A", "C"})
    EXPECT_EQ(lkfCheck(dir.file("copy") + "/" + name + ".LKF"), "") << name;
}

}  // namespace

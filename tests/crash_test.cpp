// A writer killed with SIGKILL at a random moment: the file it leaves must open, walk clean and
// hold exactly the entries of its last acknowledged commit or of the commit it was making.
//
// The writer is a forked child running the deterministic workload; through a pipe it reports
// the number of every commit it starts and every commit that returned 0. The parent kills it a
// few milliseconds after a commit of its choosing started, recomputes the two possible states
// from the seed, and inspects the file in a fresh process. LARKSPUR_CRASH_RUNS sets the number
// of runs (40 by default), LARKSPUR_CRASH_SEED the first seed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "tests/support/child.h"
#include "tests/support/commit_log.h"
#include "tests/support/entries.h"
#include "tests/support/files.h"
#include "tests/support/workload.h"

namespace {

using namespace lktest;

constexpr uint32_t kMaxCommits = 100000;  // the writer stops on its own long after any kill
constexpr int kHangGuardMs = 30000;

using Record = CommitRecord;

[[noreturn]] void writer(const std::string& path, uint64_t seed, int out) {
  larkspur::PageFile pf;
  if (int rc = pf.open(path, "", kSharedCreate); rc != 0) {
    sendRecord(out, 'X', uint32_t(rc));
    _exit(2);
  }
  Model model;
  for (uint32_t n = 1; n <= kMaxCommits; ++n) {
    sendRecord(out, 'S', n);
    larkspur::Access a(pf, true);
    applyCommit(seed, n, model, &pf);
    if (int rc = a.end(); rc != 0) {
      sendRecord(out, 'E', uint32_t(rc));
      _exit(1);
    }
    sendRecord(out, 'F', n);
  }
  _exit(0);
}

// Inspects the file left by the writer: "old" (last acknowledged commit), "new" (the commit
// in flight) or what is wrong. Then the file must take the next commit of the workload.
std::string inspect(const std::string& path, uint64_t seed, uint32_t acknowledged,
                    uint32_t started) {
  Model oldState = workloadState(seed, acknowledged);
  Model newState = started > acknowledged ? workloadState(seed, started) : oldState;
  larkspur::PageFile pf;
  if (int rc = pf.open(path, "", kShared); rc != 0) return "open failed with " + std::to_string(rc);
  std::string verdict = classify(snapshot(pf), oldState, newState);
  if (verdict != "old" && verdict != "new") return verdict;

  uint32_t at = verdict == "old" ? acknowledged : started;
  Model model = verdict == "old" ? oldState : newState;
  {
    larkspur::Access a(pf, true);
    applyCommit(seed, at + 1, model, &pf);
    if (int rc = a.end(); rc != 0) return "the next commit failed with " + std::to_string(rc);
  }
  pf.close();
  Snapshot again = snapshotOf(path, kShared);
  if (!again.fault().empty()) return "after the next commit: " + again.fault();
  if (again.entries != model)
    return "after the next commit: " + firstDifference(again.entries, model);
  return verdict;
}

TEST(CrashTest, AKilledWriterLeavesItsLastCommitOrTheOneInFlight) {
  const uint64_t runs = envNumber("LARKSPUR_CRASH_RUNS", 40);
  const uint64_t firstSeed = envNumber("LARKSPUR_CRASH_SEED", std::random_device{}());
  std::mt19937_64 pick(firstSeed);
  uint64_t recoveries = 0, losses = 0, inFlightKept = 0, killedInFirstCommit = 0;

  for (uint64_t run = 0; run < runs; ++run) {
    const uint64_t seed = firstSeed + run;
    // Every eighth run dies in the file's very first commit; the others after 1-60 commits.
    const bool early = run % 8 == 0;
    const uint32_t killAfterStart = early ? 1 : 1 + uint32_t(pick() % 60);
    const useconds_t delayUs = useconds_t(early ? pick() % 1500 : pick() % 3000);
    SCOPED_TRACE("run " + std::to_string(run) + " seed " + std::to_string(seed) + " kill " +
                 std::to_string(delayUs) + " us after commit " + std::to_string(killAfterStart) +
                 " started");

    TempDir dir;
    const std::string path = dir.file("CRASH.LKF");
    Pipe pipe;
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      pipe.closeRead();
      writer(path, seed, pipe.w);
    }
    pipe.closeWrite();

    uint32_t started = 0, acknowledged = 0;
    Record r{};
    bool reached = false, failed = false;
    while (!reached && receiveRecord(pipe.r, r, kHangGuardMs)) {
      if (r.kind == 'S') started = r.n;
      if (r.kind == 'F') acknowledged = r.n;
      if (r.kind == 'E' || r.kind == 'X') failed = true;
      reached = r.kind == 'S' && r.n == killAfterStart;
    }
    if (reached) usleep(delayUs);
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    while (receiveRecord(pipe.r, r, kHangGuardMs)) {
      if (r.kind == 'S') started = r.n;
      if (r.kind == 'F') acknowledged = r.n;
      if (r.kind == 'E' || r.kind == 'X') failed = true;
    }
    ASSERT_FALSE(failed) << "the writer reported an error (" << r.kind << " " << r.n << ")";
    ASSERT_TRUE(reached && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the writer ended by itself, status " << status;
    ASSERT_TRUE(started == acknowledged || started == acknowledged + 1);
    if (started == 1 && acknowledged == 0) ++killedInFirstCommit;

    if (readRawHeader(path).pendingLog()) ++recoveries;
    ChildResult res = runInChild([&] { return inspect(path, seed, acknowledged, started); });
    ASSERT_FALSE(res.timedOut);
    std::string verdict = res.finished() ? res.output : "the inspection died (" + res.how() + ")";
    if (verdict != "old" && verdict != "new") ++losses;
    if (verdict == "new" && started > acknowledged) ++inFlightKept;
    EXPECT_TRUE(verdict == "old" || verdict == "new")
        << verdict << " (acknowledged " << acknowledged << ", started " << started << ")";
  }
  std::printf(
      "crash runs: %llu, recoveries: %llu, losses: %llu, commit in flight kept: %llu, "
      "killed in the first commit: %llu (first seed %llu)\n",
      (unsigned long long)runs, (unsigned long long)recoveries, (unsigned long long)losses,
      (unsigned long long)inFlightKept, (unsigned long long)killedInFirstCommit,
      (unsigned long long)firstSeed);
  EXPECT_EQ(losses, 0u);
}

}  // namespace

// A station killed with SIGKILL at a random moment while it works on three files through the
// driver's entry: single operations, transactions over one file (its ordinary commit) and
// transactions over two or three files (the control file, markers, first passes, second
// passes). After the kill, a fresh process opens every file; each must hold exactly the records
// of the last step the station saw acknowledged or of the step it was in, the files of one
// transaction must agree, `lkf check` must find nothing, and the files must take the next
// transaction.
//
// The station's steps are a pure function of the seed, the step number and the records before
// it, so the test recomputes both possible states from the station's log of started and
// acknowledged steps. LARKSPUR_TXN_CRASH_RUNS sets the number of runs (16 by default),
// LARKSPUR_TXN_CRASH_SEED the first seed. The counts of runs, recoveries by roll-back and by
// roll-forward, files failing the check and lost committed changes are printed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>

#include "driver/txn/transaction.h"
#include "tests/support/child.h"
#include "tests/support/commit_log.h"
#include "tests/support/declared.h"
#include "tests/support/files.h"

namespace {

using namespace lktest;

constexpr uint16_t kSharedMode = 0x42;
constexpr int kFiles = 3;
constexpr uint32_t kMaxSteps = 99999;  // the station stops on its own long after any kill
constexpr int kHangGuardMs = 30000;

using Records = std::map<int32_t, std::string>;
using State = std::array<Records, kFiles>;

std::string text(const Records& r) {
  std::string out;
  for (auto& [id, name] : r) out += (out.empty() ? "" : ",") + std::to_string(id) + ":" + name;
  return out;
}

// The files step `n` touches and whether it runs in a transaction.
struct StepPlan {
  bool transaction = false;
  std::vector<int> files;
};

StepPlan plan(std::mt19937_64& rng) {
  StepPlan p;
  uint32_t kind = rng() % 10;
  int first = int(rng() % kFiles);
  p.files.push_back(first);
  if (kind < 3) return p;  // one operation, committed on its own
  p.transaction = true;
  if (kind >= 6) {
    p.files.push_back((first + 1) % kFiles);
    if (kind >= 8) p.files.push_back((first + 2) % kFiles);
  }
  return p;
}

// Applies step `n` to `state` and, when given, through the station's declared files. False
// when the driver reported an error (the station then stops).
bool applyStep(uint64_t seed, uint32_t n, State& state,
               std::vector<std::unique_ptr<DeclaredFile>>* files) {
  std::mt19937_64 rng(seed * 1'000'003u + n);
  StepPlan p = plan(rng);
  auto ok = [&](DeclaredFile& f) { return f.lastError() == 0; };
  if (files && p.transaction)
    for (int i : p.files) {
      (*files)[size_t(i)]->call(Op::BeginTransaction);
      if (!ok(*(*files)[size_t(i)])) return false;
    }
  for (int i : p.files) {
    Records& r = state[size_t(i)];
    DeclaredFile* f = files ? (*files)[size_t(i)].get() : nullptr;
    uint32_t ops = p.transaction ? 1 + uint32_t(rng() % 6) : 1;
    for (uint32_t k = 0; k < ops; ++k) {
      uint32_t what = rng() % 3;
      std::string name = "s" + std::to_string(n) + "." + std::to_string(k);
      if (what == 0 || r.empty()) {
        int32_t id = r.empty() ? 1 : r.rbegin()->first + 1;
        r[id] = name;
        if (f) {
          f->set(id, name);
          f->call(Op::Add);
        }
      } else {
        auto it = r.begin();
        std::advance(it, long(rng() % r.size()));
        int32_t id = it->first;
        if (f) {
          f->set(id, "");
          f->call(Op::FetchByKey, {u16Arg(1)});
          if (!ok(*f)) return false;
        }
        if (what == 1) {
          it->second = name;
          if (f) {
            f->set(id, name);
            f->call(Op::Change);
          }
        } else {
          r.erase(it);
          if (f) f->call(Op::Delete);
        }
      }
      if (f && !ok(*f)) return false;
    }
  }
  if (files && p.transaction) {
    DeclaredFile& f = *(*files)[size_t(p.files.front())];
    f.call(Op::Commit);
    if (!ok(f)) return false;
  }
  return true;
}

State stateAfter(uint64_t seed, uint32_t steps) {
  State s;
  for (uint32_t n = 1; n <= steps; ++n) applyStep(seed, n, s, nullptr);
  return s;
}

using Record = CommitRecord;

// A station told to die at its n-th pass of a transaction seam kills itself there.
uint64_t gSeamKillAt = 0, gSeamPasses = 0;
void killAtSeamPass(larkspur::TxnPoint, size_t) {
  if (++gSeamPasses == gSeamKillAt) ::raise(SIGKILL);
}

[[noreturn]] void station(const std::vector<std::string>& paths, const std::string& tcf,
                          uint64_t seed, uint64_t seamKillAt, int out) {
  registerRuntime();
  gSeamKillAt = seamKillAt;
  if (seamKillAt) larkspur::Transaction::setTestSeam(killAtSeamPass);
  std::vector<std::unique_ptr<DeclaredFile>> files;
  for (auto& p : paths) {
    files.push_back(std::make_unique<DeclaredFile>(p));
    if (files.back()->call(Op::Open, {u16Arg(kSharedMode)}) != 0 || files.back()->lastError()) {
      sendRecord(out, 'X', uint32_t(files.back()->lastError()));
      _exit(2);
    }
  }
  files.front()->send("TCF=" + tcf);
  State state;
  for (uint32_t n = 1; n <= kMaxSteps; ++n) {
    sendRecord(out, 'S', n);
    if (!applyStep(seed, n, state, &files)) {
      sendRecord(out, 'E', n);
      _exit(1);
    }
    sendRecord(out, 'F', n);
  }
  _exit(0);
}

// In a fresh process: every file's records after its recovery, one line each, then whether
// a transaction over all three files still commits ("next 0").
std::string inspect(const std::vector<std::string>& paths) {
  registerRuntime();
  std::string out;
  std::vector<std::unique_ptr<DeclaredFile>> files;
  for (auto& p : paths) {
    files.push_back(std::make_unique<DeclaredFile>(p));
    if (files.back()->call(Op::Open, {u16Arg(kSharedMode)}) != 0 || files.back()->lastError())
      return "open failed with " + std::to_string(files.back()->lastError());
    out += files.back()->records() + "\n";
  }
  for (auto& f : files) {
    f->call(Op::BeginTransaction);
    f->set(1000000, "next");
    f->call(Op::Add);
  }
  files.front()->call(Op::Commit);
  out += "next " + std::to_string(files.front()->lastError()) + "\n";
  return out;
}

// "" when `lkf check` finds nothing, else what it said.
std::string lkfCheck(const std::string& path) {
  std::string command = std::string(LKF_PATH) + " check '" + path + "' 2>&1";
  std::string said;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buf[512];
    while (size_t n = std::fread(buf, 1, sizeof buf, p)) said.append(buf, n);
    int status = ::pclose(p);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return "";
  }
  return said.empty() ? "lkf did not run" : said;
}

TEST(TxnCrashTest, AKilledStationLeavesEveryFileAtItsLastAcknowledgedStepOrTheOneInFlight) {
  const uint64_t runs = envNumber("LARKSPUR_TXN_CRASH_RUNS", 16);
  const uint64_t firstSeed = envNumber("LARKSPUR_TXN_CRASH_SEED", std::random_device{}());
  std::mt19937_64 pick(firstSeed);
  uint64_t rolledBack = 0, rolledForward = 0, checkFailures = 0, losses = 0, inMultiFile = 0;

  for (uint64_t run = 0; run < runs; ++run) {
    const uint64_t seed = firstSeed + run;
    // Odd runs die at a random moment after a step started; even runs at a random pass of
    // the commit's seams (id stored, each first pass, id removed, second passes), where a
    // moment picked at random would rarely fall.
    const bool atSeam = run % 2 == 0;
    const uint64_t seamKillAt = atSeam ? 1 + pick() % 80 : 0;
    const uint32_t killAfterStart = atSeam ? kMaxSteps : 1 + uint32_t(pick() % 40);
    const useconds_t delayUs = useconds_t(pick() % 4000);
    SCOPED_TRACE("run " + std::to_string(run) + " seed " + std::to_string(seed) +
                 (atSeam ? " killed at seam pass " + std::to_string(seamKillAt)
                         : " kill " + std::to_string(delayUs) + " us after step " +
                               std::to_string(killAfterStart)));
    TempDir dir;
    std::vector<std::string> paths;
    for (int i = 0; i < kFiles; ++i) {
      paths.push_back(dir.file("F" + std::to_string(i) + ".LKF"));
      ChildResult made = runInChild([&] {
        registerRuntime();
        DeclaredFile f(paths.back());
        f.call(Op::Create);
        return std::to_string(f.lastError());
      });
      ASSERT_EQ(made.output, "0");
    }
    const std::string tcf = dir.file("CRASH.TCF");

    Pipe pipe;
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      pipe.closeRead();
      station(paths, tcf, seed, seamKillAt, pipe.w);
    }
    pipe.closeWrite();
    uint32_t started = 0, acknowledged = 0;
    bool reached = false, failed = false;
    Record r{};
    auto take = [&] {
      if (r.kind == 'S') started = r.n;
      if (r.kind == 'F') acknowledged = r.n;
      if (r.kind == 'E' || r.kind == 'X') failed = true;
    };
    while (!reached && receiveRecord(pipe.r, r, kHangGuardMs)) {
      take();
      reached = r.kind == 'S' && r.n == killAfterStart;
    }
    if (reached) usleep(delayUs);
    if (!atSeam) kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    while (receiveRecord(pipe.r, r, kHangGuardMs)) take();
    ASSERT_FALSE(failed) << "the station reported an error at step " << r.n;
    ASSERT_TRUE((reached || atSeam) && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the station ended by itself";
    ASSERT_TRUE(started == acknowledged || started == acknowledged + 1);

    const State oldState = stateAfter(seed, acknowledged);
    const State newState = started > acknowledged ? stateAfter(seed, started) : oldState;
    std::mt19937_64 stepRng(seed * 1'000'003u + started);
    const StepPlan inFlight = plan(stepRng);
    if (started > acknowledged && inFlight.transaction && inFlight.files.size() > 1) ++inMultiFile;

    std::array<bool, kFiles> pending{};
    for (int i = 0; i < kFiles; ++i)
      pending[size_t(i)] = readRawHeader(paths[size_t(i)]).pendingLog();
    ChildResult res = runInChild([&] { return inspect(paths); });
    ASSERT_TRUE(res.finished()) << "the inspection died (" << res.how() << ")";
    std::istringstream lines(res.output);
    std::array<std::string, kFiles> seen;
    for (auto& s : seen) std::getline(lines, s);
    std::string next;
    std::getline(lines, next);

    std::vector<char> verdicts;
    for (int i = 0; i < kFiles; ++i) {
      const std::string oldText = text(oldState[size_t(i)]), newText = text(newState[size_t(i)]);
      char v = seen[size_t(i)] == oldText ? 'o' : seen[size_t(i)] == newText ? 'n' : '?';
      EXPECT_NE(v, '?') << "file " << i << " holds " << seen[size_t(i)]
                        << "; acknowledged: " << oldText << "; in flight: " << newText;
      if (v == '?') ++losses;
      if (pending[size_t(i)] && oldText != newText)
        (v == 'o' ? rolledBack : rolledForward) += v != '?';
      if (oldText != newText) verdicts.push_back(v);
    }
    // The files of one transaction show one state.
    for (char v : verdicts)
      if (inFlight.transaction && v != verdicts.front()) {
        ADD_FAILURE() << "the files of the transaction in flight disagree";
        ++losses;
        break;
      }
    EXPECT_EQ(next, "next 0");
    for (auto& p : paths)
      if (std::string said = lkfCheck(p); !said.empty()) {
        ADD_FAILURE() << "lkf check: " << said;
        ++checkFailures;
      }
  }
  std::printf(
      "txn crash runs: %llu, killed inside a multi-file commit step: %llu, recoveries by "
      "roll-back: %llu, by roll-forward: %llu, files failing lkf check: %llu, lost or "
      "split changes: %llu (first seed %llu)\n",
      (unsigned long long)runs, (unsigned long long)inMultiFile, (unsigned long long)rolledBack,
      (unsigned long long)rolledForward, (unsigned long long)checkFailures,
      (unsigned long long)losses, (unsigned long long)firstSeed);
  EXPECT_EQ(losses, 0u);
  EXPECT_EQ(checkFailures, 0u);
}

}  // namespace

// A file overwritten while a station commits to it without pause: `truncate -s 0`, `cp` of an
// older copy over it, or that copy renamed over it (`mv`), by the real commands, which ignore
// the engine's locks, at a moment that falls anywhere in the station's adds (often in the
// middle of a commit). The station must never acknowledge an add that a fresh open then does
// not find: every add it began after the command returned and acknowledged must be in the
// file. Adds it acknowledged before may be gone with the old contents; one it had in flight
// may be gone or answered 36.
//
//   LARKSPUR_OVERWRITE_RUNS=100 build/ci/tests/engine_changed_file_tests
//     --gtest_filter='*Overwritten*'
// runs each command 100 times (20 by default) and prints what happened.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <time.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>

#include "tests/support/child.h"
#include "tests/support/declared.h"
#include "tests/support/files.h"

namespace {

using namespace lktest;

constexpr uint16_t kShared = 0x42;  // read/write, deny none: how the program opens its files
constexpr int kOlderRecords = 10;   // in the older copy
constexpr int kRecords = 2000;      // in the file when the station starts: many pages, of
                                    // which a commit rewrites a few

int64_t nowNs() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

int runs() {
  const char* n = std::getenv("LARKSPUR_OVERWRITE_RUNS");
  return n && std::atoi(n) > 0 ? std::atoi(n) : 20;
}

struct Command {
  const char* name;
  const char* shell;  // %1 the file, %2 the older copy
};

class Overwritten : public ::testing::TestWithParam<Command> {
 protected:
  void SetUp() override {
    registerRuntime();
    ::signal(SIGPIPE, SIG_IGN);  // "stop" to a station that died
  }
  TempDir dir_;
};

// One line of the station a step: "a ID START" acknowledged, "e ID CODE START" refused, START
// the monotonic time in ns just before the add was called. Between adds it pauses `pauseUs`:
// without a pause the change nearly always falls in the middle of a commit, with one it often
// falls between two.
void station(const std::string& path, int pauseUs, int in, int out) {
  DeclaredFile f(path);
  f.call(Op::Open, {u16Arg(kShared)});
  if (f.lastError()) return sendLine(out, "open " + std::to_string(f.lastError()) + "\n");
  for (int id = kRecords + 1;; ++id) {
    pollfd p{in, POLLIN, 0};
    if (::poll(&p, 1, pauseUs / 1000) > 0) return;  // told to stop (or the test is gone)
    runtimeRecord().errors.clear();
    f.set(id, "s" + std::to_string(id));
    int64_t start = nowNs();
    f.call(Op::Add);
    int e = f.lastError();
    sendLine(out,
             (e ? "e " + std::to_string(id) + " " + std::to_string(e) : "a " + std::to_string(id)) +
                 " " + std::to_string(start) + "\n");
  }
}

TEST_P(Overwritten, NoAddAcknowledgedAfterTheFileChangedIsLost) {
  const Command cmd = GetParam();
  const std::string path = dir_.file("CLUB.LKF"), older = dir_.file("OLDER.LKF");
  std::mt19937 rng(2026);
  int lost = 0, mustFindTotal = 0, refusedRuns = 0, stationDied = 0, unreadable = 0, goneOn = 0;
  std::string firstLoss;
  const int n = runs();
  for (int run = 0; run < n; ++run) {
    fs::remove(path);
    {
      DeclaredFile f(path);
      ASSERT_EQ(f.call(Op::Create), 0);
      ASSERT_EQ(f.call(Op::Open, {u16Arg(kShared)}), 0);
      for (int id = 1; id <= kOlderRecords; ++id) {
        f.set(id, "o" + std::to_string(id));
        ASSERT_EQ(f.call(Op::Add), 0);
      }
    }
    fs::copy_file(path, older, fs::copy_options::overwrite_existing);
    {
      DeclaredFile f(path);
      ASSERT_EQ(f.call(Op::Open, {u16Arg(kShared)}), 0);
      ASSERT_EQ(f.call(Op::BeginStream), 0);
      for (int id = kOlderRecords + 1; id <= kRecords; ++id) {
        f.set(id, "r" + std::to_string(id));
        ASSERT_EQ(f.call(Op::Add), 0);
      }
      ASSERT_EQ(f.call(Op::EndStream), 0);
    }
    std::string shell = cmd.shell;
    for (auto [from, to] : {std::pair{"%1", path}, std::pair{"%2", older}})
      for (size_t at; (at = shell.find(from)) != std::string::npos;)
        shell.replace(at, 2, "'" + to + "'");

    const int pauseUs = run % 2 ? 2000 : 0;
    Spawned s([&](int in, int out) { station(path, pauseUs, in, out); });
    // The change comes after a random number of acknowledged adds.
    const int before = int(rng() % 60) + 1;
    std::vector<std::string> lines;
    for (int acked = 0; acked < before;) {
      std::string line = s.next();
      ASSERT_FALSE(line.empty()) << "the station stopped before the change";
      ASSERT_NE(line[0], 'o') << line;
      acked += line[0] == 'a';
      lines.push_back(line);
    }
    ASSERT_EQ(std::system(shell.c_str()), 0) << shell;
    const int64_t changed = nowNs();
    // The station goes on for a while after the change.
    for (int more = 0; more < 40; ++more) {
      std::string line = s.next(5000);
      if (line.empty()) break;
      lines.push_back(line);
    }
    s.send("stop");
    while (!s.next(2000).empty()) {
    }  // the station's last lines, so that it is not left waiting to write them
    int status = s.wait();
    if (!(WIFEXITED(status) && WEXITSTATUS(status) == 0)) ++stationDied;

    std::set<int> mustFind;
    bool refused = false;
    for (const std::string& line : lines) {
      char kind = 0;
      int id = 0;
      long long start = 0;
      if (line[0] == 'a' && std::sscanf(line.c_str(), "%c %d %lld", &kind, &id, &start) == 3) {
        if (start > changed) mustFind.insert(id);
      } else if (line[0] == 'e') {
        refused = true;
      }
    }
    refusedRuns += refused;
    mustFindTotal += int(mustFind.size());
    if (mustFind.empty()) continue;
    ++goneOn;
    std::string found = recordsSeenElsewhere(path);
    std::set<int> seen;
    std::stringstream list(found);
    for (std::string item; std::getline(list, item, ',');)
      if (item.find(':') != std::string::npos) seen.insert(std::atoi(item.c_str()));
    if (seen.empty()) ++unreadable;
    for (int id : mustFind)
      if (!seen.count(id)) {
        ++lost;
        if (firstLoss.empty())
          firstLoss = "run " + std::to_string(run) + ": add " + std::to_string(id) +
                      " acknowledged after the change, a fresh open found " + found.substr(0, 200);
        break;
      }
  }
  std::printf(
      "%s over a station's file: %d runs; %d runs lost an add acknowledged after the change; "
      "%d runs in which the station acknowledged adds after the change, %d adds in all; %d runs "
      "with an add refused (36); %d runs whose file did not read afterwards with such adds; "
      "the station died in %d runs\n",
      cmd.name, n, lost, goneOn, mustFindTotal, refusedRuns, unreadable, stationDied);
  EXPECT_EQ(lost, 0) << firstLoss;
}

INSTANTIATE_TEST_SUITE_P(
    Commands, Overwritten,
    ::testing::Values(Command{"TruncatedToNothing", "truncate -s 0 %1"},
                      Command{"AnOlderCopyCopiedOver", "cp %2 %1"},
                      Command{"AnOlderCopyRenamedOver", "cp %2 %1.new && mv %1.new %1"}),
    [](const ::testing::TestParamInfo<Command>& i) { return std::string(i.param.name); });

}  // namespace

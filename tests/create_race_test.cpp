// Stations racing to create a missing file, through the driver's entry as the program's
// file-opening routine calls it: open; on "not found" create, then open again; then add one
// record. Every station is a forked child; all of a round's stations are released at once.
//
// Whatever the interleaving, every add a station saw acknowledged must be in the file, no add
// may fail after its open succeeded, and the file must pass `lkf check`.
// LARKSPUR_CREATE_RACE_ROUNDS sets the number of rounds (150 by default); the rounds, the adds
// acknowledged, the adds lost and the adds that failed are printed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/child.h"
#include "tests/support/declared.h"
#include "tests/support/files.h"
#include "tests/support/lkf_tool.h"

namespace {

using namespace lktest;
namespace Op = larkspur::Op;

constexpr uint16_t kSharedMode = 0x42;  // read/write, deny none
constexpr int kStations = 4;

int envOr(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::atoi(v) : fallback;
}

// One station: waits for the start, then opens or creates `path` and adds record `id`.
// Reports "added", or the step that failed and its error ("open 36", "create 5", "add 2").
std::string station(const std::string& path, int start, int32_t id, useconds_t pause) {
  registerRuntime();
  char go;
  if (::read(start, &go, 1) < 0) return "no start";
  DeclaredFile f(path);
  auto failed = [&](const char* step) {
    return std::string(step) + " " + std::to_string(f.lastError());
  };
  f.call(Op::Open, {u16Arg(kSharedMode)});
  if (f.lastError() == 2) {
    runtimeRecord().errors.clear();
    if (pause) ::usleep(pause);  // the window between the failed open and the create
    f.call(Op::Create);
    if (f.lastError()) return failed("create");
    f.call(Op::Open, {u16Arg(kSharedMode)});
  }
  if (f.lastError()) return failed("open");
  f.set(id, "st" + std::to_string(id));
  f.call(Op::Add);
  if (f.lastError()) return failed("add");
  f.call(Op::Close);
  return "added";
}

TEST(CreateRace, StationsCreatingOneMissingFileTogetherLoseNoAcknowledgedAdd) {
  const int rounds = envOr("LARKSPUR_CREATE_RACE_ROUNDS", 150);
  std::mt19937_64 rng(uint64_t(envOr("LARKSPUR_CREATE_RACE_SEED", 1)));
  int acknowledged = 0, lost = 0, failedAfterOpen = 0, otherFailures = 0, unsound = 0;
  std::string firstFault;
  auto note = [&](const std::string& what) {
    if (firstFault.empty()) firstFault = what;
  };
  for (int round = 1; round <= rounds; ++round) {
    TempDir dir;
    const std::string path = dir.file("RACE.LKF");
    Pipe start;
    std::vector<std::unique_ptr<Pipe>> results;
    std::vector<pid_t> pids;
    for (int s = 1; s <= kStations; ++s) {
      useconds_t pause = useconds_t(rng() % 3 == 0 ? rng() % 3000 : 0);
      results.push_back(std::make_unique<Pipe>());
      Pipe& out = *results.back();
      pid_t pid = ::fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        ::alarm(60);
        start.closeWrite();
        out.closeRead();
        std::string r = station(path, start.r, s, pause) + "\n";
        writeAll(out.w, r.data(), r.size());
        ::_exit(0);
      }
      out.closeWrite();
      pids.push_back(pid);
    }
    start.closeWrite();  // every station starts now
    std::set<int32_t> added;
    std::string outcome;
    for (int s = 1; s <= kStations; ++s) {
      std::string r = Spawned::readLineFrom(results[size_t(s - 1)]->r, 60000);
      int status = 0;
      while (::waitpid(pids[size_t(s - 1)], &status, 0) < 0 && errno == EINTR) {
      }
      outcome += " " + std::to_string(s) + ":" + (r.empty() ? "died" : r);
      if (r == "added") {
        added.insert(s);
        ++acknowledged;
      } else if (r.rfind("add ", 0) == 0) {
        ++failedAfterOpen;
        note("round " + std::to_string(round) + ":" + outcome);
      } else {
        ++otherFailures;
        note("round " + std::to_string(round) + ":" + outcome);
      }
    }
    ChildResult seen = runInChild([&] {
      registerRuntime();
      DeclaredFile f(path);
      if (f.call(Op::Open, {u16Arg(kSharedMode)}) != 0 || f.lastError())
        return "open " + std::to_string(f.lastError());
      return f.records();
    });
    for (int32_t id : added) {
      std::string rec = std::to_string(id) + ":st" + std::to_string(id);
      std::string all = "," + seen.output + ",";
      if (all.find("," + rec + ",") == std::string::npos) {
        ++lost;
        note("round " + std::to_string(round) + ":" + outcome + " file holds " + seen.output);
      }
    }
    if (std::string check = lkfCheck(path); !check.empty()) {
      ++unsound;
      note("round " + std::to_string(round) + ": lkf check: " + check);
    }
  }
  std::printf(
      "create race: %d rounds of %d stations, %d adds acknowledged, %d lost, %d failed after "
      "a successful open, %d other failures, %d files unsound\n",
      rounds, kStations, acknowledged, lost, failedAfterOpen, otherFailures, unsound);
  EXPECT_EQ(lost, 0) << firstFault;
  EXPECT_EQ(failedAfterOpen, 0) << firstFault;
  EXPECT_EQ(otherFailures, 0) << firstFault;
  EXPECT_EQ(unsound, 0) << firstFault;
  EXPECT_EQ(acknowledged, rounds * kStations);
}

}  // namespace

// The concurrency campaign: several stations (processes) count on the same few team records at
// once, each through read, change, write cycles with watch (58, fetch, 30). A change of a record
// another station changed since it was read answers 89; the station reads it again and retries.
// At the end every increment is there, the file passes `lkf check`, and nothing was lost.
//
// LARKSPUR_SHARING_STATIONS and LARKSPUR_SHARING_CYCLES set the size (4 stations of 60 cycles
// by default); scripts/reliability runs the long form.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/child.h"
#include "tests/support/files.h"
#include "tests/support/league_file.h"
#include "tests/support/lkf_tool.h"

namespace {

using namespace lktest;
using league::LeagueFile;

constexpr int kRecords = 3;  // few records: the stations collide often
constexpr uint16_t kTeamKey = 2;

uint64_t envNumber(const char* name, uint64_t fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::strtoull(v, nullptr, 10) : fallback;
}

// One station: `cycles` increments of GAMESLOST of a random team, each retried until its
// change is accepted. Reports "increments per team ... retries".
std::string stationBody(const std::string& path, uint64_t seed, uint64_t cycles) {
  registerRuntime();
  LeagueFile teams(league::teamsLayout(), path);
  if (int rc = teams.open()) return "open failed with " + std::to_string(rc);
  std::mt19937_64 rng(seed);
  std::vector<uint64_t> done(kRecords + 1, 0);
  uint64_t retries = 0;
  for (uint64_t c = 0; c < cycles; ++c) {
    const int32_t team = int32_t(1 + rng() % kRecords);
    for (;;) {
      teams.call(58);  // watch the next record read
      teams.setLong("TEASYSID", team);
      teams.call(15, {u16Arg(kTeamKey)});
      if (teams.error()) return "fetch failed with " + std::to_string(teams.error());
      teams.setLong("GAMESLOST", teams.longAt("GAMESLOST") + 1);
      if (rng() % 4 == 0) usleep(useconds_t(rng() % 300));  // a slow station widens the window
      teams.call(30);
      if (teams.error() == 0) break;
      if (teams.error() != 89) return "change failed with " + std::to_string(teams.error());
      ++retries;
    }
    ++done[size_t(team)];
  }
  std::string out;
  for (int t = 1; t <= kRecords; ++t) out += std::to_string(done[size_t(t)]) + " ";
  return out + std::to_string(retries);
}

TEST(SharingCampaign, WatchedChangesLoseNoIncrement) {
  const uint64_t stations = envNumber("LARKSPUR_SHARING_STATIONS", 4);
  const uint64_t cycles = envNumber("LARKSPUR_SHARING_CYCLES", 60);
  TempDir dir;
  const std::string path = dir.file("TEAMS.LKF");
  {
    registerRuntime();
    LeagueFile teams(league::teamsLayout(), path);
    teams.createAndOpen();
    for (int t = 1; t <= kRecords; ++t) {
      std::memset(teams.record(), 0, teams.layout().length);
      teams.setLong("TEASYSID", t);
      teams.must(1);
    }
  }

  // Every station starts, then all are collected: they run at the same time.
  std::vector<std::unique_ptr<Spawned>> running;
  for (uint64_t s = 0; s < stations; ++s) {
    running.push_back(std::make_unique<Spawned>([&, s](int, int out) {
      sendLine(out, stationBody(path, 1000 + s, cycles) + "\n");
    }));
  }
  std::vector<uint64_t> expected(kRecords + 1, 0);
  uint64_t retries = 0;
  for (auto& st : running) {
    std::string line = st->next(120000);
    std::istringstream in(line);
    std::vector<uint64_t> v(kRecords + 1);
    for (auto& x : v) in >> x;
    ASSERT_FALSE(in.fail()) << "a station said: " << line;
    for (int t = 1; t <= kRecords; ++t) expected[size_t(t)] += v[size_t(t - 1)];
    retries += v[kRecords];
    st->wait();
  }

  LeagueFile teams(league::teamsLayout(), path);
  ASSERT_EQ(teams.open(), 0);
  uint64_t lost = 0;
  for (int t = 1; t <= kRecords; ++t) {
    teams.setLong("TEASYSID", t);
    teams.must(15, {u16Arg(kTeamKey)});
    const uint64_t found = uint64_t(teams.longAt("GAMESLOST"));
    lost += expected[size_t(t)] > found ? expected[size_t(t)] - found : 0;
    EXPECT_EQ(found, expected[size_t(t)]) << "team " << t;
  }
  teams.call(7);
  EXPECT_EQ(lkfCheck(path), "");
  std::printf("sharing campaign: %llu stations, %llu read-change-write cycles, %llu changes "
              "answered 89 and retried, %llu lost updates\n",
              (unsigned long long)stations, (unsigned long long)(stations * cycles),
              (unsigned long long)retries, (unsigned long long)lost);
  EXPECT_EQ(lost, 0u);
}

}  // namespace

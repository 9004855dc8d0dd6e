// The concurrency campaign: several stations (processes) count on the same few team records at
// once, each through read, change, write cycles with watch (58, fetch, 30). A change of a record
// another station changed since it was read answers 89; the station reads it again and retries.
// At the end every increment is there, the file passes `lkf check`, and nothing was lost.
// Beside it, reading stations walk and fetch a file while a writer adds, changes and deletes
// records that move pages around: every record they read is whole and in key order.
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
#include <filesystem>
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
      teams.call(Op::Watch);  // watch the next record read
      teams.setLong("TEASYSID", team);
      teams.call(Op::FetchByKey, {u16Arg(kTeamKey)});
      if (teams.error()) return "fetch failed with " + std::to_string(teams.error());
      teams.setLong("GAMESLOST", teams.longAt("GAMESLOST") + 1);
      if (rng() % 4 == 0) usleep(useconds_t(rng() % 300));  // a slow station widens the window
      teams.call(Op::Change);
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
    running.push_back(std::make_unique<Spawned>(
        [&, s](int, int out) { sendLine(out, stationBody(path, 1000 + s, cycles) + "\n"); }));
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
  teams.call(Op::Close);
  EXPECT_EQ(lkfCheck(path), "");
  std::printf(
      "sharing campaign: %llu stations, %llu read-change-write cycles, %llu changes "
      "answered 89 and retried, %llu lost updates\n",
      (unsigned long long)stations, (unsigned long long)(stations * cycles),
      (unsigned long long)retries, (unsigned long long)lost);
  EXPECT_EQ(lost, 0u);
}

// Records of the reading campaign check themselves: WALKS is a function of the team number and
// of GAMESLOST, the record's version, so a record put together from two states shows.
int32_t checkOf(int32_t team, int32_t version) {
  return int32_t(uint32_t(team) * 2654435761u ^ uint32_t(version) * 40503u);
}

void putTeam(LeagueFile& f, int32_t team, int32_t version) {
  std::memset(f.record(), 0, f.layout().length);
  f.setLong("SEASYSID", team % 7);
  f.setLong("TEASYSID", team);
  f.setLong("GAMESLOST", version);
  f.setLong("WALKS", checkOf(team, version));
}

bool teamWhole(const LeagueFile& f) {
  return f.longAt("WALKS") == checkOf(f.longAt("TEASYSID"), f.longAt("GAMESLOST"));
}

// The writer: `cycles` random adds, changes and deletes, each committed on its own. Reports
// "adds changes deletes".
std::string writerBody(const std::string& path, uint64_t seed, uint64_t cycles, int32_t first) {
  registerRuntime();
  LeagueFile teams(league::teamsLayout(), path);
  if (int rc = teams.open()) return "open failed with " + std::to_string(rc);
  std::mt19937_64 rng(seed);
  int32_t next = first + 1;
  uint64_t adds = 0, changes = 0, deletes = 0;
  for (uint64_t c = 0; c < cycles; ++c) {
    const uint64_t what = rng() % 3;
    if (what == 0) {
      putTeam(teams, next++, 1);
      teams.call(Op::Add);
      if (teams.error()) return "add failed with " + std::to_string(teams.error());
      ++adds;
      continue;
    }
    teams.setLong("TEASYSID", int32_t(1 + rng() % uint64_t(next - 1)));
    teams.call(Op::FetchByKey, {u16Arg(kTeamKey)});
    if (teams.error() == 35) continue;  // deleted already
    if (teams.error()) return "fetch failed with " + std::to_string(teams.error());
    if (what == 1) {
      putTeam(teams, teams.longAt("TEASYSID"), teams.longAt("GAMESLOST") + 1);
      teams.call(Op::Change);
      if (teams.error()) return "change failed with " + std::to_string(teams.error());
      ++changes;
    } else {
      teams.call(Op::Delete);
      if (teams.error()) return "delete failed with " + std::to_string(teams.error());
      ++deletes;
    }
  }
  return std::to_string(adds) + " " + std::to_string(changes) + " " + std::to_string(deletes);
}

// A reader: until `done` exists (and at least once), a walk of the whole file in team order and
// a run of fetches by team number. Reports "records-read faults", and the first fault.
std::string readerBody(const std::string& path, const std::string& done, uint64_t seed,
                       int32_t range) {
  registerRuntime();
  LeagueFile teams(league::teamsLayout(), path);
  if (int rc = teams.open()) return "open failed with " + std::to_string(rc);
  std::mt19937_64 rng(seed);
  uint64_t read = 0, faults = 0;
  std::string first;
  auto fault = [&](const std::string& what) {
    if (faults++ == 0) first = " " + what;
  };
  do {
    std::memset(teams.record(), 0, teams.layout().length);
    teams.must(45, {u16Arg(kTeamKey)});
    int32_t last = 0;
    for (;;) {
      teams.call(Op::Next);
      if (teams.error()) break;
      ++read;
      const int32_t team = teams.longAt("TEASYSID");
      if (!teamWhole(teams)) fault("a torn record of team " + std::to_string(team));
      if (team <= last) fault("team order broken after " + std::to_string(last));
      last = team;
    }
    for (int i = 0; i < 200; ++i) {
      const int32_t team = int32_t(1 + rng() % uint64_t(range));
      teams.setLong("TEASYSID", team);
      teams.call(Op::FetchByKey, {u16Arg(kTeamKey)});
      if (teams.error() == 35) continue;
      ++read;
      if (teams.error())
        fault("fetch answered " + std::to_string(teams.error()));
      else if (teams.longAt("TEASYSID") != team || !teamWhole(teams))
        fault("a wrong record for " + std::to_string(team));
    }
  } while (!std::filesystem::exists(done));
  return std::to_string(read) + " " + std::to_string(faults) + first;
}

TEST(SharingCampaign, ReadersSeeWholeRecordsInOrderWhileAWriterMovesPages) {
  const uint64_t readers = 3;
  const uint64_t cycles = envNumber("LARKSPUR_SHARING_CYCLES", 60) * 10;
  constexpr int32_t kTeams = 2000;
  TempDir dir;
  const std::string path = dir.file("TEAMS.LKF"), done = dir.file("WRITER.DONE");
  {
    registerRuntime();
    LeagueFile teams(league::teamsLayout(), path);
    teams.createAndOpen();
    teams.must(56);
    for (int32_t t = 1; t <= kTeams; ++t) {
      putTeam(teams, t, 1);
      teams.must(1);
    }
    teams.must(29);
  }
  std::vector<std::unique_ptr<Spawned>> reading;
  for (uint64_t r = 0; r < readers; ++r)
    reading.push_back(std::make_unique<Spawned>([&, r](int, int out) {
      sendLine(out, readerBody(path, done, 500 + r, kTeams + int32_t(cycles)) + "\n");
    }));
  Spawned writer([&](int, int out) {
    std::string said = writerBody(path, 77, cycles, kTeams);
    std::FILE* f = std::fopen(done.c_str(), "w");
    if (f) std::fclose(f);
    sendLine(out, said + "\n");
  });
  std::istringstream wrote(writer.next(120000));
  uint64_t adds = 0, changes = 0, deletes = 0;
  wrote >> adds >> changes >> deletes;
  ASSERT_FALSE(wrote.fail()) << "the writer said: " << wrote.str();
  writer.wait();
  uint64_t read = 0;
  for (auto& st : reading) {
    std::string line = st->next(120000);
    std::istringstream in(line);
    uint64_t n = 0, faults = 0;
    in >> n >> faults;
    ASSERT_FALSE(in.fail()) << "a reader said: " << line;
    EXPECT_EQ(faults, 0u) << line;
    read += n;
    st->wait();
  }
  EXPECT_EQ(lkfCheck(path), "");
  std::printf(
      "reading campaign: %llu readers, %llu records read while a writer made %llu adds, "
      "%llu changes and %llu deletes\n",
      (unsigned long long)readers, (unsigned long long)read, (unsigned long long)adds,
      (unsigned long long)changes, (unsigned long long)deletes);
}

}  // namespace

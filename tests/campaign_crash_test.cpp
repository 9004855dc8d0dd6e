// The crash campaign: a station working through the entry function is killed with SIGKILL at a
// random moment; what it leaves must pass `lkf check` and hold exactly what it had acknowledged,
// plus possibly part of the work in flight (as much as the kind of work allows).
//
// The station is a forked child with two files, ROSTER and TEAMS (the league's layouts, nine and
// three keys), working through units: a single add, change or delete of a player; a stream
// batch of 5-80 of them (a batch commits whenever 40 pages are dirty, so any prefix of it may be
// durable); or a transaction over both files (players added or changed and their teams' games
// counted, 22 ... 8: all or nothing). Units are a pure function of the seed, the unit number
// and the state before it, so the test recomputes every state the station could have left.
// Through a pipe the station reports each unit it starts and each one acknowledged.
//
// LARKSPUR_CAMPAIGN_RUNS sets the number of runs (8 by default: a few seconds), and
// LARKSPUR_CAMPAIGN_SEED the first seed; scripts/reliability runs the long form.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "tests/support/child.h"
#include "tests/support/files.h"
#include "tests/support/league_file.h"
#include "tests/support/lkf_tool.h"

namespace {

using namespace lktest;
using league::LeagueFile;
using league::Record;

using Image = std::vector<uint8_t>;
struct State {
  std::map<int32_t, Image> players, teams;  // by PLASYSID / TEASYSID
  int32_t lastPlayer = 0;
  bool operator==(const State& o) const { return players == o.players && teams == o.teams; }
};

constexpr int kTeams = 20;
constexpr uint16_t kPlayerKey = 8;  // ROS:PLASYSIDKEY
constexpr uint16_t kTeamKey = 2;    // TEA:TEASYSIDKEY

enum class OpKind { Add, Change, Delete, CountGame };
struct Op {
  OpKind kind;
  int32_t id;   // player, or team for CountGame
  Image image;  // the new image (Add, Change, CountGame)
};
enum class UnitKind { Single, Batch, Transaction };
struct Unit {
  UnitKind kind;
  std::vector<Op> ops;
};

const league::Layout& rosterL() {
  static const league::Layout l = league::rosterLayout();
  return l;
}
const league::Layout& teamsL() {
  static const league::Layout l = league::teamsLayout();
  return l;
}

Image playerImage(std::mt19937_64& rng, int32_t player) {
  const league::Layout& l = rosterL();
  Record r(l.fields.size());
  r[0].n = 1 + int64_t(rng() % kTeams);
  r[1].n = player;
  r[2].s = "First" + std::to_string(rng() % 50);
  r[3].s = "Last" + std::to_string(rng() % 400);
  for (size_t i = 4; i < l.fields.size(); ++i) {
    if (l.fields[i].kind == league::Kind::Text)
      r[i].s = std::string(1 + rng() % 5, char('a' + rng() % 26));
    else
      r[i].n = int64_t(rng() % (l.fields[i].kind == league::Kind::Decimal ? 1000 : 300));
  }
  Image img(l.length);
  league::pack(l, r, img.data());
  return img;
}

Image teamImage(int32_t team, int64_t gamesPlayed) {
  const league::Layout& l = teamsL();
  Record r(l.fields.size());
  r[0].n = 1 + team % 3;
  r[1].n = team;
  r[2].s = "Team " + std::to_string(team);
  r[size_t(l.field("GAMESPLAYED") - 1)].n = gamesPlayed;
  Image img(l.length);
  league::pack(l, r, img.data());
  return img;
}

int64_t gamesPlayed(const Image& team) {
  const size_t at = teamsL().fields[size_t(teamsL().field("GAMESPLAYED") - 1)].offset;
  return int16_t(team[at] | team[at + 1] << 8);
}

State initialState() {
  State s;
  for (int32_t t = 1; t <= kTeams; ++t) s.teams[t] = teamImage(t, 0);
  return s;
}

void apply(State& s, const Op& op) {
  switch (op.kind) {
    case OpKind::Add:
      s.players[op.id] = op.image, s.lastPlayer = std::max(s.lastPlayer, op.id);
      break;
    case OpKind::Change: s.players[op.id] = op.image; break;
    case OpKind::Delete: s.players.erase(op.id); break;
    case OpKind::CountGame: s.teams[op.id] = op.image; break;
  }
}

// Unit `n` for the state `s` before it (which it does not change).
Unit makeUnit(uint64_t seed, uint32_t n, const State& s, bool transactions) {
  std::mt19937_64 rng(seed * 7'000'003u + n);
  Unit u;
  uint32_t pick = uint32_t(rng() % 10);
  u.kind = pick < 5                      ? UnitKind::Single
           : (pick < 8 || !transactions) ? UnitKind::Batch
                                         : UnitKind::Transaction;
  size_t count = u.kind == UnitKind::Single  ? 1
                 : u.kind == UnitKind::Batch ? 5 + rng() % 76
                                             : 1 + rng() % 10;
  State t = s;  // the state as the unit's own ops change it
  for (size_t i = 0; i < count; ++i) {
    Op op{OpKind::Add, 0, {}};
    uint32_t what = uint32_t(rng() % 10);
    if (what < 6 || t.players.empty()) {
      op.kind = OpKind::Add;
      op.id = t.lastPlayer + 1;
      op.image = playerImage(rng, op.id);
    } else {
      auto it = t.players.lower_bound(int32_t(1 + rng() % uint64_t(t.lastPlayer)));
      if (it == t.players.end()) it = t.players.begin();
      op.id = it->first;
      op.kind = (what < 9 || u.kind == UnitKind::Transaction) ? OpKind::Change : OpKind::Delete;
      if (op.kind == OpKind::Change) op.image = playerImage(rng, op.id);
    }
    apply(t, op);
    u.ops.push_back(op);
    if (u.kind == UnitKind::Transaction) {
      int32_t team = league::get32(u.ops.back().image.data());  // the player's team
      Op game{OpKind::CountGame, team, teamImage(team, gamesPlayed(t.teams[team]) + 1)};
      apply(t, game);
      u.ops.push_back(game);
    }
  }
  return u;
}

// The files of one station, opened through the entry.
struct Station {
  LeagueFile roster, teams;
  Station(const std::string& dir)
      : roster(rosterL(), dir + "/ROSTER.LKF"), teams(teamsL(), dir + "/TEAMS.LKF") {}
  bool open() { return roster.open() == 0 && teams.open() == 0; }

  // Carries out one op; the error of the first call that failed.
  int run(const Op& op) {
    LeagueFile& f = op.kind == OpKind::CountGame ? teams : roster;
    if (op.kind == OpKind::Add) {
      std::memcpy(f.record(), op.image.data(), op.image.size());
      f.call(larkspur::Op::Add);
      return f.error();
    }
    f.setLong(op.kind == OpKind::CountGame ? "TEASYSID" : "PLASYSID", op.id);
    f.call(larkspur::Op::FetchByKey,
           {u16Arg(op.kind == OpKind::CountGame ? kTeamKey : kPlayerKey)});
    if (f.error()) return f.error();
    if (!op.image.empty())
      std::memcpy(f.record(), op.image.data(), op.image.size());  // deletes carry none
    f.call(op.kind == OpKind::Delete ? 11 : 30);
    return f.error();
  }

  int run(const Unit& u) {
    if (u.kind == UnitKind::Single) return run(u.ops[0]);
    if (u.kind == UnitKind::Batch) {
      roster.call(larkspur::Op::BeginStream);
      for (const Op& op : u.ops)
        if (int rc = run(op)) return rc;
      roster.call(larkspur::Op::EndStream);
      return roster.error();
    }
    roster.call(larkspur::Op::BeginTransaction);
    if (int rc = roster.error()) return rc;
    teams.call(larkspur::Op::BeginTransaction);
    if (int rc = teams.error()) return rc;
    for (const Op& op : u.ops)
      if (int rc = run(op)) return rc;
    roster.call(larkspur::Op::Commit);
    return roster.error();
  }

  // Every record of both files, in record order.
  State read() {
    State s;
    for (LeagueFile* f : {&roster, &teams}) {
      auto& into = f == &roster ? s.players : s.teams;
      f->call(larkspur::Op::SetRecordOrder);
      for (;;) {
        f->call(larkspur::Op::Next);
        if (f->error()) break;
        int32_t id = f->longAt(f == &roster ? "PLASYSID" : "TEASYSID");
        into[id] = Image(f->record(), f->record() + f->layout().length);
      }
    }
    return s;
  }
};

bool transactionsWork(const std::string& dir) {
  Station st(dir);
  if (!st.open()) return false;
  st.roster.call(larkspur::Op::BeginTransaction);
  bool works = st.roster.error() == 0;
  if (works) st.roster.call(larkspur::Op::RollBack);
  return works;
}

void setControlFile(const std::string& dir) {
  LeagueFile any(rosterL(), dir + "/ANY.LKF");
  any.call(larkspur::Op::Send, {textArg("TCF=" + dir + "/larkspur.tcf")});
}

[[noreturn]] void station(const std::string& dir, uint64_t seed, bool transactions, int out) {
  registerRuntime();
  setControlFile(dir);
  Station st(dir);
  if (!st.open()) {
    sendLine(out, "X 0\n");
    _exit(2);
  }
  State s = initialState();
  for (uint32_t n = 1; n < 100000; ++n) {
    Unit u = makeUnit(seed, n, s, transactions);
    sendLine(out, "S " + std::to_string(n) + "\n");
    if (int rc = st.run(u)) {
      sendLine(out, "E " + std::to_string(rc) + "\n");
      _exit(1);
    }
    sendLine(out, "F " + std::to_string(n) + "\n");
    for (const Op& op : u.ops) apply(s, op);
  }
  _exit(0);
}

uint64_t envNumber(const char* name, uint64_t fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::strtoull(v, nullptr, 10) : fallback;
}

TEST(CrashCampaign, AKilledStationLosesNoAcknowledgedWork) {
  const uint64_t runs = envNumber("LARKSPUR_CAMPAIGN_RUNS", 8);
  const uint64_t firstSeed = envNumber("LARKSPUR_CAMPAIGN_SEED", std::random_device{}());
  std::mt19937_64 pick(firstSeed);
  uint64_t recoveries = 0, losses = 0, partial = 0, units = 0;
  bool transactions = false;

  for (uint64_t run = 0; run < runs; ++run) {
    const uint64_t seed = firstSeed + run;
    const useconds_t delayUs = useconds_t(20'000 + pick() % 400'000);
    SCOPED_TRACE("run " + std::to_string(run) + " seed " + std::to_string(seed) + " killed after " +
                 std::to_string(delayUs) + " us");
    TempDir dir;
    {
      registerRuntime();
      setControlFile(dir.file(""));
      Station st(dir.file(""));
      st.roster.createAndOpen();
      st.teams.createAndOpen();
      State s = initialState();
      for (auto& [team, image] : s.teams) {
        std::memcpy(st.teams.record(), image.data(), image.size());
        st.teams.must(1);
      }
    }
    transactions = transactionsWork(dir.file(""));

    Pipe pipe;
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      pipe.closeRead();
      station(dir.file(""), seed, transactions, pipe.w);
    }
    pipe.closeWrite();
    usleep(delayUs);
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    uint32_t started = 0, acknowledged = 0;
    std::string failure;
    for (std::string line; !(line = Spawned::readLineFrom(pipe.r, 2000)).empty();) {
      if (line[0] == 'S')
        started = uint32_t(std::stoul(line.substr(2)));
      else if (line[0] == 'F')
        acknowledged = uint32_t(std::stoul(line.substr(2)));
      else
        failure = line;
    }
    ASSERT_TRUE(failure.empty()) << "the station reported " << failure;
    ASSERT_TRUE(WIFSIGNALED(status)) << "the station ended by itself";
    ASSERT_TRUE(started == acknowledged || started == acknowledged + 1);
    units += acknowledged;

    for (const char* f : {"/ROSTER.LKF", "/TEAMS.LKF"}) {
      if (readRawHeader(dir.file("") + f).pendingLog()) ++recoveries;
      EXPECT_EQ(lkfCheck(dir.file("") + f), "") << f << " before recovery";
    }

    // Every state the station may have left: all acknowledged units, then each prefix of the
    // unit in flight that its kind allows.
    State s = initialState();
    for (uint32_t n = 1; n <= acknowledged; ++n)
      for (const Op& op : makeUnit(seed, n, s, transactions).ops) apply(s, op);
    std::vector<State> allowed = {s};
    if (started > acknowledged) {
      Unit u = makeUnit(seed, started, s, transactions);
      State t = s;
      for (size_t i = 0; i < u.ops.size(); ++i) {
        apply(t, u.ops[i]);
        if (u.kind == UnitKind::Batch || i + 1 == u.ops.size()) allowed.push_back(t);
      }
    }
    ChildResult res = runInChild([&]() -> std::string {
      registerRuntime();
      setControlFile(dir.file(""));
      Station st(dir.file(""));
      if (!st.open()) return "the files do not open";
      State found = st.read();
      for (size_t j = 0; j < allowed.size(); ++j)
        if (found == allowed[j]) return "prefix " + std::to_string(j);
      return "neither the acknowledged state nor part of the unit in flight (" +
             std::to_string(found.players.size()) + " players, acknowledged " +
             std::to_string(allowed[0].players.size()) + ")";
    });
    std::string verdict = res.finished() ? res.output : "the inspection died (" + res.how() + ")";
    bool ok = verdict.rfind("prefix ", 0) == 0;
    if (!ok) ++losses;
    if (ok && verdict != "prefix 0") ++partial;
    EXPECT_TRUE(ok) << verdict << " (acknowledged " << acknowledged << ", started " << started
                    << ")";
    for (const char* f : {"/ROSTER.LKF", "/TEAMS.LKF"})
      EXPECT_EQ(lkfCheck(dir.file("") + f), "") << f << " after recovery";
  }
  std::printf(
      "crash campaign: %llu runs, %llu units acknowledged, %llu recoveries of a pending log, "
      "%llu losses, %llu runs kept part or all of the unit in flight; transactions %s "
      "(first seed %llu)\n",
      (unsigned long long)runs, (unsigned long long)units, (unsigned long long)recoveries,
      (unsigned long long)losses, (unsigned long long)partial,
      transactions ? "included" : "not available", (unsigned long long)firstSeed);
  EXPECT_EQ(losses, 0u);
}

}  // namespace

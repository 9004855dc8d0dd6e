// totals_bench: the season recount of a large league through its real windows, beside the same
// reads, sums and writes in a plain loop over the file manager.
//
// A sample league (sample-league's generator, through the program's own dictionary and file
// layer) of 100 teams of 20 players playing 100 games each, about 50 lines a player (100,000
// lines), is made once. Each run starts from a copy of that league, whose stored totals are
// zero, so both ways write every player and every team once:
//
//   windows  TotalPlyrStats then TotlTeamStats, each with its clearing, through their progress
//            windows (offscreen), driven by their timers; a 0 ms timer beside them notes the
//            longest time the event loop went without a turn
//   plain    the same walks (players and teams by identifier, each player's lines, his team,
//            each team's players), the same sums (AddGameLine, AddPlayerTotals) and the same
//            writes (every changed record once, one transaction per file) in straight loops
//
// and prints both times, their ratio (plain / windows; the goal is at least 0.8) and the
// longest wait of the event loop (the goal is under 50 ms, so Cancel and repaints answer).
//
//   QT_QPA_PLATFORM=offscreen build/default/bench/totals_bench [--dir DIR] [--players N]
//                                                               [--lines N] [--runs N]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include "app/dictionary/record_buffers.h"
#include "app/records/statistics_totals.h"
#include "app/sample/sample_league.h"
#include "app/shell/data_files.h"
#include "app/shell/globals.h"
#include "bench/bench_support.h"
#include "platform/runtime/files/file_manager.h"
#include "platform/ui/procedure.h"
#include "platform/ui/window.h"

namespace {

namespace fs = std::filesystem;
using benchsupport::Clock;
using benchsupport::seconds;
using namespace app;

constexpr int kPlayersPerTeam = 20;

void Check(int rc, const char* what) {
  if (rc)
    benchsupport::die("totals_bench", std::string(what) + ": " + runtime::lastFileError().text);
}

// The league in `dir`: a sample league (sample-league's generator) of one season, teams of
// kPlayersPerTeam players playing enough games that each player has about `lines` lines. Its
// stored totals are zero, so a recount writes every player and team who played. Returns the
// number of lines made.
int32_t MakeLeague(const fs::path& dir, int players, int lines) {
  // A game gives each side about ten lines: nine batters and a reliever now and then.
  LeagueSize size{.seasons = 1,
                  .teams = std::clamp((players + kPlayersPerTeam - 1) / kPlayersPerTeam, 2, 200),
                  .players = kPlayersPerTeam,
                  .games = std::clamp(lines * kPlayersPerTeam / 10, 1, 500),
                  .seed = 5};
  LeagueCounts counts;
  std::string error;
  if (!makeSampleLeague(dir, size, &counts, &error)) benchsupport::die("totals_bench", error);
  return counts.lines;
}

// A fresh copy of the league to run on.
fs::path Copy(const fs::path& league, const fs::path& to) {
  resetDataFiles();
  fs::remove_all(to);
  fs::create_directories(to);
  for (const auto& e : fs::directory_iterator(league))
    if (e.path().extension() == ".LKF") fs::copy_file(e.path(), to / e.path().filename());
  fs::current_path(to);
  initialiseGlobals();
  return to;
}

runtime::Procedure Recount() {
  FileUse recount{FileId::Roster, FileId::Stats, FileId::Teams};  // as ViewTeamStats does
  co_await TotalPlyrStats();
  co_await TotlTeamStats();
}

struct WindowsRun {
  double seconds = 0, longestWaitMs = 0;
};

WindowsRun ThroughWindows() {
  WindowsRun out;
  QElapsedTimer sinceTurn;
  sinceTurn.start();
  QTimer turns;
  turns.setInterval(0);
  QObject::connect(&turns, &QTimer::timeout, [&] {
    out.longestWaitMs = std::max(out.longestWaitMs, double(sinceTurn.nsecsElapsed()) / 1e6);
    sinceTurn.restart();
  });
  const auto t0 = Clock::now();
  turns.start();
  runtime::Start([] { return Recount(); });
  while (runtime::StartedProcedures() > 0) QApplication::processEvents(QEventLoop::AllEvents);
  turns.stop();
  out.seconds = seconds(t0);
  return out;
}

// The same reads, sums and writes in plain loops over the file manager.
template <class Record>
void WriteOnce(runtime::DataFile& f, Record& buffer, const std::map<int32_t, Record>& figures,
               int key, size_t from, void (*setId)(Record&, int32_t)) {
  std::vector<runtime::DataFile*> files{&f};
  Check(runtime::beginTransaction(files, 2), "begin");
  for (const auto& [id, r] : figures) {
    f.clear();
    setId(buffer, id);
    if (f.fetch(key)) continue;
    auto* to = reinterpret_cast<uint8_t*>(&buffer) + from;
    const auto* src = reinterpret_cast<const uint8_t*>(&r) + from;
    if (std::memcmp(to, src, sizeof(Record) - from) == 0) continue;
    std::memcpy(to, src, sizeof(Record) - from);
    Check(f.rewrite(), "rewrite");
  }
  Check(runtime::commitTransaction(), "commit");
}

double PlainLoop() {
  const auto t0 = Clock::now();
  FileUse use{FileId::Teams, FileId::Roster, FileId::Stats};
  runtime::DataFile &teams = dataFile(FileId::Teams), &roster = dataFile(FileId::Roster),
                    &stats = dataFile(FileId::Stats);
  // Players: cleared, then each with his lines and his team.
  std::map<int32_t, RosterRecord> players;
  Check(roster.setKey(RosKey::PLASYSIDKEY), "players");
  while (roster.next() == 0) ClearFigures(players[ROS.PLASYSID] = ROS);
  Check(roster.setKey(RosKey::PLASYSIDKEY), "players");
  while (roster.next() == 0) {
    const RosterRecord player = ROS;
    teams.clear();
    TEA.TEASYSID = player.TEASYSID;
    if (teams.fetch(TeaKey::TEASYSIDKEY)) teams.clear();
    stats.clear();
    STS.PLASYSID = player.PLASYSID;
    if (stats.setKeyFromValues(StsKey::PLASYSIDKEY)) continue;
    while (stats.next() == 0 && STS.PLASYSID == player.PLASYSID)
      AddGameLine(players[player.PLASYSID], STS, TEA.ERACALC);
  }
  WriteOnce<RosterRecord>(roster, ROS, players, RosKey::PLASYSIDKEY, offsetof(RosterRecord, HITS),
                          [](RosterRecord& r, int32_t id) { r.PLASYSID = id; });
  // Teams: cleared, then each with its players.
  std::map<int32_t, TeamsRecord> totals;
  Check(teams.setKey(TeaKey::TEASYSIDKEY), "teams");
  while (teams.next() == 0) ClearFigures(totals[TEA.TEASYSID] = TEA);
  Check(teams.setKey(TeaKey::TEASYSIDKEY), "teams");
  while (teams.next() == 0) {
    const int32_t team = TEA.TEASYSID;
    roster.clear();
    std::memset(&ROS.LASTNAME, 0, sizeof ROS.LASTNAME);
    std::memset(&ROS.FIRSTNAME, 0, sizeof ROS.FIRSTNAME);
    ROS.TEASYSID = team;
    if (roster.setKeyFromValues(RosKey::TEAPLAYERKEY)) continue;
    while (roster.next() == 0 && ROS.TEASYSID == team) AddPlayerTotals(totals[team], ROS);
  }
  WriteOnce<TeamsRecord>(teams, TEA, totals, TeaKey::TEASYSIDKEY, offsetof(TeamsRecord, HITS),
                         [](TeamsRecord& r, int32_t id) { r.TEASYSID = id; });
  return seconds(t0);
}

// A checksum of every player's and team's stored figures, so both ways are seen to agree.
std::string Totals() {
  FileUse use{FileId::Teams, FileId::Roster};
  int64_t hits = 0, wins = 0, teamHits = 0;
  std::string eras;
  runtime::DataFile &roster = dataFile(FileId::Roster), &teams = dataFile(FileId::Teams);
  roster.setPhysical();
  while (roster.next() == 0) hits += ROS.HITS, wins += ROS.WINS;
  teams.setPhysical();
  while (teams.next() == 0) teamHits += TEA.HITS, eras += TEA.ERA.value().toString() + " ";
  return std::to_string(hits) + "/" + std::to_string(wins) + "/" + std::to_string(teamHits) + "/" +
         std::to_string(std::hash<std::string>()(eras));
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  int qtArgc = 1;
  QApplication application(qtArgc, argv);
  fs::path dir = fs::temp_directory_path() / "totals-bench";
  int players = 2000, lines = 50, runs = 5;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--dir"))
      dir = fs::absolute(argv[i + 1]);
    else if (!std::strcmp(argv[i], "--players"))
      players = std::max(1, std::atoi(argv[i + 1]));
    else if (!std::strcmp(argv[i], "--lines"))
      lines = std::max(1, std::atoi(argv[i + 1]));
    else if (!std::strcmp(argv[i], "--runs"))
      runs = std::max(1, std::atoi(argv[i + 1]));
  }
  fs::remove_all(dir);
  const fs::path league = dir / "league";
  auto t0 = Clock::now();
  const int32_t made = MakeLeague(league, players, lines);
  std::printf("totals_bench: %d players in %d teams, %d per-game lines, made in %.1f s\n", players,
              (players + kPlayersPerTeam - 1) / kPlayersPerTeam, made, seconds(t0));

  // The two ways alternate, each on a fresh copy; the summary takes the medians of the runs.
  std::vector<double> windows, plain, ratios, waits;
  std::string windowsTotals, plainTotals;
  for (int r = 0; r < runs; ++r) {
    Copy(league, dir / "run");
    const WindowsRun w = ThroughWindows();
    windowsTotals = Totals();
    Copy(league, dir / "run");
    const double p = PlainLoop();
    plainTotals = Totals();
    std::printf("run %d: windows %.3f s (longest wait %.1f ms), plain loop %.3f s, ratio %s\n",
                r + 1, w.seconds, w.longestWaitMs, p, benchsupport::ratio(p, w.seconds).c_str());
    windows.push_back(w.seconds);
    plain.push_back(p);
    ratios.push_back(p / w.seconds);
    waits.push_back(w.longestWaitMs);
    if (windowsTotals != plainTotals)
      benchsupport::die("totals_bench", "the two ways stored different totals: " + windowsTotals +
                                            " and " + plainTotals);
  }
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  std::printf("\nmedians of %d runs (the same totals stored both ways: %s)\n", runs,
              windowsTotals.c_str());
  std::printf("%-44s %10.3f s\n", "recount through the windows", median(windows));
  std::printf("%-44s %10.3f s\n", "plain loop over the file manager", median(plain));
  std::printf("%-44s %10.2f     (goal: at least 0.80)\n", "plain / windows", median(ratios));
  std::printf("%-44s %10.1f ms  (goal: under 50 ms; longest of all runs %.1f ms)\n",
              "longest wait of the event loop", median(waits),
              *std::max_element(waits.begin(), waits.end()));
  resetDataFiles();
  fs::current_path(dir.parent_path());
  fs::remove_all(dir);
  return 0;
}

// report_bench: what printing a report costs and how long it keeps the event loop from turning.
// The hitting report of a 40-player team and the game report of a team with 200 games, each run
// as the program runs it (its progress window, 25 lines a tick) in a league of eight teams, with
// the same lines printed by the bare report (the layout filled from the same records, no walk,
// no window, no ticks) side by side: time to a finished PDF, the longest wait of the event loop
// between two of its turns while the report prints (goal: under 50 ms), and their ratio.
//
//   QT_QPA_PLATFORM=offscreen build/default/bench/report_bench [--dir DIR] [--runs N] [--keep 1]
// With --keep 1 the folder stays, with the PDFs and spreadsheets of the last runs in its Reports.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <QApplication>
#include <QTimer>

#include "app/dictionary/record_buffers.h"
#include "app/reports/team_reports.h"
#include "app/shell/data_files.h"
#include "app/shell/globals.h"
#include "bench/bench_support.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/files/file_manager.h"
#include "platform/runtime/files/view.h"
#include "platform/ui/procedure.h"
#include "platform/ui/reports/report.h"

namespace {

namespace fs = std::filesystem;
using benchsupport::Clock;
using benchsupport::seconds;

constexpr int32_t kHitters = 1, kPlayers = 40, kGamesTeam = 2, kGames = 200;

runtime::Decimal Ratio(int64_t num, int64_t den) {
  return den ? *runtime::Decimal::divide(runtime::Decimal(num), runtime::Decimal(den), 3)
             : runtime::Decimal();
}

// Eight teams: the 40-player team, the team of 200 games and six of 14 players and 20 games.
void Fill(const fs::path& dir) {
  fs::create_directories(dir);
  fs::current_path(dir);
  app::initialiseGlobals();
  app::FileUse files{app::FileId::Teams, app::FileId::Roster, app::FileId::Games};
  runtime::DataFile& teams = app::dataFile(app::FileId::Teams);
  runtime::DataFile& roster = app::dataFile(app::FileId::Roster);
  runtime::DataFile& games = app::dataFile(app::FileId::Games);
  int32_t player = 0, game = 0;
  const int32_t opening = *runtime::dayNumber(1997, 4, 1);
  for (int32_t t = 1; t <= 8; ++t) {
    const int players = t == kHitters ? kPlayers : 14, played = t == kGamesTeam ? kGames : 20;
    teams.clear();
    app::TEA.SEASYSID = 1;
    app::TEA.TEASYSID = t;
    app::TEA.TEAMNAME = "Team " + std::to_string(t);
    app::TEA.GAMESPLAYED = int16_t(played);
    app::TEA.GAMESWON = int16_t(played / 2);
    app::TEA.GAMESLOST = played - played / 2;
    app::TEA.WINLOSSPCT.set(Ratio(played / 2, played));
    app::TEA.ATBATS = 80 * players;
    app::TEA.HITS = 21 * players;
    app::TEA.BATAVG.set(Ratio(21, 80));
    if (teams.add()) benchsupport::die("report_bench", "team: " + teams.lastError().text);
    roster.beginStream();
    for (int n = 1; n <= players; ++n) {
      roster.clear();
      app::ROS.TEASYSID = t;
      app::ROS.PLASYSID = ++player;
      app::ROS.FIRSTNAME = "Pat";
      app::ROS.LASTNAME = "Player" + std::to_string(n);
      app::ROS.FULLNAME = "Pat Player" + std::to_string(n);
      app::ROS.ATBATS = 60 + n;
      app::ROS.SINGLES = 10 + n % 7;
      app::ROS.DOUBLES = n % 5;
      app::ROS.TRIPLES = n % 2;
      app::ROS.HOMERUNS = n % 3;
      app::ROS.HITS = app::ROS.SINGLES + app::ROS.DOUBLES + app::ROS.TRIPLES + app::ROS.HOMERUNS;
      app::ROS.BBALLS = n % 9;
      app::ROS.HITBP = n % 2;
      app::ROS.SAC = n % 4;
      app::ROS.STRIKEOUTS = 5 + n % 11;
      app::ROS.RBI = n % 13;
      app::ROS.BATAVG.set(Ratio(app::ROS.HITS, app::ROS.ATBATS));
      app::ROS.SLUGAVG.set(Ratio(
          app::ROS.SINGLES + 2 * app::ROS.DOUBLES + 3 * app::ROS.TRIPLES + 4 * app::ROS.HOMERUNS,
          app::ROS.ATBATS));
      if (roster.add()) benchsupport::die("report_bench", "player: " + roster.lastError().text);
    }
    roster.endStream();
    games.beginStream();
    for (int g = 0; g < played; ++g) {
      games.clear();
      app::GAM.GAMSYSID = ++game;
      app::GAM.TEASYSID = t;
      app::GAM.SEASYSID = 1;
      app::GAM.OPPONENT = "Opponent " + std::to_string(g % 11);
      app::GAM.DATE = opening + g / 2;
      app::GAM.RUNSFOR = int16_t(g % 9);
      app::GAM.RUNSAGAINST = int16_t((g * 7) % 10);
      app::GAM.GAMETYPE = g % 3 ? "League" : "Non-League";
      app::GAM.OUTCOME = app::GAM.RUNSFOR > app::GAM.RUNSAGAINST   ? "Won"
                         : app::GAM.RUNSFOR < app::GAM.RUNSAGAINST ? "Lost"
                                                                   : "Tie";
      if (games.add()) benchsupport::die("report_bench", "game: " + games.lastError().text);
    }
    games.endStream();
  }
}

struct Figures {
  double seconds = 0;
  double longestWaitMs = 0;
  int lines = 0;
};

// The event loop's turns while `work` runs: a timer of no interval fires at every turn, so the
// longest gap between two firings is the longest the loop waited.
template <typename Done>
double LongestWait(const Done& done) {
  double longest = 0;
  auto last = Clock::now();
  QTimer turn;
  turn.setInterval(0);
  QObject::connect(&turn, &QTimer::timeout, [&] {
    const auto now = Clock::now();
    longest = std::max(longest, std::chrono::duration<double, std::milli>(now - last).count());
    last = now;
  });
  turn.start();
  last = Clock::now();
  while (!done()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
  const auto now = Clock::now();
  return std::max(longest, std::chrono::duration<double, std::milli>(now - last).count());
}

// The report as the program runs it, from its start to its finished PDF.
Figures ThroughTheRun(runtime::ProcedureFunction report, int32_t team, int lines) {
  app::Glo.TeaSysid = team;
  app::Glo.SeaDesc = "1997 Spring";
  Figures f;
  f.lines = lines;
  const auto t0 = Clock::now();
  bool started = false;
  f.longestWaitMs = LongestWait([&] {
    if (!started) {
      started = true;
      runtime::Start(report, 30000);
    }
    return runtime::StartedProcedures() == 0;
  });
  f.seconds = seconds(t0);
  if (app::Glo.Response != app::Resp::Completed) benchsupport::die("report_bench", "not completed");
  return f;
}

// The same lines printed by the bare report: the layout over records read by a plain view.
Figures Bare(const app::reports::ReportDefinition& d, int32_t team, int lines) {
  app::reports::ReportRecords records;
  runtime::FileDeclaration decl = app::declaration(d.walked);
  decl.record = d.walked == app::FileId::Roster ? reinterpret_cast<uint8_t*>(&records.ROS)
                                                : reinterpret_cast<uint8_t*>(&records.GAM);
  runtime::DataFile walked(decl);
  runtime::FileDeclaration teamDecl = app::declaration(app::FileId::Teams);
  teamDecl.record = reinterpret_cast<uint8_t*>(&records.TEA);
  runtime::DataFile teams(teamDecl);
  walked.open();
  teams.open();
  records.TEA.TEASYSID = team;
  teams.fetch(app::TeaKey::TEASYSIDKEY);
  std::string heading = records.TEA.TEAMNAME.clipped() + d.headingText + "1997 Spring";
  Figures f;
  const auto t0 = Clock::now();
  {
    runtime::Report report(d.layout(records, heading));
    std::string why;
    if (!report.open(&why)) benchsupport::die("report_bench", why);
    runtime::View view(walked, d.key);
    view.setFilter(d.filter, app::globalNames());
    if (view.open() != 0) benchsupport::die("report_bench", "view");
    while (view.next() == 0) {
      report.print();
      ++f.lines;
    }
    if (!report.close(&why)) benchsupport::die("report_bench", why);
  }
  f.seconds = seconds(t0);
  if (f.lines != lines) benchsupport::die("report_bench", "bare report printed another count");
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  int qtArgc = 1;
  QApplication app(qtArgc, argv);
  fs::path dir = fs::temp_directory_path() / "report-bench";
  int runs = 5;
  bool keep = false;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--dir"))
      dir = argv[i + 1];
    else if (!std::strcmp(argv[i], "--runs"))
      runs = std::max(1, std::atoi(argv[i + 1]));
    else if (!std::strcmp(argv[i], "--keep"))
      keep = std::atoi(argv[i + 1]) != 0;
  }
  fs::remove_all(dir);
  Fill(dir);
  std::printf(
      "report_bench: a league of 8 teams in %s, %d runs of each report (best and worst)\n\n",
      dir.c_str(), runs);
  std::printf("%-30s %6s %14s %14s %8s %16s %8s\n", "report", "lines", "run ms", "bare ms", "ratio",
              "longest wait ms", "/ 50 ms");
  struct Case {
    const char* name;
    runtime::ProcedureFunction report;
    app::reports::ReportDefinition definition;
    int32_t team;
    int lines;
  };
  const Case cases[] = {
      {"hitting, 40 players", [] { return app::TeamHitRpt(); }, app::reports::TeamHitReport(),
       kHitters, kPlayers},
      {"games, 200 games", [] { return app::GameStatsRpt(); }, app::reports::GameStatsReport(),
       kGamesTeam, kGames},
  };
  for (const Case& c : cases) {
    double bestRun = 1e9, worstRun = 0, bestBare = 1e9, worstWait = 0, bestWait = 1e9;
    for (int r = 0; r < runs; ++r) {
      const Figures run = ThroughTheRun(c.report, c.team, c.lines);
      const Figures bare = Bare(c.definition, c.team, c.lines);
      bestRun = std::min(bestRun, run.seconds);
      worstRun = std::max(worstRun, run.seconds);
      bestBare = std::min(bestBare, bare.seconds);
      worstWait = std::max(worstWait, run.longestWaitMs);
      bestWait = std::min(bestWait, run.longestWaitMs);
    }
    std::printf("%-30s %6d %6.1f-%-7.1f %14.1f %8.2f %7.1f-%-8.1f %8.2f\n", c.name, c.lines,
                bestRun * 1e3, worstRun * 1e3, bestBare * 1e3, bestRun / bestBare, bestWait,
                worstWait, worstWait / 50.0);
  }
  std::printf(
      "\nrun ms: from the start of the report to its finished PDF and spreadsheet, its\n"
      "progress window ticking every 10 ms; bare ms: the same lines through the bare\n"
      "report, no window; ratio run / bare (best of each).\n");
  fs::current_path(dir.parent_path());
  if (!keep) fs::remove_all(dir);
  return 0;
}

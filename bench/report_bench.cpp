// report_bench: what printing a report costs and how long it keeps the event loop from turning.
// The hitting report of a 40-player team and the game report of a team with 200 games, each run
// as the program runs it (its progress window, 25 lines a tick) in a sample league of 100,000
// per-game lines, with the same lines printed by the bare report (the layout filled from the
// same records, no walk, no window, no ticks) side by side: time to a finished PDF, the longest
// wait of the event loop between two of its turns while the report prints (goal: under 50 ms), and
// their ratio.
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
#include "app/records/statistics_totals.h"
#include "app/reports/team_reports.h"
#include "app/sample/sample_league.h"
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

// One team of the league: 40 players and 200 games.
constexpr int32_t kTeam = 1, kPlayers = 40, kGames = 200;
constexpr int kTeams = 50;

// A sample league (sample-league's generator) of one season of 50 teams of 40 players playing
// 200 games each, 100,000 per-game lines, its totals counted by the statistics window's two
// processes (TotalPlyrStats, TotlTeamStats) as the program counts them before a report.
void Fill(const fs::path& dir) {
  app::LeagueSize size{
      .seasons = 1, .teams = kTeams, .players = kPlayers, .games = kGames, .seed = 3};
  app::LeagueCounts counts;
  std::string error;
  if (!app::makeSampleLeague(dir, size, &counts, &error)) benchsupport::die("report_bench", error);
  fs::current_path(dir);
  app::initialiseGlobals();
  for (auto process : {app::TotalPlyrStats, app::TotlTeamStats}) {
    runtime::Start([process] { return process(); });
    while (runtime::StartedProcedures() > 0) QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  std::printf("report_bench: %d teams of %d players and %d games, %d per-game lines, totalled\n",
              counts.teams, kPlayers, kGames, counts.lines);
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
  std::printf("report_bench: the league in %s, %d runs of each report (best and worst)\n\n",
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
       kTeam, kPlayers},
      {"games, 200 games", [] { return app::GameStatsRpt(); }, app::reports::GameStatsReport(),
       kTeam, kGames},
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

// standings_bench: the standings of a 30-team season on the Standings tab of the team
// statistics window, beside the same standings read and computed in a plain loop.
//
// A sample league of one season of 30 teams (sample-league's own generator) is made; the
// program's frame and its statistics window are opened on it (offscreen; the recount that
// precedes the window is not timed). Each run then empties the tab's list and turns to the
// Standings tab as a person does:
//
//   window  from the tab chosen to the first paint of the list holding every team; a 0 ms timer
//           beside it notes the longest time the event loop went without a turn
//   plain   the same records read (the season's teams, their games) and the same standings
//           computed, in a straight call without a window
//
// and prints both times, their ratio (plain / window) and the longest wait of the event loop
// (the goal is under 50 ms).
//
//   QT_QPA_PLATFORM=offscreen build/default/bench/standings_bench [--dir DIR] [--games N]
//                                                                  [--players N] [--runs N]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QTabWidget>

#include "app/browse/view_team_stats.h"
#include "app/records/league_records.h"
#include "app/shell/data_files.h"
#include "bench/program_bench.h"
#include "platform/ui/list_control.h"

namespace {

namespace fs = std::filesystem;
using namespace app;
using namespace programbench;

constexpr int kTeams = 30;

// Notes the time of each paint of a widget.
class PaintWatch : public QObject {
 public:
  explicit PaintWatch(QWidget* w) : widget_(w) { w->installEventFilter(this); }
  ~PaintWatch() override { widget_->removeEventFilter(this); }
  std::function<void()> onPaint;

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint && onPaint) onPaint();
    return false;
  }

 private:
  QWidget* widget_;
};

struct WindowRun {
  double seconds = 0, longestWaitMs = 0;
};

WindowRun ThroughTheTab(runtime::Window& w, QTabWidget& sheet, int list) {
  sheet.setCurrentIndex(0);
  w.setRows(list, {});
  Turn([] { return true; });
  QApplication::processEvents();
  auto* control = static_cast<runtime::ListControl*>(w.controlWidget(list));
  QWidget* viewport = control->view()->viewport();
  bool painted = false;
  Clock::time_point paintedAt;
  PaintWatch watch(viewport);
  watch.onPaint = [&] {
    if (!painted && w.rowCount(list) == kTeams) {
      painted = true;
      paintedAt = Clock::now();
    }
  };
  WindowRun r;
  LoopWatch loop;
  const auto t0 = Clock::now();
  loop.restart();
  sheet.setCurrentIndex(1);  // the tab chosen
  Turn([&] { return painted; });
  r.seconds = std::chrono::duration<double>(paintedAt - t0).count();
  r.longestWaitMs = loop.longestMs();
  return r;
}

double PlainLoop(size_t* teams) {
  const auto t0 = Clock::now();
  FileUse use{FileId::Teams, FileId::Games};
  *teams = seasonStandings(Glo.SeaSysid).size();
  return seconds(t0);
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  benchName() = "standings_bench";
  int qtArgc = 1;
  QApplication application(qtArgc, argv);
  fs::path dir = fs::temp_directory_path() / "standings-bench";
  LeagueSize size{.seasons = 1, .teams = kTeams, .players = 14, .games = 340, .seed = 7};
  int runs = 9;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--dir"))
      dir = fs::absolute(argv[i + 1]);
    else if (!std::strcmp(argv[i], "--games"))
      size.games = std::max(1, std::atoi(argv[i + 1]));
    else if (!std::strcmp(argv[i], "--players"))
      size.players = std::max(9, std::atoi(argv[i + 1]));
    else if (!std::strcmp(argv[i], "--runs"))
      runs = std::max(1, std::atoi(argv[i + 1]));
  }
  ProgramOnLeague program(dir, size);
  std::printf("standings_bench: %d teams, %d games, %d per-game lines, made in %.1f s\n",
              program.counts.teams, program.counts.games, program.counts.lines, program.made);
  registerStatsWindows();
  program.startFrame();
  const auto t0 = Clock::now();
  runtime::Start([] { return ViewTeamStats(); });
  Turn([] { return Titled("Team Stats") != nullptr; }, 600000);
  std::printf("the statistics window opened after its recount in %.1f s (not timed below)\n",
              seconds(t0));
  runtime::Window& w = *Titled("Team Stats");
  auto* sheet = qobject_cast<QTabWidget*>(w.controlWidget(StatsWindow::Sheet));
  const int list = TeamStatsControl("Standings List");
  if (!sheet || !list) Die("the statistics window has no Standings tab");

  Medians medians;
  for (int r = 0; r < runs; ++r) {
    const WindowRun tab = ThroughTheTab(w, *sheet, list);
    size_t teams = 0;
    const double p = PlainLoop(&teams);
    if (teams != size_t(kTeams) || w.rowCount(list) != kTeams) Die("not every team was listed");
    std::printf(
        "run %d: tab to painted rows %.2f ms (longest wait %.1f ms), plain %.2f ms, "
        "ratio %s\n",
        r + 1, tab.seconds * 1000, tab.longestWaitMs, p * 1000,
        benchsupport::ratio(p, tab.seconds).c_str());
    medians.add(tab.seconds, p, tab.longestWaitMs);
  }
  medians.print("medians of " + std::to_string(runs) + " runs, " + std::to_string(kTeams) +
                    " teams of " + std::to_string(size.games) + " games each",
                "Standings tab: chosen to first painted rows",
                "plain: read and computed, no window");
  w.close();
  return 0;
}

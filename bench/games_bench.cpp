// games_bench: opening the games window on a team of 200 games, beside the same reads done in a
// plain loop.
//
// A sample league of one season (sample-league's own generator) is made, 50 teams each playing
// 200 games (100,000 per-game lines), and the program's frame is started on it offscreen. Each run
// opens the games window (File, Games, as the frame starts it) on the selected team and times:
//
//   window  from the window started to the first paint of its games list holding rows; a 0 ms
//           timer beside it notes the longest time the event loop went without a turn
//   plain   the same reads in a straight loop through the file manager: the team, the page of
//           the team's games the list shows (newest first), and the newest game's lines with
//           their players
//
// then closes the window, and prints both times, their ratio (plain / window) and the longest
// wait of the event loop (the goal is under 50 ms).
//
//   QT_QPA_PLATFORM=offscreen build/default/bench/games_bench [--dir DIR] [--games N] [--runs N]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <QAbstractItemView>
#include <QApplication>

#include "app/browse/view_games.h"
#include "app/shell/data_files.h"
#include "bench/program_bench.h"
#include "platform/ui/list_control.h"

namespace {

namespace fs = std::filesystem;
using namespace app;
using namespace programbench;

// Notes the first paint of the games window's list once it holds rows: the window does not
// exist before the run starts, so every paint of the program is looked at.
class FirstRowsPainted : public QObject {
 public:
  FirstRowsPainted() { qApp->installEventFilter(this); }
  ~FirstRowsPainted() override { qApp->removeEventFilter(this); }
  bool painted = false;
  Clock::time_point at;
  int rows = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (painted || e->type() != QEvent::Paint) return false;
    runtime::Window* w = Titled("Game Information");
    if (!w) return false;
    auto* list = static_cast<runtime::ListControl*>(w->controlWidget(GamesWindow::Games));
    if (list && watched == list->view()->viewport() && w->rowCount(GamesWindow::Games) > 0) {
      painted = true;
      at = Clock::now();
      rows = w->rowCount(GamesWindow::Games);
    }
    return false;
  }
};

struct WindowRun {
  double seconds = 0, longestWaitMs = 0;
  int rows = 0;
};

WindowRun OpenTheWindow() {
  FirstRowsPainted watch;
  LoopWatch loop;
  const auto t0 = Clock::now();
  loop.restart();
  runtime::Start([] { return ViewGames(); });
  Turn([&] { return watch.painted; });
  WindowRun r;
  r.seconds = std::chrono::duration<double>(watch.at - t0).count();
  r.longestWaitMs = loop.longestMs();
  r.rows = watch.rows;
  runtime::Window* w = Titled("Game Information");
  if (!w) Die("the games window did not open");
  w->close();
  Turn([] { return Titled("Game Information") == nullptr; });
  return r;
}

// The window's reads without the window: the team, a page of its games newest first, and the
// newest game's lines with each line's player.
double PlainLoop(int pageRows, int* games, int* lines) {
  const auto t0 = Clock::now();
  FileUse use{FileId::Teams, FileId::Games, FileId::Stats, FileId::Roster};
  runtime::DataFile& teams = dataFile(FileId::Teams);
  runtime::DataFile& gamesFile = dataFile(FileId::Games);
  runtime::DataFile& stats = dataFile(FileId::Stats);
  runtime::DataFile& roster = dataFile(FileId::Roster);
  const int32_t team = Glo.TeaSysid;
  teams.clear();
  TEA.TEASYSID = team;
  if (teams.fetch(TeaKey::TEASYSIDKEY) != 0) Die("the selected team cannot be read");
  gamesFile.clear();
  GAM.TEASYSID = team;
  GAM.DATE = INT32_MAX;  // descending: the newest first
  *games = 0;
  int32_t newest = 0;
  gamesFile.setKeyFromValues(GamKey::DATEKEY);
  while (*games < pageRows && gamesFile.next() == 0 && GAM.TEASYSID == team) {
    if (!newest) newest = GAM.GAMSYSID;
    ++*games;
  }
  *lines = 0;
  stats.clear();
  STS.GAMSYSID = newest;
  stats.setKeyFromValues(StsKey::GAMSYSIDKEY);
  while (stats.next() == 0 && STS.GAMSYSID == newest) {
    roster.clear();
    ROS.PLASYSID = STS.PLASYSID;
    roster.fetch(RosKey::PLASYSIDKEY);
    ++*lines;
  }
  return seconds(t0);
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  benchName() = "games_bench";
  int qtArgc = 1;
  QApplication application(qtArgc, argv);
  fs::path dir = fs::temp_directory_path() / "games-bench";
  LeagueSize size{.seasons = 1, .teams = 50, .players = 14, .games = 200, .seed = 11};
  int runs = 9;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--dir"))
      dir = fs::absolute(argv[i + 1]);
    else if (!std::strcmp(argv[i], "--games"))
      size.games = std::max(1, std::atoi(argv[i + 1]));
    else if (!std::strcmp(argv[i], "--runs"))
      runs = std::max(1, std::atoi(argv[i + 1]));
  }
  ProgramOnLeague program(dir, size);
  std::printf("games_bench: %d teams of %d games, %d per-game lines, made in %.1f s\n",
              program.counts.teams, size.games, program.counts.lines, program.made);
  registerGameWindows();
  program.startFrame();
  if (Glo.TeaSysid <= 0) Die("the sample league selects no team");

  Medians medians;
  for (int r = 0; r < runs; ++r) {
    const WindowRun open = OpenTheWindow();
    int games = 0, lines = 0;
    const double p = PlainLoop(open.rows, &games, &lines);
    if (games != open.rows) Die("the plain loop read another page than the window shows");
    std::printf(
        "run %d: window to painted rows %.2f ms (%d rows, longest wait %.1f ms), plain %.2f ms "
        "(%d games, %d lines), ratio %s\n",
        r + 1, open.seconds * 1000, open.rows, open.longestWaitMs, p * 1000, games, lines,
        benchsupport::ratio(p, open.seconds).c_str());
    medians.add(open.seconds, p, open.longestWaitMs);
  }
  medians.print("medians of " + std::to_string(runs) + " runs, a team of " +
                    std::to_string(size.games) + " games",
                "games window: started to first painted rows", "plain: the same reads, no window");
  return 0;
}

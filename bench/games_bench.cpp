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
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <QAbstractItemView>
#include <QApplication>
#include <QTimer>

#include "app/browse/view_games.h"
#include "app/sample/sample_league.h"
#include "app/shell/data_files.h"
#include "app/shell/frame/main_frame.h"
#include "app/shell/globals.h"
#include "bench/bench_support.h"
#include "platform/ui/list_control.h"
#include "platform/ui/message_box.h"
#include "platform/ui/procedure.h"
#include "platform/ui/window.h"

namespace {

namespace fs = std::filesystem;
using benchsupport::Clock;
using benchsupport::seconds;
using namespace app;

[[noreturn]] void Die(const std::string& what) { benchsupport::die("games_bench", what); }

template <typename Done>
void Turn(const Done& done, int ms = 60000) {
  const auto t0 = Clock::now();
  while (!done()) {
    if (seconds(t0) * 1000 > ms) Die("timed out");
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
}

runtime::Window* Titled(const std::string& title) {
  for (runtime::Window* w : runtime::OpenWindows())
    if (w->title() == title) return w;
  return nullptr;
}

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
  WindowRun r;
  auto last = Clock::now();
  QTimer turn;
  turn.setInterval(0);
  QObject::connect(&turn, &QTimer::timeout, [&] {
    const auto now = Clock::now();
    r.longestWaitMs =
        std::max(r.longestWaitMs, std::chrono::duration<double, std::milli>(now - last).count());
    last = now;
  });
  turn.start();
  const auto t0 = Clock::now();
  last = t0;
  runtime::Start([] { return ViewGames(); });
  Turn([&] { return watch.painted; });
  r.seconds = std::chrono::duration<double>(watch.at - t0).count();
  r.rows = watch.rows;
  turn.stop();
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
  fs::remove_all(dir);
  LeagueCounts counts;
  std::string error;
  auto t0 = Clock::now();
  if (!makeSampleLeague(dir, size, &counts, &error)) Die(error);
  std::printf("games_bench: %d teams of %d games, %d per-game lines, made in %.1f s\n",
              counts.teams, size.games, counts.lines, seconds(t0));

  fs::current_path(dir);
  initialiseGlobals();
  runtime::Responder responder;  // every message box answered with its default
  runtime::SetResponder(&responder);
  registerGameWindows();
  runtime::Start([] { return Main(); });
  Turn([] { return Titled("Plateboard For Windows V2.0") != nullptr; });
  if (Glo.TeaSysid <= 0) Die("the sample league selects no team");

  std::vector<double> window, plain, ratios, waits;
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
    window.push_back(open.seconds);
    plain.push_back(p);
    ratios.push_back(p / open.seconds);
    waits.push_back(open.longestWaitMs);
  }
  using benchsupport::median;
  std::printf("\nmedians of %d runs, a team of %d games\n", runs, size.games);
  std::printf("%-44s %10.2f ms\n", "games window: started to first painted rows",
              median(window) * 1000);
  std::printf("%-44s %10.2f ms\n", "plain: the same reads, no window", median(plain) * 1000);
  std::printf("%-44s %10.2f\n", "plain / window", median(ratios));
  std::printf("%-44s %10.1f ms  (goal: under 50 ms; longest of all runs %.1f ms)\n",
              "longest wait of the event loop", median(waits),
              *std::max_element(waits.begin(), waits.end()));
  if (runtime::Window* frame = Titled("Plateboard For Windows V2.0")) frame->close();
  Turn([] { return runtime::StartedProcedures() == 0; });
  runtime::SetResponder(nullptr);
  resetDataFiles();
  fs::current_path(dir.parent_path());
  fs::remove_all(dir);
  return 0;
}

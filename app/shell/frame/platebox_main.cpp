// The platebox program: the windows of the later subsystems registered with the frame, then
// the start-up in order.
#include "app/browse/view_games.h"
#include "app/browse/view_seasons.h"
#include "app/browse/view_teams.h"
#include "app/shell/frame/startup.h"

int main(int argc, char** argv) {
  app::registerSeasonWindows();
  app::registerTeamWindows();
  app::registerGameWindows();
  return app::runProgram(argc, argv);
}

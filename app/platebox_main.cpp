// The platebox program: every window procedure registered under its name, then the start-up in
// order until the main frame returns.
#include "app/browse/view_games.h"
#include "app/browse/view_leaders.h"
#include "app/browse/view_seasons.h"
#include "app/browse/view_team_stats.h"
#include "app/browse/view_teams.h"
#include "app/reports/league_reports.h"
#include "app/reports/select_team.h"
#include "app/reports/team_reports.h"
#include "app/shell/frame/startup.h"

int main(int argc, char** argv) {
  app::registerSeasonWindows();
  app::registerTeamWindows();
  app::registerGameWindows();
  app::registerStatsWindows();
  app::registerLeadersWindow();
  app::registerReports();
  app::registerLeagueReports();
  app::registerSelectionWindows();
  return app::runProgram(argc, argv);
}

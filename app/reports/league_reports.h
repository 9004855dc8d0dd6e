// The two league reports, each a definition on the report run (report_run.h) that walks no
// team's records but prints lines computed from the active season's stored records:
//
//   LeagueStandingsRpt  every team of the active season with its games played, won, lost and
//                       tied, winning percentage, games behind the leader, runs for and
//                       against; by winning percentage, then wins
//   LeagueLeadersRpt    the ten best players of the league in batting average, home runs, runs
//                       batted in, earned run average and strikeouts, each with his team, under
//                       the qualifying rule of PLATEBOX.INI [Leaders]
//
// Neither needs a team: the Reports menu starts them at once. They write nothing but the
// report. registerLeagueReports() enters them in the procedure registry under these names.
#pragma once

#include <string>
#include <vector>

#include "app/records/league_records.h"
#include "app/reports/report_run.h"
#include "platform/ui/procedure.h"

namespace app::reports {

ReportDefinition LeagueStandingsReport();
ReportDefinition LeagueLeadersReport();

// The lines the two reports print, one cell a column, as their pages show them: the standings
// ("Larks", "5", "5", "0", "0", "1.000", "-", "9", "0") and the leaders (category, figure
// heading, rank, player, team, figure; a category without a qualified player has one line
// saying so).
LeagueLines StandingsLines(const std::vector<StandingsRow>& rows);
LeagueLines LeadersLines(const std::vector<CategoryLeaders>& leaders);

// A winning percentage as a standings table shows it: ".750", "1.000".
std::string PercentageText(const runtime::Decimal& pct);

// The short heading of a category's figure column: "AVG", "HR", "RBI", "ERA", "SO".
const char* LeaderFigureHeading(LeaderCategory c);

}  // namespace app::reports

namespace app {

runtime::Procedure LeagueStandingsRpt();
runtime::Procedure LeagueLeadersRpt();

void registerLeagueReports();

}  // namespace app

// The six team reports, each a definition on the report run (report_run.h): what it walks,
// its filter, its heading and its page.
//
//   TeamRosterRpt   the players with their addresses and telephone numbers
//   GameStatsRpt    the games, newest first, with the team's won/lost record under them
//   TeamHitRpt      hitting, highest batting average first        } each player's season
//   TeamPitchRpt    pitching, lowest earned run average first     } figures with the team's
//   TeamBaseRpt     base running, highest on-base percentage first} stored totals under them
//   TeamFieldRpt    fielding, highest fielding average first      }
//
// Each prints the team of Glo:TeaSysid; start one on a thread of its own and do not wait for
// it: runtime::Start(TeamHitRpt, 30000). registerReports() enters them in the procedure
// registry under these names, so the Print buttons of the list windows find them.
#pragma once

#include "app/reports/report_run.h"
#include "platform/ui/procedure.h"

namespace app::reports {

ReportDefinition TeamRosterReport();
ReportDefinition GameStatsReport();
ReportDefinition TeamHitReport();
ReportDefinition TeamPitchReport();
ReportDefinition TeamBaseReport();
ReportDefinition TeamFieldReport();

}  // namespace app::reports

namespace app {

runtime::Procedure TeamRosterRpt();
runtime::Procedure GameStatsRpt();
runtime::Procedure TeamHitRpt();
runtime::Procedure TeamPitchRpt();
runtime::Procedure TeamBaseRpt();
runtime::Procedure TeamFieldRpt();

void registerReports();

}  // namespace app

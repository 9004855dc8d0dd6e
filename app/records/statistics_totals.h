// The season totals, rebuilt from the per-game lines by four batch processes (batch_process.h):
//
//   ClearPlyrStats  "Clearing Player Stats"  every player's figures to 0        (ROSTER)
//   TotalPlyrStats  "Updating Player Stats"  ClearPlyrStats, then every player's per-game
//                                            lines added into his figures        (ROSTER)
//   ClrTeamStats    "Clearing Team Stats"    every team's figures to 0           (TEAMS)
//   TotlTeamStats   "Updating Team Stats"    ClrTeamStats, then every team's players' totals
//                                            added into its figures              (TEAMS)
//
// A recount is one unit of work. The clearing and the totalling of a file stage their figures
// in memory, record by record, and the end of the totalling writes them, each record once, in
// one transaction, only where they changed. So a run that completes leaves exactly the totals
// of the stored lines; a run cancelled or failing at any point (the clearing included, after
// which the totalling does not run) leaves every record as it was; two stations totalling at
// once each write the same figures, never adding into each other's; and what another station
// changed in a record meanwhile (a name) stays, since only the figures of the stored record are
// replaced. The runs read through files of their own, so the record buffers and current records
// of the windows beside them (a team form, a list) are never touched.
//
// The won/lost record of a team (TEA:GAMESWON ... TEA:WINLOSSPCT), the names and addresses and
// the identifiers are never written here.
#pragma once

#include "app/dictionary/record_buffers.h"
#include "platform/ui/procedure.h"

namespace app {

runtime::Procedure ClrTeamStats();
runtime::Procedure ClearPlyrStats();
runtime::Procedure TotalPlyrStats();
runtime::Procedure TotlTeamStats();

// The steps on one record, as the runs apply them (and the benchmark's plain loop).
// The figures of a record to 0: every counting field, innings pitched, the averages and the
// decision counts; nothing else.
void ClearFigures(RosterRecord& player);
void ClearFigures(TeamsRecord& team);
// A per-game line added into its player: the counting figures (held at the LONG limits),
// innings pitched as a two-place decimal sum, the decision counted ("Win", "Loss", "Save",
// "No Decision"; "NA" and blank count nothing), then the five averages with `eraCalc`, his
// team's TEA:ERACALC.
void AddGameLine(RosterRecord& player, const StatsRecord& line, int16_t eraCalc);
// A player's totals added into his team (ROS:HITBATSMAN into TEA:HITBATSMEN, no decision
// counts), then the team's averages with its own TEA:ERACALC.
void AddPlayerTotals(TeamsRecord& team, const RosterRecord& player);

}  // namespace app

// The stored records the league tables are computed from (league_tables.h), read through
// handles of their own, so that no window's record buffer or current record moves: the teams of
// a season by name, their games and their players. The files must be in use (FileUse) while
// they are read; nothing is written.
#pragma once

#include <cstdint>
#include <vector>

#include "app/dictionary/record_buffers.h"
#include "app/records/league_tables.h"

namespace app {

// The teams of `season`, by name. Reading stops quietly at the first failed read.
std::vector<TeamsRecord> readSeasonTeams(int32_t season);
// The games of `teams` (by GAM:TEASYSID).
std::vector<GamesRecord> readGamesOf(const std::vector<TeamsRecord>& teams);
// The players of `teams` (by ROS:TEASYSID), each team's by last and first name.
std::vector<RosterRecord> readPlayersOf(const std::vector<TeamsRecord>& teams);

// The standings of `season` (TEAMS and GAMES in use).
std::vector<StandingsRow> seasonStandings(int32_t season);

// The leaders of every category of `season` (TEAMS and ROSTER in use), in the order of
// kLeaderCategories.
struct CategoryLeaders {
  LeaderCategory category;
  std::vector<LeaderRow> rows;
};
std::vector<CategoryLeaders> seasonLeaders(int32_t season, const LeaderRules& rules);

}  // namespace app

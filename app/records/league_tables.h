// The tables that compare the teams and players of a season: the standings and the league
// leaders. Both are computed from stored records only (the teams' won/lost records, the games,
// the players' season totals) and write nothing.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "app/dictionary/record_buffers.h"
#include "platform/runtime/decimal.h"

namespace app {

// One team's line of the standings.
struct StandingsRow {
  int32_t teaSysid = 0;
  std::string team;
  int32_t played = 0, won = 0, lost = 0, tied = 0;
  runtime::Decimal percentage;  // won / (won + lost), 3 places, as the team record keeps it
  // Games behind the leader, in halves: (leader's wins - wins + losses - leader's losses) / 2;
  // 0 for the leader and for every team level with it.
  int32_t halfGamesBehind = 0;
  int32_t runsFor = 0, runsAgainst = 0;
};

// The standings of the season's teams: games played, won and lost as each team's record counts
// them (ties: played, neither won nor lost), runs from the team's games. Ordered by winning
// percentage, then wins, then team name; the leader is the first line.
std::vector<StandingsRow> standings(std::span<const TeamsRecord> teams,
                                    std::span<const GamesRecord> games);

// "3.5", "1", "-" for the leader's own line and every team level with it.
std::string gamesBehindText(int32_t halfGamesBehind);

enum class LeaderCategory { BattingAverage, HomeRuns, RunsBattedIn, EarnedRunAverage, Strikeouts };
inline constexpr LeaderCategory kLeaderCategories[] = {
    LeaderCategory::BattingAverage, LeaderCategory::HomeRuns, LeaderCategory::RunsBattedIn,
    LeaderCategory::EarnedRunAverage, LeaderCategory::Strikeouts};

// "Batting Average", "Home Runs", "Runs Batted In", "Earned Run Average", "Strikeouts".
const char* leaderCategoryTitle(LeaderCategory c);

// Who qualifies for the averages: at least `atBatsPerGame` at bats per game of the player's team
// for the batting average, `inningsPerGame` innings pitched per team game for the earned run
// average. The counting categories take every player with a figure above 0.
struct LeaderRules {
  runtime::Decimal atBatsPerGame = runtime::Decimal::fromUnits(2, 0);
  runtime::Decimal inningsPerGame = runtime::Decimal::fromUnits(1, 0);
};

// PLATEBOX.INI, section [Leaders]: "AtBatsPerGame" and "InningsPerGame", decimals such as 3.1;
// what is missing, not a number or negative keeps its default.
LeaderRules leaderRulesFrom(const std::string& iniFile);

struct LeaderRow {
  int rank = 0;  // equal figures share a rank: 1, 2, 2, 4
  int32_t plaSysid = 0;
  std::string player, team;
  std::string figure;  // as printed: ".312", "12", "2.45"
};

// The top ten of a category among the players of `teams` (by ROS:TEASYSID), best first: the
// highest batting average, home runs, runs batted in and strikeouts, the lowest earned run
// average. Players level with the tenth are listed too; equal figures in name order.
std::vector<LeaderRow> leaders(LeaderCategory category, std::span<const RosterRecord> players,
                               std::span<const TeamsRecord> teams, const LeaderRules& rules);

}  // namespace app

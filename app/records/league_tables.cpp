/*
 * Turns stored team, game and player records into two printed tables, a season's standings and the
 * leaders of a category. Both gather rows from the spans they are given, sort them with a fixed
 * chain of tie-breaks, and then walk the sorted rows to fill in what depends on position, namely
 * games behind and shared ranks. That last step relies on the order, so it has to follow the sort.
 * Qualifying limits come from an ini file or from their defaults.
 */
#include "app/records/league_tables.h"

#include <algorithm>
#include <map>

#include "platform/runtime/fixed_string.h"
#include "platform/runtime/ini.h"

namespace app {

using runtime::Decimal;

std::vector<StandingsRow> standings(std::span<const TeamsRecord> teams,
                                    std::span<const GamesRecord> games) {
  // operator[] starts a new team's pair at 0, 0, so the first game needs no special case.
  std::map<int32_t, std::pair<int32_t, int32_t>> runs;  // team: for, against
  for (const GamesRecord& g : games) {
    runs[g.TEASYSID].first += g.RUNSFOR;
    runs[g.TEASYSID].second += g.RUNSAGAINST;
  }
  std::vector<StandingsRow> rows;
  for (const TeamsRecord& t : teams) {
    StandingsRow r;
    r.teaSysid = t.TEASYSID;
    r.team = t.TEAMNAME.clipped();
    r.played = t.GAMESPLAYED;
    r.won = t.GAMESWON;
    r.lost = t.GAMESLOST;
    // 7 played, 3 won and 3 lost leaves 1 tie; counts that add up to more than the games played
    // give 0, not a negative number.
    r.tied = std::max(0, r.played - r.won - r.lost);
    r.percentage = t.WINLOSSPCT.value();
    const auto it = runs.find(t.TEASYSID);
    if (it != runs.end()) r.runsFor = it->second.first, r.runsAgainst = it->second.second;
    rows.push_back(std::move(r));
  }
  // Teams equal in percentage, wins and name keep the order in which they were passed in.
  std::stable_sort(rows.begin(), rows.end(), [](const StandingsRow& a, const StandingsRow& b) {
    if (a.percentage != b.percentage) return a.percentage > b.percentage;
    if (a.won != b.won) return a.won > b.won;
    return runtime::compareClippedNoCase(a.team, b.team) < 0;
  });
  if (!rows.empty()) {
    const StandingsRow& leader = rows.front();
    // Kept in halves so that it stays an integer: against a 5-0 leader, a 6-2 team gets (5 - 6) +
    // (2 - 0) = 1, printed as "0.5".
    for (StandingsRow& r : rows) r.halfGamesBehind = (leader.won - r.won) + (r.lost - leader.lost);
  }
  return rows;
}

std::string gamesBehindText(int32_t halfGamesBehind) {
  if (halfGamesBehind == 0) return "-";
  // A team with a lower percentage but more games decided can stand ahead of the leader.
  const std::string sign = halfGamesBehind < 0 ? "-" : "";
  // The sign is taken off first because -1 / 2 is 0 in integer division and would lose it; -1 must
  // give "-0.5".
  const int32_t halves = halfGamesBehind < 0 ? -halfGamesBehind : halfGamesBehind;
  return sign + std::to_string(halves / 2) + (halves % 2 ? ".5" : "");
}

const char* leaderCategoryTitle(LeaderCategory c) {
  switch (c) {
    case LeaderCategory::BattingAverage: return "Batting Average";
    case LeaderCategory::HomeRuns: return "Home Runs";
    case LeaderCategory::RunsBattedIn: return "Runs Batted In";
    case LeaderCategory::EarnedRunAverage: return "Earned Run Average";
    case LeaderCategory::Strikeouts: return "Strikeouts";
  }
  return "";
}

LeaderRules leaderRulesFrom(const std::string& iniFile) {
  LeaderRules rules;
  auto read = [&](const char* entry, Decimal* out) {
    const std::optional<std::string> text = runtime::iniFind(iniFile, "Leaders", entry);
    if (!text) return;
    const std::optional<Decimal> d = Decimal::parse(*text);
    // A limit of 0 is accepted; figureOf still asks for some at bats or innings.
    if (d && !d->isNegative()) *out = *d;
  };
  read("AtBatsPerGame", &rules.atBatsPerGame);
  read("InningsPerGame", &rules.inningsPerGame);
  return rules;
}

namespace {

// The figure a category ranks by, and whether the player takes part at all.
struct Figure {
  Decimal value;
  bool qualifies = false;
};

// The limits grow with the games of the player's own team: at 2 at bats per game, 10 team games
// ask for 20. With no team games the limit is 0, and the separate tests for at bats and innings
// keep out players who have none.
Figure figureOf(LeaderCategory c, const RosterRecord& p, int32_t teamGames,
                const LeaderRules& rules) {
  switch (c) {
    case LeaderCategory::BattingAverage:
      return {p.BATAVG.value(),
              p.ATBATS > 0 && Decimal(p.ATBATS) >= rules.atBatsPerGame * Decimal(teamGames)};
    case LeaderCategory::HomeRuns: return {Decimal(p.HOMERUNS), p.HOMERUNS > 0};
    case LeaderCategory::RunsBattedIn: return {Decimal(p.RBI), p.RBI > 0};
    case LeaderCategory::EarnedRunAverage: {
      const Decimal innings = p.INNINGSPITCHED.value();
      return {p.ERA.value(),
              !innings.isZero() && innings >= rules.inningsPerGame * Decimal(teamGames)};
    }
    case LeaderCategory::Strikeouts: return {Decimal(p.SO), p.SO > 0};
  }
  return {};
}

std::string figureText(LeaderCategory c, const Decimal& v) {
  if (c == LeaderCategory::HomeRuns || c == LeaderCategory::RunsBattedIn ||
      c == LeaderCategory::Strikeouts)
    return std::to_string(v.truncated());
  std::string text = v.toString();
  // Averages as a scorer writes them: ".312", "1.000".
  if (c == LeaderCategory::BattingAverage && text.starts_with("0.")) text.erase(0, 1);
  return text;
}

}  // namespace

std::vector<LeaderRow> leaders(LeaderCategory category, std::span<const RosterRecord> players,
                               std::span<const TeamsRecord> teams, const LeaderRules& rules) {
  struct Candidate {
    const RosterRecord* player;
    const TeamsRecord* team;
    Decimal value;
  };
  std::vector<Candidate> candidates;
  for (const RosterRecord& p : players) {
    const auto team = std::find_if(teams.begin(), teams.end(),
                                   [&](const TeamsRecord& t) { return t.TEASYSID == p.TEASYSID; });
    // A player whose team is not among `teams` is left out, which confines the table to the season
    // passed in.
    if (team == teams.end()) continue;
    const Figure f = figureOf(category, p, team->GAMESPLAYED, rules);
    if (f.qualifies) candidates.push_back({&p, &*team, f.value});
  }
  const bool lowestFirst = category == LeaderCategory::EarnedRunAverage;
  std::stable_sort(
      candidates.begin(), candidates.end(), [&](const Candidate& a, const Candidate& b) {
        if (a.value != b.value) return lowestFirst ? a.value < b.value : a.value > b.value;
        return runtime::compareClippedNoCase(a.player->FULLNAME.text(), b.player->FULLNAME.text()) <
               0;
      });
  constexpr size_t kTop = 10;
  std::vector<LeaderRow> rows;
  for (size_t i = 0; i < candidates.size(); ++i) {
    const Candidate& c = candidates[i];
    const bool levelWithPrevious = i > 0 && c.value == candidates[i - 1].value;
    // The list is sorted, so comparing with the neighbour finds every tie; the first new figure
    // from the eleventh place on ends it.
    if (i >= kTop && !levelWithPrevious) break;
    LeaderRow r;
    // A new figure takes its position, so 20, 12, 12, 9 rank 1, 2, 2, 4. Each earlier candidate
    // has added a row, so rows.back() exists here.
    r.rank = levelWithPrevious ? rows.back().rank : int(i) + 1;
    r.plaSysid = c.player->PLASYSID;
    r.player = c.player->FULLNAME.clipped();
    r.team = c.team->TEAMNAME.clipped();
    r.figure = figureText(category, c.value);
    rows.push_back(std::move(r));
  }
  return rows;
}

}  // namespace app

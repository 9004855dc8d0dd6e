// The standings and the league leaders from a handful of stored records.
#include "app/records/league_tables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/records/statistics_formulas.h"

namespace app {
namespace {

using runtime::Decimal;

// Builds a team whose fields are 0 apart from those set here. The percentage is derived last, from
// the counts just stored, because standings() sorts by the stored percentage and does not work it
// out itself.
TeamsRecord team(int32_t id, const char* name, int won, int lost, int played) {
  TeamsRecord t;
  std::memset(&t, 0, sizeof t);
  t.TEAMNAME.clear();
  t.TEASYSID = id;
  t.TEAMNAME = name;
  t.GAMESWON = int16_t(won);
  t.GAMESLOST = lost;
  t.GAMESPLAYED = int16_t(played);
  computeWinningPercentage(t);
  return t;
}

// standings() reads just these three fields of a game, so the rest can stay 0.
GamesRecord game(int32_t team, int runsFor, int runsAgainst) {
  GamesRecord g;
  std::memset(&g, 0, sizeof g);
  g.TEASYSID = team;
  g.RUNSFOR = int16_t(runsFor);
  g.RUNSAGAINST = int16_t(runsAgainst);
  return g;
}

// The teams are given out of order, so the result depends on the sort. Larks lead Hawks on
// percentage despite fewer wins, and Jays precede Owls on wins because both stand at .500.
TEST(Standings, OrderedByPercentageThenWinsWithGamesBehindAndRuns) {
  const std::vector<TeamsRecord> teams = {
      team(1, "Owls", 3, 3, 7),   // .500, a tie
      team(2, "Hawks", 6, 2, 8),  // .750
      team(3, "Larks", 5, 0, 5),  // 1.000 with fewer wins: the leader
      team(4, "Wrens", 0, 0, 0),  // no games
      team(5, "Jays", 6, 6, 12),  // .500 with more wins than the Owls
  };
  // Hawks have two games to add up, 5 + 2 runs for and 3 + 4 against. Jays and Wrens have none, so
  // their runs must come out as 0.
  const std::vector<GamesRecord> games = {game(2, 5, 3), game(2, 2, 4), game(1, 1, 1),
                                          game(3, 9, 0)};
  const std::vector<StandingsRow> rows = standings(teams, games);
  struct Expected {
    const char* team;
    int played, won, lost, tied;
    const char* pct;
    const char* behind;
    int runsFor, runsAgainst;
  } expected[] = {
      {"Larks", 5, 5, 0, 0, "1.000", "-", 9, 0},
      {"Hawks", 8, 6, 2, 0, "0.750", "0.5", 7, 7},  // (5 - 6 + 2 - 0) / 2
      {"Jays", 12, 6, 6, 0, "0.500", "2.5", 0, 0},  // (5 - 6 + 6 - 0) / 2
      {"Owls", 7, 3, 3, 1, "0.500", "2.5", 1, 1},   // (5 - 3 + 3 - 0) / 2
      {"Wrens", 0, 0, 0, 0, "0.000", "2.5", 0, 0},  // (5 - 0 + 0 - 0) / 2
  };
  // Stops the test on a wrong count, since the loop below indexes `expected` by row.
  ASSERT_EQ(rows.size(), std::size(expected));
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(expected[i].team);
    EXPECT_EQ(rows[i].team, expected[i].team);
    EXPECT_EQ(rows[i].played, expected[i].played);
    EXPECT_EQ(rows[i].won, expected[i].won);
    EXPECT_EQ(rows[i].lost, expected[i].lost);
    EXPECT_EQ(rows[i].tied, expected[i].tied);
    EXPECT_EQ(rows[i].percentage.toString(), expected[i].pct);
    EXPECT_EQ(rows[i].runsFor, expected[i].runsFor);
    EXPECT_EQ(rows[i].runsAgainst, expected[i].runsAgainst);
    EXPECT_EQ(gamesBehindText(rows[i].halfGamesBehind), expected[i].behind);
  }
}

// Covers zero, odd and even halves on both sides; -1 checks that the sign survives when the whole
// part is 0.
TEST(Standings, GamesBehindIsWrittenInHalves) {
  struct Case {
    int32_t halves;
    const char* text;
  } cases[] = {{0, "-"}, {1, "0.5"}, {2, "1"}, {7, "3.5"}, {-1, "-0.5"}, {-4, "-2"}};
  for (const Case& c : cases) EXPECT_EQ(gamesBehindText(c.halves), c.text) << c.halves;
}

// The full name is derived after both names are set, since leaders() sorts and prints by it.
RosterRecord player(int32_t id, int32_t team, const char* first, const char* last) {
  RosterRecord p;
  std::memset(&p, 0, sizeof p);
  p.PLASYSID = id;
  p.TEASYSID = team;
  p.FIRSTNAME = first;
  p.LASTNAME = last;
  setFullName(p);
  return p;
}

TEST(Leaders, TopTenOfEachCategoryAmongThoseWhoQualify) {
  const std::vector<TeamsRecord> teams = {team(1, "Hawks", 5, 5, 10), team(2, "Owls", 2, 2, 4)};
  std::vector<RosterRecord> players;
  // Hawks: 10 team games, so 20 at bats and 10 innings qualify.
  RosterRecord a = player(1, 1, "Ed", "Ellis");  // .400 in 20 at bats: first
  // Exactly 20 at bats, so this also checks that the limit itself qualifies; 8 / 20 gives .400.
  a.ATBATS = 20, a.HITS = 8, a.HOMERUNS = 3, a.RBI = 9;
  RosterRecord b = player(2, 1, "Al", "Baker");  // .500 in 19 at bats: does not qualify
  // One at bat short for the average, yet still listed for home runs and runs batted in, which
  // have no such limit.
  b.ATBATS = 19, b.HITS = 9, b.HOMERUNS = 3, b.RBI = 4;
  RosterRecord c = player(3, 2, "Sam", "Cole");  // Owls: 4 games, 8 at bats qualify
  // 2 at bats × 4 team games = 8, met exactly; 2 / 8 gives .250.
  c.ATBATS = 8, c.HITS = 2, c.RBI = 9;
  RosterRecord d = player(4, 1, "Pitch", "Er");  // 12 innings, ERA 2.25; qualifies
  // 1200 units at 2 places are 12.00 innings; 3 earned runs × 9 / 12 gives 2.25.
  d.INNINGSPITCHED.set(Decimal::fromUnits(1200, 2)), d.EARNED = 3, d.SO = 14;
  RosterRecord e = player(5, 2, "Relief", "Arm");  // 3.2 innings over 4 games: short
  // 3.20 is below the 4 innings that four team games ask for, so his earned run average of 0 does
  // not lead, while his strikeouts still count.
  e.INNINGSPITCHED.set(Decimal::fromUnits(320, 2)), e.EARNED = 0, e.SO = 6;
  for (RosterRecord* p : {&a, &b, &c, &d, &e}) {
    // push_back copies the record, so the averages have to be computed before it.
    computeAverages(*p, 9);
    players.push_back(*p);
  }
  // A player of another season's team is not in the league.
  RosterRecord elsewhere = player(6, 99, "Gone", "Away");
  // 40 home runs would put him first if players without a listed team were not dropped.
  elsewhere.HOMERUNS = 40;
  players.push_back(elsewhere);

  // The defaults: 2 at bats and 1 inning per team game.
  const LeaderRules rules;
  struct Expected {
    LeaderCategory category;
    std::vector<std::string> lines;  // rank, player, team, figure
  } expected[] = {
      {LeaderCategory::BattingAverage, {"1 Ed Ellis Hawks .400", "2 Sam Cole Owls .250"}},
      {LeaderCategory::HomeRuns, {"1 Al Baker Hawks 3", "1 Ed Ellis Hawks 3"}},
      {LeaderCategory::RunsBattedIn,
       {"1 Ed Ellis Hawks 9", "1 Sam Cole Owls 9", "3 Al Baker Hawks 4"}},
      {LeaderCategory::EarnedRunAverage, {"1 Pitch Er Hawks 2.25"}},
      {LeaderCategory::Strikeouts, {"1 Pitch Er Hawks 14", "2 Relief Arm Owls 6"}},
  };
  // In home runs Baker and Ellis are level at 3 and appear in name order, though Ellis was added
  // first. In runs batted in two players share rank 1, so the next one is 3.
  for (const Expected& x : expected) {
    SCOPED_TRACE(leaderCategoryTitle(x.category));
    std::vector<std::string> lines;
    for (const LeaderRow& r : leaders(x.category, players, teams, rules))
      lines.push_back(std::to_string(r.rank) + " " + r.player + " " + r.team + " " + r.figure);
    EXPECT_EQ(lines, x.lines);
  }
}

TEST(Leaders, TheTenthPlacesTiesAreAllListed) {
  // No games played is enough here, because home runs qualify on being above 0.
  const std::vector<TeamsRecord> teams = {team(1, "Hawks", 0, 0, 0)};
  std::vector<RosterRecord> players;
  for (int i = 0; i < 14; ++i) {
    RosterRecord p = player(i + 1, 1, "P", ("Player" + std::string(1, char('A' + i))).c_str());
    // Gives 20 down to 13 for the first eight, then 5 for the other six, so the tie starts at
    // ninth place and runs past the tenth.
    p.HOMERUNS = i < 8 ? 20 - i : 5;  // eight leaders, then six level at 5
    players.push_back(p);
  }
  const auto rows = leaders(LeaderCategory::HomeRuns, players, teams, LeaderRules{});
  // All 14 are expected: the tie at 5 carries the list on to the last player.
  ASSERT_EQ(rows.size(), 14u);
  // The first and the last of the tied six both hold rank 9.
  EXPECT_EQ(rows[8].rank, 9);
  EXPECT_EQ(rows[13].rank, 9);
}

TEST(Leaders, QualifyingRulesComeFromTheIniFile) {
  const std::filesystem::path ini = std::filesystem::temp_directory_path() / "leaders-rules.ini";
  { std::ofstream(ini) << "[Leaders]\nAtBatsPerGame=3.1\nInningsPerGame=x\n"; }
  // The stream above was a temporary and is already closed, so the file is complete when it is
  // read.
  const LeaderRules rules = leaderRulesFrom(ini.string());
  // 31 units at 1 place are 3.1.
  EXPECT_EQ(rules.atBatsPerGame, Decimal::fromUnits(31, 1));
  EXPECT_EQ(rules.inningsPerGame, Decimal(1)) << "a value that is not a number keeps the default";
  std::filesystem::remove(ini);
}

}  // namespace
}  // namespace app

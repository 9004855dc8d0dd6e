/*
 * Checks the derived figures against values worked out by hand, mostly as tables of cases whose
 * label is traced when a check fails. The averages table runs through both the player and the team
 * record, since both must give the same results from the same counts. Records are cleared, given
 * their inputs and also given stale results or unrelated counts, so that a result left unwritten
 * or a wrong field taken in shows up as a wrong figure. Further checks make sure that the inputs
 * survive each calculation.
 */
#include "app/records/statistics_formulas.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

namespace app {
namespace {

using runtime::Decimal;

// The text must be a valid decimal, because the parse result is dereferenced directly.
Decimal dec(const char* text) { return *Decimal::parse(text); }

// One line of figures for the averages step, and the five averages it must store.
struct AveragesCase {
  const char* what;
  int hits, atBats, singles, doubles, triples, homeRuns;
  int basesOnBalls;  // received as a batter: on base as hits are
  int walksGiven;    // given up as a pitcher: takes no part in any average
  int hitByPitch, sacFly;
  int putOuts, assists, errors;
  int earned;
  // Innings are given as text so that 6.20 or 0.10 reaches the decimal field exactly, without
  // passing through floating point.
  const char* innings;
  int eraCalc;
  const char *batting, *slugging, *onBase, *fielding, *era;
};

// clang-format off
const AveragesCase kAverages[] = {
    // what                    H   AB 1B 2B 3B HR BB  W HBP SF  PO  A  E  ER  IP      ERAC  BA       SA       OBP      FA       ERA
    {"3 for 10",               3,  10, 3, 0, 0, 0, 0,  0, 0, 0,  0,  0, 0, 0,  "0",     9, "0.300", "0.300", "0.300", "0.000", "0.00"},
    {"total bases 8 in 8",     4,   8, 2, 1, 0, 1, 0,  0, 0, 0,  0,  0, 0, 0,  "0",     9, "0.500", "1.000", "0.500", "0.000", "0.00"},
    {"on base counts bases on balls in both terms, whatever walks given hold: 6 / 14",
                               3,  10, 3, 0, 0, 0, 2,  7, 1, 1,  0,  0, 0, 0,  "0",     9, "0.300", "0.300", "0.429", "0.000", "0.00"},
    {"walks given up take no part in the on-base percentage",
                               0,   4, 0, 0, 0, 0, 0,  5, 0, 0,  0,  0, 0, 0,  "0",     9, "0.000", "0.000", "0.000", "0.000", "0.00"},
    {"a batter who only walks is on base every time",
                               0,   0, 0, 0, 0, 0, 3,  0, 0, 0,  0,  0, 0, 0,  "0",     9, "0.000", "0.000", "1.000", "0.000", "0.00"},
    {"fielding 15 of 16 rounds up",
                               0,   0, 0, 0, 0, 0, 0,  0, 0, 0, 12,  3, 1, 0,  "0",     9, "0.000", "0.000", "0.000", "0.938", "0.00"},
    {"3 earned in 9 innings, 9-inning games",
                               0,   0, 0, 0, 0, 0, 0,  0, 0, 0,  0,  0, 0, 3,  "9.00",  9, "0.000", "0.000", "0.000", "0.000", "3.00"},
    {"3 earned in 9 innings, 7-inning games",
                               0,   0, 0, 0, 0, 0, 0,  0, 0, 0,  0,  0, 0, 3,  "9.00",  7, "0.000", "0.000", "0.000", "0.000", "2.33"},
    {"45 / 7 = 6.428... rounds to 6.43",
                               0,   0, 0, 0, 0, 0, 0,  0, 0, 0,  0,  0, 0, 5,  "7.00",  9, "0.000", "0.000", "0.000", "0.000", "6.43"},
    {"3 for 7 rounds half away from zero",
                               3,   7, 3, 0, 0, 0, 0,  0, 0, 0,  0,  0, 0, 0,  "0",     9, "0.429", "0.429", "0.429", "0.000", "0.00"},
    {"2 of 3 rounds up",       2,   3, 1, 1, 0, 0, 0,  0, 0, 0,  2,  0, 1, 0,  "0",     9, "0.667", "1.000", "0.667", "0.667", "0.00"},
    {"partial innings are plain decimals: 27 / 6.2",
                               0,   0, 0, 0, 0, 0, 0,  0, 0, 0,  0,  0, 0, 3,  "6.20",  9, "0.000", "0.000", "0.000", "0.000", "4.35"},
    {"innings without earned runs",
                               0,   0, 0, 0, 0, 0, 0,  0, 0, 0,  0,  0, 0, 0,  "6.00",  9, "0.000", "0.000", "0.000", "0.000", "0.00"},
    {"earned runs without innings",
                               0,   0, 0, 0, 0, 0, 0,  0, 0, 0,  0,  0, 0, 4,  "0",     9, "0.000", "0.000", "0.000", "0.000", "0.00"},
    {"no multiplier",          0,   0, 0, 0, 0, 0, 0,  0, 0, 0,  0,  0, 0, 4,  "3.00",  0, "0.000", "0.000", "0.000", "0.000", "0.00"},
    {"ERA beyond its field is held at 999.99",
                               0,   0, 0, 0, 0, 0, 0,  0, 0, 0,  0,  0, 0, 12, "0.10",  9, "0.000", "0.000", "0.000", "0.000", "999.99"},
    {"ERA just inside its field",
                               0,   0, 0, 0, 0, 0, 0,  0, 0, 0,  0,  0, 0, 111, "1.00", 9, "0.000", "0.000", "0.000", "0.000", "999.00"},
    {"averages beyond their field are held at 99.999",
                             200,   1, 0, 0, 0, 0, 0, 200, 0, 0, 0,  0, 0, 0,  "0",     9, "99.999", "0.000", "99.999", "0.000", "0.00"},
    {"stored negatives are taken as they are, rounded away from zero",
                              -1, 2000, 0, 0, 0, 0, 0, 0, 0, 0,  0,  0, 0, -1, "3.00",  9, "-0.001", "0.000", "-0.001", "0.000", "-3.00"},
    {"negative ERA beyond its field",
                               0,   0, 0, 0, 0, 0, 0,  0, 0, 0,  0,  0, 0, -12, "0.10", 9, "0.000", "0.000", "0.000", "0.000", "-999.99"},
};
// clang-format on

template <class Record>
void fill(Record& r, const AveragesCase& c) {
  // The record starts uninitialised, so clearing it gives every field not set below a known value
  // and makes later byte comparisons meaningful.
  std::memset(&r, 0, sizeof r);
  r.HITS = c.hits;
  r.ATBATS = c.atBats;
  r.SINGLES = c.singles;
  r.DOUBLES = c.doubles;
  r.TRIPLES = c.triples;
  r.HOMERUNS = c.homeRuns;
  r.BBALLS = c.basesOnBalls;
  r.WALKS = c.walksGiven;
  r.HITBP = c.hitByPitch;
  r.SACFLY = c.sacFly;
  r.PUTOUTS = c.putOuts;
  r.ASSISTS = c.assists;
  r.ERRORS = c.errors;
  r.EARNED = c.earned;
  // A failed assertion leaves only this function, not the calling test. It fails when the innings
  // do not fit the field.
  ASSERT_TRUE(r.INNINGSPITCHED.set(dec(c.innings)));
  // Figures that must not enter any average.
  r.FIELDCHOICE = 5;
  r.ROE = 4;
  // In the first case, a bunt count of 3 taken into the on-base divisor would give 3 / 13 = 0.231
  // instead of 0.300.
  r.SACBUNT = 3;
  r.SAC = 3;
  r.STRIKEOUTS = 9;
  r.HITSALLOWED = 11;
  // Stale averages from an earlier run are replaced.
  r.BATAVG.set(dec("0.999"));
  // With these in place, the cases with a zero divisor prove that 0 is really stored: an ERA that
  // was skipped would still read 99.99.
  r.ERA.set(dec("99.99"));
}

template <class Record>
void expectAverages(const Record& r, const AveragesCase& c) {
  // Comparing text pins the number of places as well as the value: 0.30 would not match 0.300.
  EXPECT_EQ(r.BATAVG.value().toString(), c.batting);
  EXPECT_EQ(r.SLUGAVG.value().toString(), c.slugging);
  EXPECT_EQ(r.OBPCT.value().toString(), c.onBase);
  EXPECT_EQ(r.FIELDAVG.value().toString(), c.fielding);
  EXPECT_EQ(r.ERA.value().toString(), c.era);
}

TEST(StatisticsFormulas, AveragesOfAPlayerAndOfATeam) {
  for (const AveragesCase& c : kAverages) {
    SCOPED_TRACE(c.what);
    RosterRecord player;
    fill(player, c);
    // The player record is given no multiplier of its own here, so it is passed in; the team below
    // carries it in ERACALC.
    computeAverages(player, int16_t(c.eraCalc));
    {
      SCOPED_TRACE("player, with his team's multiplier");
      expectAverages(player, c);
    }

    TeamsRecord team;
    fill(team, c);
    team.ERACALC = int16_t(c.eraCalc);
    // Taken in place of HITBP, this would turn the third case's 6 / 14 = 0.429 into 11 / 19 =
    // 0.579.
    team.HITBATSMEN = 6;  // batters hit by the team's pitchers: not the team's own hit by pitch
    computeAverages(team);
    {
      SCOPED_TRACE("team, with its own multiplier");
      expectAverages(team, c);
    }
  }
}

TEST(StatisticsFormulas, AveragesLeaveTheCountsAlone) {
  RosterRecord player;
  fill(player, kAverages[2]);  // every counting figure of the averages set
  // This copy is made after the inputs are set and before the calculation, so any later difference
  // comes from computeAverages.
  RosterRecord before = player;
  computeAverages(player, 9);
  // Everything up to the first average (offset 305) and after the last (from 320) is unchanged.
  EXPECT_EQ(std::memcmp(&player, &before, offsetof(RosterRecord, BATAVG)), 0);
  // The two comparisons leave out the bytes from BATAVG up to WALKS, where the averages lie. A
  // counting field placed between those offsets would go unchecked, so the bounds must follow the
  // record layout.
  EXPECT_EQ(std::memcmp(reinterpret_cast<const char*>(&player) + offsetof(RosterRecord, WALKS),
                        reinterpret_cast<const char*>(&before) + offsetof(RosterRecord, WALKS),
                        sizeof(RosterRecord) - offsetof(RosterRecord, WALKS)),
            0);
}

TEST(StatisticsFormulas, WinningPercentage) {
  struct Case {
    // The games played may differ from won + lost: 3 won and 1 lost of 6 must give 3 / 4 = 0.750,
    // not 3 / 6 = 0.500.
    int won, lost, played;
    const char* percentage;
  } const cases[] = {
      {3, 1, 6, "0.750"},  // two ties take no part
      {0, 0, 2, "0.000"},  // only ties: no divisor
      {0, 0, 0, "0.000"},  // no games
      {3, 2, 5, "0.600"},
      {2, 3, 5, "0.400"},
      {2, 2, 4, "0.500"},
      {2, 1, 3, "0.667"},
      {0, 4, 4, "0.000"},
      {4, 0, 4, "1.000"},
      {-1, 3, 2, "-0.500"},  // games won is widened
                             // from 16 bits with
                             // its sign
      {32767, 32767, 0, "0.500"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.won << " won, " << c.lost << " lost");
    TeamsRecord team;
    std::memset(&team, 0, sizeof team);
    // Won and played are narrowed to 16 bits, so case values must stay within that range. With
    // 32767 won and 32767 lost the divisor is 65534, which a 16-bit sum could not hold.
    team.GAMESWON = int16_t(c.won);
    team.GAMESLOST = c.lost;
    team.GAMESPLAYED = int16_t(c.played);
    // A stale percentage makes the cases without a divisor prove that 0 is written and not merely
    // left over from the clearing.
    team.WINLOSSPCT.set(dec("0.123"));
    computeWinningPercentage(team);
    EXPECT_EQ(team.WINLOSSPCT.value().toString(), c.percentage);
    EXPECT_EQ(team.GAMESWON, c.won);
    EXPECT_EQ(team.GAMESLOST, c.lost);
    EXPECT_EQ(team.GAMESPLAYED, c.played);
  }
}

TEST(StatisticsFormulas, CompletingAGameLine) {
  struct Case {
    const char* what;
    // The limit case overflows in both directions: INT_MAX + 1 hits must stay at INT_MAX, and
    // INT_MIN - 1 sacrifices at INT_MIN.
    int singles, doubles, triples, homeRuns, sacFly, sacBunt;
    int hits, sacrifices;
  } const cases[] = {
      {"hits are the sum of the four kinds", 2, 1, 0, 1, 0, 0, 4, 0},
      {"sacrifices are flies and bunts", 0, 0, 0, 0, 1, 2, 0, 3},
      {"nothing typed", 0, 0, 0, 0, 0, 0, 0, 0},
      {"every kind", 1, 2, 3, 4, 5, 6, 10, 11},
      {"a sum beyond the LONG range is held at its limit", INT_MAX, 1, 0, 0, INT_MIN, -1, INT_MAX,
       INT_MIN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StatsRecord line;
    std::memset(&line, 0, sizeof line);
    line.SINGLES = c.singles;
    line.DOUBLES = c.doubles;
    line.TRIPLES = c.triples;
    line.HOMERUNS = c.homeRuns;
    line.SACFLY = c.sacFly;
    line.SACBUNT = c.sacBunt;
    line.HITS = 99;  // whatever was there before is replaced
    line.SAC = 99;
    // At bats are set so that an average formed by mistake would show: the first case's 4 hits in
    // 7 would store 0.571, not 0.
    line.ATBATS = 7;
    completeGameLine(line);
    EXPECT_EQ(line.HITS, c.hits);
    EXPECT_EQ(line.SAC, c.sacrifices);
    EXPECT_EQ(line.ATBATS, 7);
    EXPECT_TRUE(line.BATAVG.value().isZero()) << "the line's averages stay as cleared";
  }
}

TEST(StatisticsFormulas, DisplayNameOfAPlayer) {
  struct Case {
    // The expected name is written without padding. In the last case the parts make 15 + 1 + 15 =
    // 31 characters, so exactly one is cut.
    const char *first, *last, *full;
  } const cases[] = {
      {"Ann", "Lee", "Ann Lee"},
      {"Mary Ann", "Lee", "Mary Ann Lee"},
      {"", "Lee", " Lee"},  // an empty first name leaves a leading blank
      {"Ann", "", "Ann "},
      {"", "", " "},
      {"Christopherxxxx", "Montgomeryyyyyy", "Christopherxxxx Montgomeryyyyy"},  // cut to 30
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.full);
    RosterRecord player;
    std::memset(&player, 0, sizeof player);
    // The names go through the record's fields, so playerFullName receives them as the record
    // returns them and has to drop any trailing blanks itself.
    player.FIRSTNAME = c.first;
    player.LASTNAME = c.last;
    // The initial is set so that it would show up in the result, as in "Ann J Lee", if it were
    // ever joined in.
    player.MI = "J";
    // The old name is longer than "Ann Lee", so its tail would remain visible if the rest of the
    // field were not filled with blanks.
    player.FULLNAME = "Someone Else Entirely";
    setFullName(player);
    // The expected name must not exceed 30 characters, because the padding count is unsigned and
    // would wrap below zero.
    std::string padded = std::string(c.full) + std::string(30 - std::strlen(c.full), ' ');
    EXPECT_EQ(player.FULLNAME.text(), padded);
    // Unlike the field, the returned string is not padded: "Ann" with an empty last name gives
    // "Ann " with just the joining blank.
    EXPECT_EQ(playerFullName(player.FIRSTNAME.text(), player.LASTNAME.text()), c.full);
  }
}

}  // namespace
}  // namespace app

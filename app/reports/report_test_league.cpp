/*
 * Fills the data files with a small season of known numbers for report tests. The Add helpers work
 * through the program's shared record buffers: each takes its file into use, clears the buffer,
 * sets the fields and adds the record, so whatever the buffer held before is lost. MakeLeague also
 * sets the season and team globals that a report run reads. Records are linked only by the ids
 * passed in.
 */
#include "app/reports/report_test_league.h"

#include "app/shell/data_files.h"
#include "app/shell/globals.h"
#include "platform/runtime/dates.h"

namespace app::reports::testing {

// `text` must be a valid decimal, since the parse result is dereferenced at once.
runtime::Decimal Dec(const char* text) { return *runtime::Decimal::parse(text); }

void AddTeam(int32_t team, int32_t season, const char* name,
             const std::function<void(TeamsRecord&)>& fill) {
  FileUse use{FileId::Teams};
  dataFile(FileId::Teams).clear();
  TEA.TEASYSID = team;
  TEA.SEASYSID = season;
  TEA.TEAMNAME = name;
  // Runs after the fixed fields are set, so `fill` can override them as well as add statistics.
  if (fill) fill(TEA);
  // On failure ASSERT_EQ leaves only this helper; the caller goes on unless it checks for a fatal
  // failure itself.
  ASSERT_EQ(dataFile(FileId::Teams).add(), 0) << name;
}

void AddPlayer(int32_t team, int32_t player, const char* first, const char* last,
               const std::function<void(RosterRecord&)>& fill) {
  FileUse use{FileId::Roster};
  dataFile(FileId::Roster).clear();
  ROS.TEASYSID = team;
  ROS.PLASYSID = player;
  ROS.FIRSTNAME = first;
  ROS.LASTNAME = last;
  ROS.FULLNAME = std::string(first) + " " + last;
  if (fill) fill(ROS);
  ASSERT_EQ(dataFile(FileId::Roster).add(), 0) << last;
}

void AddGame(int32_t team, int32_t game, int32_t day, const char* opponent, int runsFor,
             int runsAgainst, const char* type) {
  FileUse use{FileId::Games};
  dataFile(FileId::Games).clear();
  GAM.GAMSYSID = game;
  GAM.TEASYSID = team;
  GAM.SEASYSID = kSeason;
  GAM.OPPONENT = opponent;
  GAM.DATE = day;
  GAM.RUNSFOR = int16_t(runsFor);
  GAM.RUNSAGAINST = int16_t(runsAgainst);
  GAM.GAMETYPE = type;
  // Derived from the runs so that the two can't disagree: 2 to 5 is "Lost", 0 to 0 is "Tie".
  GAM.OUTCOME = runsFor > runsAgainst ? "Won" : runsFor < runsAgainst ? "Lost" : "Tie";
  ASSERT_EQ(dataFile(FileId::Games).add(), 0) << opponent;
}

void AddBigTeam(int32_t team, const char* name, int players) {
  // The team's totals are set on their own, not summed from the players: 11 hits in 40 at bats is
  // .275 for any team size, while the hits of 17 players add up to 136, not 187.
  AddTeam(team, kSeason, name, [players](TeamsRecord& t) {
    t.ATBATS = 40 * players;
    t.HITS = 11 * players;
    t.BATAVG.set(Dec("0.275"));
  });
  for (int n = 1; n <= players; ++n) {
    // Zero padding makes the names sort in number order up to 99: "Player02" comes before
    // "Player10".
    const std::string last = "Player" + std::string(n < 10 ? "0" : "") + std::to_string(n);
    AddPlayer(team, team * 1000 + n, "Pat", last.c_str(), [n](RosterRecord& r) {
      r.ATBATS = 40;
      // Hits run up to 16 and start over at 0, so player 17 has none and players 1 and 18 share an
      // average of .025.
      r.HITS = n % 17;
      r.SINGLES = n % 17;
      r.BATAVG.set(*runtime::Decimal::divide(runtime::Decimal(n % 17), runtime::Decimal(40), 3));
    });
  }
}

void MakeLeague() {
  Glo.SeaSysid = kSeason;
  Glo.SeaDesc = "1997 Spring";
  Glo.TeaSysid = kHawks;
  // The record agrees with the games added below: two won, one lost and one tied make four played.
  // The tie stays out of the percentage, 2 / 3 = 0.667.
  AddTeam(kHawks, kSeason, "Hawks", [](TeamsRecord& t) {
    t.GAMESPLAYED = 4;
    t.GAMESWON = 2;
    t.GAMESLOST = 1;
    t.WINLOSSPCT.set(Dec("0.667"));
    t.ATBATS = 60;
    t.HITS = 17;
    t.SINGLES = 11;
    t.DOUBLES = 4;
    t.TRIPLES = 1;
    t.HOMERUNS = 1;
    t.BBALLS = 7;
    t.RBI = 9;
    t.STRIKEOUTS = 12;
    t.BATAVG.set(Dec("0.283"));
    t.SLUGAVG.set(Dec("0.417"));
    t.INNINGSPITCHED.set(Dec("17.33"));
    t.EARNED = 7;
    t.UNEARNED = 2;
    t.HITBATSMEN = 3;
    t.ERA.set(Dec("3.63"));
    t.STOLENBASES = 5;
    t.RUNS = 11;
    t.OBPCT.set(Dec("0.350"));
    t.PUTOUTS = 52;
    t.ASSISTS = 20;
    t.ERRORS = 4;
    t.FIELDAVG.set(Dec("0.947"));
  });
  AddTeam(kOwls, kSeason, "Owls", [](TeamsRecord& t) { t.ATBATS = 999; });
  // Ann leads; Carl and Eve share .300 (Carl's entry comes first: he was added first); Gus has
  // nothing but his name.
  AddPlayer(kHawks, 101, "Carl", "Diaz", [](RosterRecord& r) {
    r.ATBATS = 20;
    r.HITS = 6;
    r.SINGLES = 4;
    r.DOUBLES = 2;
    r.BATAVG.set(Dec("0.300"));
    r.SLUGAVG.set(Dec("0.400"));
    r.INNINGSPITCHED.set(Dec("12.33"));
    r.EARNED = 4;
    r.HITBATSMAN = 2;
    r.ERA.set(Dec("2.92"));
    r.OBPCT.set(Dec("0.333"));
    r.PUTOUTS = 3;  // fielding average 0 all the same: not in the fielding report
    r.ADDRESS1 = "12 Elm Street";
    r.CITY = "Springfield";
    r.STATE = "IL";
    r.ZIPCODE = "62701";
    r.PHONE = "555-0101";
  });
  AddPlayer(kHawks, 102, "Ann", "Baker", [](RosterRecord& r) {
    r.ATBATS = 20;
    r.HITS = 8;
    r.SINGLES = 5;
    r.DOUBLES = 2;
    r.HOMERUNS = 1;
    r.BBALLS = 4;
    r.RBI = 6;
    r.BATAVG.set(Dec("0.400"));
    r.SLUGAVG.set(Dec("0.700"));
    r.STOLENBASES = 5;
    r.RUNS = 7;
    r.OBPCT.set(Dec("0.500"));
    r.PUTOUTS = 30;
    r.ASSISTS = 10;
    r.ERRORS = 1;
    r.FIELDAVG.set(Dec("0.976"));
    r.ADDRESS1 = "4 Oak Lane, Apt 2";
    r.ADDRESS2 = "c/o \"Red\" Baker";
    r.CITY = "Shelbyville";
    r.STATE = "IL";
    r.ZIPCODE = "62565";
    r.PHONE = "555-0102";
  });
  AddPlayer(kHawks, 103, "Eve", "Fox", [](RosterRecord& r) {
    r.ATBATS = 10;
    r.HITS = 3;
    r.SINGLES = 2;
    r.TRIPLES = 1;
    r.STRIKEOUTS = 4;
    r.BATAVG.set(Dec("0.300"));
    r.SLUGAVG.set(Dec("0.500"));
    r.INNINGSPITCHED.set(Dec("5"));
    r.EARNED = 3;
    r.UNEARNED = 2;
    r.ERA.set(Dec("5.40"));
    r.OBPCT.set(Dec("0.300"));
    r.PUTOUTS = 19;
    r.ASSISTS = 10;
    r.ERRORS = 3;
    r.FIELDAVG.set(Dec("0.906"));
  });
  AddPlayer(kHawks, 104, "Gus", "Hill");
  // Her .600 is above the Hawks players' averages, so she stands out if she turns up in a list
  // meant for the Hawks alone.
  AddPlayer(kOwls, 201, "Olga", "Owl", [](RosterRecord& r) {
    r.ATBATS = 5;
    r.BATAVG.set(Dec("0.600"));
    r.INNINGSPITCHED.set(Dec("3"));
    r.OBPCT.set(Dec("0.600"));
    r.FIELDAVG.set(Dec("1.000"));
  });
  const int32_t april5 = *runtime::dayNumber(1997, 4, 5),
                april12 = *runtime::dayNumber(1997, 4, 12);
  AddGame(kHawks, 1, april5, "Robins", 12, 3);
  AddGame(kHawks, 2, april12, "Jays", 2, 5, "Tournament");
  AddGame(kHawks, 3, april12, "Crows", 0, 0, "Non-League");
  AddGame(kHawks, 4, *runtime::dayNumber(1997, 4, 19), "Larks", 7, 1);
  // Belongs to the Owls although the opponent is named "Hawks": a game is tied to its team by id,
  // so it doesn't count among the Hawks' four.
  AddGame(kOwls, 5, april12, "Hawks", 3, 4);
}

}  // namespace app::reports::testing

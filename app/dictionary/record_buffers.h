// The record buffers of the six data files: one global current record per file, shared by every
// procedure of the program. `TEA.TEAMNAME` is the field TEA:TEAMNAME of the current TEAMS record.
//
// Each buffer is a packed struct whose bytes are the record image the engine stores: LONG is a
// little-endian int32_t, SHORT an int16_t, STRING(n) a runtime::FixedString<n> (n bytes of text
// padded with blanks, no terminator), DECIMAL a runtime::PackedDecimal that converts to an exact
// runtime::Decimal. The offset of every field is checked at compile time against the record
// layout. A cleared record holds zero numbers and blank text.
//
// Nothing runs in parallel: procedures are coroutines on the one GUI thread and the runtime
// delivers one event at a time, so the buffers need no locks.
//
// Who owns what is in a buffer: every window reads into these buffers whenever it pages, refreshes,
// fills a drop list or highlights a row, so between two of its steps a procedure may find in a
// buffer whatever another window read last. A list therefore puts its highlighted row back into the
// buffer at each refresh and selection, and reads its record again before a button hands it to a
// form. An update form works on its own copy of its record (the image it took when it started):
// each synchronous step of the form (an event, a control's read or write) begins by putting that
// copy into the buffer and ends by taking the buffer's bytes back as the copy, and a nested event
// loop inside a step (a message box, the wait for another station's lock) takes the copy before it
// runs and puts it back afterwards. Just before it writes, the form makes its record the file's
// current record again (the shared file's current record is wherever another window's read left
// it); a record that changed since the form read it is another station's change (message 16). When
// the form ends, the buffer holds the record as the form left it, for its caller.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "platform/runtime/decimal.h"
#include "platform/runtime/fixed_string.h"

namespace app {

static_assert(std::endian::native == std::endian::little,
              "record images hold little-endian numbers; the buffers map them directly");

// SEASON, prefix SEA: 63 bytes.
struct [[gnu::packed]] SeasonRecord {
  int32_t SEASYSID;                      //   0  season identifier
  runtime::FixedString<4> YEAR;          //   4  season year, four digits
  runtime::FixedString<25> DESCRIPTION;  //   8  description of the season
  runtime::FixedString<30> FULLDESC;     //  33  year and description, as lists show it
};
static_assert(sizeof(SeasonRecord) == 63);
static_assert(offsetof(SeasonRecord, SEASYSID) == 0);
static_assert(offsetof(SeasonRecord, YEAR) == 4);
static_assert(offsetof(SeasonRecord, DESCRIPTION) == 8);
static_assert(offsetof(SeasonRecord, FULLDESC) == 33);

// TEAMS, prefix TEA: 201 bytes.
struct [[gnu::packed]] TeamsRecord {
  int32_t SEASYSID;                             //   0  season (link to SEASON)
  int32_t TEASYSID;                             //   4  team identifier
  runtime::FixedString<25> TEAMNAME;            //   8  team name
  int16_t ERACALC;                              //  33  innings of a regulation game (ERA)
  int16_t GAMESWON;                             //  35  games won
  int32_t GAMESLOST;                            //  37  games lost
  int16_t GAMESPLAYED;                          //  41  games played
  runtime::PackedDecimal<3, 3> WINLOSSPCT;      //  43  winning percentage
  int32_t HITS;                                 //  46  hits
  int32_t ATBATS;                               //  50  at bats
  int32_t SINGLES;                              //  54  singles
  int32_t DOUBLES;                              //  58  doubles
  int32_t TRIPLES;                              //  62  triples
  int32_t HOMERUNS;                             //  66  home runs
  int32_t BBALLS;                               //  70  bases on balls received
  int32_t HITBP;                                //  74  times hit by a pitch
  int32_t FIELDCHOICE;                          //  78  reached on fielder's choice
  int32_t ROE;                                  //  82  reached on error
  int32_t STRIKEOUTS;                           //  86  strike-outs as batters
  int32_t SACFLY;                               //  90  sacrifice flies
  int32_t SACBUNT;                              //  94  sacrifice bunts
  int32_t SAC;                                  //  98  sacrifices
  int32_t STOLENBASES;                          // 102  stolen bases
  int32_t CSTEALING;                            // 106  caught stealing
  int32_t PICKEDOFF;                            // 110  picked off
  int32_t RBI;                                  // 114  runs batted in
  int32_t RUNS;                                 // 118  runs scored
  int32_t PUTOUTS;                              // 122  put-outs
  int32_t ASSISTS;                              // 126  assists
  int32_t ERRORS;                               // 130  errors
  int32_t DOUBLEPLAYS;                          // 134  double plays
  int32_t TRIPLEPLAYS;                          // 138  triple plays
  int32_t INTWALKS;                             // 142  intentional walks given
  int32_t HITBATSMEN;                           // 146  batters hit by a pitch
  runtime::PackedDecimal<4, 2> INNINGSPITCHED;  // 150  innings pitched
  int32_t UNEARNED;                             // 154  unearned runs allowed
  int32_t EARNED;                               // 158  earned runs allowed
  int32_t HITSALLOWED;                          // 162  hits allowed
  int32_t HRUNS;                                // 166  home runs allowed
  int32_t SO;                                   // 170  strike-outs thrown
  int32_t WILDPITCH;                            // 174  wild pitches
  int32_t BALKS;                                // 178  balks
  runtime::PackedDecimal<3, 3> BATAVG;          // 182  batting average
  runtime::PackedDecimal<3, 3> SLUGAVG;         // 185  slugging average
  runtime::PackedDecimal<3, 3> FIELDAVG;        // 188  fielding average
  runtime::PackedDecimal<3, 3> OBPCT;           // 191  on-base percentage
  runtime::PackedDecimal<3, 2> ERA;             // 194  earned run average
  int32_t WALKS;                                // 197  walks given
};
static_assert(sizeof(TeamsRecord) == 201);
static_assert(offsetof(TeamsRecord, SEASYSID) == 0);
static_assert(offsetof(TeamsRecord, TEASYSID) == 4);
static_assert(offsetof(TeamsRecord, TEAMNAME) == 8);
static_assert(offsetof(TeamsRecord, ERACALC) == 33);
static_assert(offsetof(TeamsRecord, GAMESWON) == 35);
static_assert(offsetof(TeamsRecord, GAMESLOST) == 37);
static_assert(offsetof(TeamsRecord, GAMESPLAYED) == 41);
static_assert(offsetof(TeamsRecord, WINLOSSPCT) == 43);
static_assert(offsetof(TeamsRecord, HITS) == 46);
static_assert(offsetof(TeamsRecord, ATBATS) == 50);
static_assert(offsetof(TeamsRecord, SINGLES) == 54);
static_assert(offsetof(TeamsRecord, DOUBLES) == 58);
static_assert(offsetof(TeamsRecord, TRIPLES) == 62);
static_assert(offsetof(TeamsRecord, HOMERUNS) == 66);
static_assert(offsetof(TeamsRecord, BBALLS) == 70);
static_assert(offsetof(TeamsRecord, HITBP) == 74);
static_assert(offsetof(TeamsRecord, FIELDCHOICE) == 78);
static_assert(offsetof(TeamsRecord, ROE) == 82);
static_assert(offsetof(TeamsRecord, STRIKEOUTS) == 86);
static_assert(offsetof(TeamsRecord, SACFLY) == 90);
static_assert(offsetof(TeamsRecord, SACBUNT) == 94);
static_assert(offsetof(TeamsRecord, SAC) == 98);
static_assert(offsetof(TeamsRecord, STOLENBASES) == 102);
static_assert(offsetof(TeamsRecord, CSTEALING) == 106);
static_assert(offsetof(TeamsRecord, PICKEDOFF) == 110);
static_assert(offsetof(TeamsRecord, RBI) == 114);
static_assert(offsetof(TeamsRecord, RUNS) == 118);
static_assert(offsetof(TeamsRecord, PUTOUTS) == 122);
static_assert(offsetof(TeamsRecord, ASSISTS) == 126);
static_assert(offsetof(TeamsRecord, ERRORS) == 130);
static_assert(offsetof(TeamsRecord, DOUBLEPLAYS) == 134);
static_assert(offsetof(TeamsRecord, TRIPLEPLAYS) == 138);
static_assert(offsetof(TeamsRecord, INTWALKS) == 142);
static_assert(offsetof(TeamsRecord, HITBATSMEN) == 146);
static_assert(offsetof(TeamsRecord, INNINGSPITCHED) == 150);
static_assert(offsetof(TeamsRecord, UNEARNED) == 154);
static_assert(offsetof(TeamsRecord, EARNED) == 158);
static_assert(offsetof(TeamsRecord, HITSALLOWED) == 162);
static_assert(offsetof(TeamsRecord, HRUNS) == 166);
static_assert(offsetof(TeamsRecord, SO) == 170);
static_assert(offsetof(TeamsRecord, WILDPITCH) == 174);
static_assert(offsetof(TeamsRecord, BALKS) == 178);
static_assert(offsetof(TeamsRecord, BATAVG) == 182);
static_assert(offsetof(TeamsRecord, SLUGAVG) == 185);
static_assert(offsetof(TeamsRecord, FIELDAVG) == 188);
static_assert(offsetof(TeamsRecord, OBPCT) == 191);
static_assert(offsetof(TeamsRecord, ERA) == 194);
static_assert(offsetof(TeamsRecord, WALKS) == 197);

// ROSTER, prefix ROS: 340 bytes.
struct [[gnu::packed]] RosterRecord {
  int32_t TEASYSID;                             //   0  team of the player (link to TEAMS)
  int32_t PLASYSID;                             //   4  player identifier
  runtime::FixedString<15> FIRSTNAME;           //   8  first name
  runtime::FixedString<15> LASTNAME;            //  23  last name
  runtime::FixedString<1> MI;                   //  38  middle initial
  runtime::FixedString<30> ADDRESS1;            //  39  address, first line
  runtime::FixedString<30> ADDRESS2;            //  69  address, second line
  runtime::FixedString<25> CITY;                //  99  city
  runtime::FixedString<2> STATE;                // 124  state
  runtime::FixedString<5> ZIPCODE;              // 126  ZIP code
  runtime::FixedString<8> PHONE;                // 131  telephone number
  runtime::FixedString<30> FULLNAME;            // 139  the name lists and reports show
  int32_t HITS;                                 // 169  hits
  int32_t ATBATS;                               // 173  at bats
  int32_t SINGLES;                              // 177  singles
  int32_t DOUBLES;                              // 181  doubles
  int32_t TRIPLES;                              // 185  triples
  int32_t HOMERUNS;                             // 189  home runs
  int32_t BBALLS;                               // 193  bases on balls received
  int32_t HITBP;                                // 197  times hit by a pitch
  int32_t FIELDCHOICE;                          // 201  reached on fielder's choice
  int32_t ROE;                                  // 205  reached on error
  int32_t STRIKEOUTS;                           // 209  strike-outs as batter
  int32_t SACFLY;                               // 213  sacrifice flies
  int32_t SACBUNT;                              // 217  sacrifice bunts
  int32_t SAC;                                  // 221  sacrifices
  int32_t STOLENBASES;                          // 225  stolen bases
  int32_t CSTEALING;                            // 229  caught stealing
  int32_t PICKEDOFF;                            // 233  picked off
  int32_t RBI;                                  // 237  runs batted in
  int32_t RUNS;                                 // 241  runs scored
  int32_t PUTOUTS;                              // 245  put-outs
  int32_t ASSISTS;                              // 249  assists
  int32_t ERRORS;                               // 253  errors
  int32_t DOUBLEPLAYS;                          // 257  double plays
  int32_t TRIPLEPLAYS;                          // 261  triple plays
  runtime::PackedDecimal<4, 2> INNINGSPITCHED;  // 265  innings pitched
  int32_t UNEARNED;                             // 269  unearned runs allowed
  int32_t EARNED;                               // 273  earned runs allowed
  int32_t HITSALLOWED;                          // 277  hits allowed
  int32_t HRUNS;                                // 281  home runs allowed
  int32_t SO;                                   // 285  strike-outs thrown
  int32_t WILDPITCH;                            // 289  wild pitches
  int32_t INTWALKS;                             // 293  intentional walks given
  int32_t HITBATSMAN;                           // 297  batters hit by a pitch
  int32_t BALKS;                                // 301  balks
  runtime::PackedDecimal<3, 3> BATAVG;          // 305  batting average
  runtime::PackedDecimal<3, 3> SLUGAVG;         // 308  slugging average
  runtime::PackedDecimal<3, 3> FIELDAVG;        // 311  fielding average
  runtime::PackedDecimal<3, 3> OBPCT;           // 314  on-base percentage
  runtime::PackedDecimal<3, 2> ERA;             // 317  earned run average
  int32_t WALKS;                                // 320  walks given
  int32_t WINS;                                 // 324  games won as pitcher
  int32_t LOSSES;                               // 328  games lost as pitcher
  int32_t SAVES;                                // 332  saves
  int32_t NODECISION;                           // 336  games pitched without a decision
};
static_assert(sizeof(RosterRecord) == 340);
static_assert(offsetof(RosterRecord, TEASYSID) == 0);
static_assert(offsetof(RosterRecord, PLASYSID) == 4);
static_assert(offsetof(RosterRecord, FIRSTNAME) == 8);
static_assert(offsetof(RosterRecord, LASTNAME) == 23);
static_assert(offsetof(RosterRecord, MI) == 38);
static_assert(offsetof(RosterRecord, ADDRESS1) == 39);
static_assert(offsetof(RosterRecord, ADDRESS2) == 69);
static_assert(offsetof(RosterRecord, CITY) == 99);
static_assert(offsetof(RosterRecord, STATE) == 124);
static_assert(offsetof(RosterRecord, ZIPCODE) == 126);
static_assert(offsetof(RosterRecord, PHONE) == 131);
static_assert(offsetof(RosterRecord, FULLNAME) == 139);
static_assert(offsetof(RosterRecord, HITS) == 169);
static_assert(offsetof(RosterRecord, ATBATS) == 173);
static_assert(offsetof(RosterRecord, SINGLES) == 177);
static_assert(offsetof(RosterRecord, DOUBLES) == 181);
static_assert(offsetof(RosterRecord, TRIPLES) == 185);
static_assert(offsetof(RosterRecord, HOMERUNS) == 189);
static_assert(offsetof(RosterRecord, BBALLS) == 193);
static_assert(offsetof(RosterRecord, HITBP) == 197);
static_assert(offsetof(RosterRecord, FIELDCHOICE) == 201);
static_assert(offsetof(RosterRecord, ROE) == 205);
static_assert(offsetof(RosterRecord, STRIKEOUTS) == 209);
static_assert(offsetof(RosterRecord, SACFLY) == 213);
static_assert(offsetof(RosterRecord, SACBUNT) == 217);
static_assert(offsetof(RosterRecord, SAC) == 221);
static_assert(offsetof(RosterRecord, STOLENBASES) == 225);
static_assert(offsetof(RosterRecord, CSTEALING) == 229);
static_assert(offsetof(RosterRecord, PICKEDOFF) == 233);
static_assert(offsetof(RosterRecord, RBI) == 237);
static_assert(offsetof(RosterRecord, RUNS) == 241);
static_assert(offsetof(RosterRecord, PUTOUTS) == 245);
static_assert(offsetof(RosterRecord, ASSISTS) == 249);
static_assert(offsetof(RosterRecord, ERRORS) == 253);
static_assert(offsetof(RosterRecord, DOUBLEPLAYS) == 257);
static_assert(offsetof(RosterRecord, TRIPLEPLAYS) == 261);
static_assert(offsetof(RosterRecord, INNINGSPITCHED) == 265);
static_assert(offsetof(RosterRecord, UNEARNED) == 269);
static_assert(offsetof(RosterRecord, EARNED) == 273);
static_assert(offsetof(RosterRecord, HITSALLOWED) == 277);
static_assert(offsetof(RosterRecord, HRUNS) == 281);
static_assert(offsetof(RosterRecord, SO) == 285);
static_assert(offsetof(RosterRecord, WILDPITCH) == 289);
static_assert(offsetof(RosterRecord, INTWALKS) == 293);
static_assert(offsetof(RosterRecord, HITBATSMAN) == 297);
static_assert(offsetof(RosterRecord, BALKS) == 301);
static_assert(offsetof(RosterRecord, BATAVG) == 305);
static_assert(offsetof(RosterRecord, SLUGAVG) == 308);
static_assert(offsetof(RosterRecord, FIELDAVG) == 311);
static_assert(offsetof(RosterRecord, OBPCT) == 314);
static_assert(offsetof(RosterRecord, ERA) == 317);
static_assert(offsetof(RosterRecord, WALKS) == 320);
static_assert(offsetof(RosterRecord, WINS) == 324);
static_assert(offsetof(RosterRecord, LOSSES) == 328);
static_assert(offsetof(RosterRecord, SAVES) == 332);
static_assert(offsetof(RosterRecord, NODECISION) == 336);

// GAMES, prefix GAM: 61 bytes.
struct [[gnu::packed]] GamesRecord {
  int32_t GAMSYSID;                   //   0  game identifier
  int32_t TEASYSID;                   //   4  team that played (link to TEAMS)
  int32_t SEASYSID;                   //   8  season of the game (link to SEASON)
  runtime::FixedString<25> OPPONENT;  //  12  opposing team
  int32_t DATE;                       //  37  date the game was played (day number)
  int16_t INNINGS;                    //  41  innings played
  int16_t RUNSFOR;                    //  43  runs scored by this team
  int16_t RUNSAGAINST;                //  45  runs scored by the opponent
  runtime::FixedString<10> GAMETYPE;  //  47  "League", "Non-League", "Tournament"
  runtime::FixedString<4> OUTCOME;    //  57  one of "Won", "Lost", "Tie"
};
static_assert(sizeof(GamesRecord) == 61);
static_assert(offsetof(GamesRecord, GAMSYSID) == 0);
static_assert(offsetof(GamesRecord, TEASYSID) == 4);
static_assert(offsetof(GamesRecord, SEASYSID) == 8);
static_assert(offsetof(GamesRecord, OPPONENT) == 12);
static_assert(offsetof(GamesRecord, DATE) == 37);
static_assert(offsetof(GamesRecord, INNINGS) == 41);
static_assert(offsetof(GamesRecord, RUNSFOR) == 43);
static_assert(offsetof(GamesRecord, RUNSAGAINST) == 45);
static_assert(offsetof(GamesRecord, GAMETYPE) == 47);
static_assert(offsetof(GamesRecord, OUTCOME) == 57);

// STATS, prefix STS: 177 bytes.
struct [[gnu::packed]] StatsRecord {
  int32_t GAMSYSID;                             //   0  game (link to GAMES)
  int32_t TEASYSID;                             //   4  team (link to TEAMS)
  int32_t PLASYSID;                             //   8  player (link to ROSTER)
  int32_t HITS;                                 //  12  hits
  int32_t ATBATS;                               //  16  at bats
  int32_t SINGLES;                              //  20  singles
  int32_t DOUBLES;                              //  24  doubles
  int32_t TRIPLES;                              //  28  triples
  int32_t HOMERUNS;                             //  32  home runs
  int32_t BBALLS;                               //  36  bases on balls received
  int32_t HITBP;                                //  40  times hit by a pitch
  int32_t FIELDCHOICE;                          //  44  reached on fielder's choice
  int32_t ROE;                                  //  48  reached on error
  int32_t STRIKEOUTS;                           //  52  strike-outs as batter
  int32_t SACFLY;                               //  56  sacrifice flies
  int32_t SACBUNT;                              //  60  sacrifice bunts
  int32_t SAC;                                  //  64  sacrifices
  int32_t RBI;                                  //  68  runs batted in
  int32_t STOLENBASES;                          //  72  stolen bases
  int32_t CSTEALING;                            //  76  caught stealing
  int32_t PICKEDOFF;                            //  80  picked off
  int32_t RUNS;                                 //  84  runs scored
  int32_t PUTOUTS;                              //  88  put-outs
  int32_t ASSISTS;                              //  92  assists
  int32_t ERRORS;                               //  96  errors
  int32_t DOUBLEPLAYS;                          // 100  double plays
  int32_t TRIPLEPLAYS;                          // 104  triple plays
  runtime::PackedDecimal<3, 2> INNINGSPITCHED;  // 108  innings pitched in the game
  int32_t UNEARNED;                             // 111  unearned runs allowed
  int32_t EARNED;                               // 115  earned runs allowed
  int32_t HITSALLOWED;                          // 119  hits allowed
  int32_t HRUNS;                                // 123  home runs allowed
  int32_t SO;                                   // 127  strike-outs thrown
  int32_t WALKS;                                // 131  walks given
  int32_t INTWALKS;                             // 135  intentional walks given
  int32_t HITBATSMAN;                           // 139  batters hit by a pitch
  int32_t WILDPITCH;                            // 143  wild pitches
  int32_t BALKS;                                // 147  balks
  runtime::FixedString<11> DECISION;            // 151  "NA", "Win", "Loss", "Save", "No Decision"
  runtime::PackedDecimal<3, 3> BATAVG;          // 162  batting average in the game
  runtime::PackedDecimal<3, 3> SLUGAVG;         // 165  slugging average in the game
  runtime::PackedDecimal<3, 3> FIELDAVG;        // 168  fielding average in the game
  runtime::PackedDecimal<3, 3> OBPCT;           // 171  on-base percentage in the game
  runtime::PackedDecimal<3, 2> ERA;             // 174  earned run average in the game
};
static_assert(sizeof(StatsRecord) == 177);
static_assert(offsetof(StatsRecord, GAMSYSID) == 0);
static_assert(offsetof(StatsRecord, TEASYSID) == 4);
static_assert(offsetof(StatsRecord, PLASYSID) == 8);
static_assert(offsetof(StatsRecord, HITS) == 12);
static_assert(offsetof(StatsRecord, ATBATS) == 16);
static_assert(offsetof(StatsRecord, SINGLES) == 20);
static_assert(offsetof(StatsRecord, DOUBLES) == 24);
static_assert(offsetof(StatsRecord, TRIPLES) == 28);
static_assert(offsetof(StatsRecord, HOMERUNS) == 32);
static_assert(offsetof(StatsRecord, BBALLS) == 36);
static_assert(offsetof(StatsRecord, HITBP) == 40);
static_assert(offsetof(StatsRecord, FIELDCHOICE) == 44);
static_assert(offsetof(StatsRecord, ROE) == 48);
static_assert(offsetof(StatsRecord, STRIKEOUTS) == 52);
static_assert(offsetof(StatsRecord, SACFLY) == 56);
static_assert(offsetof(StatsRecord, SACBUNT) == 60);
static_assert(offsetof(StatsRecord, SAC) == 64);
static_assert(offsetof(StatsRecord, RBI) == 68);
static_assert(offsetof(StatsRecord, STOLENBASES) == 72);
static_assert(offsetof(StatsRecord, CSTEALING) == 76);
static_assert(offsetof(StatsRecord, PICKEDOFF) == 80);
static_assert(offsetof(StatsRecord, RUNS) == 84);
static_assert(offsetof(StatsRecord, PUTOUTS) == 88);
static_assert(offsetof(StatsRecord, ASSISTS) == 92);
static_assert(offsetof(StatsRecord, ERRORS) == 96);
static_assert(offsetof(StatsRecord, DOUBLEPLAYS) == 100);
static_assert(offsetof(StatsRecord, TRIPLEPLAYS) == 104);
static_assert(offsetof(StatsRecord, INNINGSPITCHED) == 108);
static_assert(offsetof(StatsRecord, UNEARNED) == 111);
static_assert(offsetof(StatsRecord, EARNED) == 115);
static_assert(offsetof(StatsRecord, HITSALLOWED) == 119);
static_assert(offsetof(StatsRecord, HRUNS) == 123);
static_assert(offsetof(StatsRecord, SO) == 127);
static_assert(offsetof(StatsRecord, WALKS) == 131);
static_assert(offsetof(StatsRecord, INTWALKS) == 135);
static_assert(offsetof(StatsRecord, HITBATSMAN) == 139);
static_assert(offsetof(StatsRecord, WILDPITCH) == 143);
static_assert(offsetof(StatsRecord, BALKS) == 147);
static_assert(offsetof(StatsRecord, DECISION) == 151);
static_assert(offsetof(StatsRecord, BATAVG) == 162);
static_assert(offsetof(StatsRecord, SLUGAVG) == 165);
static_assert(offsetof(StatsRecord, FIELDAVG) == 168);
static_assert(offsetof(StatsRecord, OBPCT) == 171);
static_assert(offsetof(StatsRecord, ERA) == 174);

// CONFIG, prefix CFG: 38 bytes.
struct [[gnu::packed]] ConfigRecord {
  int32_t SEASYSID;                      //   0  active season (SEASON); 0: none
  runtime::FixedString<30> DESCRIPTION;  //   4  the active season's SEA:FULLDESC
  int32_t TEASYSID;                      //  34  the selected team (link to TEAMS)
};
static_assert(sizeof(ConfigRecord) == 38);
static_assert(offsetof(ConfigRecord, SEASYSID) == 0);
static_assert(offsetof(ConfigRecord, DESCRIPTION) == 4);
static_assert(offsetof(ConfigRecord, TEASYSID) == 34);

// The current records. CONFIG holds one record only; the program always works on the first.
extern SeasonRecord SEA;
extern TeamsRecord TEA;
extern RosterRecord ROS;
extern GamesRecord GAM;
extern StatsRecord STS;
extern ConfigRecord CFG;

}  // namespace app

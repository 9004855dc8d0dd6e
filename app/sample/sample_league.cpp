#include "app/sample/sample_league.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <random>
#include <span>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/dictionary/dictionary.h"
#include "app/records/statistics_formulas.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/files/file_manager.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using runtime::Decimal;

constexpr std::string_view kFirstNames[] = {
    "Ed",   "Sam",   "Joe",   "Tom",  "Bill", "Dave",  "Mike",  "Pete",  "Ray",   "Carl",
    "Luis", "Andy",  "Walt",  "Hank", "Gus",  "Al",    "Frank", "Jim",   "Rob",   "Ken",
    "Tony", "Dan",   "Matt",  "Greg", "Jose", "Eddie", "Lou",   "Earl",  "Vic",   "Ben",
    "Nate", "Ollie", "Marty", "Roy",  "Stan", "Chris", "Jerry", "Terry", "Willy", "Bo"};
constexpr std::string_view kLastNames[] = {
    "Ellis",  "Baker",   "Carter",  "Dawson",  "Evans",  "Fisher", "Grant",   "Hughes",
    "Irwin",  "Jensen",  "Keller",  "Lawson",  "Murphy", "Nolan",  "Ortiz",   "Parker",
    "Quinn",  "Reyes",   "Sutton",  "Tucker",  "Upton",  "Vaughn", "Walker",  "Young",
    "Zimmer", "Abbott",  "Bishop",  "Cole",    "Duffy",  "Flynn",  "Garcia",  "Hayes",
    "Kramer", "Lopez",   "Mason",   "Norris",  "Owens",  "Porter", "Riley",   "Santos",
    "Turner", "Wheeler", "Bennett", "Collins", "Doyle",  "Foster", "Griffin", "Harper"};
constexpr std::string_view kStreets[] = {"Maple St", "Oak Ave",   "Elm St",     "Cedar Ln",
                                         "Park Rd",  "Main St",   "Lake Dr",    "Hill St",
                                         "River Rd", "Church St", "Walnut Ave", "Spruce Ct"};
struct Town {
  std::string_view city, state, zip;
};
constexpr Town kTowns[] = {{"Springfield", "IL", "62701"}, {"Decatur", "IL", "62521"},
                           {"Peoria", "IL", "61602"},      {"Bloomington", "IL", "61701"},
                           {"Champaign", "IL", "61820"},   {"Normal", "IL", "61761"}};
constexpr std::string_view kTeamNames[] = {
    "Hawks",  "Larks",    "Owls",     "Falcons", "Robins",  "Wrens",    "Jays",    "Orioles",
    "Swifts", "Herons",   "Ravens",   "Finches", "Eagles",  "Kestrels", "Condors", "Cranes",
    "Doves",  "Sparrows", "Pelicans", "Egrets",  "Martins", "Terns",    "Plovers", "Thrushes"};
constexpr std::string_view kOutsideClubs[] = {"Town All-Stars", "County Nine", "Legion Post 12",
                                              "River Valley", "Old Timers"};
constexpr std::string_view kSeasonNames[] = {"Spring", "Fall"};

// Draws in the same order from the same seed on every machine: only the generator's raw
// output is used, never a standard distribution, whose results differ between libraries.
class Dice {
 public:
  explicit Dice(uint32_t seed) : engine_(seed) {}
  int below(int n) { return n <= 1 ? 0 : int(engine_() % uint32_t(n)); }
  int between(int lo, int hi) { return lo + below(hi - lo + 1); }
  bool chance(int percent) { return below(1000) < percent * 10; }
  bool chanceIn1000(int perMille) { return below(1000) < perMille; }
  template <class T, size_t N>
  const T& pick(const T (&items)[N]) {
    return items[size_t(below(int(N)))];
  }

 private:
  std::mt19937 engine_;
};

// One batter's line in a game, before it is stored.
struct Batting {
  int32_t atBats = 0, singles = 0, doubles = 0, triples = 0, homeRuns = 0, walks = 0,
          hitByPitch = 0, strikeouts = 0, sacFly = 0, sacBunt = 0, fieldersChoice = 0,
          reachedOnError = 0, stolen = 0, caught = 0, pickedOff = 0, runs = 0, rbi = 0;
  int32_t hits() const { return singles + doubles + triples + homeRuns; }
};

struct Fielding {
  int32_t putouts = 0, assists = 0, errors = 0, doublePlays = 0;
};

// What one side's batters did against the other side's pitchers.
struct SideAtBat {
  std::vector<Batting> batters;  // one per batter of the line-up
  int32_t runs = 0, unearned = 0, hits = 0, homeRuns = 0, walks = 0, hitByPitch = 0, strikeouts = 0;
};

struct Player {
  int32_t plaSysid;
  bool pitcher;  // takes his turn as a starting pitcher
};

struct Team {
  int32_t teaSysid;
  std::string name;
  std::vector<Player> players;
  int won = 0, lost = 0, played = 0;
  int nextStarter = 0;
};

// Plate appearances of one batter: about four, fewer for the bottom of the order.
Batting batterLine(Dice& dice, int order) {
  Batting b;
  const int appearances = dice.between(3, order < 5 ? 5 : 4);
  for (int i = 0; i < appearances; ++i) {
    const int roll = dice.below(1000);
    if (roll < 85) {
      ++b.walks;
    } else if (roll < 95) {
      ++b.hitByPitch;
    } else if (roll < 110) {
      ++b.sacBunt;
    } else if (roll < 122) {
      ++b.sacFly;
    } else {
      // An official at bat: about one in four is a hit.
      ++b.atBats;
      const int swing = dice.below(1000);
      if (swing < 250) {
        const int kind = dice.below(100);
        if (kind < 68)
          ++b.singles;
        else if (kind < 88)
          ++b.doubles;
        else if (kind < 91)
          ++b.triples;
        else
          ++b.homeRuns;
      } else if (swing < 450) {
        ++b.strikeouts;
      } else if (swing < 475) {
        ++b.fieldersChoice;
      } else if (swing < 490) {
        ++b.reachedOnError;
      }
    }
  }
  const int onFirst = b.singles + b.walks + b.hitByPitch;
  if (onFirst > 0 && dice.chance(12)) ++b.stolen;
  if (onFirst > 0 && dice.chance(4)) ++b.caught;
  if (onFirst > 0 && dice.chanceIn1000(15)) ++b.pickedOff;
  return b;
}

// The side's innings at bat: every batter's line, then who scored and who drove them in.
SideAtBat sideAtBat(Dice& dice, int lineup) {
  SideAtBat side;
  for (int i = 0; i < lineup; ++i) side.batters.push_back(batterLine(dice, i));
  // A home run scores its batter; other runners score by chance, the further along the more.
  std::vector<size_t> scorers;
  for (size_t i = 0; i < side.batters.size(); ++i) {
    Batting& b = side.batters[i];
    auto tries = [&](int count, int percent) {
      for (int k = 0; k < count; ++k)
        if (dice.chance(percent)) scorers.push_back(i);
    };
    for (int k = 0; k < b.homeRuns; ++k) scorers.push_back(i);
    tries(b.singles + b.walks + b.hitByPitch + b.reachedOnError + b.fieldersChoice, 30);
    tries(b.doubles, 48);
    tries(b.triples, 70);
  }
  for (size_t i : scorers) ++side.batters[i].runs;
  side.runs = int32_t(scorers.size());
  // Runs batted in: a batter's home runs are his own; the rest go to batters who hit or flied
  // out deep, and about one run in ten scores on an error or a wild pitch without one.
  std::vector<size_t> drivers;
  for (size_t i = 0; i < side.batters.size(); ++i) {
    const Batting& b = side.batters[i];
    for (int k = 0; k < b.hits() - b.homeRuns + b.sacFly; ++k) drivers.push_back(i);
  }
  int32_t homeRuns = 0;
  for (Batting& b : side.batters) b.rbi += b.homeRuns, homeRuns += b.homeRuns;
  for (int32_t r = homeRuns; r < side.runs; ++r) {
    if (drivers.empty() || dice.chance(10)) continue;
    ++side.batters[drivers[size_t(dice.below(int(drivers.size())))]].rbi;
  }
  for (const Batting& b : side.batters) {
    side.hits += b.hits();
    side.homeRuns += b.homeRuns;
    side.walks += b.walks;
    side.hitByPitch += b.hitByPitch;
    side.strikeouts += b.strikeouts;
    side.unearned += b.reachedOnError > 0 && b.runs > 0 ? 1 : 0;
  }
  side.unearned = std::min(side.unearned, side.runs);
  return side;
}

// The put-outs and assists of a side's fielders over `innings`, shared out among them.
std::vector<Fielding> fieldingLines(Dice& dice, size_t fielders, int innings, int errors) {
  std::vector<Fielding> f(fielders);
  for (int out = 0; out < 3 * innings; ++out) {
    // The first baseman (slot 2) and the catcher (slot 1) make most put-outs.
    const int roll = dice.below(100);
    const size_t who = roll < 30   ? 2 % fielders
                       : roll < 50 ? 1 % fielders
                                   : size_t(dice.below(int(fielders)));
    ++f[who].putouts;
    if (dice.chance(40)) ++f[size_t(dice.below(int(fielders)))].assists;
  }
  for (int e = 0; e < errors; ++e) ++f[size_t(dice.below(int(fielders)))].errors;
  if (dice.chance(60)) {
    ++f[size_t(dice.below(int(fielders)))].doublePlays;
  }
  return f;
}

class LeagueWriter {
 public:
  LeagueWriter(const LeagueSize& size, LeagueCounts* counts)
      : size_(size), counts_(counts), dice_(size.seed) {
    for (FileId id : kAllFiles)
      files_.push_back(std::make_unique<runtime::DataFile>(declaration(id)));
  }

  // Creates and opens the six files; false with `error` set when one fails.
  bool open(std::string* error) {
    for (auto& f : files_) {
      if (f->create() != 0 || f->open() != 0 || f->beginStream() != 0) return fail(*f, error);
      created_.push_back(f.get());
    }
    return true;
  }

  bool write(std::string* error) {
    int32_t firstTeamOfLast = 0, lastSeason = 0;
    std::string lastDesc;
    for (int s = 0; s < size_.seasons; ++s) {
      // The newest season is the fall of 2026; each one before it half a year earlier.
      const int back = size_.seasons - 1 - s;
      const int year = 2026 - back / 2;
      const std::string_view name = kSeasonNames[size_t(back % 2 ? 0 : 1)];
      file(FileId::Season).clear();
      SEA.SEASYSID = ++seasonIds_;
      SEA.YEAR = std::to_string(year);
      SEA.DESCRIPTION = name;
      SEA.FULLDESC = std::to_string(year) + " " + std::string(name);
      lastDesc = SEA.FULLDESC.clipped();
      if (!add(FileId::Season, error)) return false;
      ++counts_->seasons;
      lastSeason = SEA.SEASYSID;
      std::vector<Team> teams = makeTeams(SEA.SEASYSID, error);
      if (teams.empty() && size_.teams > 0) return false;
      firstTeamOfLast = teams.empty() ? 0 : teams.front().teaSysid;
      if (!playSeason(lastSeason, year, name == "Spring" ? 4 : 8, teams, error)) return false;
      if (!storeRecords(lastSeason, teams, error)) return false;
    }
    file(FileId::Config).clear();
    CFG.SEASYSID = lastSeason;
    CFG.DESCRIPTION = lastDesc;
    CFG.TEASYSID = firstTeamOfLast;
    return add(FileId::Config, error);
  }

  // Ends the streams and closes the files; false with `error` when the engine refuses.
  bool finish(std::string* error) {
    bool ok = true;
    for (runtime::DataFile* f : created_) {
      if (ok && f->endStream() != 0) ok = fail(*f, error);
      f->close();
    }
    return ok;
  }

  // After a failure: the files are closed and the ones created here are removed.
  void abandon(const fs::path& folder) {
    for (runtime::DataFile* f : created_) {
      f->close();
      std::error_code ec;
      fs::remove(folder / (f->label() + ".LKF"), ec);
    }
  }

 private:
  runtime::DataFile& file(FileId id) { return *files_[size_t(id)]; }

  bool fail(runtime::DataFile& f, std::string* error) {
    *error = f.label() + ".LKF: " + f.lastError().text;
    return false;
  }
  bool add(FileId id, std::string* error) { return file(id).add() == 0 || fail(file(id), error); }

  std::vector<Team> makeTeams(int32_t seaSysid, std::string* error) {
    std::vector<Team> teams;
    const int eraCalc = 9;
    for (int t = 0; t < size_.teams; ++t) {
      Team team;
      team.teaSysid = ++teamIds_;
      team.name = std::string(kTeamNames[size_t(t) % std::size(kTeamNames)]);
      if (t >= int(std::size(kTeamNames)))
        team.name += " " + std::to_string(t / std::size(kTeamNames) + 1);
      file(FileId::Teams).clear();
      TEA.SEASYSID = seaSysid;
      TEA.TEASYSID = team.teaSysid;
      TEA.TEAMNAME = team.name;
      TEA.ERACALC = int16_t(eraCalc);
      if (!add(FileId::Teams, error)) return {};
      ++counts_->teams;
      for (int p = 0; p < size_.players; ++p) {
        file(FileId::Roster).clear();
        ROS.TEASYSID = team.teaSysid;
        ROS.PLASYSID = ++playerIds_;
        ROS.FIRSTNAME = dice_.pick(kFirstNames);
        ROS.LASTNAME = dice_.pick(kLastNames);
        ROS.MI = std::string(1, char('A' + dice_.below(26)));
        ROS.ADDRESS1 =
            std::to_string(dice_.between(10, 9899)) + " " + std::string(dice_.pick(kStreets));
        const Town& town = dice_.pick(kTowns);
        ROS.CITY = town.city;
        ROS.STATE = town.state;
        ROS.ZIPCODE = town.zip;
        ROS.PHONE = "555-" + std::to_string(dice_.between(1000, 9999));
        setFullName(ROS);
        if (!add(FileId::Roster, error)) return {};
        ++counts_->players;
        // The last four of a roster take turns on the mound; the others play the field.
        team.players.push_back({ROS.PLASYSID, p >= size_.players - 4});
      }
      teams.push_back(std::move(team));
    }
    return teams;
  }

  // A schedule of rounds: in each, every team meets another of the league (the circle method);
  // with an odd number of teams, the one left over plays a club from outside the league.
  bool playSeason(int32_t seaSysid, int year, int month, std::vector<Team>& teams,
                  std::string* error) {
    const size_t n = teams.size();
    if (n == 0) return true;
    std::vector<int> circle(n % 2 ? n + 1 : n);
    for (size_t i = 0; i < circle.size(); ++i) circle[i] = i < n ? int(i) : -1;
    int32_t day = *runtime::dayNumber(year, month, 1);
    for (int round = 0; round < size_.games; ++round) {
      day += round % 2 ? 3 : 4;  // two rounds a week
      for (size_t i = 0; i < circle.size() / 2; ++i) {
        const int a = circle[i], b = circle[circle.size() - 1 - i];
        if (a < 0 && b < 0) continue;
        if (a < 0 || b < 0) {
          if (!playOutside(seaSysid, day, teams[size_t(a < 0 ? b : a)], error)) return false;
        } else if (!playLeague(seaSysid, day, teams[size_t(a)], teams[size_t(b)], error)) {
          return false;
        }
      }
      std::rotate(circle.begin() + 1, circle.end() - 1, circle.end());
    }
    return true;
  }

  // The line-up of a team for one game: nine batters, the starter among them, who pitches.
  struct Lineup {
    std::vector<int32_t> batters;
    int32_t starter = 0, reliever = 0;
  };
  Lineup lineup(Team& team) {
    Lineup l;
    std::vector<Player> field, arms;
    for (const Player& p : team.players) (p.pitcher ? arms : field).push_back(p);
    if (arms.empty()) arms = field;
    l.starter = arms[size_t(team.nextStarter++) % arms.size()].plaSysid;
    l.reliever = arms[size_t(team.nextStarter) % arms.size()].plaSysid;
    if (l.reliever == l.starter) l.reliever = 0;
    // Eight fielders chosen from the others, in a rotating order, and the starter bats ninth.
    const size_t start = size_t(dice_.below(int(std::max<size_t>(field.size(), 1))));
    for (size_t i = 0; i < field.size() && l.batters.size() < 8; ++i)
      l.batters.push_back(field[(start + i) % field.size()].plaSysid);
    l.batters.push_back(l.starter);
    return l;
  }

  // Few games end level: most are settled by one more run, scored by a batter who reached base
  // and driven in by another.
  void breakMostTies(SideAtBat& a, SideAtBat& b) {
    if (a.runs != b.runs || !dice_.chance(85)) return;
    SideAtBat& side = dice_.chance(50) ? a : b;
    std::vector<size_t> onBase, hitters;
    for (size_t i = 0; i < side.batters.size(); ++i) {
      const Batting& x = side.batters[i];
      if (x.hits() - x.homeRuns + x.walks + x.hitByPitch > x.runs - x.homeRuns) onBase.push_back(i);
      if (x.hits() > x.homeRuns || x.sacFly > 0) hitters.push_back(i);
    }
    if (onBase.empty()) return;
    ++side.batters[onBase[size_t(dice_.below(int(onBase.size())))]].runs;
    if (!hitters.empty()) ++side.batters[hitters[size_t(dice_.below(int(hitters.size())))]].rbi;
    ++side.runs;
  }

  bool playLeague(int32_t seaSysid, int32_t day, Team& a, Team& b, std::string* error) {
    Lineup la = lineup(a), lb = lineup(b);
    SideAtBat sa = sideAtBat(dice_, int(la.batters.size()));
    SideAtBat sb = sideAtBat(dice_, int(lb.batters.size()));
    breakMostTies(sa, sb);
    const int32_t game = ++gameIds_;
    // Each team keeps its own record of the game, the other side named as its opponent.
    return writeGame(game, seaSysid, day, a, b.name, "League", la, sa, sb, error) &&
           writeGame(++gameIds_, seaSysid, day, b, a.name, "League", lb, sb, sa, error);
  }

  bool playOutside(int32_t seaSysid, int32_t day, Team& team, std::string* error) {
    Lineup l = lineup(team);
    SideAtBat us = sideAtBat(dice_, int(l.batters.size()));
    SideAtBat them = sideAtBat(dice_, 9);
    breakMostTies(us, them);
    return writeGame(++gameIds_, seaSysid, day, team, std::string(dice_.pick(kOutsideClubs)),
                     "Non-League", l, us, them, error);
  }

  bool writeGame(int32_t gamSysid, int32_t seaSysid, int32_t day, Team& team,
                 const std::string& opponent, std::string_view type, const Lineup& lineup,
                 const SideAtBat& ours, const SideAtBat& theirs, std::string* error) {
    constexpr int kInnings = 9;
    const bool won = ours.runs > theirs.runs, lost = ours.runs < theirs.runs;
    file(FileId::Games).clear();
    GAM.GAMSYSID = gamSysid;
    GAM.TEASYSID = team.teaSysid;
    GAM.SEASYSID = seaSysid;
    GAM.OPPONENT = opponent;
    GAM.DATE = day;
    GAM.INNINGS = kInnings;
    GAM.RUNSFOR = int16_t(ours.runs);
    GAM.RUNSAGAINST = int16_t(theirs.runs);
    GAM.GAMETYPE = type;
    GAM.OUTCOME = won ? "Won" : lost ? "Lost" : "Tie";
    if (!add(FileId::Games, error)) return false;
    ++counts_->games;
    ++team.played;
    team.won += won;
    team.lost += lost;

    // The starter goes five to eight innings; a reliever, when there is one, finishes.
    const int starterInnings = lineup.reliever ? dice_.between(5, 8) : kInnings;
    const std::vector<Fielding> fielding =
        fieldingLines(dice_, lineup.batters.size(), kInnings, dice_.between(0, 2));
    for (size_t i = 0; i < lineup.batters.size(); ++i) {
      const bool starter = lineup.batters[i] == lineup.starter;
      lineStart(gamSysid, team.teaSysid, lineup.batters[i]);
      setBatting(ours.batters[i]);
      setFielding(fielding[i]);
      if (starter) {
        setPitching(theirs, starterInnings, kInnings, false);
        STS.DECISION = won ? "Win" : lost ? "Loss" : "No Decision";
      }
      if (!addLine(error)) return false;
    }
    if (lineup.reliever && starterInnings < kInnings) {
      lineStart(gamSysid, team.teaSysid, lineup.reliever);
      setPitching(theirs, kInnings - starterInnings, kInnings, true);
      const bool save = won && ours.runs - theirs.runs <= 3 && dice_.chance(60);
      STS.DECISION = save ? "Save" : "No Decision";
      if (!addLine(error)) return false;
    }
    return true;
  }

  void lineStart(int32_t gamSysid, int32_t teaSysid, int32_t plaSysid) {
    file(FileId::Stats).clear();
    STS.GAMSYSID = gamSysid;
    STS.TEASYSID = teaSysid;
    STS.PLASYSID = plaSysid;
    STS.DECISION = "NA";
  }

  static void setBatting(const Batting& b) {
    STS.ATBATS = b.atBats;
    STS.SINGLES = b.singles;
    STS.DOUBLES = b.doubles;
    STS.TRIPLES = b.triples;
    STS.HOMERUNS = b.homeRuns;
    STS.BBALLS = b.walks;
    STS.HITBP = b.hitByPitch;
    STS.FIELDCHOICE = b.fieldersChoice;
    STS.ROE = b.reachedOnError;
    STS.STRIKEOUTS = b.strikeouts;
    STS.SACFLY = b.sacFly;
    STS.SACBUNT = b.sacBunt;
    STS.RBI = b.rbi;
    STS.STOLENBASES = b.stolen;
    STS.CSTEALING = b.caught;
    STS.PICKEDOFF = b.pickedOff;
    STS.RUNS = b.runs;
  }

  static void setFielding(const Fielding& f) {
    STS.PUTOUTS = f.putouts;
    STS.ASSISTS = f.assists;
    STS.ERRORS = f.errors;
    STS.DOUBLEPLAYS = f.doublePlays;
  }

  // The pitcher's share of what the other side did, by the innings he pitched. The starter
  // takes his part of each figure rounded down, the reliever who finishes the rest, so that the
  // two add up to the side's figures.
  void setPitching(const SideAtBat& side, int innings, int of, bool finishes) {
    auto part = [&](int32_t total) {
      return finishes ? total - int32_t(total * (of - innings) / of)
                      : int32_t(total * innings / of);
    };
    STS.INNINGSPITCHED.set(Decimal::fromUnits(int64_t(innings) * 100, 2));
    const int32_t runs = part(side.runs), unearned = std::min(part(side.unearned), runs);
    STS.EARNED = runs - unearned;
    STS.UNEARNED = unearned;
    STS.HITSALLOWED = part(side.hits);
    STS.HRUNS = part(side.homeRuns);
    STS.SO = part(side.strikeouts);
    STS.WALKS = part(side.walks);
    STS.HITBATSMAN = part(side.hitByPitch);
    STS.INTWALKS = STS.WALKS > 0 && dice_.chance(10) ? 1 : 0;
    STS.WILDPITCH = dice_.chance(15) ? 1 : 0;
    STS.BALKS = dice_.chanceIn1000(20) ? 1 : 0;
  }

  bool addLine(std::string* error) {
    completeGameLine(STS);
    if (!add(FileId::Stats, error)) return false;
    ++counts_->lines;
    return true;
  }

  // Each team's won/lost record as the game form leaves it.
  bool storeRecords(int32_t seaSysid, const std::vector<Team>& teams, std::string* error) {
    runtime::DataFile& f = file(FileId::Teams);
    for (const Team& t : teams) {
      f.clear();
      TEA.SEASYSID = seaSysid;
      TEA.TEASYSID = t.teaSysid;
      if (f.fetch(TeaKey::TEASYSIDKEY) != 0) return fail(f, error);
      TEA.GAMESWON = int16_t(t.won);
      TEA.GAMESLOST = t.lost;
      TEA.GAMESPLAYED = int16_t(t.played);
      computeWinningPercentage(TEA);
      if (f.rewrite() != 0) return fail(f, error);
    }
    return true;
  }

  LeagueSize size_;
  LeagueCounts* counts_;
  Dice dice_;
  std::vector<std::unique_ptr<runtime::DataFile>> files_;
  std::vector<runtime::DataFile*> created_;
  int32_t seasonIds_ = 0, teamIds_ = 0, playerIds_ = 0, gameIds_ = 0;
};

// Changes into a folder for the life of the object and back again.
class InFolder {
 public:
  explicit InFolder(const fs::path& folder, std::error_code& ec) : previous_(fs::current_path(ec)) {
    if (!ec) fs::current_path(folder, ec);
  }
  ~InFolder() {
    std::error_code ec;
    fs::current_path(previous_, ec);
  }
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;

 private:
  fs::path previous_;
};

}  // namespace

bool checkLeagueSize(const LeagueSize& size, std::string* error) {
  struct Limit {
    const char* name;
    int value, low, high;
  };
  // The limits keep every count inside its field: a team plays at most 32767 games (SHORT).
  const Limit limits[] = {{"--seasons", size.seasons, 1, 100},
                          {"--teams", size.teams, 2, 200},
                          {"--players", size.players, 10, 60},
                          {"--games", size.games, 1, 500}};
  for (const Limit& l : limits) {
    if (l.value < l.low || l.value > l.high) {
      *error = std::string(l.name) + " must be a whole number from " + std::to_string(l.low) +
               " to " + std::to_string(l.high) + ".";
      return false;
    }
  }
  return true;
}

bool makeSampleLeague(const fs::path& folder, const LeagueSize& size, LeagueCounts* counts,
                      std::string* error) {
  if (!checkLeagueSize(size, error)) return false;
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) {
    *error = "The folder " + folder.string() + " cannot be made: " + ec.message() + ".";
    return false;
  }
  for (FileId id : kAllFiles) {
    const fs::path existing = folder / (declaration(id).label + ".LKF");
    if (fs::exists(existing, ec)) {
      *error = "The folder " + folder.string() + " already holds " + existing.filename().string() +
               "; a sample league is made only in a folder without data files.";
      return false;
    }
  }
  const fs::path absolute = fs::absolute(folder, ec);
  InFolder inside(absolute, ec);
  if (ec) {
    *error = "The folder " + folder.string() + " cannot be used: " + ec.message() + ".";
    return false;
  }
  *counts = {};
  LeagueWriter writer(size, counts);
  if (!writer.open(error) || !writer.write(error) || !writer.finish(error)) {
    writer.abandon(absolute);
    return false;
  }
  return true;
}

}  // namespace app

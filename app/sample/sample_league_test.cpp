// A sample league read back from its files: the figures of every game line add up as real ones
// do, every game's runs are its batters' runs and its pitchers' runs allowed, each decided game
// has one winning and one losing pitcher, the teams' records follow their games, and a folder
// that already holds data is left alone.
#include "app/sample/sample_league.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/dictionary/dictionary.h"
#include "platform/runtime/files/file_manager.h"

namespace app {
namespace {

namespace fs = std::filesystem;

// Every test works below its own temporary folder and judges a league mainly by what is read back
// from disk. records() lets the file manager fill the dictionary's record buffer and copies each
// image out; read() turns those images into typed records. Reading switches the current directory
// of the whole process for a while, so nothing that depends on it may run at the same time. The
// figures are then checked upwards, from game line to game to team record.
class SampleLeague : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "plateboard-sample-XXXXXX").string();
    // mkdtemp replaces the six X's inside the string itself, so the folder's real name can be
    // taken from `pattern` only after this call.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Every record of a file, in record order, as its byte image.
  static std::vector<std::string> records(const fs::path& folder, FileId id) {
    // The data file is looked up in the current directory, so the league's folder has to be
    // current before the file is opened. The earlier directory is put back before returning, which
    // also keeps relative paths in the tests valid.
    const fs::path previous = fs::current_path();
    fs::current_path(folder);
    runtime::DataFile f(declaration(id));
    std::vector<std::string> out;
    EXPECT_EQ(f.open(), 0) << f.lastError().text;
    // `d.record` is the one buffer that every next() fills again, so each image must be copied
    // before the loop moves on.
    const runtime::FileDeclaration& d = declaration(id);
    f.setPhysical();
    while (f.next() == 0) out.emplace_back(reinterpret_cast<const char*>(d.record), d.recordLength);
    f.close();
    fs::current_path(previous);
    return out;
  }
  // R must be the record type that belongs to `id`; nothing here checks the pairing. The image
  // must hold at least sizeof(R) bytes, and copying them avoids reading a record through a
  // string's possibly misaligned storage.
  template <class R>
  static std::vector<R> read(const fs::path& folder, FileId id) {
    std::vector<R> out;
    for (const std::string& image : records(folder, id)) {
      R r;
      std::memcpy(&r, image.data(), sizeof r);
      out.push_back(r);
    }
    return out;
  }

  fs::path dir_;
};

TEST_F(SampleLeague, ItsFiguresAddUpAsRealOnesDo) {
  LeagueSize size{.seasons = 2, .teams = 5, .players = 12, .games = 8, .seed = 7};
  LeagueCounts counts;
  std::string error;
  ASSERT_TRUE(makeSampleLeague(dir_ / "league", size, &counts, &error)) << error;
  const fs::path league = dir_ / "league";

  const auto seasons = read<SeasonRecord>(league, FileId::Season);
  const auto teams = read<TeamsRecord>(league, FileId::Teams);
  const auto players = read<RosterRecord>(league, FileId::Roster);
  const auto games = read<GamesRecord>(league, FileId::Games);
  const auto lines = read<StatsRecord>(league, FileId::Stats);
  const auto config = read<ConfigRecord>(league, FileId::Config);
  // Teams and players belong to one season: 2 seasons of 5 teams give 10 team records, and 12
  // players in each give 120. A game record is one team's view of a game, so a round of five teams
  // yields five records, and 8 rounds in 2 seasons yield 80.
  ASSERT_EQ(seasons.size(), 2u);
  ASSERT_EQ(teams.size(), 10u);
  ASSERT_EQ(players.size(), 120u);
  // Five teams: each round four play each other and one meets a club from outside the league.
  ASSERT_EQ(games.size(), size_t(2 * 8 * 5));
  EXPECT_EQ(counts.lines, int32_t(lines.size()));
  EXPECT_EQ(counts.games, int32_t(games.size()));
  EXPECT_EQ(seasons[1].FULLDESC.clipped(),
            seasons[1].YEAR.clipped() + " " + seasons[1].DESCRIPTION.clipped());
  ASSERT_EQ(config.size(), 1u);
  // The single CONFIG record repeats the id and the full description of the last season in the
  // file, so both copies have to agree with it.
  EXPECT_EQ(config[0].SEASYSID, seasons.back().SEASYSID);
  EXPECT_EQ(config[0].DESCRIPTION.clipped(), seasons.back().FULLDESC.clipped());

  std::map<int32_t, std::vector<StatsRecord>> byGame;
  int64_t hits = 0, atBats = 0;
  for (const StatsRecord& s : lines) {
    EXPECT_LE(s.HITS, s.ATBATS);
    EXPECT_EQ(s.SINGLES + s.DOUBLES + s.TRIPLES + s.HOMERUNS, s.HITS);
    EXPECT_EQ(s.SACFLY + s.SACBUNT, s.SAC);
    // A home run scores the batter too, so a line with 2 home runs needs at least 2 runs.
    EXPECT_LE(s.HOMERUNS, s.RUNS);
    hits += s.HITS, atBats += s.ATBATS;
    byGame[s.GAMSYSID].push_back(s);
  }
  // The average is taken over all lines together, since one player's single game may well be .000
  // or 1.000. With no at bats at all the division gives NaN, and both comparisons below fail.
  const double average = double(hits) / double(atBats);
  EXPECT_GT(average, 0.2);
  EXPECT_LT(average, 0.3);

  std::map<int32_t, int> won, lost, played;
  for (const GamesRecord& g : games) {
    SCOPED_TRACE("game " + std::to_string(g.GAMSYSID));
    const auto& gl = byGame[g.GAMSYSID];
    int32_t runs = 0, allowed = 0;
    int wins = 0, losses = 0;
    for (const StatsRecord& s : gl) {
      // A game's lines hold one team's players only. Runs against therefore cannot be summed from
      // the opposing batters and come from the runs charged to this team's own pitchers.
      EXPECT_EQ(s.TEASYSID, g.TEASYSID);
      runs += s.RUNS;
      allowed += s.EARNED + s.UNEARNED;
      wins += s.DECISION == "Win";
      losses += s.DECISION == "Loss";
    }
    EXPECT_EQ(runs, g.RUNSFOR);
    EXPECT_EQ(allowed, g.RUNSAGAINST);
    const std::string outcome = g.OUTCOME.clipped();
    EXPECT_EQ(outcome, g.RUNSFOR > g.RUNSAGAINST   ? "Won"
                       : g.RUNSFOR < g.RUNSAGAINST ? "Lost"
                                                   : "Tie");
    // Seen from one team's record a game has one decision at most: a 5 to 3 win needs one "Win"
    // and no "Loss", a 3 to 5 defeat the reverse, and a tie neither.
    EXPECT_EQ(wins, outcome == "Won" ? 1 : 0);
    EXPECT_EQ(losses, outcome == "Lost" ? 1 : 0);
    won[g.TEASYSID] += outcome == "Won";
    lost[g.TEASYSID] += outcome == "Lost";
    // Ties count here but in neither of the other tallies, so games played may exceed won plus
    // lost.
    ++played[g.TEASYSID];
  }
  for (const TeamsRecord& t : teams) {
    SCOPED_TRACE(t.TEAMNAME.clipped());
    EXPECT_EQ(t.GAMESWON, won[t.TEASYSID]);
    EXPECT_EQ(t.GAMESLOST, lost[t.TEASYSID]);
    EXPECT_EQ(t.GAMESPLAYED, played[t.TEASYSID]);
    EXPECT_EQ(t.HITS, 0) << "the season totals are the statistics window's to count";
  }
  for (const RosterRecord& p : players) {
    EXPECT_FALSE(p.LASTNAME.empty());
    EXPECT_EQ(p.FULLNAME.clipped(), p.FIRSTNAME.clipped() + " " + p.LASTNAME.clipped());
    EXPECT_EQ(p.ATBATS, 0);
  }
}

TEST_F(SampleLeague, TheSameSeedGivesTheSameLeagueAndAnotherSeedAnother) {
  LeagueSize size{.seasons = 1, .teams = 4, .players = 10, .games = 3, .seed = 3};
  LeagueCounts counts;
  std::string error;
  ASSERT_TRUE(makeSampleLeague(dir_ / "a", size, &counts, &error)) << error;
  ASSERT_TRUE(makeSampleLeague(dir_ / "b", size, &counts, &error)) << error;
  size.seed = 4;
  ASSERT_TRUE(makeSampleLeague(dir_ / "c", size, &counts, &error)) << error;
  // Whole record images are compared, so a clock value or an unset byte that found its way into a
  // record would show up as a difference.
  EXPECT_EQ(records(dir_ / "a", FileId::Stats), records(dir_ / "b", FileId::Stats));
  EXPECT_EQ(records(dir_ / "a", FileId::Roster), records(dir_ / "b", FileId::Roster));
  EXPECT_NE(records(dir_ / "a", FileId::Stats), records(dir_ / "c", FileId::Stats));
}

TEST_F(SampleLeague, AFolderWithDataIsLeftAlone) {
  fs::create_directories(dir_ / "kept");
  { std::ofstream(dir_ / "kept" / "GAMES.LKF") << "a scorekeeper's games"; }
  LeagueCounts counts;
  std::string error;
  EXPECT_FALSE(makeSampleLeague(dir_ / "kept", LeagueSize{}, &counts, &error));
  EXPECT_NE(error.find("already holds GAMES.LKF"), std::string::npos) << error;
  // The text written above is 21 characters without a line end, so the size shows that the file
  // was neither emptied nor extended.
  EXPECT_EQ(fs::file_size(dir_ / "kept" / "GAMES.LKF"), 21u);
  // The missing TEAMS.LKF shows that the refusal comes before other files are created.
  EXPECT_FALSE(fs::exists(dir_ / "kept" / "TEAMS.LKF"));
}

TEST_F(SampleLeague, SizesOutsideTheirRangeAreRefusedInWords) {
  struct Case {
    LeagueSize size;
    const char* message;
  } cases[] = {
      {{.seasons = 0}, "--seasons must be a whole number from 1 to 100."},
      {{.teams = 1}, "--teams must be a whole number from 2 to 200."},
      {{.players = 9}, "--players must be a whole number from 10 to 60."},
      {{.games = 501}, "--games must be a whole number from 1 to 500."},
  };
  for (const Case& c : cases) {
    std::string error;
    LeagueCounts counts;
    // Calling the writer rather than checkLeagueSize proves that it checks sizes itself. The
    // folder must still be missing after the loop, so the check has to precede its creation.
    EXPECT_FALSE(makeSampleLeague(dir_ / "x", c.size, &counts, &error));
    EXPECT_EQ(error, c.message);
  }
  EXPECT_FALSE(fs::exists(dir_ / "x"));
}

}  // namespace
}  // namespace app

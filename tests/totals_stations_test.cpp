// Two stations recounting the same league at the same moment, as real processes: each ends
// with the right totals, never doubled, and a name another station changed meanwhile stays.
#include <chrono>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <QProcess>

#include "app/dictionary/record_buffers.h"
#include "app/records/statistics_totals.h"
#include "app/shell/data_files.h"
#include "app/shell/globals.h"
#include "tests/support/files.h"

namespace app {
namespace {

// The league is built at twice its true totals, two totals_station processes recount it from one
// shared start time while this process renames a player, and then every player and team is read
// back. The processes share only the data folder, which is this process's current directory during
// the test.
constexpr int kTeams = 10, kPlayersPerTeam = 30, kGames = 12;

class TwoStations : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    // The data folder must be current before the globals are initialised, the same order the
    // station program uses.
    std::filesystem::current_path(dir_.file(""));
    initialiseGlobals();
  }
  void TearDown() override {
    resetDataFiles();
    std::filesystem::current_path(previous_);
  }
  std::string folder() const { return std::filesystem::current_path().string(); }

  lktest::TempDir dir_;
  std::filesystem::path previous_;
};

// Player p of the league has kGames lines of (p % 4) singles in 4 at bats each; his stored
// totals start at twice the right ones, as a doubling recount would leave them.
void League() {
  FileUse use{FileId::Teams, FileId::Roster, FileId::Stats};
  // The 3,600 lines (10 teams, 30 players, 12 games) go in as one stream batch, which can hold
  // commits back until endStream, so it has to end before the stations read the file.
  dataFile(FileId::Stats).beginStream();
  for (int t = 1; t <= kTeams; ++t) {
    dataFile(FileId::Teams).clear();
    TEA.SEASYSID = 1, TEA.TEASYSID = t, TEA.TEAMNAME = "Team " + std::to_string(t);
    TEA.ERACALC = 9;
    ASSERT_EQ(dataFile(FileId::Teams).add(), 0);
    for (int i = 0; i < kPlayersPerTeam; ++i) {
      // Team 1 gets players 100 to 129; ids stay unique across teams only while kPlayersPerTeam is
      // at most 100.
      const int32_t p = t * 100 + i;
      dataFile(FileId::Roster).clear();
      ROS.TEASYSID = t, ROS.PLASYSID = p, ROS.FIRSTNAME = "Player",
      ROS.LASTNAME = std::to_string(p);
      ROS.FULLNAME = "Player " + std::to_string(p);
      // Player 105 has 105 % 4 = 1 hit a game, so 12 is right and 24 is stored; his at bats are
      // stored as 96 instead of 48.
      ROS.HITS = 2 * kGames * (p % 4), ROS.ATBATS = 2 * kGames * 4;
      ASSERT_EQ(dataFile(FileId::Roster).add(), 0);
      for (int g = 1; g <= kGames; ++g) {
        dataFile(FileId::Stats).clear();
        STS.GAMSYSID = t * 1000 + g, STS.TEASYSID = t, STS.PLASYSID = p;
        STS.SINGLES = STS.HITS = p % 4, STS.ATBATS = 4, STS.DECISION = "NA";
        ASSERT_EQ(dataFile(FileId::Stats).add(), 0);
      }
    }
  }
  dataFile(FileId::Stats).endStream();
}

TEST_F(TwoStations, RecountingTogetherEndsWithTheRightTotals) {
  League();
  resetDataFiles();
  // The 700 ms give both processes time to launch and then sleep until the same instant; one that
  // launches later starts at once, with less overlap.
  const auto start =
      std::chrono::duration_cast<std::chrono::milliseconds>(
          std::chrono::system_clock::now().time_since_epoch() + std::chrono::milliseconds(700))
          .count();
  QProcess a, b;
  for (QProcess* p : {&a, &b}) {
    p->start(TOTALS_STATION, {QString::fromStdString(folder()), QString::number(start)});
  }
  // Meanwhile a third station renames a player.
  {
    // The fetch fills the whole record, so the rewrite changes the first name alone.
    FileUse use{FileId::Roster};
    dataFile(FileId::Roster).clear();
    ROS.PLASYSID = 105;
    ASSERT_EQ(dataFile(FileId::Roster).fetch(RosKey::PLASYSIDKEY), 0);
    ROS.FIRSTNAME = "Renamed";
    ASSERT_EQ(dataFile(FileId::Roster).rewrite(), 0);
  }
  for (QProcess* p : {&a, &b}) {
    ASSERT_TRUE(p->waitForFinished(60000));
    const std::string out = p->readAllStandardOutput().toStdString();
    EXPECT_EQ(p->exitCode(), 0) << out;
    // The station prints a line for each message box, so an exact match also catches one that was
    // answered and still led to exit code 0.
    EXPECT_EQ(out, "done\n") << "no message, no failure";
  }
  FileUse use{FileId::Teams, FileId::Roster};
  for (int t = 1; t <= kTeams; ++t) {
    int32_t teamHits = 0;
    for (int i = 0; i < kPlayersPerTeam; ++i) {
      const int32_t p = t * 100 + i;
      dataFile(FileId::Roster).clear();
      ROS.PLASYSID = p;
      ASSERT_EQ(dataFile(FileId::Roster).fetch(RosKey::PLASYSIDKEY), 0);
      EXPECT_EQ(ROS.HITS, kGames * (p % 4)) << p;
      EXPECT_EQ(ROS.ATBATS, kGames * 4) << p;
      // Summed from the formula, not from ROS.HITS, so a wrong player total cannot hide a wrong
      // team total; each team comes to 43 * 12 = 516.
      teamHits += kGames * (p % 4);
    }
    dataFile(FileId::Teams).clear();
    TEA.TEASYSID = t;
    ASSERT_EQ(dataFile(FileId::Teams).fetch(TeaKey::TEASYSIDKEY), 0);
    EXPECT_EQ(TEA.HITS, teamHits) << t;
    EXPECT_EQ(TEA.ATBATS, kPlayersPerTeam * kGames * 4) << t;
  }
  // A recount that wrote back a record read before the rename would bring "Player" back here.
  dataFile(FileId::Roster).clear();
  ROS.PLASYSID = 105;
  ASSERT_EQ(dataFile(FileId::Roster).fetch(RosKey::PLASYSIDKEY), 0);
  EXPECT_EQ(ROS.FIRSTNAME.clipped(), "Renamed");
}

}  // namespace
}  // namespace app

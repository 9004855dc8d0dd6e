// Views over the real engine: key order both ways, filters with bound names, ranges,
// positions, joins, and records added by another process.
#include "platform/runtime/files/view.h"

#include <gtest/gtest.h>

#include "platform/runtime/files/files_test_fixture.h"
#include "tests/support/child.h"

namespace runtime {
namespace {

using namespace runtime::testing;

class Views : public ::testing::Test {
 protected:
  void SetUp() override {
    names.bind("Glo:TeaSysid", [this] { return Value(int64_t(selectedTeam)); });
    names.bind("Sel", [this] { return Value(int64_t(selectedPlayer)); });
  }
  // Every record of the view in one direction: a field of each, separated by blanks.
  std::string readAll(View& v, bool forwards, const std::function<std::string()>& show) {
    std::string out;
    while ((forwards ? v.next() : v.previous()) == 0) out += show() + " ";
    EXPECT_EQ(v.lastError().code, ErrorCode::NoRecord) << v.lastError().engineText;
    return out;
  }
  std::string opponent() { return textOf(f.game.OPPONENT); }
  std::string playerName() { return textOf(f.player.LASTNAME); }

  FourFiles f;
  Bindings names;
  int32_t selectedTeam = 0;
  int32_t selectedPlayer = 0;
};

TEST_F(Views, KeyOrderBothWaysUnderAFilterWithBoundNames) {
  // Stats of three players over four games; player 7's games with at bats.
  ASSERT_EQ(f.addStat(1, 1, 7, 3), 0);
  ASSERT_EQ(f.addStat(1, 1, 8, 4), 0);
  ASSERT_EQ(f.addStat(2, 1, 7, 0), 0);
  ASSERT_EQ(f.addStat(3, 1, 7, 2), 0);
  ASSERT_EQ(f.addStat(4, 1, 9, 1), 0);
  auto game = [&] { return std::to_string(f.stat.GAMSYSID); };
  View v(*f.stats, f.stats->keyNumber("STS:GAMSYSIDKEY"));
  v.setFilter("STS:PLASYSID = Sel AND STS:ATBATS > 0", names);
  selectedPlayer = 7;
  ASSERT_EQ(v.open(), 0);
  EXPECT_EQ(readAll(v, true, game), "1 3 ");
  ASSERT_EQ(v.open(), 0);
  EXPECT_EQ(readAll(v, false, game), "3 1 ");
  // The bound name is read as it is when the records are read.
  selectedPlayer = 8;
  ASSERT_EQ(v.open(), 0);
  EXPECT_EQ(readAll(v, true, game), "1 ");
}

TEST_F(Views, ARangeGivesTheSameRecordsAsItsFilterAlone) {
  // Games of three teams, newest first in GAM:DATEKEY.
  ASSERT_EQ(f.addGame(1, 1, 100, "A1"), 0);
  ASSERT_EQ(f.addGame(2, 2, 100, "B100"), 0);
  ASSERT_EQ(f.addGame(3, 2, 300, "B300"), 0);
  ASSERT_EQ(f.addGame(4, 3, 200, "C1"), 0);
  ASSERT_EQ(f.addGame(5, 2, 200, "B200a"), 0);
  ASSERT_EQ(f.addGame(6, 2, 200, "B200b"), 0);
  for (int range : {0, 1}) {
    SCOPED_TRACE(range ? "with a range" : "filter alone");
    View v(*f.games, f.games->keyNumber("GAM:DATEKEY"));
    v.setFilter("GAM:TeaSysid = Glo:TeaSysid", names);
    v.setRange(range);
    selectedTeam = 2;
    f.games->clear();
    f.game.TEASYSID = 2;  // the range value, as the browse primes it
    ASSERT_EQ(v.open(), 0);
    EXPECT_EQ(readAll(v, true, [&] { return opponent(); }), "B300 B200a B200b B100 ");
    f.games->clear();
    f.game.TEASYSID = 2;
    ASSERT_EQ(v.open(), 0);
    EXPECT_EQ(readAll(v, false, [&] { return opponent(); }), "B100 B200b B200a B300 ");
    // At the key values in the buffer: the first game dated on or before 200.
    f.games->clear();
    f.game.TEASYSID = 2;
    f.game.DATE = 250;
    ASSERT_EQ(v.open(View::Start::AtKeyValues), 0);
    EXPECT_EQ(readAll(v, true, [&] { return opponent(); }), "B200a B200b B100 ");
    // A team without games.
    selectedTeam = 4;
    f.games->clear();
    f.game.TEASYSID = 4;
    ASSERT_EQ(v.open(), 0);
    EXPECT_EQ(v.next(), ErrorCode::NoRecord);
    ASSERT_EQ(v.open(), 0);
    EXPECT_EQ(v.previous(), ErrorCode::NoRecord);
  }
}

TEST_F(Views, APositionReturnsTheViewToItsRecordInEitherDirection) {
  for (int i = 1; i <= 5; ++i)
    ASSERT_EQ(f.addPlayer(1, i, ("P" + std::to_string(i)).c_str(), "0.100"), 0);
  View v(*f.roster, f.roster->keyNumber("ROS:TEAPLAYERKEY"));
  ASSERT_EQ(v.open(), 0);
  ASSERT_EQ(v.next(), 0);
  ASSERT_EQ(v.next(), 0);
  ASSERT_EQ(v.next(), 0);
  std::string third = v.position();
  EXPECT_LE(third.size(), View::kMaxPosition);
  ASSERT_EQ(v.next(), 0);
  EXPECT_NE(v.position(), third);

  ASSERT_EQ(v.reposition(third), 0);
  ASSERT_EQ(v.next(), 0);
  EXPECT_EQ(playerName(), "P3");
  EXPECT_EQ(v.position(), third);
  EXPECT_EQ(readAll(v, true, [&] { return playerName(); }), "P4 P5 ");
  ASSERT_EQ(v.reposition(third), 0);
  ASSERT_EQ(v.previous(), 0);
  EXPECT_EQ(playerName(), "P3");
  EXPECT_EQ(readAll(v, false, [&] { return playerName(); }), "P2 P1 ");

  // Opened at a position.
  View at(*f.roster, f.roster->keyNumber("ROS:TEAPLAYERKEY"));
  ASSERT_EQ(at.open(View::Start::AtPosition, third), 0);
  ASSERT_EQ(at.next(), 0);
  EXPECT_EQ(playerName(), "P3");

  // The record of a position gone: the view goes on from its neighbour.
  ASSERT_EQ(v.reposition(third), 0);
  ASSERT_EQ(v.next(), 0);
  ASSERT_EQ(f.roster->remove(), 0);
  ASSERT_EQ(v.reposition(third), 0);
  ASSERT_EQ(v.next(), 0);
  EXPECT_EQ(playerName(), "P4");

  // A position that is not one is an error, not a crash.
  for (const char* bad : {"", "K", "Kzz", "X00000001", "R0001"})
    EXPECT_NE(v.reposition(bad), 0) << bad;
}

TEST_F(Views, AViewOpensAtTheRecordTheProgramLastWrote) {
  for (int i = 1; i <= 5; ++i)
    ASSERT_EQ(f.addPlayer(1, i, ("P" + std::to_string(i)).c_str(), "0.100"), 0);
  View v(*f.roster, f.roster->keyNumber("ROS:TEAPLAYERKEY"));
  auto firstAt = [&](View::Start start) {
    EXPECT_EQ(v.open(start), 0);
    EXPECT_EQ(v.next(), 0);
    return playerName();
  };
  EXPECT_EQ(firstAt(View::Start::AtLastWritten), "P5");  // the last added
  // A rewrite, whatever the view read last.
  ASSERT_EQ(v.open(), 0);
  ASSERT_EQ(v.next(), 0);
  ASSERT_EQ(v.next(), 0);
  ASSERT_EQ(f.roster->rewrite(), 0);
  ASSERT_EQ(v.next(), 0);
  EXPECT_EQ(firstAt(View::Start::AtLastWritten), "P2");
  // A renamed record is found in its new place in the key.
  setText(f.player.LASTNAME, "P35");
  ASSERT_EQ(f.roster->rewrite(), 0);
  EXPECT_EQ(firstAt(View::Start::AtLastWritten), "P35");
  ASSERT_EQ(v.next(), 0);
  EXPECT_EQ(playerName(), "P4");
  // Deleted or forgotten: the view starts at the beginning.
  ASSERT_EQ(f.roster->remove(), 0);  // P4, not the last written: still remembered
  EXPECT_EQ(firstAt(View::Start::AtLastWritten), "P35");
  ASSERT_EQ(f.roster->remove(), 0);
  EXPECT_EQ(f.roster->lastWritten(), 0);
  EXPECT_EQ(firstAt(View::Start::AtLastWritten), "P1");
  ASSERT_EQ(f.addPlayer(1, 9, "P9", "0.100"), 0);
  f.roster->forgetLastWritten();
  EXPECT_EQ(firstAt(View::Start::AtLastWritten), "P1");
}

TEST_F(Views, RecordOrderViewsHavePositionsToo) {
  ASSERT_EQ(f.addTeam(1, 3, "C"), 0);
  ASSERT_EQ(f.addTeam(1, 1, "A"), 0);
  ASSERT_EQ(f.addTeam(1, 2, "B"), 0);
  View v(*f.teams, 0);
  ASSERT_EQ(v.open(), 0);
  ASSERT_EQ(v.next(), 0);
  ASSERT_EQ(v.next(), 0);
  std::string second = v.position();
  EXPECT_EQ(readAll(v, true, [&] { return textOf(f.team.TEAMNAME); }), "B ");
  ASSERT_EQ(v.reposition(second), 0);
  EXPECT_EQ(readAll(v, true, [&] { return textOf(f.team.TEAMNAME); }), "A B ");
}

TEST_F(Views, ADescendingDecimalKeyReadsTheHighestFirst) {
  ASSERT_EQ(f.addPlayer(1, 1, "Low", "0.125"), 0);
  ASSERT_EQ(f.addPlayer(1, 2, "High", "0.400"), 0);
  ASSERT_EQ(f.addPlayer(2, 3, "Other", "0.999"), 0);
  ASSERT_EQ(f.addPlayer(1, 4, "Middle", "0.333"), 0);
  ASSERT_EQ(f.addPlayer(1, 5, "Zero", "0"), 0);
  View v(*f.roster, f.roster->keyNumber("ROS:BATAVGKEY"));
  v.setFilter("ROS:TeaSysid = Glo:TeaSysid", names);
  v.setRange(1);
  selectedTeam = 1;
  f.roster->clear();
  f.player.TEASYSID = 1;
  ASSERT_EQ(v.open(), 0);
  EXPECT_EQ(readAll(v, true, [&] { return playerName(); }), "High Middle Low Zero ");
  v.setFilter("ROS:TeaSysid = Glo:TeaSysid AND (Ros:BatAvg > 0)", names);
  f.roster->clear();
  f.player.TEASYSID = 1;
  ASSERT_EQ(v.open(), 0);
  EXPECT_EQ(readAll(v, false, [&] { return playerName(); }), "Low Middle High ");
}

TEST_F(Views, JoinedViewsReadTheParentRecordWithEachRecord) {
  ASSERT_EQ(f.addTeam(1, 10, "Hawks"), 0);
  ASSERT_EQ(f.addTeam(1, 20, "Larks"), 0);
  ASSERT_EQ(f.addGame(1, 10, 100, "Wrens"), 0);
  ASSERT_EQ(f.addGame(2, 20, 200, "Crows"), 0);
  ASSERT_EQ(f.addGame(3, 30, 300, "Orphans"), 0);  // its team is gone
  View games(*f.games, f.games->keyNumber("GAM:GAMSYSIDKEY"));
  games.join(*f.teams, "GAM:TEASYSID", f.teams->keyNumber("TEA:TEASYSIDKEY"));
  ASSERT_EQ(games.open(), 0);
  auto pair = [&] {
    return opponent() + "/" + textOf(f.team.TEAMNAME) + std::to_string(f.team.TEASYSID);
  };
  EXPECT_EQ(readAll(games, true, pair), "Wrens/Hawks10 Crows/Larks20 Orphans/30 ");

  // STATS with its ROSTER record; the filter may name the parent's fields too.
  ASSERT_EQ(f.addPlayer(10, 7, "Ruth", "0.300"), 0);
  ASSERT_EQ(f.addPlayer(10, 8, "Cobb", "0.350"), 0);
  ASSERT_EQ(f.addStat(1, 10, 8, 4), 0);
  ASSERT_EQ(f.addStat(1, 10, 7, 3), 0);
  ASSERT_EQ(f.addStat(2, 20, 7, 5), 0);
  View stats(*f.stats, f.stats->keyNumber("STS:GAMSYSIDKEY"));
  stats.join(*f.roster, "STS:PLASYSID", f.roster->keyNumber("ROS:PLASYSIDKEY"));
  stats.setFilter("STS:GAMSYSID = 1", names);
  ASSERT_EQ(stats.open(), 0);
  auto who = [&] { return playerName() + std::to_string(f.stat.ATBATS); };
  EXPECT_EQ(readAll(stats, true, who), "Cobb4 Ruth3 ");
  stats.setFilter("ROS:LASTNAME = 'Ruth'", names);
  ASSERT_EQ(stats.open(), 0);
  EXPECT_EQ(readAll(stats, false, who), "Ruth5 Ruth3 ");
}

TEST_F(Views, AMalformedFilterIsAnErrorTheCallerSees) {
  ASSERT_EQ(f.addTeam(1, 10, "Hawks"), 0);
  View v(*f.teams, 1);
  for (const char* bad : {"TEA:SEASYSID = ", "TEA:NOSUCH = 1", "((TEA:SEASYSID = 1)", "= = ="}) {
    v.setFilter(bad, names);
    EXPECT_EQ(v.open(), ErrorCode::InvalidFilter) << bad;
    EXPECT_EQ(v.lastError().text, "Invalid Filter Expression");
    EXPECT_FALSE(v.lastError().engineText.empty());
    EXPECT_FALSE(v.isOpen());
    EXPECT_EQ(v.next(), ErrorCode::NotOpen);
  }
}

TEST_F(Views, AWatchedRereadArmsChangeDetection) {
  ASSERT_EQ(f.addTeam(1, 10, "Hawks"), 0);
  View v(*f.teams, f.teams->keyNumber("TEA:SEANAMEKEY"));
  ASSERT_EQ(v.open(), 0);
  ASSERT_EQ(v.next(), 0);
  std::string at = v.position();
  setText(f.team.TEAMNAME, "Scribbled");  // the buffer changed meanwhile
  ASSERT_EQ(v.reread(at), 0);
  EXPECT_EQ(textOf(f.team.TEAMNAME), "Hawks");

  TeamRecord theirs{};
  DataFile second(teamsDeclaration(f.path(), &theirs));
  ASSERT_EQ(second.open(), 0);
  theirs.TEASYSID = 10;
  ASSERT_EQ(second.fetch(second.keyNumber("TEA:TEASYSIDKEY")), 0);
  setText(theirs.TEAMNAME, "Hawks Renamed");  // the key value of the view changes too
  ASSERT_EQ(second.rewrite(), 0);

  setText(f.team.TEAMNAME, "Ours");
  EXPECT_EQ(f.teams->rewrite(), ErrorCode::Changed);
  // Re-read at the old position: the record is found although its key moved.
  ASSERT_EQ(v.reread(at), 0);
  EXPECT_EQ(textOf(f.team.TEAMNAME), "Hawks Renamed");
  setText(f.team.TEAMNAME, "Ours");
  EXPECT_EQ(f.teams->rewrite(), 0);
}

TEST(ViewSharing, RecordsAddedByAnotherProcessAppearInAView) {
  FourFiles f(false);
  ASSERT_EQ(f.games->create(), 0);
  lktest::Spawned child([&](int in, int out) {
    GameRecord rec{};
    DataFile theirs(gamesDeclaration(f.path(), &rec));
    if (theirs.open()) return lktest::sendLine(out, "open failed\n");
    lktest::sendLine(out, "ready\n");
    for (std::string line;
         !(line = lktest::Spawned::readLineFrom(in, 20000)).empty() && line != "stop";) {
      // "add <id> <date>" for team 5
      int id = 0, date = 0;
      std::sscanf(line.c_str(), "add %d %d", &id, &date);
      rec.GAMSYSID = id;
      rec.TEASYSID = 5;
      rec.DATE = date;
      setText(rec.OPPONENT, ("G" + std::to_string(id)).c_str());
      lktest::sendLine(out, theirs.add() ? "failed\n" : "added\n");
    }
  });
  ASSERT_EQ(child.next(), "ready");
  ASSERT_EQ(f.games->open(), 0);
  auto add = [&](int id, int date) {
    child.send("add " + std::to_string(id) + " " + std::to_string(date));
    return child.next();
  };
  ASSERT_EQ(add(1, 100), "added");
  ASSERT_EQ(add(2, 300), "added");

  View v(*f.games, f.games->keyNumber("GAM:DATEKEY"));
  Bindings names;
  names.bind("Glo:TeaSysid", [] { return Value(int64_t(5)); });
  v.setFilter("GAM:TeaSysid = Glo:TeaSysid", names);
  v.setRange(1);
  f.games->clear();
  f.game.TEASYSID = 5;
  ASSERT_EQ(v.open(), 0);
  ASSERT_EQ(v.next(), 0);
  std::string newest = v.position();
  EXPECT_EQ(textOf(f.game.OPPONENT), "G2");

  // Another station adds a game between the two and a newer one.
  ASSERT_EQ(add(3, 200), "added");
  ASSERT_EQ(add(4, 400), "added");
  ASSERT_EQ(v.reposition(newest), 0);
  std::string seen;
  while (v.next() == 0) seen += textOf(f.game.OPPONENT) + " ";
  EXPECT_EQ(seen, "G2 G3 G1 ");
  ASSERT_EQ(v.reposition(newest), 0);
  ASSERT_EQ(v.previous(), 0);
  ASSERT_EQ(v.previous(), 0);
  EXPECT_EQ(textOf(f.game.OPPONENT), "G4");
  child.send("stop");
}

}  // namespace
}  // namespace runtime

// Cascading delete and update over a small league on disk: two seasons with their teams,
// rosters, games and per-game statistics. Other stations are forked children with their own
// open of the files: one holds a record, one keeps STATS locked, one rewrites a record.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/shell/core_test_support.h"
#include "app/shell/data_files.h"
#include "app/shell/referential_integrity.h"
#include "platform/runtime/files/file_manager.h"

namespace app {
namespace {

using lktest::Spawned;
using runtime::DataFile;

// Every record of every data file, read through handles of their own (the program's buffers
// and current records stay as they are).
using Contents = std::map<FileId, std::multiset<std::string>>;

Contents contents() {
  Contents all;
  for (FileId f : kAllFiles) {
    runtime::FileDeclaration d = declaration(f);
    std::vector<uint8_t> record(d.recordLength);
    d.record = record.data();
    DataFile file(d);
    if (file.open() != 0) continue;
    file.setPhysical();
    while (file.next() == 0) all[f].insert(std::string(record.begin(), record.end()));
  }
  return all;
}

// The values of one field over a file's records.
std::multiset<int64_t> values(FileId f, std::string_view field) {
  runtime::FileDeclaration d = declaration(f);
  std::vector<uint8_t> record(d.recordLength);
  d.record = record.data();
  DataFile file(d);
  std::multiset<int64_t> out;
  if (file.open() != 0) return out;
  file.setPhysical();
  while (file.next() == 0) out.insert(runtime::toInteger(*file.get(field)));
  return out;
}

class CascadeTest : public testing::DataFolder {
 protected:
  void SetUp() override {
    DataFolder::SetUp();
    FileUse all{kAllFiles[0], kAllFiles[1], kAllFiles[2], kAllFiles[3], kAllFiles[4], kAllFiles[5]};
    addSeason(1, "1997", "Summer league");
    addSeason(2, "1998", "Summer league");
    addTeam(1, 10, "Owls");
    addTeam(1, 11, "Hawks");
    addTeam(2, 20, "Owls");
    addPlayer(10, 1000, "Abbot", "Ann");
    addPlayer(10, 1001, "Baker", "Bob");
    addPlayer(10, 1002, "Cole", "Cy");
    addPlayer(10, 1003, "", "");  // no name yet: still the team's player
    addPlayer(11, 1100, "Dunn", "Di");
    addPlayer(20, 2000, "Abbot", "Ann");
    addGame(100, 10, 1, "Eagles");
    addGame(101, 10, 1, "Larks");
    addGame(110, 11, 1, "Eagles");
    addGame(200, 20, 2, "Eagles");
    for (int32_t player : {1000, 1001, 1002, 1003}) {
      addStat(100, 10, player);
      addStat(101, 10, player);
    }
    addStat(110, 11, 1100);
    addStat(200, 20, 2000);
    CFG.SEASYSID = 1;
    CFG.DESCRIPTION = "1997 Summer league";
    CFG.TEASYSID = 10;
    ASSERT_EQ(dataFile(FileId::Config).add(), 0);
  }

  void addSeason(int32_t id, const char* year, const char* description) {
    dataFile(FileId::Season).clear();
    SEA.SEASYSID = id;
    SEA.YEAR = year;
    SEA.DESCRIPTION = description;
    ASSERT_EQ(dataFile(FileId::Season).add(), 0);
  }
  void addTeam(int32_t season, int32_t id, const char* name) {
    dataFile(FileId::Teams).clear();
    TEA.SEASYSID = season;
    TEA.TEASYSID = id;
    TEA.TEAMNAME = name;
    ASSERT_EQ(dataFile(FileId::Teams).add(), 0);
  }
  void addPlayer(int32_t team, int32_t id, const char* last, const char* first) {
    dataFile(FileId::Roster).clear();
    ROS.TEASYSID = team;
    ROS.PLASYSID = id;
    ROS.LASTNAME = last;
    ROS.FIRSTNAME = first;
    ASSERT_EQ(dataFile(FileId::Roster).add(), 0);
  }
  void addGame(int32_t id, int32_t team, int32_t season, const char* opponent) {
    dataFile(FileId::Games).clear();
    GAM.GAMSYSID = id;
    GAM.TEASYSID = team;
    GAM.SEASYSID = season;
    GAM.OPPONENT = opponent;
    ASSERT_EQ(dataFile(FileId::Games).add(), 0);
  }
  void addStat(int32_t game, int32_t team, int32_t player) {
    dataFile(FileId::Stats).clear();
    STS.GAMSYSID = game;
    STS.TEASYSID = team;
    STS.PLASYSID = player;
    STS.ATBATS = 3;
    ASSERT_EQ(dataFile(FileId::Stats).add(), 0);
  }

  // Reads the record whose identifier is `id` by the file's identifier key, as a form has it.
  void select(FileId f, int32_t id) {
    DataFile& file = dataFile(f);
    file.clear();
    ASSERT_TRUE(file.set(identifierField(f), int64_t(id)));
    ASSERT_EQ(file.fetch(file.keyNumber(positionKey(f))), 0) << file.lastError().text;
  }

  // Another station: its own open of `f` in a forked child, which runs `act` on it, answers
  // "ready" (or the error) and waits for "end".
  std::unique_ptr<Spawned> otherStation(FileId f, std::function<int(DataFile&)> act) {
    auto child = std::make_unique<Spawned>([f, act](int in, int out) {
      DataFile file(declaration(f));
      int rc = file.open();
      if (!rc) rc = act(file);
      lktest::sendLine(out, rc ? "error " + std::to_string(rc) + "\n" : "ready\n");
      Spawned::readLineFrom(in, 30000);
    });
    EXPECT_EQ(child->next(), "ready");
    return child;
  }

  void expectMessage(size_t i, const char* caption, const std::string& text) {
    ASSERT_LT(i, responder.messages.size());
    EXPECT_EQ(responder.messages[i].caption, caption);
    EXPECT_EQ(responder.messages[i].text, text);
  }
};

TEST_F(CascadeTest, DeletingASeasonTakesEverythingBelowItAndNothingElse) {
  FileUse form{FileId::Season};
  select(FileId::Season, 1);
  const Contents before = contents();
  ASSERT_EQ(DeleteRecordCascading(FileId::Season), 0);
  EXPECT_TRUE(responder.messages.empty());
  EXPECT_EQ(values(FileId::Season, "SEA:SEASYSID"), (std::multiset<int64_t>{2}));
  EXPECT_EQ(values(FileId::Teams, "TEA:TEASYSID"), (std::multiset<int64_t>{20}));
  EXPECT_EQ(values(FileId::Roster, "ROS:PLASYSID"), (std::multiset<int64_t>{2000}));
  EXPECT_EQ(values(FileId::Games, "GAM:GAMSYSID"), (std::multiset<int64_t>{200}));
  EXPECT_EQ(values(FileId::Stats, "STS:GAMSYSID"), (std::multiset<int64_t>{200}));
  // CONFIG takes part in no relation: it still names the season.
  EXPECT_EQ(contents()[FileId::Config], before.at(FileId::Config));
  // The child files were taken for the delete only.
  for (FileId f : {FileId::Teams, FileId::Roster, FileId::Games, FileId::Stats}) {
    EXPECT_EQ(useCount(f), 0);
    EXPECT_FALSE(isFileOpen(f));
  }
  EXPECT_EQ(useCount(FileId::Season), 1);
}

TEST_F(CascadeTest, DeletingATeamWithNothingBelowItDeletesOnlyTheTeam) {
  FileUse form{FileId::Teams};
  addTeam(1, 12, "Wrens");
  select(FileId::Teams, 12);
  Contents expected = contents();
  ASSERT_EQ(DeleteRecordCascading(FileId::Teams), 0);
  const Contents after = contents();
  EXPECT_EQ(after.at(FileId::Teams).size(), expected.at(FileId::Teams).size() - 1);
  expected.erase(FileId::Teams);
  Contents rest = after;
  rest.erase(FileId::Teams);
  EXPECT_EQ(rest, expected);
}

TEST_F(CascadeTest, DeletingAPlayerTakesHisStatisticsOnly) {
  FileUse form{FileId::Roster};
  select(FileId::Roster, 1001);
  ASSERT_EQ(DeleteRecordCascading(FileId::Roster), 0);
  EXPECT_EQ(values(FileId::Roster, "ROS:PLASYSID").count(1001), 0u);
  EXPECT_EQ(values(FileId::Stats, "STS:PLASYSID").count(1001), 0u);
  EXPECT_EQ(values(FileId::Stats, "STS:PLASYSID").count(1000), 2u);
}

TEST_F(CascadeTest, APerGameLineWithoutAPlayerIsDeletedByItsOwnPosition) {
  // Player 0 leaves every component of STS:PLASYSIDKEY empty, so that key holds no entry for
  // the line; the delete finds it by its place in the file.
  FileUse form{FileId::Stats};
  addStat(101, 10, 0);
  addStat(101, 10, 0);
  DataFile& stats = dataFile(FileId::Stats);
  stats.clear();
  STS.GAMSYSID = 101;
  ASSERT_EQ(stats.setKeyFromValues(StsKey::GAMSYSIDKEY), 0);
  int32_t player = -1;
  while (player != 0 && stats.next() == 0) player = STS.PLASYSID;
  ASSERT_EQ(player, 0);
  ASSERT_EQ(DeleteRecordCascading(FileId::Stats), 0);
  EXPECT_TRUE(responder.messages.empty());
  EXPECT_EQ(values(FileId::Stats, "STS:PLASYSID").count(0), 1u);  // only the one read
  EXPECT_EQ(values(FileId::Stats, "STS:GAMSYSID").count(101), 5u);
}

TEST_F(CascadeTest, DeletingAGameTakesItsLinesWithoutAPlayerToo) {
  {
    FileUse stats{FileId::Stats};
    addStat(101, 10, 0);
  }
  FileUse form{FileId::Games};
  select(FileId::Games, 101);
  ASSERT_EQ(DeleteRecordCascading(FileId::Games), 0);
  EXPECT_EQ(values(FileId::Stats, "STS:GAMSYSID").count(101), 0u);
  EXPECT_EQ(values(FileId::Stats, "STS:GAMSYSID").count(100), 4u);
}

TEST_F(CascadeTest, ACascadeFailingHalfWayLeavesEveryFileAsBefore) {
  // Another station holds one record below team 10, which the cascade reaches only after it has
  // changed others: the third player (the team's games with their statistics and two players
  // with theirs are deleted by then), or the second game (the first already carries the new
  // identifier).
  struct Case {
    const char* what;
    FileId held;
    int32_t heldId;
    bool deleting;
    const char* caption;
    const char* ending;
  };
  const Case cases[] = {
      {"delete, third player held", FileId::Roster, 1002, true, "Delete Operation Error",
       " when attempting to delete a record from the file Roster."},
      {"new identifier, second game held", FileId::Games, 101, false, "Update Operation Error",
       "Probable Cause: Games."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    responder.messages.clear();
    auto holder = otherStation(c.held, [&c](DataFile& file) {
      file.clear();
      file.set(identifierField(c.held), int64_t(c.heldId));
      file.hold(0);
      return file.fetch(file.keyNumber(positionKey(c.held)));
    });
    FileUse form{FileId::Teams};
    select(FileId::Teams, 10);
    RememberLinkValue(FileId::Teams);
    const Contents before = contents();
    if (c.deleting) {
      EXPECT_EQ(DeleteRecordCascading(FileId::Teams), 1);
    } else {
      TEA.TEASYSID = 15;
      EXPECT_EQ(UpdateRecordCascading(FileId::Teams), 1);
    }
    ASSERT_EQ(responder.messages.size(), 1u);
    EXPECT_EQ(responder.messages[0].caption, c.caption);
    EXPECT_TRUE(responder.messages[0].text.ends_with(c.ending)) << responder.messages[0].text;
    EXPECT_EQ(contents(), before);
    holder->send("end");
    holder->wait();
  }
  for (FileId f : {FileId::Roster, FileId::Games, FileId::Stats}) EXPECT_EQ(useCount(f), 0);
}

TEST_F(CascadeTest, AnotherStationHoldingStatsCancelsAGameDelete) {
  auto locker = otherStation(FileId::Stats, [](DataFile& stats) { return stats.lock(); });
  FileUse form{FileId::Games};
  select(FileId::Games, 100);
  const Contents before = contents();
  EXPECT_EQ(DeleteRecordCascading(FileId::Games), 1);
  const runtime::ErrorInfo& last = runtime::lastFileError();
  (void)last;
  ASSERT_EQ(responder.messages.size(), 1u);
  expectMessage(0, "Transaction Framing Error",
                "Error: (File Is Already Locked (32)) attempting to frame the delete transaction "
                "on Games.  Delete "
                "transaction cancelled.");
  EXPECT_EQ(contents(), before);
  locker->send("end");
  locker->wait();

  // Once the other station lets go, the same delete goes through.
  responder.messages.clear();
  select(FileId::Games, 100);
  EXPECT_EQ(DeleteRecordCascading(FileId::Games), 0);
  EXPECT_EQ(values(FileId::Stats, "STS:GAMSYSID").count(100), 0u);
  EXPECT_EQ(values(FileId::Stats, "STS:GAMSYSID").count(101), 4u);
}

TEST_F(CascadeTest, ARecordChangedByAnotherStationIsNotOverwritten) {
  FileUse form{FileId::Teams};
  dataFile(FileId::Teams).watch();
  select(FileId::Teams, 11);
  RememberLinkValue(FileId::Teams);
  auto writer = otherStation(FileId::Teams, [](DataFile& teams) {
    TEA.TEASYSID = 11;
    if (int rc = teams.fetch(TeaKey::TEASYSIDKEY)) return rc;
    TEA.TEAMNAME = "Falcons";
    return teams.rewrite();
  });
  TEA.TEAMNAME = "Ravens";
  EXPECT_EQ(UpdateRecordCascading(FileId::Teams), 1);
  ASSERT_EQ(responder.messages.size(), 1u);
  expectMessage(0, "Update Operation Error", "This record was changed by another station.");
  writer->send("end");
  writer->wait();
  select(FileId::Teams, 11);
  EXPECT_EQ(TEA.TEAMNAME.clipped(), "Falcons");
}

TEST_F(CascadeTest, ChangingATeamsNameRewritesOnlyTheTeam) {
  FileUse form{FileId::Teams};
  select(FileId::Teams, 10);
  RememberLinkValue(FileId::Teams);
  Contents before = contents();
  TEA.TEAMNAME = "Night Owls";
  ASSERT_EQ(UpdateRecordCascading(FileId::Teams), 0);
  EXPECT_TRUE(responder.messages.empty());
  Contents after = contents();
  EXPECT_NE(after.at(FileId::Teams), before.at(FileId::Teams));
  after.erase(FileId::Teams);
  before.erase(FileId::Teams);
  EXPECT_EQ(after, before);
  select(FileId::Teams, 10);
  EXPECT_EQ(TEA.TEAMNAME.clipped(), "Night Owls");
}

TEST_F(CascadeTest, ANewIdentifierIsCarriedIntoEveryChild) {
  FileUse form{FileId::Teams};
  select(FileId::Teams, 10);
  RememberLinkValue(FileId::Teams);
  TEA.TEASYSID = 15;
  ASSERT_EQ(UpdateRecordCascading(FileId::Teams), 0);
  EXPECT_EQ(values(FileId::Games, "GAM:TEASYSID"), (std::multiset<int64_t>{15, 15, 11, 20}));
  EXPECT_EQ(values(FileId::Roster, "ROS:TEASYSID"),
            (std::multiset<int64_t>{15, 15, 15, 15, 11, 20}));
  std::multiset<int64_t> stats = values(FileId::Stats, "STS:TEASYSID");
  EXPECT_EQ(stats.count(15), 8u);
  EXPECT_EQ(stats.count(10), 0u);
  EXPECT_EQ(RememberedLinkValue(FileId::Teams), 15);

  // Rewriting the same record again carries nothing further.
  TEA.TEAMNAME = "Owls II";
  ASSERT_EQ(UpdateRecordCascading(FileId::Teams), 0);
  EXPECT_EQ(values(FileId::Roster, "ROS:TEASYSID").count(15), 4u);
}

TEST_F(CascadeTest, TheRecordsADeleteWouldTakeAreCountedLeavingTheFormsRecordAsItIs) {
  // Season 1: the Owls (4 players, games 100 and 101 with 4 lines each) and the Hawks (1 player,
  // game 110 with 1 line); the Owls' games are found through the season and through the team,
  // and counted once.
  struct Case {
    FileId file;
    int32_t id;
    DescendantCounts counts;
  };
  const Case cases[] = {
      {FileId::Season,
       1,
       {{FileId::Games, 3}, {FileId::Stats, 9}, {FileId::Teams, 2}, {FileId::Roster, 5}}},
      {FileId::Teams, 10, {{FileId::Games, 2}, {FileId::Stats, 8}, {FileId::Roster, 4}}},
      {FileId::Games, 100, {{FileId::Stats, 4}}},
      {FileId::Roster, 1003, {{FileId::Stats, 2}}},
      {FileId::Roster, 1100, {{FileId::Stats, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(displayName(c.file));
    FileUse form{c.file};
    select(c.file, c.id);
    const std::string position = dataFile(c.file).position();
    EXPECT_EQ(CountDescendants(c.file), c.counts);
    EXPECT_EQ(dataFile(c.file).position(), position);  // the form's current record
    EXPECT_EQ(identifierField(c.file).empty()
                  ? c.id
                  : runtime::toInteger(*dataFile(c.file).get(identifierField(c.file))),
              c.id);
  }
  // Nothing stays locked: another station locks every file at once.
  {
    FileUse form{FileId::Season};
    select(FileId::Season, 1);
    CountDescendants(FileId::Season);
    for (FileId f : {FileId::Games, FileId::Stats, FileId::Teams, FileId::Roster}) {
      auto locker = otherStation(f, [](DataFile& file) { return file.lock(0); });
      locker->send("end");
      locker->wait();
    }
  }
  // And the delete that follows takes what was counted.
  FileUse form{FileId::Teams};
  select(FileId::Teams, 11);
  ASSERT_EQ(DeleteRecordCascading(FileId::Teams), 0);
  EXPECT_EQ(values(FileId::Roster, "ROS:TEASYSID").count(11), 0u);
}

}  // namespace
}  // namespace app

// The six declarations handed to the engine for real: each file is created on disk, takes a
// record and gives it back after reopening, and the keys order and refuse records the way the
// program relies on (letter case ignored, empty keys left out, descending components).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/dictionary/dictionary.h"
#include "platform/runtime/files/file_manager.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using runtime::Decimal;

// The result add() is expected to return when a record would repeat the value of a unique key; 0
// means the record was stored.
constexpr int kDuplicateKey = 40;

// Each test works in a fresh directory of its own, where the files are created.
class DataFiles : public ::testing::Test {
 protected:
  // The declarations name their files without a directory, so the working directory itself is
  // switched. The earlier one is remembered first, and mkdtemp writes the generated name over the
  // X's in place, which is why the pattern is a modifiable string.
  void SetUp() override {
    previous_ = fs::current_path();
    std::string pattern = (fs::temp_directory_path() / "plateboard-dictionary-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    fs::current_path(dir_);
  }
  // The process goes back before the directory is deleted; otherwise the next SetUp would ask for
  // a current path that no longer exists and throw.
  void TearDown() override {
    fs::current_path(previous_);
    fs::remove_all(dir_);
  }

  fs::path dir_, previous_;
};

// Runs the same round trip over each declaration: create, open, add one record, close, reopen,
// read back and compare bytes. Nothing here names a particular file, so a field or key added to
// the dictionary is covered without changing the test.
TEST_F(DataFiles, EachFileIsCreatedAndKeepsItsRecords) {
  for (FileId id : kAllFiles) {
    const runtime::FileDeclaration& decl = declaration(id);
    SCOPED_TRACE(decl.label);
    {
      runtime::DataFile file(decl);
      ASSERT_EQ(file.create(), 0) << file.lastError().text;
      EXPECT_TRUE(fs::exists(dir_ / (decl.label + ".LKF")));
      ASSERT_EQ(file.open(), 0) << file.lastError().text;
      EXPECT_EQ(file.records(), 0);

      // A record with a distinct value in every field: the declared layout must carry each.
      file.clear();
      // Field i gets a value built from its index: "V3" for a string at index 3, 4 for an integer,
      // and 4 units for a decimal, which is 0.004 with three places. Adding 1 keeps field 0 from
      // being zero, which could not be told from a cleared buffer.
      for (const runtime::FieldDecl& f : decl.fields) {
        const size_t i = &f - decl.fields.data();
        runtime::Value v = f.type == runtime::FieldType::String
                               ? runtime::Value(std::string("V") + std::to_string(i))
                           : f.type == runtime::FieldType::Decimal
                               ? runtime::Value(Decimal::fromUnits(int64_t(i) + 1, f.places))
                               : runtime::Value(int64_t(i) + 1);
        ASSERT_TRUE(file.set(f.name, v)) << f.name;
      }
      // The bytes are saved after the values are set, so the later comparison is with what the
      // buffer really held, including any shortening or padding done by a field.
      std::vector<uint8_t> written(decl.record, decl.record + decl.recordLength);
      ASSERT_EQ(file.add(), 0) << file.lastError().text;
      EXPECT_EQ(file.records(), 1);
      ASSERT_EQ(file.close(), 0);

      // Read back after reopening, by the first unique key or in record order.
      ASSERT_EQ(file.open(), 0) << file.lastError().text;
      // The record buffer is global and outlives close(), so it is wiped here; otherwise the old
      // contents could pass for a successful read.
      std::memset(decl.record, 0, decl.recordLength);
      int unique = 0;
      // Key numbers start at 1, so 0 can mean that no unique key was found. For the roster, the
      // first key without the duplicates flag is eighth in the list, giving 8; stats and config
      // leave it at 0.
      for (size_t k = 0; k < decl.keys.size() && !unique; ++k)
        if (!(decl.keys[k].flags & KeyFlags::AllowsDuplicates)) unique = int(k) + 1;
      if (unique) {
        // The saved record is put back only to copy the key values from it. After clear(), just
        // the fields that make up the key are restored, so whatever else matches at the end must
        // have come from the file through fetch().
        std::memcpy(decl.record, written.data(), decl.recordLength);
        std::vector<uint8_t> key(decl.record, decl.record + decl.recordLength);
        file.clear();
        for (const runtime::KeyComponent& c : decl.keys[unique - 1].components) {
          const runtime::FieldDecl& f = decl.fields[c.field];
          std::memcpy(decl.record + f.offset, key.data() + f.offset, f.size);
        }
        ASSERT_EQ(file.fetch(unique), 0) << file.lastError().text;
      } else {
        // Without a unique key the file is read in record order, and next() must deliver the
        // single record added above.
        ASSERT_EQ(file.setPhysical(), 0);
        ASSERT_EQ(file.next(), 0) << file.lastError().text;
      }
      EXPECT_EQ(std::memcmp(decl.record, written.data(), decl.recordLength), 0);
      EXPECT_EQ(file.close(), 0);
    }
  }
}

// Creates and opens a file for the length of a test and closes it on leaving scope. Failures are
// reported with EXPECT because the fatal ASSERT macros return from the function and cannot be used
// in a constructor.
class OpenFile {
 public:
  explicit OpenFile(FileId id) : file_(declaration(id)) {
    EXPECT_EQ(file_.create(), 0) << file_.lastError().text;
    EXPECT_EQ(file_.open(), 0) << file_.lastError().text;
  }
  ~OpenFile() { file_.close(); }
  runtime::DataFile* operator->() { return &file_; }

  // Every record in the order of `key`, as `field` values.
  std::vector<std::string> inKeyOrder(int key, const char* field) {
    // Walks the key from its start until next() returns something other than 0. Each step loads a
    // record into the shared buffer, so the field is read at once, and the buffer's former
    // contents are lost to the caller.
    std::vector<std::string> order;
    EXPECT_EQ(file_.setKey(key), 0);
    while (file_.next() == 0) order.push_back(runtime::toText(*file_.get(field)));
    return order;
  }

 private:
  runtime::DataFile file_;
};

// Row 2 differs from row 1 only in letter case and is refused, leaving three records. The key
// sorts by year and then description, so Fall 1997 (4) precedes Spring 1997 (1), and 1998 (3)
// comes last.
TEST_F(DataFiles, SeasonDescriptionsAreUniquePerYearWithoutRegardToCase) {
  OpenFile seasons(FileId::Season);
  struct Row {
    int id;
    const char* year;
    const char* description;
    int result;
  } const rows[] = {
      {1, "1997", "Spring League", 0},
      {2, "1997", "SPRING league", kDuplicateKey},
      {3, "1998", "Spring League", 0},
      {4, "1997", "Fall League", 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.id);
    seasons->clear();
    SEA.SEASYSID = row.id;
    SEA.YEAR = row.year;
    SEA.DESCRIPTION = row.description;
    EXPECT_EQ(seasons->add(), row.result);
  }
  EXPECT_EQ(seasons->records(), 3);
  EXPECT_EQ(seasons.inKeyOrder(SeaKey::DESCKEY, "SEA:SEASYSID"),
            (std::vector<std::string>{"4", "1", "3"}));

  // The identifier is the primary key: unique as well.
  seasons->clear();
  // The year 2001 occurs in no stored row, so the description key has no objection and the refusal
  // can only come from the repeated identifier.
  SEA.SEASYSID = 1;
  SEA.YEAR = "2001";
  EXPECT_EQ(seasons->add(), kDuplicateKey);
}

// The two teams are equal in season and in name once case is ignored, and the two players share
// team and both names. Only the identifiers differ, so both adds succeed, and the entry counts
// show that equal values are each kept in the key.
TEST_F(DataFiles, TeamsAndPlayersMayShareNames) {
  OpenFile teams(FileId::Teams);
  for (int id : {1, 2}) {
    teams->clear();
    TEA.SEASYSID = 7;
    TEA.TEASYSID = id;
    TEA.TEAMNAME = id == 1 ? "Hawks" : "HAWKS";
    EXPECT_EQ(teams->add(), 0) << id;
  }
  EXPECT_EQ(teams->entries(TeaKey::SEANAMEKEY), 2);

  OpenFile roster(FileId::Roster);
  for (int id : {1, 2}) {
    roster->clear();
    ROS.TEASYSID = 1;
    ROS.PLASYSID = id;
    ROS.FIRSTNAME = "Ann";
    ROS.LASTNAME = "Lee";
    EXPECT_EQ(roster->add(), 0) << id;
  }
  EXPECT_EQ(roster->entries(RosKey::TEAPLAYERKEY), 2);
}

// With team and names unset, each component of the two name keys is empty and neither gets an
// entry, though the record itself is stored. The identifier is 5, so its key does get one.
TEST_F(DataFiles, RecordsWithAnEmptyKeyAreLeftOutOfIt) {
  OpenFile roster(FileId::Roster);
  roster->clear();  // no team, no names: only the identifier is set
  ROS.PLASYSID = 5;
  ASSERT_EQ(roster->add(), 0) << roster->lastError().text;
  EXPECT_EQ(roster->entries(RosKey::TEAPLAYERKEY), 0);
  EXPECT_EQ(roster->entries(RosKey::PLAYERKEY), 0);
  EXPECT_EQ(roster->entries(RosKey::PLASYSIDKEY), 1);
}

// Averages fall from 0.400 through the two at 0.300 to 0.250. The order of players 1 and 3 is left
// open because the key has no further component to separate them.
TEST_F(DataFiles, RankingKeysPutTheBestPlayerFirst) {
  OpenFile roster(FileId::Roster);
  struct Player {
    int id;
    const char* battingAverage;
    const char* era;
  } const players[] = {
      {1, "0.300", "3.50"}, {2, "0.250", "1.25"}, {3, "0.300", "9.00"}, {4, "0.400", "2.00"}};
  for (const Player& p : players) {
    roster->clear();
    ROS.TEASYSID = 1;
    ROS.PLASYSID = p.id;
    ROS.LASTNAME = "Player";
    ASSERT_TRUE(ROS.BATAVG.set(*Decimal::parse(p.battingAverage)));
    ASSERT_TRUE(ROS.ERA.set(*Decimal::parse(p.era)));
    ASSERT_EQ(roster->add(), 0) << roster->lastError().text;
  }
  // A player of another team, ranked after every player of team 1 whatever his figures.
  roster->clear();
  // This player's earned run average stays at zero, lower than the others, yet he is last in that
  // order too, because the team is compared before the figure.
  ROS.TEASYSID = 2;
  ROS.PLASYSID = 9;
  ASSERT_TRUE(ROS.BATAVG.set(*Decimal::parse("0.999")));
  ASSERT_EQ(roster->add(), 0);

  const std::vector<std::string> byAverage = roster.inKeyOrder(RosKey::BATAVGKEY, "ROS:PLASYSID");
  ASSERT_EQ(byAverage.size(), 5u);
  EXPECT_EQ(byAverage[0], "4");
  EXPECT_TRUE((byAverage[1] == "1" && byAverage[2] == "3") ||
              (byAverage[1] == "3" && byAverage[2] == "1"))
      << "equal averages stand together";
  EXPECT_EQ(byAverage[3], "2");
  EXPECT_EQ(byAverage[4], "9");

  // The earned run average runs from the lowest up.
  EXPECT_EQ(roster.inKeyOrder(RosKey::ERAKEY, "ROS:PLASYSID"),
            (std::vector<std::string>{"2", "4", "1", "3", "9"}));
}

// Team 1 comes first with dates 200, 150, 100 and 100; games 1 and 3 tie on the date and fall back
// to ascending identifiers. Game 4 has the latest date but belongs to team 2, so it ends the list.
TEST_F(DataFiles, GamesRunNewestFirstAndSameDayInIdentifierOrder) {
  OpenFile games(FileId::Games);
  struct Game {
    int id, team, date;
  } const rows[] = {{1, 1, 100}, {2, 1, 200}, {3, 1, 100}, {4, 2, 300}, {5, 1, 150}};
  for (const Game& g : rows) {
    games->clear();
    GAM.GAMSYSID = g.id;
    GAM.TEASYSID = g.team;
    GAM.DATE = g.date;
    ASSERT_EQ(games->add(), 0) << games->lastError().text;
  }
  EXPECT_EQ(games.inKeyOrder(GamKey::DATEKEY, "GAM:GAMSYSID"),
            (std::vector<std::string>{"2", "5", "1", "3", "4"}));

  // The walk above left its last record in the buffer, so it is cleared before the next one is
  // filled in. Of the keys in this file only the identifier's forbids duplicates.
  games->clear();
  GAM.GAMSYSID = 3;
  GAM.TEASYSID = 1;
  EXPECT_EQ(games->add(), kDuplicateKey) << "game identifiers are unique";
}

}  // namespace
}  // namespace app

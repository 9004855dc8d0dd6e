#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "driver/ops/table_handle.h"
#include "driver/pagefile/access.h"
#include "driver/table/definition_builder.h"
#include "driver/table/table.h"
#include "driver/txn/transaction.h"
#include "platform/os/code_page.h"
#include "tests/support/child.h"
#include "tests/support/files.h"

namespace larkspur {
namespace {

constexpr unsigned kOpen = platform::OpenMode::ReadWrite | platform::OpenMode::DenyNone;
constexpr unsigned kCreate = kOpen | platform::OpenMode::Create;

// ID LONG at 0, TEAM LONG at 4, NAME STRING(8) at 8: 16 bytes.
constexpr int kById = 0, kByTeam = 1, kByName = 2;
Definition playerDefinition() {
  DefinitionBuilder b(16);
  b.field(FieldType::Long, 0, 4, "P:ID");
  b.field(FieldType::Long, 4, 4, "P:TEAM");
  b.field(FieldType::String, 8, 8, "P:NAME");
  b.key(KeyFlag::Primary, 0);                     // unique id
  b.key(KeyFlag::Duplicates, 1);                  // team, equal teams in record order
  b.key(KeyFlag::Optional | KeyFlag::NoCase, 2);  // name, blank names left out
  return b.definition();
}

struct Player {
  int32_t id, team;
  const char* name;
};

// One table with its own record buffer.
struct Table {
  uint8_t buffer[16] = {};
  TableHandle handle;

  explicit Table(const std::string& declared, uint8_t attributes = TableHandle::kCreateAllowed,
                 Definition def = playerDefinition())
      : handle(declared, "", attributes, buffer, std::move(def)) {}

  void set(const Player& p) {
    std::memcpy(buffer, &p.id, 4);
    std::memcpy(buffer + 4, &p.team, 4);
    std::string n(p.name);
    n.resize(8, ' ');
    std::memcpy(buffer + 8, n.data(), 8);
  }
  uint32_t add(const Player& p) {
    set(p);
    EXPECT_EQ(handle.add(), 0);
    return handle.currentRecord();
  }
  int32_t id() const {
    int32_t v;
    std::memcpy(&v, buffer, 4);
    return v;
  }
  // The ids met stepping until the end; the step that ends, and one more, give 33.
  std::vector<int32_t> walk(bool forwards) {
    std::vector<int32_t> ids;
    int rc = 0;
    for (int i = 0; i < 20; ++i) {
      rc = forwards ? handle.next() : handle.previous();
      if (rc != 0) break;
      ids.push_back(id());
    }
    EXPECT_EQ(rc, Result::NoRecord);
    EXPECT_FALSE(handle.recordCurrent());
    EXPECT_EQ(forwards ? handle.next() : handle.previous(), Result::NoRecord);
    return ids;
  }
};

// Two tables in one file, so that every walk has neighbours that are not its records: the
// tested table B follows table A, whose counters, definition and memo-free data lie right
// before B's index entries. Records of the two tables are added alternately, so B's record
// numbers have gaps.
//
// B in record order:   30 10 20 40 50          (records r[0] .. r[4])
// B by id:             10 20 30 40 50
// B by team:           10 40 | 30 20 50        (team 1 | team 2, each in record order)
// B by name:           20 (Aaron) 30 (Cobb) 50 (Mays) 10 (ruth); 40 has no name
class Sequences : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(a_.handle.open(kCreate), 0);
    ASSERT_EQ(b_.handle.open(kCreate), 0);
    const Player players[] = {
        {30, 2, "Cobb"}, {10, 1, "ruth"}, {20, 2, "Aaron"}, {40, 1, ""}, {50, 2, "Mays"}};
    for (const Player& p : players) {
      a_.add({p.id + 1, p.team, p.name});
      r_.push_back(b_.add(p));
    }
  }

  lktest::TempDir dir_;
  std::string file_ = dir_.file("S.LKF");
  Table a_{file_};
  Table b_{file_ + "\\!TEAMB"};
  std::vector<uint32_t> r_;
};

TEST(SequenceEmpty, StepsFindNothingAndTheEndTestsSayso) {
  lktest::TempDir dir;
  Table t(dir.file("E.LKF"));
  ASSERT_EQ(t.handle.open(kCreate), 0);
  t.handle.startRecordOrder();
  EXPECT_TRUE(t.handle.atEnd());
  EXPECT_TRUE(t.handle.atStart());
  EXPECT_EQ(t.handle.next(), Result::NoRecord);
  EXPECT_EQ(t.handle.previous(), Result::NoRecord);
  t.handle.startOfKey(kByTeam);
  EXPECT_TRUE(t.handle.atEnd());
  EXPECT_EQ(t.handle.next(), Result::NoRecord);
  t.handle.recordOrderFrom(5);
  EXPECT_EQ(t.handle.next(), Result::NoRecord);
}

TEST_F(Sequences, EveryModeForwardsAndBackwards) {
  struct Case {
    const char* what;
    std::function<void()> set;
    std::vector<int32_t> forwards, backwards;
  };
  TableHandle& h = b_.handle;
  auto byValue = [&](Player p, std::function<void()> then) {
    return [=, this] {
      b_.set(p);
      then();
    };
  };
  const uint32_t beyond = r_[4] + 100, before = r_[0] - 1;
  const Case cases[] = {
      {"start of record order",
       [&] { h.startRecordOrder(); },
       {30, 10, 20, 40, 50},
       {50, 40, 20, 10, 30}},
      {"record order from a record",
       [&] { h.recordOrderFrom(int32_t(r_[2])); },
       {20, 40, 50},
       {20, 10, 30}},
      {"record order from a number between records",
       [&] { h.recordOrderFrom(int32_t(r_[2] + 1)); },
       {40, 50},
       {20, 10, 30}},
      {"record order from 0 is its start",
       [&] { h.recordOrderFrom(0); },
       {30, 10, 20, 40, 50},
       {50, 40, 20, 10, 30}},
      // Forwards from beyond the last record the last record is reached.
      {"record order from beyond the last",
       [&] { h.recordOrderFrom(int32_t(beyond)); },
       {50},
       {50, 40, 20, 10, 30}},
      // Backwards from before the first record there is none.
      {"record order from before the first",
       [&] { h.recordOrderFrom(int32_t(before)); },
       {30, 10, 20, 40, 50},
       {}},
      // The first (last) team 1 record, then record order from it.
      {"record order from a duplicated value",
       byValue({0, 1, ""}, [&] { h.recordOrderFromKeyValue(kByTeam); }),
       {10, 20, 40, 50},
       {40, 20, 10, 30}},
      {"record order from a unique value",
       byValue({20, 0, ""}, [&] { h.recordOrderFromKeyValue(kById); }),
       {20, 40, 50},
       {20, 10, 30}},
      {"record order from a missing unique value",
       byValue({35, 0, ""}, [&] { h.recordOrderFromKeyValue(kById); }),
       {40, 50},
       {30}},
      {"start of the id key",
       [&] { h.startOfKey(kById); },
       {10, 20, 30, 40, 50},
       {50, 40, 30, 20, 10}},
      {"start of the team key",
       [&] { h.startOfKey(kByTeam); },
       {10, 40, 30, 20, 50},
       {50, 20, 30, 40, 10}},
      {"start of the optional name key",
       [&] { h.startOfKey(kByName); },
       {20, 30, 50, 10},
       {10, 50, 30, 20}},
      {"key order from a duplicated value",
       byValue({0, 2, ""}, [&] { h.keyOrderFromKeyValue(kByTeam); }),
       {30, 20, 50},
       {50, 20, 30, 40, 10}},
      {"key order from the first duplicated value",
       byValue({0, 1, ""}, [&] { h.keyOrderFromKeyValue(kByTeam); }),
       {10, 40, 30, 20, 50},
       {40, 10}},
      {"key order from a missing unique value",
       byValue({35, 0, ""}, [&] { h.keyOrderFromKeyValue(kById); }),
       {40, 50},
       {30, 20, 10}},
      {"key order from a text value in other letter case",
       byValue({0, 0, "COBB"}, [&] { h.keyOrderFromKeyValue(kByName); }),
       {30, 50, 10},
       {30, 20}},
      {"key order from a value and record",
       byValue({0, 2, ""}, [&] { h.keyOrderFromKeyValueAndRecord(kByTeam, int32_t(r_[2])); }),
       {20, 50},
       {20, 30, 40, 10}},
      {"key order from a value and a record without that entry",
       byValue({0, 2, ""}, [&] { h.keyOrderFromKeyValueAndRecord(kByTeam, int32_t(r_[1])); }),
       {20, 50},
       {30, 40, 10}},
      {"key order from a record",
       [&] { h.keyOrderFromRecord(kByTeam, int32_t(r_[2])); },
       {20, 50},
       {20, 30, 40, 10}},
      {"key order from a record in a unique key",
       [&] { h.keyOrderFromRecord(kById, int32_t(r_[0])); },
       {30, 40, 50},
       {30, 20, 10}},
      // A missing record, or one the optional key leaves out: the last entry of the key.
      {"key order from a missing record",
       [&] { h.keyOrderFromRecord(kByTeam, int32_t(beyond)); },
       {50},
       {50, 20, 30, 40, 10}},
      {"key order from a record outside the key",
       [&] { h.keyOrderFromRecord(kByName, int32_t(r_[3])); },
       {10},
       {10, 50, 30, 20}},
      {"key order from record 0 is the key's start",
       [&] { h.keyOrderFromRecord(kByTeam, 0); },
       {10, 40, 30, 20, 50},
       {50, 20, 30, 40, 10}},
  };
  for (const Case& c : cases) {
    for (bool forwards : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (forwards ? ", forwards" : ", backwards"));
      const auto& expected = forwards ? c.forwards : c.backwards;
      c.set();
      // Testing for an end, either way, does not move the sequence.
      EXPECT_EQ(h.atEnd(), c.forwards.empty());
      EXPECT_EQ(h.atStart(), c.backwards.empty());
      EXPECT_EQ(b_.walk(forwards), expected);
    }
  }
}

TEST_F(Sequences, EndTestsLookFromWhereTheSequenceStands) {
  TableHandle& h = b_.handle;
  h.startOfKey(kById);
  ASSERT_EQ(h.next(), 0);  // 10
  EXPECT_TRUE(h.atStart());
  EXPECT_FALSE(h.atEnd());
  h.recordOrderFrom(int32_t(r_[4]));
  ASSERT_EQ(h.next(), 0);  // the last record
  EXPECT_TRUE(h.atEnd());
  EXPECT_FALSE(h.atStart());
  EXPECT_EQ(b_.id(), 50);
}

TEST_F(Sequences, APositionReturnsToItsEntryAfterOtherRecordsWereAdded) {
  TableHandle& h = b_.handle;
  ASSERT_EQ(h.fetchRecord(r_[2]), 0);  // id 20, team 2
  const std::string team = h.keyPosition(kByTeam), id = h.keyPosition(kById), record = h.position();
  // Records on both sides of it in both keys; then the table is opened again.
  b_.add({15, 2, "Ott"});
  b_.add({25, 1, "Foxx"});
  b_.add({5, 2, "Gehrig"});
  h.close();
  ASSERT_EQ(h.open(kOpen), 0);

  ASSERT_EQ(h.keyOrderFromPosition(kByTeam, team), 0);
  EXPECT_EQ(b_.walk(true), (std::vector<int32_t>{20, 50, 15, 5}));
  ASSERT_EQ(h.keyOrderFromPosition(kByTeam, team), 0);
  EXPECT_EQ(b_.walk(false), (std::vector<int32_t>{20, 30, 25, 40, 10}));
  ASSERT_EQ(h.keyOrderFromPosition(kById, id), 0);
  EXPECT_EQ(b_.walk(true), (std::vector<int32_t>{20, 25, 30, 40, 50}));
  ASSERT_EQ(h.recordOrderFromPosition(record), 0);
  EXPECT_EQ(b_.walk(true), (std::vector<int32_t>{20, 40, 50, 15, 25, 5}));

  // A string that is not a position of the key sets nothing.
  h.startOfKey(kById);
  EXPECT_NE(h.keyOrderFromPosition(kByTeam, id + "x"), 0);
  EXPECT_NE(h.recordOrderFromPosition("abc"), 0);
  ASSERT_EQ(h.next(), 0);
  EXPECT_EQ(b_.id(), 5);
}

TEST_F(Sequences, SkipMovesWithoutFetchingAndStopsAtAnEnd) {
  TableHandle& h = b_.handle;
  h.startOfKey(kById);
  b_.set({99, 9, "x"});
  h.skip(2);  // past 10 and 20
  EXPECT_EQ(b_.id(), 99);
  ASSERT_EQ(h.next(), 0);
  EXPECT_EQ(b_.id(), 30);
  h.skip(-2);  // back over 20 to 10
  ASSERT_EQ(h.next(), 0);
  EXPECT_EQ(b_.id(), 20);
  h.skip(100);  // stops at 50
  EXPECT_TRUE(h.atEnd());
  ASSERT_EQ(h.previous(), 0);
  EXPECT_EQ(b_.id(), 40);
  h.skip(-100);  // stops at 10
  EXPECT_TRUE(h.atStart());
  ASSERT_EQ(h.next(), 0);
  EXPECT_EQ(b_.id(), 20);

  // From the start of record order the first skip lands on the first record.
  h.startRecordOrder();
  h.skip(1);
  ASSERT_EQ(h.next(), 0);
  EXPECT_EQ(b_.id(), 10);
  // A skip in mode 4 continues in record order from the record found.
  b_.set({0, 1, ""});
  h.recordOrderFromKeyValue(kByTeam);
  h.skip(1);  // stands on id 10 (the first of team 1), in record order
  ASSERT_EQ(h.next(), 0);
  EXPECT_EQ(b_.id(), 20);
}

// Index entries whose data record disappeared behind the engine's back.
TEST_F(Sequences, StepsPassOverIndexEntriesWithoutTheirRecord) {
  TableHandle& h = b_.handle;
  {
    Access a(*h.pageFile(), true);
    ASSERT_TRUE(deleteRecord(*h.pageFile(), h.tableNumber(), r_[2]));  // id 20
    ASSERT_TRUE(deleteRecord(*h.pageFile(), h.tableNumber(), r_[4]));  // id 50, last by id
    ASSERT_EQ(a.end(), 0);
  }
  h.startOfKey(kByTeam);
  EXPECT_EQ(b_.walk(true), (std::vector<int32_t>{10, 40, 30}));
  h.startOfKey(kByTeam);
  EXPECT_EQ(b_.walk(false), (std::vector<int32_t>{30, 40, 10}));
  h.startOfKey(kById);
  EXPECT_EQ(b_.walk(false), (std::vector<int32_t>{40, 30, 10}));
  h.startRecordOrder();
  EXPECT_EQ(b_.walk(true), (std::vector<int32_t>{30, 10, 40}));

  // A value whose entry is dangling: the walk goes on from it.
  b_.set({20, 0, ""});
  h.keyOrderFromKeyValue(kById);
  EXPECT_EQ(b_.walk(true), (std::vector<int32_t>{30, 40}));
  b_.set({20, 0, ""});
  h.recordOrderFromKeyValue(kById);
  EXPECT_EQ(b_.walk(true), (std::vector<int32_t>{30, 10, 40}));
  // Only dangling entries ahead: the end.
  b_.set({50, 0, ""});
  h.keyOrderFromKeyValue(kById);
  EXPECT_TRUE(h.atEnd());
  EXPECT_EQ(h.next(), Result::NoRecord);
  h.startOfKey(kById);
  h.skip(3);  // 10, 30, 40: the dangling 20 and 50 do not count
  EXPECT_TRUE(h.atEnd());
}

// A table that stores its text in the OEM set: a sequence set from the buffer's value, or from
// a record, meets the index entries built from the stored text.
TEST(SequenceOem, ValuesAndRecordsFindTheirEntries) {
  if (!platform::codePagesAvailable()) GTEST_SKIP() << "no code page converters";
  lktest::TempDir dir;
  Table t(dir.file("O.LKF"), TableHandle::kCreateAllowed | TableHandle::kOem);
  ASSERT_EQ(t.handle.open(kCreate), 0);
  t.add({1, 1, "Zorn"});
  uint32_t mueller = t.add({2, 1, "M\xFCller"});  // u with diaeresis in the ANSI set
  t.add({3, 1, "Abel"});
  t.set({0, 0, "M\xFCller"});
  t.handle.keyOrderFromKeyValue(kByName);
  EXPECT_EQ(t.walk(true), (std::vector<int32_t>{2, 1}));
  t.handle.keyOrderFromRecord(kByName, int32_t(mueller));
  EXPECT_EQ(t.walk(false), (std::vector<int32_t>{2, 3}));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(t.buffer) + 8, 8), "Abel    ");
}

TEST_F(Sequences, TheOtherTableOfTheFileIsWalkedByItself) {
  TableHandle& h = a_.handle;
  h.startRecordOrder();
  EXPECT_EQ(a_.walk(true), (std::vector<int32_t>{31, 11, 21, 41, 51}));
  h.startOfKey(kById);
  EXPECT_EQ(a_.walk(false), (std::vector<int32_t>{51, 41, 31, 21, 11}));
  h.startOfKey(kByName);
  EXPECT_EQ(a_.walk(true), (std::vector<int32_t>{21, 31, 51, 11}));
}

// ---- steps from where the last step stood ------------------------------------------------

// The walks' table: the player's fields, keyed by id (0), by id descending (1), whose entries
// have the same form as key 0's and follow them in the file, and by team (2, duplicates).
// Record order is walked too (-1).
constexpr int kWalkInRecordOrder = -1, kWalkById = 0, kWalkByIdDown = 1, kWalkByTeam = 2;
Definition walkDefinition() {
  DefinitionBuilder b(16);
  b.field(FieldType::Long, 0, 4, "W:ID");
  b.field(FieldType::Long, 4, 4, "W:TEAM");
  b.field(FieldType::String, 8, 8, "W:NAME");
  b.key(KeyFlag::Primary, 0);
  b.key(0, {{0, /*descending=*/1}});
  b.key(KeyFlag::Duplicates, 1);
  return b.definition();
}

// What a walk along a key must reach, worked out from the living records alone: a step reaches
// the nearest entry of the key beyond the entry the sequence last reached, whatever changed
// since (that entry itself may be gone or hold another value by now).
struct ExpectedWalk {
  using Entry = std::pair<int64_t, int64_t>;  // the key's value, then the record (duplicates)

  int key;
  std::map<uint32_t, Player> living;  // by record number
  std::optional<Entry> at;            // the entry last reached; none before the first step

  Entry entryOf(uint32_t r) const {
    const Player& p = living.at(r);
    if (key == kWalkInRecordOrder) return {r, 0};
    if (key == kWalkByTeam) return {p.team, r};
    return {key == kWalkById ? p.id : -int64_t(p.id), 0};
  }
  // The record the next step reaches, 0 when none lies that way.
  uint32_t reached(bool forwards) const {
    uint32_t best = 0;
    for (const auto& [r, p] : living) {
      Entry e = entryOf(r);
      bool beyond = !at || (forwards ? e > *at : e < *at);
      if (beyond && (!best || (forwards ? e < entryOf(best) : e > entryOf(best)))) best = r;
    }
    return best;
  }
  bool taken(int32_t id) const {
    for (const auto& [r, p] : living)
      if (p.id == id) return true;
    return false;
  }
  // A new player whose entry lies between `at` and the next one that way, where the key lets
  // it: the id next to the last one reached; by team the same team, whose entries end with the
  // newest record; in record order a new record comes last whatever its values.
  Player beside(bool forwards, int32_t freshId) const {
    if (key == kWalkInRecordOrder) return {freshId, 7, ""};
    if (key == kWalkByTeam) return {freshId, int32_t(at->first), ""};
    int64_t value = at->first;
    int32_t id;
    do {
      value += forwards ? 1 : -1;
      id = int32_t(key == kWalkById ? value : -value);
    } while (taken(id));
    return {id, 7, ""};
  }
};

// A walk in record order and by each key over a table of 1,000 records (several leaves of
// every key), while the walking handle, another handle of this process and another station
// add, delete and change records around the entry it stands on, and the walk turns round,
// runs off its ends and comes back. Every step must reach what the expected walk says.
TEST(SequenceSteps, EachStepReachesTheNearestLivingEntryWhateverChangedSince) {
  // What the test does at each point of its script. "The neighbour" is the record the next
  // step in the act's direction would reach.
  enum class Do {
    Next,
    Previous,
    EndTest,           // asks whether a step that way finds nothing, which moves nothing
    AddBeside,         // this handle adds a record between the entry reached and the neighbour
    RemoveCurrent,     // this handle deletes the record it reached
    OtherRemoves,      // another handle of this process deletes the neighbour
    OtherMovesAway,    // ... changes the neighbour's values so that its entries move far off
    StationAdds,       // another station adds a record beside the entry reached
    StationRemoves,    // ... deletes the neighbour
    StationMovesAway,  // ... moves the neighbour's entries far off
    Begin,             // the file joins a transaction: the changes stay in this process's cache
    RollBack,          // ... which is rolled back: the changes since Begin are gone
  };
  struct Act {
    Do what;
    bool forwards = true;  // the direction of the step, or of the next step the act is beside
    int times = 1;
  };
  const std::vector<Act> script = {
      {Do::Next, true, 5},
      {Do::EndTest, true},
      {Do::Next, true, 1},
      {Do::EndTest, false},
      {Do::Previous, false, 1},
      {Do::AddBeside, true},
      {Do::Next, true, 2},
      {Do::RemoveCurrent},
      {Do::Next, true, 1},
      {Do::RemoveCurrent},
      {Do::Previous, false, 1},
      {Do::OtherRemoves, true},
      {Do::Next, true, 1},
      {Do::OtherMovesAway, false},
      {Do::Previous, false, 2},
      {Do::AddBeside, false},
      {Do::Previous, false, 1},
      {Do::StationAdds, true},
      {Do::Next, true, 1},
      {Do::StationRemoves, true},
      {Do::Next, true, 1},
      {Do::StationMovesAway, false},
      {Do::Previous, false, 1},
      {Do::Begin},
      {Do::OtherRemoves, true},
      {Do::AddBeside, false},
      {Do::Next, true, 2},
      {Do::Previous, false, 1},
      {Do::RollBack},
      {Do::Next, true, 2},
      {Do::Previous, false, 1},
      {Do::Next, true, 400},  // over several leaves
      {Do::OtherRemoves, true},
      {Do::StationRemoves, true},
      {Do::Next, true, 1},
      {Do::Previous, false, 3},
      // Off the end: the steps there find nothing and leave the sequence where it stands.
      {Do::Next, true, 1200},
      {Do::EndTest, true},
      {Do::Previous, false, 2},
      {Do::EndTest, true},
      {Do::Next, true, 1},
      {Do::RemoveCurrent},
      {Do::Next, true, 2},
      {Do::Previous, false, 1300},  // and off the start
      {Do::StationAdds, true},
      {Do::Next, true, 3},
  };
  for (int key : {kWalkInRecordOrder, kWalkById, kWalkByIdDown, kWalkByTeam}) {
    SCOPED_TRACE("key " + std::to_string(key));
    lktest::TempDir dir;
    const std::string file = dir.file("W.LKF");
    Table t(file, TableHandle::kCreateAllowed, walkDefinition()), other(file, 0, walkDefinition());
    ASSERT_EQ(t.handle.open(kCreate), 0);
    ASSERT_EQ(other.handle.open(kOpen), 0);
    ExpectedWalk expected{key, {}, std::nullopt};
    for (int32_t i = 0; i < 1000; ++i) {
      Player p{10 * (i + 1), i % 4, ""};
      expected.living[t.add(p)] = p;
    }
    int32_t freshId = 100000;
    // Another station: a child process with its own handle on the file.
    auto station = [&](const std::function<int(TableHandle&, Table&)>& act) {
      lktest::ChildResult res = lktest::runInChild([&] {
        Table s(file, 0, walkDefinition());
        if (s.handle.open(kOpen)) return std::string("open failed");
        return std::to_string(act(s.handle, s));
      });
      EXPECT_TRUE(res.finished()) << res.how();
      return res.output;
    };
    // Gives record `r` values whose entries lie far beyond every other.
    auto movedAway = [](Player p) { return Player{p.id + 1000000, p.team + 1000, ""}; };

    std::map<uint32_t, Player> beforeTransaction;
    if (key == kWalkInRecordOrder)
      t.handle.startRecordOrder();
    else
      t.handle.startOfKey(key);
    for (size_t a = 0; a < script.size(); ++a) {
      const Act& act = script[a];
      SCOPED_TRACE("act " + std::to_string(a));
      const uint32_t neighbour = expected.reached(act.forwards);
      switch (act.what) {
        case Do::Next:
        case Do::Previous:
          for (int i = 0; i < act.times; ++i) {
            const uint32_t r = expected.reached(act.forwards);
            const int rc = act.forwards ? t.handle.next() : t.handle.previous();
            if (!r) {
              ASSERT_EQ(rc, Result::NoRecord) << "step " << i;
              continue;
            }
            ASSERT_EQ(rc, 0) << "step " << i;
            ASSERT_EQ(t.handle.currentRecord(), r) << "step " << i;
            ASSERT_EQ(t.id(), expected.living.at(r).id) << "step " << i;
            expected.at = expected.entryOf(r);
          }
          break;
        case Do::EndTest:
          EXPECT_EQ(act.forwards ? t.handle.atEnd() : t.handle.atStart(), neighbour == 0);
          break;
        case Do::AddBeside: {
          Player p = expected.beside(act.forwards, freshId++);
          expected.living[t.add(p)] = p;
          break;
        }
        case Do::RemoveCurrent: {
          ASSERT_TRUE(t.handle.recordCurrent());
          const uint32_t r = t.handle.currentRecord();
          ASSERT_EQ(t.handle.remove(), 0);
          expected.living.erase(r);
          break;
        }
        case Do::OtherRemoves:
        case Do::OtherMovesAway:
          ASSERT_NE(neighbour, 0u);
          ASSERT_EQ(other.handle.fetchRecord(neighbour), 0);
          if (act.what == Do::OtherRemoves) {
            ASSERT_EQ(other.handle.remove(), 0);
            expected.living.erase(neighbour);
          } else {
            Player p = movedAway(expected.living.at(neighbour));
            other.set(p);
            ASSERT_EQ(other.handle.change(), 0);
            expected.living[neighbour] = p;
          }
          break;
        case Do::Begin:
          ASSERT_EQ(transaction().join(*t.handle.pageFile()), 0);
          beforeTransaction = expected.living;
          break;
        case Do::RollBack:
          transaction().rollBack();
          expected.living = beforeTransaction;
          break;
        case Do::StationAdds: {
          Player p = expected.beside(act.forwards, freshId++);
          std::string r = station([&](TableHandle& h, Table& s) {
            s.set(p);
            return h.add() ? -1 : int(h.currentRecord());
          });
          ASSERT_GT(std::stoi(r), 0) << r;
          expected.living[uint32_t(std::stoi(r))] = p;
          break;
        }
        case Do::StationRemoves:
        case Do::StationMovesAway: {
          ASSERT_NE(neighbour, 0u);
          const bool remove = act.what == Do::StationRemoves;
          const Player moved = movedAway(expected.living.at(neighbour));
          EXPECT_EQ(station([&](TableHandle& h, Table& s) {
                      if (int rc = h.fetchRecord(neighbour)) return rc;
                      if (remove) return h.remove();
                      s.set(moved);
                      return h.change();
                    }),
                    "0");
          if (remove)
            expected.living.erase(neighbour);
          else
            expected.living[neighbour] = moved;
          break;
        }
      }
    }
  }
}

// A walk along a dynamic index, whose entries live in a private file: built again (a new
// file), the walk goes on from the entry it last reached.
TEST(SequenceSteps, AWalkAlongADynamicIndexGoesOnAfterTheIndexIsBuiltAgain) {
  Definition def = walkDefinition();
  def.keys.push_back(def.keys[kWalkByTeam]);
  def.keys.back().flags = KeyFlag::Dynamic | KeyFlag::Duplicates;
  const int dynamic = int(def.keys.size()) - 1;
  lktest::TempDir dir;
  Table t(dir.file("D.LKF"), TableHandle::kCreateAllowed, def);
  ASSERT_EQ(t.handle.open(kCreate), 0);
  for (int32_t id = 1; id <= 600; ++id) t.add({id, 0, ""});
  ASSERT_EQ(t.handle.buildDynamicIndex(dynamic, "W:ID"), 0);
  auto steps = [&](bool forwards, int n) {
    std::vector<int32_t> ids;
    for (int i = 0; i < n && (forwards ? t.handle.next() : t.handle.previous()) == 0; ++i)
      ids.push_back(t.id());
    return ids;
  };
  t.handle.startOfKey(dynamic);
  EXPECT_EQ(steps(true, 3), (std::vector<int32_t>{1, 2, 3}));
  ASSERT_EQ(t.handle.buildDynamicIndex(dynamic, "W:ID"), 0);
  EXPECT_EQ(steps(true, 2), (std::vector<int32_t>{4, 5}));
  EXPECT_EQ(steps(false, 1), (std::vector<int32_t>{4}));
  // Built again without 5 and 6: the walk passes over them.
  ASSERT_EQ(t.handle.buildDynamicIndex(dynamic, "W:ID",
                                       [](const uint8_t* record) {
                                         int32_t id;
                                         std::memcpy(&id, record, 4);
                                         return id != 5 && id != 6;
                                       }),
            0);
  EXPECT_EQ(steps(true, 2), (std::vector<int32_t>{7, 8}));
  EXPECT_EQ(steps(true, 600).size(), 600u - 8u);
  EXPECT_EQ(steps(false, 3), (std::vector<int32_t>{599, 598, 597}));
}

}  // namespace
}  // namespace larkspur

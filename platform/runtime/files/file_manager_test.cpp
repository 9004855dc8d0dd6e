// The file manager over the real engine library: real files in a scratch directory.
#include "platform/runtime/files/file_manager.h"

#include <gtest/gtest.h>

#include "platform/runtime/files/driver_services.h"
#include "platform/runtime/files/files_test_fixture.h"
#include "tests/support/child.h"

namespace runtime {
namespace {

using namespace runtime::testing;

class FileManager : public ::testing::Test {
 protected:
  FourFiles f;
  DataFile& teams() { return *f.teams; }
  int teamKey() { return teams().keyNumber("TEA:TEASYSIDKEY"); }
  void fetchTeam(int32_t id) {
    teams().clear();
    f.team.TEASYSID = id;
    ASSERT_EQ(teams().fetch(teamKey()), 0) << teams().lastError().text;
  }
};

TEST_F(FileManager, CreateAddFetchRewriteDeleteCountAndRebuild) {
  ASSERT_EQ(f.addTeam(1, 10, "Hawks"), 0);
  ASSERT_EQ(f.addTeam(1, 11, "Larks"), 0);
  ASSERT_EQ(f.addTeam(2, 12, "Wrens"), 0);
  EXPECT_EQ(teams().records(), 3);
  EXPECT_EQ(teams().entries(teams().keyNumber("tea:seasysidkey")), 3);

  fetchTeam(11);
  EXPECT_EQ(textOf(f.team.TEAMNAME), "Larks");
  f.team.WINLOSSPCT.set(*Decimal::parse("0.667"));
  setText(f.team.TEAMNAME, "Larks United");
  ASSERT_EQ(teams().rewrite(), 0);
  fetchTeam(11);
  EXPECT_EQ(textOf(f.team.TEAMNAME), "Larks United");
  EXPECT_EQ(f.team.WINLOSSPCT.value(), *Decimal::parse("0.667"));

  ASSERT_EQ(teams().remove(), 0);
  EXPECT_EQ(teams().records(), 2);
  teams().clear();
  f.team.TEASYSID = 11;
  EXPECT_EQ(teams().fetch(teamKey()), ErrorCode::RecordNotFound);

  // Keys rebuilt from the records, the file closed meanwhile, and the data still there.
  ASSERT_EQ(teams().close(), 0);
  ASSERT_EQ(teams().rebuildKeys(), 0) << teams().lastError().text;
  ASSERT_EQ(teams().open(), 0);
  EXPECT_EQ(teams().entries(teamKey()), 2);
  fetchTeam(12);
  EXPECT_EQ(textOf(f.team.TEAMNAME), "Wrens");
  // Appended records lack their index entries until the keys are rebuilt.
  teams().clear();
  f.team.TEASYSID = 13;
  ASSERT_EQ(teams().append(), 0);
  EXPECT_EQ(teams().entries(teamKey()), 2);
  ASSERT_EQ(teams().close(), 0);
  // The next open says a key must be rebuilt, and leaves the table open and usable.
  EXPECT_EQ(teams().open(), ErrorCode::KeyInvalid);
  EXPECT_TRUE(teams().isOpen());
  EXPECT_EQ(teams().records(), 3);
  ASSERT_EQ(teams().close(), 0);
  ASSERT_EQ(teams().rebuildKeys(), 0);
  ASSERT_EQ(teams().open(), 0);
  EXPECT_EQ(teams().entries(teamKey()), 3);
}

TEST_F(FileManager, SequencesInRecordAndKeyOrder) {
  ASSERT_EQ(f.addTeam(1, 30, "Crows"), 0);
  ASSERT_EQ(f.addTeam(2, 10, "Hawks"), 0);
  ASSERT_EQ(f.addTeam(1, 20, "Larks"), 0);
  auto walk = [&](bool forwards) {
    std::string names;
    while ((forwards ? teams().next() : teams().previous()) == 0)
      names += textOf(f.team.TEAMNAME) + " ";
    EXPECT_EQ(teams().lastError().code, ErrorCode::NoRecord);
    return names;
  };
  ASSERT_EQ(teams().setPhysical(), 0);
  EXPECT_EQ(walk(true), "Crows Hawks Larks ");
  ASSERT_EQ(teams().setKey(teamKey()), 0);
  EXPECT_EQ(walk(true), "Hawks Larks Crows ");
  ASSERT_EQ(teams().setKey(teamKey()), 0);
  EXPECT_EQ(walk(false), "Crows Larks Hawks ");
  // From key values: season 1 and the name "L": Larks, then season 2.
  int seaName = teams().keyNumber("TEA:SEANAMEKEY");
  teams().clear();
  f.team.SEASYSID = 1;
  setText(f.team.TEAMNAME, "l");
  ASSERT_EQ(teams().setKeyFromValues(seaName), 0);
  EXPECT_EQ(walk(true), "Larks Hawks ");

  // A position returns the sequence to its record.
  fetchTeam(20);
  std::string at = teams().position(teamKey());
  ASSERT_FALSE(at.empty());
  ASSERT_EQ(teams().setKey(teamKey()), 0);
  ASSERT_EQ(teams().next(), 0);
  ASSERT_EQ(teams().setFromPosition(teamKey(), at), 0);
  EXPECT_EQ(walk(true), "Larks Crows ");
  teams().clear();
  ASSERT_EQ(teams().fetchPosition(0, at.substr(0, 4)), 0);  // its record-order part
  EXPECT_EQ(textOf(f.team.TEAMNAME), "Larks");
}

TEST_F(FileManager, FieldsByNameInAnyCase) {
  teams().clear();
  EXPECT_TRUE(teams().set("tea:TeamName", std::string("Hawks")));
  EXPECT_TRUE(teams().set("TEA:WINLOSSPCT", *Decimal::parse("0.5")));
  EXPECT_TRUE(teams().set("Tea:EraCalc", int64_t(7)));
  EXPECT_EQ(textOf(f.team.TEAMNAME), "Hawks");
  EXPECT_EQ(int(f.team.ERACALC), 7);  // a packed member: compared by value
  EXPECT_EQ(compareValues(*teams().get("TEA:WINLOSSPCT"), *Decimal::parse("0.500")), 0);
  EXPECT_FALSE(teams().get("TEA:NOSUCH"));
  EXPECT_FALSE(teams().set("TEA:NOSUCH", int64_t(1)));

  Bindings names;
  teams().bindFields(names);
  std::string error;
  auto filter = Filter::compile("tea:teamname = 'Hawks' AND TEA:EraCalc > 0", names, &error);
  ASSERT_TRUE(filter) << error;
  EXPECT_TRUE(filter->matches());
  setText(f.team.TEAMNAME, "Larks");  // the names read the buffer as it is now
  EXPECT_FALSE(filter->matches());
}

TEST_F(FileManager, AValueThatDoesNotFitItsFieldIsRefusedAndTheRecordKept) {
  struct Case {
    const char* field;
    Value value;
    bool fits;
  } cases[] = {
      {"TEA:ERACALC", int64_t(32767), true},
      {"TEA:ERACALC", int64_t(32768), false},
      {"TEA:ERACALC", int64_t(-32769), false},
      {"TEA:GAMESLOST", int64_t(2147483648LL), false},
      {"TEA:GAMESLOST", *Decimal::parse("2.5"), false},
      {"TEA:GAMESLOST", *Decimal::parse("2.000"), true},
      {"TEA:WINLOSSPCT", *Decimal::parse("99.999"), true},
      {"TEA:WINLOSSPCT", *Decimal::parse("100"), false},
      // Text into a number field: taken when it is a number that fits, never read as 0.
      {"TEA:GAMESLOST", std::string(" 12"), true},
      {"TEA:GAMESLOST", std::string("twelve"), false},
      {"TEA:GAMESLOST", std::string("2.5"), false},
      {"TEA:ERACALC", std::string("40000"), false},
      {"TEA:WINLOSSPCT", std::string("0.5x"), false},
      {"TEA:WINLOSSPCT", std::string("0.750"), true},
      {"TEA:TEAMNAME", std::string(40, 'x'), true},  // cut to its 25 characters
  };
  for (const Case& c : cases) {
    teams().clear();
    TeamRecord before = f.team;
    EXPECT_EQ(teams().set(c.field, c.value), c.fits) << c.field << " " << toText(c.value);
    if (!c.fits) {
      EXPECT_EQ(std::memcmp(&before, &f.team, sizeof before), 0) << c.field;
    }
  }
  EXPECT_EQ(std::string(f.team.TEAMNAME, 25), std::string(25, 'x'));
}

// Each error reaches the caller with its number and text; the program's messages read them
// from lastFileError().
TEST_F(FileManager, ErrorsReachTheCallerWithTheirTexts) {
  ASSERT_EQ(f.addTeam(1, 10, "Hawks"), 0);

  // 2: a file that was never created.
  TeamRecord other{};
  FileDeclaration missing = teamsDeclaration(f.path(), &other);
  missing.name = f.path() + "/NOFILE";
  DataFile absent(missing);
  EXPECT_EQ(absent.open(), ErrorCode::FileNotFound);
  EXPECT_EQ(absent.lastError().text, "File Not Found");
  EXPECT_EQ(lastFileError().code, 2);

  // 37: not open.
  EXPECT_EQ(absent.next(), ErrorCode::NotOpen);
  EXPECT_EQ(absent.lastError().text, "File Not Open");

  // 33: no current record, no further record.
  ASSERT_EQ(teams().setKey(teamKey()), 0);
  ASSERT_EQ(teams().next(), 0);
  EXPECT_EQ(teams().next(), ErrorCode::NoRecord);
  EXPECT_EQ(teams().lastError().text, "Record Not Available");
  EXPECT_EQ(teams().rewrite(), ErrorCode::NoRecord);

  // 40: a duplicate of the unique key; nothing stored.
  EXPECT_EQ(f.addTeam(1, 10, "Again"), ErrorCode::DuplicateKey);
  EXPECT_EQ(teams().lastError().text, "Creates Duplicate Key");
  EXPECT_EQ(teams().records(), 1);
  // Success clears the last error.
  EXPECT_EQ(teams().lastError().code, 0);
  EXPECT_EQ(lastFileError().code, 0);

  // 52: already open; the first open stays usable.
  EXPECT_EQ(teams().open(), ErrorCode::AlreadyOpen);
  EXPECT_EQ(teams().lastError().text, "File Already Open");
  EXPECT_EQ(teams().records(), 1);

  // 47: a declaration that does not match the stored one.
  FileDeclaration changed = teamsDeclaration(f.path(), &other);
  changed.fields[2].size = 20;
  DataFile mismatched(changed);
  EXPECT_EQ(mismatched.open(), ErrorCode::InvalidFile);
  EXPECT_EQ(mismatched.lastError().text, "Invalid Record Declaration");

  // A file that is not a Larkspur file is an invalid file too, with the engine's reason.
  lktest::writeBytes(f.path() + "/JUNK.LKF", std::string(4096, 'j'));
  FileDeclaration junkDecl = teamsDeclaration(f.path(), &other);
  junkDecl.name = f.path() + "/JUNK";
  DataFile junk(junkDecl);
  EXPECT_EQ(junk.open(), ErrorCode::InvalidFile);
  EXPECT_EQ(junk.lastError().engineCode, 36);
  EXPECT_EQ(junk.lastError().engineText, "Not A Larkspur File");

  // 90: the engine's own error, with its code and text.
  FileDeclaration odd = teamsDeclaration(f.path(), &other);
  odd.name = f.path() + "/ODD";
  odd.fields[3].type = FieldType(99);
  DataFile unsupported(odd);
  EXPECT_EQ(unsupported.create(), ErrorCode::DriverError);
  EXPECT_EQ(unsupported.lastError().text, "File Driver Error");
  EXPECT_EQ(unsupported.lastError().engineCode, 79);
  EXPECT_EQ(unsupported.lastError().engineText, "Unsupported Data Type");
  EXPECT_EQ(lastFileError().engineCode, 79);

  // Creating a file whose declaration does not allow it.
  FileDeclaration locked = teamsDeclaration(f.path(), &other);
  locked.name = f.path() + "/NOCREATE";
  locked.attributes = 0x18;
  DataFile noCreate(locked);
  EXPECT_EQ(noCreate.create(), 54);
  EXPECT_EQ(noCreate.lastError().text, "File Creation Not Allowed");
}

// 89: a record read under watch and changed through a second handle since.
TEST_F(FileManager, RewriteOfAWatchedRecordChangedByAnotherHandleIsRefused) {
  ASSERT_EQ(f.addTeam(1, 10, "Hawks"), 0);
  teams().clear();
  f.team.TEASYSID = 10;
  teams().watch();
  ASSERT_EQ(teams().fetch(teamKey()), 0);

  TeamRecord theirs{};
  DataFile second(teamsDeclaration(f.path(), &theirs));
  ASSERT_EQ(second.open(), 0);
  theirs.TEASYSID = 10;
  ASSERT_EQ(second.fetch(second.keyNumber("TEA:TEASYSIDKEY")), 0);
  setText(theirs.TEAMNAME, "Their Hawks");
  ASSERT_EQ(second.rewrite(), 0);

  setText(f.team.TEAMNAME, "Our Hawks");
  EXPECT_EQ(teams().rewrite(), ErrorCode::Changed);
  EXPECT_EQ(teams().lastError().text, "Record Changed By Another Station");
  fetchTeam(10);
  EXPECT_EQ(textOf(f.team.TEAMNAME), "Their Hawks");
  // Without a watch the same rewrite goes through.
  setText(f.team.TEAMNAME, "Our Hawks");
  EXPECT_EQ(teams().rewrite(), 0);
}

TEST_F(FileManager, DuplicateTestNameAndDriverTexts) {
  ASSERT_EQ(f.addTeam(1, 10, "Hawks"), 0);
  // The current record does not duplicate itself.
  EXPECT_FALSE(teams().duplicate());
  teams().clear();
  f.team.TEASYSID = 99;
  ASSERT_EQ(teams().fetch(teamKey()), ErrorCode::RecordNotFound);  // no record current now
  f.team.TEASYSID = 10;
  EXPECT_TRUE(teams().duplicate());
  EXPECT_TRUE(teams().duplicate(teamKey()));
  EXPECT_FALSE(teams().duplicate(teams().keyNumber("TEA:SEASYSIDKEY")));  // allows duplicates
  f.team.TEASYSID = 11;
  EXPECT_FALSE(teams().duplicate());

  EXPECT_EQ(teams().name(), f.path() + "/TEAMS.LKF");
  ASSERT_EQ(teams().close(), 0);
  EXPECT_EQ(teams().name(), f.path() + "/TEAMS");  // the declared name while closed
  ASSERT_EQ(teams().open(), 0);
  EXPECT_EQ(teams().send("NOSUCHOPTION"), "SEND arg not recognised");
}

TEST_F(FileManager, TransactionsOverSeveralFiles) {
  teams().send("TCF=" + f.path() + "/larkspur.tcf");
  std::vector<DataFile*> set{f.teams.get(), f.games.get()};
  int rc = beginTransaction(set, 2);
  if (rc == ErrorCode::DriverError && lastFileError().engineCode == 80)
    GTEST_SKIP() << "the engine does not answer table locks and transactions yet";
  ASSERT_EQ(rc, 0) << lastFileError().text;
  EXPECT_EQ(beginTransaction(set, 2), ErrorCode::TransactionActive);
  ASSERT_EQ(f.addTeam(1, 10, "Hawks"), 0);
  ASSERT_EQ(f.addGame(1, 10, 100, "Larks"), 0);
  ASSERT_EQ(rollbackTransaction(), 0);
  EXPECT_EQ(teams().records(), 0);
  EXPECT_EQ(f.games->records(), 0);

  ASSERT_EQ(beginTransaction(set, 2), 0);
  ASSERT_EQ(f.addTeam(1, 10, "Hawks"), 0);
  ASSERT_EQ(f.addGame(1, 10, 100, "Larks"), 0);
  ASSERT_EQ(commitTransaction(), 0) << lastFileError().text;
  EXPECT_EQ(teams().records(), 1);
  EXPECT_EQ(f.games->records(), 1);
  // Nothing stays locked: the files can be closed and begin again.
  EXPECT_EQ(commitTransaction(), ErrorCode::DriverError);
  ASSERT_EQ(f.games->close(), 0);
  ASSERT_EQ(f.games->open(), 0);
}

TEST_F(FileManager, AStreamBatchAddsManyRecordsAndEndsWithThemStored) {
  ASSERT_EQ(teams().beginStream(), 0);
  for (int i = 1; i <= 300; ++i) ASSERT_EQ(f.addTeam(1, i, "Batch"), 0) << i;
  ASSERT_EQ(teams().endStream(), 0) << teams().lastError().text;
  TeamRecord theirs{};
  DataFile second(teamsDeclaration(f.path(), &theirs));
  ASSERT_EQ(second.open(), 0);
  EXPECT_EQ(second.records(), 300);
}

// A record held by another process can be neither held nor changed here until it is released.
TEST(FileManagerSharing, ARecordHeldByAnotherProcess) {
  FourFiles f(false);
  ASSERT_EQ(f.teams->create(), 0);
  ASSERT_EQ(f.teams->open(), 0);
  ASSERT_EQ(f.addTeam(1, 10, "Hawks"), 0);
  ASSERT_EQ(f.teams->close(), 0);
  lktest::Spawned child([&](int in, int out) {
    TeamRecord rec{};
    DataFile theirs(teamsDeclaration(f.path(), &rec));
    rec.TEASYSID = 10;
    if (theirs.open()) return lktest::sendLine(out, "failed\n");
    theirs.hold();
    if (theirs.fetch(theirs.keyNumber("TEA:TEASYSIDKEY"))) return lktest::sendLine(out, "failed\n");
    lktest::sendLine(out, "held\n");
    lktest::Spawned::readLineFrom(in, 20000);
    theirs.release();
    lktest::sendLine(out, "released\n");
    lktest::Spawned::readLineFrom(in, 20000);
  });
  ASSERT_EQ(child.next(), "held");
  ASSERT_EQ(f.teams->open(), 0);
  int key = f.teams->keyNumber("TEA:TEASYSIDKEY");
  f.team.TEASYSID = 10;
  ASSERT_EQ(f.teams->fetch(key), 0);  // reading without a hold is fine
  setText(f.team.TEAMNAME, "Mine");
  EXPECT_EQ(f.teams->rewrite(), ErrorCode::AccessDenied);
  f.teams->hold(0);
  EXPECT_EQ(f.teams->fetch(key), ErrorCode::RecordHeld);
  EXPECT_EQ(f.teams->lastError().text, "Record Is Already Held");
  child.send("release");
  ASSERT_EQ(child.next(), "released");
  ASSERT_EQ(f.teams->fetch(key), 0);  // the hold request stays until a fetch gets the record
  setText(f.team.TEAMNAME, "Mine");
  EXPECT_EQ(f.teams->rewrite(), 0);
  EXPECT_EQ(f.teams->release(), 0);
  child.send("stop");
}

// Records added by another process appear to this one's next read.
TEST(FileManagerSharing, RecordsAddedByAnotherProcessAreSeen) {
  FourFiles f(false);
  ASSERT_EQ(f.teams->create(), 0);
  lktest::Spawned child([&](int in, int out) {
    TeamRecord rec{};
    DataFile theirs(teamsDeclaration(f.path(), &rec));
    if (theirs.open()) return lktest::sendLine(out, "open failed\n");
    lktest::sendLine(out, "ready\n");
    while (lktest::Spawned::readLineFrom(in, 20000) == "add") {
      rec.SEASYSID = 1;
      rec.TEASYSID += 1;
      setText(rec.TEAMNAME, "Theirs");
      lktest::sendLine(out, theirs.add() ? "failed\n" : "added\n");
    }
  });
  ASSERT_EQ(child.next(), "ready");
  ASSERT_EQ(f.teams->open(), 0);
  EXPECT_EQ(f.teams->records(), 0);
  child.send("add");
  ASSERT_EQ(child.next(), "added");
  child.send("add");
  ASSERT_EQ(child.next(), "added");
  EXPECT_EQ(f.teams->records(), 2);
  ASSERT_EQ(f.teams->setKey(f.teams->keyNumber("TEA:TEASYSIDKEY")), 0);
  ASSERT_EQ(f.teams->previous(), 0);
  EXPECT_EQ(f.team.TEASYSID, 2);
  child.send("stop");
}

// While a transaction waits for another station's lock the message queue runs, and another
// window may try to start a transaction of its own: that one is refused, the waiting one goes
// on, and a start that fails leaves alone the locks it did not take.
TEST(FileManagerSharing, AStartOfATransactionIsNotInterleavedWithAnother) {
  FourFiles f;
  f.teams->send("TCF=" + f.path() + "/larkspur.tcf");
  lktest::Spawned child([&](int in, int out) { holdTableLock(f.games->declaration(), in, out); });
  ASSERT_EQ(child.next(), "locked");

  int nested = -1;
  setPump([&] {
    if (nested != -1) return;
    nested = beginTransaction({f.stats.get()}, 1);
    child.send("unlock");
  });
  const int rc = beginTransaction({f.teams.get(), f.games.get()}, 10);
  setPump(nullptr);
  EXPECT_EQ(nested, ErrorCode::TransactionActive);
  ASSERT_EQ(rc, 0) << lastFileError().text;
  ASSERT_EQ(child.next(), "unlocked");
  ASSERT_EQ(f.addTeam(1, 10, "Hawks"), 0);
  ASSERT_EQ(commitTransaction(), 0) << lastFileError().text;
  EXPECT_EQ(f.teams->records(), 1);
  // The refused start took no lock: the stats file can be locked and unlocked as usual.
  EXPECT_EQ(f.stats->lock(0), 0);
  EXPECT_EQ(f.stats->unlock(), 0);

  // A file this process has locked for itself stays locked when a start fails on it.
  ASSERT_EQ(f.games->lock(0), 0);
  EXPECT_NE(beginTransaction({f.teams.get(), f.games.get()}, 0), 0);
  EXPECT_EQ(f.games->unlock(), 0) << "the failed start released a lock it had not taken";
  EXPECT_NE(f.teams->unlock(), 0) << "the failed start kept a lock it had taken";
  child.send("stop");
}

}  // namespace
}  // namespace runtime

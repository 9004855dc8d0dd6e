// The game form and the per-game form, driven as a person drives them: the team's won/lost
// record through a season of adds, changes and deletes, the delete inside the game form, the
// team put back when the game cannot be written, and the per-game figures with their sums.
#include "app/records/game_forms.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <QTabWidget>

#include "app/dictionary/record_buffers.h"
#include "app/forms/form_test_support.h"
#include "app/shell/data_files.h"
#include "app/shell/globals.h"
#include "app/shell/referential_integrity.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/picture.h"
#include "tests/support/child.h"

namespace app {
namespace {

using testing::Captions;
using testing::Click;
using testing::RunUntil;
using testing::Settle;
using testing::Titled;
using testing::TypeInto;

constexpr int32_t kTeam = 10;

// Each helper drives a form the same way: prime the shared record buffer, start the procedure,
// type and click, then run the event loop until `done` is set. The helpers work on the global
// buffers TEA and GAM, so calling one overwrites whatever a test still had there.
class GameForms : public testing::FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    // A message is answered by its caption from `answers`; one not listed gets its default button,
    // or OK when it has none. A test therefore sets only the answers that differ, and must set
    // them before the click that brings up the message.
    responder_.answerMessage = [this](const runtime::MessageShown& m) -> int32_t {
      auto it = answers.find(m.caption);
      if (it != answers.end()) return it->second;
      return m.defaultButton ? m.defaultButton : runtime::ButtonOk;
    };
    files.emplace(
        std::initializer_list<FileId>{FileId::Teams, FileId::Games, FileId::Stats, FileId::Roster});
    // Only the counts are stored here, not the percentage. That is why tests that leave the team
    // untouched expect "0.000" beside 2-2, and a real percentage appears only after a game has
    // moved the record.
    addTeam(kTeam, "Hawks", 2, 2);
    Glo.SeaSysid = 1;
    Glo.TeaSysid = kTeam;
  }
  void TearDown() override {
    // The files are closed while the base fixture is still up, which is why they sit in an
    // optional and not in a plain member.
    files.reset();
    FrameTest::TearDown();
  }

  // Played is derived as won + lost + ties, so 2-2 without ties is stored as 4 games. The new team
  // stays in the TEA buffer afterwards.
  void addTeam(int32_t id, const char* name, int16_t won, int32_t lost, int16_t ties = 0) {
    dataFile(FileId::Teams).clear();
    TEA.SEASYSID = 1;
    TEA.TEASYSID = id;
    TEA.TEAMNAME = name;
    TEA.GAMESWON = won;
    TEA.GAMESLOST = lost;
    TEA.GAMESPLAYED = int16_t(won + lost + ties);
    ASSERT_EQ(dataFile(FileId::Teams).add(), 0);
  }
  // Returns with the form open, not finished: the procedure waits inside the form until a button
  // ends it. `response` belongs to this run only once `done` is true; before that it still holds
  // the previous run's value.
  void startForm(
      int32_t request, runtime::ProcedureFunction form = [] { return UpdateGames(); }) {
    Glo.Request = request;
    done = false;
    runtime::Start([this, form]() -> runtime::Procedure {
      co_await form();
      response = Glo.Response;
      done = true;
    });
    Settle(10);
  }
  // The window is looked up by title on every call, so a pointer is never kept across a click that
  // may close it. Null means that no form is open, which tests use to tell a refusal from a
  // finished save.
  runtime::Window* form() {
    for (const char* t : {"Adding New Game", "Changing Game Record", "Deleting Game Record",
                          "Adding Player Stats", "Changing Player Stats"})
      if (runtime::Window* w = Titled(t)) return w;
    return nullptr;
  }
  void typeScore(int runsFor, int runsAgainst) {
    TypeInto(form(), GameForm::RunsFor, QString::number(runsFor));
    TypeInto(form(), GameForm::RunsAgainst, QString::number(runsAgainst));
  }
  // A game of the team added through the form, as the games window primes it.
  int32_t addGame(int runsFor, int runsAgainst, const char* opponent = "Eagles",
                  int32_t team = kTeam) {
    // The buffer is emptied first so that nothing of an earlier game leaks into the new one; the
    // team is the only value the caller supplies.
    dataFile(FileId::Games).clear();
    GAM.TEASYSID = team;
    startForm(Req::Insert);
    EXPECT_NE(form(), nullptr);
    // A missing form is reported as a failure above, and 0 is returned because a fatal assertion
    // cannot be used in a function that returns a value.
    if (!form()) return 0;
    TypeInto(form(), GameForm::Opponent, opponent);
    typeScore(runsFor, runsAgainst);
    Click(form(), GameForm::Ok);
    EXPECT_TRUE(RunUntil([&] { return done; }));
    // The buffer still holds the game just saved, so its number is taken from there without
    // another read.
    return GAM.GAMSYSID;
  }
  // The game into its buffer, under watch, as the list reads it for the form.
  void readGame(int32_t id) {
    dataFile(FileId::Games).clear();
    GAM.GAMSYSID = id;
    // The watch has to be set before the fetch it applies to. It is what lets the later save
    // notice that another station rewrote the game in between.
    dataFile(FileId::Games).watch();
    ASSERT_EQ(dataFile(FileId::Games).fetch(GamKey::GAMSYSIDKEY), 0);
  }
  void changeGame(int32_t id, int runsFor, int runsAgainst) {
    readGame(id);
    startForm(Req::Change);
    ASSERT_NE(form(), nullptr);
    typeScore(runsFor, runsAgainst);
    Click(form(), GameForm::Ok);
    ASSERT_TRUE(RunUntil([&] { return done; }));
  }
  void deleteGame(int32_t id, int32_t answer = runtime::ButtonYes) {
    readGame(id);
    startForm(Req::Delete);
    ASSERT_NE(form(), nullptr);
    // Set before the click, because the question is asked and answered while the click is being
    // handled.
    answers["Confirm Delete"] = answer;
    Click(form(), GameForm::Ok);
    ASSERT_TRUE(RunUntil([&] { return done; }));
  }
  // The percentage is compared as text, so a step must match to the third decimal, rounding
  // included: 2 of 3 is "0.667".
  struct Record {
    int won, lost, played;
    std::string percentage;
    friend bool operator==(const Record&, const Record&) = default;
    friend std::ostream& operator<<(std::ostream& o, const Record& r) {
      return o << r.won << "-" << r.lost << " of " << r.played << " " << r.percentage;
    }
  };
  Record team(int32_t id = kTeam) {
    // The team is read through a separate handle into a local record. The shared TEA buffer and
    // file position, which an open form may be using, stay as they were, and the figures come from
    // the file and not from memory.
    TeamsRecord t{};
    runtime::FileDeclaration decl = declaration(FileId::Teams);
    decl.record = reinterpret_cast<uint8_t*>(&t);
    runtime::DataFile mine(decl);
    EXPECT_EQ(mine.open(), 0);
    t.TEASYSID = id;
    EXPECT_EQ(mine.fetch(TeaKey::TEASYSIDKEY), 0);
    return {t.GAMESWON, t.GAMESLOST, t.GAMESPLAYED, t.WINLOSSPCT.value().toString()};
  }
  std::string outcome(int32_t id) {
    // Reads the game again from the file, so GAM is overwritten and a watch is set on it as a side
    // effect.
    readGame(id);
    return GAM.OUTCOME.clipped();
  }
  int32_t records(FileId f) { return dataFile(f).records(); }
  // A won game 5 to 3 read for changing, which `other` then rewrites; 2 to 3 typed.
  void changeAWinToALossChangedElsewhere(lktest::Spawned& other) {
    // The number 1 is required, not incidental: the other station always rewrites game 1, so this
    // must be the first game in an empty file.
    ASSERT_EQ(addGame(5, 3), 1);
    readGame(1);
    startForm(Req::Change);
    ASSERT_NE(form(), nullptr);
    other.send("change");
    // Waiting for the reply fixes the order: read here, rewrite there, save here. Without it the
    // save could come before the other station's change and meet no conflict.
    ASSERT_EQ(other.next(), "changed");
    typeScore(2, 3);
  }

  // Holds the files open for the length of a test; reset in TearDown.
  std::optional<FileUse> files;
  // Button to press for each message caption.
  std::map<std::string, int32_t> answers;
  bool done = false;
  int32_t response = 0;
};

TEST_F(GameForms, TheTeamsRecordFollowsEveryAddChangeAndDelete) {
  struct Step {
    const char* what;
    char action;  // 'a' add a game, 'c' change the last one, 'd' delete it
    int runsFor, runsAgainst;
    const char* outcome;
    Record after;
  };
  // Each step starts from the record the one before it left, so the order matters. Ties count as
  // played but stay out of the percentage: 2-3 with one tie is 6 played and 2 / 5 = 0.400, not 2 /
  // 6.
  const Step steps[] = {
      {"a win added", 'a', 5, 3, "Won", {3, 2, 5, "0.600"}},
      {"changed to a loss", 'c', 2, 3, "Lost", {2, 3, 5, "0.400"}},
      {"the loss deleted", 'd', 0, 0, "", {2, 2, 4, "0.500"}},
      {"a tie added", 'a', 0, 0, "Tie", {2, 2, 5, "0.500"}},
      {"the tie changed to a win", 'c', 4, 1, "Won", {3, 2, 5, "0.600"}},
      {"the win changed to a tie", 'c', 1, 1, "Tie", {2, 2, 5, "0.500"}},
      {"the tie changed to a loss", 'c', 1, 6, "Lost", {2, 3, 5, "0.400"}},
      {"a second tie added", 'a', 3, 3, "Tie", {2, 3, 6, "0.400"}},
      {"the tie deleted", 'd', 0, 0, "", {2, 3, 5, "0.400"}},
  };
  int32_t game = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    // The number is kept for the change and delete steps that follow. Deleting the second tie
    // therefore leaves the first added tie, by then changed to a loss, in the file.
    if (s.action == 'a') game = addGame(s.runsFor, s.runsAgainst);
    if (s.action == 'c') changeGame(game, s.runsFor, s.runsAgainst);
    if (s.action == 'd') deleteGame(game);
    EXPECT_EQ(response, Resp::Completed);
    EXPECT_EQ(team(), s.after);
    // An empty outcome marks a delete, after which there is no game left to read.
    if (*s.outcome) {
      EXPECT_EQ(outcome(game), s.outcome);
    }
  }
  // A won game deleted from a 3-1 team.
  addTeam(11, "Owls", 2, 1);
  const int32_t won = addGame(7, 2, "Larks", 11);
  // 3 won of 4 decided games gives 0.750; taking the win away leaves 2 of 3, rounded to 0.667.
  EXPECT_EQ(team(11), (Record{3, 1, 4, "0.750"}));
  deleteGame(won);
  EXPECT_EQ(team(11), (Record{2, 1, 3, "0.667"}));
  EXPECT_EQ(records(FileId::Games), 1);  // the Hawks' last loss
}

TEST_F(GameForms, ANewGameIsNumberedWithTodayAndLeagueAndCancellingLeavesNothing) {
  dataFile(FileId::Games).clear();
  GAM.TEASYSID = kTeam;
  startForm(Req::Insert);
  ASSERT_NE(form(), nullptr);
  // The number is given out before anything is typed, and the first game in an empty file gets 1.
  EXPECT_EQ(GAM.GAMSYSID, 1);
  EXPECT_EQ(records(FileId::Games), 1);  // in the file while the form is open
  EXPECT_EQ(form()->title(), "Adding New Game");
  EXPECT_EQ(form()->text(GameForm::Tab), "Hawks Game Information");
  EXPECT_EQ(runtime::clip(form()->text(GameForm::Date)),
            runtime::formatValue("d2", runtime::Value(int64_t{runtime::today()})));
  EXPECT_EQ(runtime::clip(runtime::toText(form()->value(GameForm::GameType))), "League");
  EXPECT_EQ(form()->focus(), GameForm::Date);
  Click(form(), GameForm::Cancel);
  ASSERT_TRUE(RunUntil([&] { return done; }));
  EXPECT_EQ(response, Resp::Cancelled);
  // Cancelling has to remove the record that was added to reserve the number, or an empty game
  // would be left behind.
  EXPECT_EQ(records(FileId::Games), 0);
  EXPECT_EQ(team(), (Record{2, 2, 4, "0.000"}));
}

TEST_F(GameForms, ANewGameTakesItsTeamsSeasonSoTheSeasonsKeyFindsIt) {
  addTeam(12, "Wrens", 0, 0);
  // Empties the buffer that addTeam filled, so the season cannot simply be left over from it in
  // TEA.
  dataFile(FileId::Teams).clear();
  const int32_t game = addGame(1, 0, "Eagles", 12);
  readGame(game);
  EXPECT_EQ(GAM.SEASYSID, 1);
  GAM.SEASYSID = 1;
  // GAM still holds the game just read, so the key is positioned at that game's own place and the
  // next read must return it. A game stored without its season would sit elsewhere in this key.
  ASSERT_EQ(dataFile(FileId::Games).setKeyFromValues(GamKey::SEASYSIDKEY), 0);
  ASSERT_EQ(dataFile(FileId::Games).next(), 0);
  EXPECT_EQ(GAM.GAMSYSID, game);
}

TEST_F(GameForms, ScoresAndDatesOutsideTheirRangesAreRefusedAndTheFormStaysOpen) {
  dataFile(FileId::Games).clear();
  GAM.TEASYSID = kTeam;
  startForm(Req::Insert);
  ASSERT_NE(form(), nullptr);
  TypeInto(form(), GameForm::RunsFor, "7");
  // The date the form filled in, kept to show later that neither bad date replaced it.
  const int32_t date = GAM.DATE;
  // A keystroke a two-digit score cannot hold beeps and is not taken; a date that is no day of
  // the calendar beeps when the field is left, stays shown as typed, and is not stored.
  struct Bad {
    int control;
    const char* typed;
    const char* shown;
    int beeps;
  };
  // Refused keystrokes are dropped one by one and the rest are kept: "100" loses its last 0 and
  // leaves 10, "-1" loses the minus and leaves 1, "120" leaves 12. Each case expects exactly one
  // beep.
  for (Bad b :
       {Bad{GameForm::RunsFor, "100", "10", 1}, Bad{GameForm::RunsAgainst, "-1", "1", 1},
        Bad{GameForm::Innings, "120", "12", 1}, Bad{GameForm::Date, "02/30/1997", "02/30/1997", 1},
        Bad{GameForm::Date, "13/45/2026", "13/45/2026", 1}}) {
    SCOPED_TRACE(b.typed);
    // Counted afresh for each case, so a beep from the case before cannot pass for this one's.
    responder_.beeps = 0;
    TypeInto(form(), b.control, b.typed);
    ASSERT_NE(form(), nullptr);
    EXPECT_EQ(responder_.beeps, b.beeps);
    EXPECT_EQ(runtime::clip(form()->text(b.control)), b.shown);
  }
  // The shortened scores are what reached the record, while the date is still the one the form
  // began with although the field shows something else.
  EXPECT_EQ(GAM.RUNSFOR, 10);
  EXPECT_EQ(GAM.RUNSAGAINST, 1);
  EXPECT_EQ(GAM.INNINGS, 12);
  EXPECT_EQ(GAM.DATE, date);
  // OK refuses the date again and writes nothing.
  Click(form(), GameForm::Ok);
  ASSERT_NE(form(), nullptr);
  EXPECT_EQ(form()->focus(), GameForm::Date);
  EXPECT_EQ(runtime::clip(form()->text(GameForm::Date)), "13/45/2026");
  // Cancelling after typing brings up a question; No gives up the entry, and the reserved record
  // goes with it.
  answers["Update Cancelled"] = runtime::ButtonNo;
  Click(form(), GameForm::Cancel);
  ASSERT_TRUE(RunUntil([&] { return done; }));
  EXPECT_EQ(records(FileId::Games), 0);
  EXPECT_EQ(team(), (Record{2, 2, 4, "0.000"}));
}

TEST_F(GameForms, TheDeleteAsksInItsWindowAndNoKeepsGameAndTeam) {
  const int32_t game = addGame(5, 3);
  readGame(game);
  startForm(Req::Delete);
  ASSERT_NE(form(), nullptr);
  EXPECT_EQ(form()->title(), "Deleting Game Record");
  testing::Shot(form(), "game_form_delete");
  EXPECT_EQ(form()->text(GameForm::Ok), "Delete");
  // In a delete the fields are for reading only.
  for (int field : {GameForm::Date, GameForm::GameType, GameForm::Opponent, GameForm::RunsFor})
    EXPECT_FALSE(form()->enabled(field));
  EXPECT_EQ(form()->controlWidget(GameForm::Ok)->toolTip().toStdString(), "Delete This Record");
  EXPECT_EQ(form()->controlWidget(GameForm::Cancel)->toolTip().toStdString(),
            "Cancel Record Deletion");
  answers["Confirm Delete"] = runtime::ButtonNo;
  // Forgets what the add may have shown, so the count below covers the delete alone.
  responder_.messages.clear();
  Click(form(), GameForm::Ok);
  ASSERT_TRUE(RunUntil([&] { return done; }));
  ASSERT_EQ(responder_.messages.size(), 1u);
  // The question names the game from its own data: team, opponent and today's date, which the form
  // had filled in. No statistics were entered, hence "no game lines".
  EXPECT_EQ(responder_.messages[0].text,
            "You selected to Delete this record. Are you sure?\n\nGame: Hawks vs. Eagles on " +
                runtime::formatValue("d2", runtime::Value(int64_t{runtime::today()})) +
                ", with no game lines.");
  EXPECT_EQ(responder_.messages[0].defaultButton, runtime::ButtonYes);
  EXPECT_EQ(response, Resp::Cancelled);
  EXPECT_EQ(records(FileId::Games), 1);
  // The win added at the start still counts: 2-2 became 3-2, and answering No took nothing back.
  EXPECT_EQ(team(), (Record{3, 2, 5, "0.600"}));
}

// Another station on the games: "change" rewrites game 1 with the opponent "Theirs"; "lock"
// tells whether GAMES and TEAMS are free to lock at once ("free") or held by this station.
void OtherStation(int in, int out) {
  // Runs as a process of its own with its own records and handles, so its locks and rewrites meet
  // the test's as those of a second station would.
  GamesRecord rec{};
  runtime::FileDeclaration decl = declaration(FileId::Games);
  decl.record = reinterpret_cast<uint8_t*>(&rec);
  runtime::DataFile games(decl);
  TeamsRecord team{};
  runtime::FileDeclaration teamDecl = declaration(FileId::Teams);
  teamDecl.record = reinterpret_cast<uint8_t*>(&team);
  runtime::DataFile teams(teamDecl);
  for (std::string line;
       !(line = lktest::Spawned::readLineFrom(in, 20000)).empty() && line != "stop";) {
    // The files are opened at the first command and stay open for the later ones. If either fails
    // to open, the station reports it and ends.
    if (!games.isOpen() && (games.open() || teams.open()))
      return lktest::sendLine(out, "open failed\n");
    if (line == "lock") {
      // TEAMS is tried only when GAMES could be locked. Both are released before the answer goes
      // out, so the probe itself never blocks the station it is asking about.
      int rc = games.lock(0);
      if (rc == 0) rc = teams.lock(0);
      games.unlock();
      teams.unlock();
      lktest::sendLine(out, rc ? "held\n" : "free\n");
      continue;
    }
    rec.GAMSYSID = 1;
    int rc = games.fetch(GamKey::GAMSYSIDKEY);
    rec.OPPONENT = "Theirs";
    if (rc == 0) rc = games.rewrite();
    // One line is answered for each command, which lets the test wait until the rewrite is really
    // in the file.
    lktest::sendLine(out, rc ? "failed\n" : "changed\n");
  }
}

TEST_F(GameForms, AGameThatCannotBeWrittenPutsTheTeamBack) {
  // Another station rewrites the game after this one read it for changing.
  lktest::Spawned other(OtherStation);
  ASSERT_NO_FATAL_FAILURE(changeAWinToALossChangedElsewhere(other));
  // Cancel goes back to the form, the team as it was; OK again is refused again, No gives up.
  std::vector<int32_t> replies = {runtime::ButtonCancel};
  // Replaces the fixture's handler, so `answers` has no effect in this test from here on.
  responder_.answerMessage = [&](const runtime::MessageShown& m) -> int32_t {
    if (m.caption != "Record Update Error") return runtime::ButtonOk;
    if (replies.empty()) return runtime::ButtonNo;
    int32_t r = replies.front();
    replies.erase(replies.begin());
    return r;
  };
  Click(form(), GameForm::Ok);
  // Cancel returned to the form instead of closing it, so the second OK below has a window to
  // click.
  ASSERT_NE(form(), nullptr);
  // The change from win to loss would have made the team 2-3; it must not remain when the game
  // itself was refused.
  EXPECT_EQ(team(), (Record{3, 2, 5, "0.600"}));
  Click(form(), GameForm::Ok);
  ASSERT_TRUE(RunUntil([&] { return done; }));
  EXPECT_EQ(response, Resp::Cancelled);
  EXPECT_EQ(team(), (Record{3, 2, 5, "0.600"}));
  // Read from the file again, since GAM may still hold the loss that was typed.
  EXPECT_EQ(outcome(1), "Won");
  other.send("stop");
}

TEST_F(GameForms, YesSavesTheScoreOverAnotherStationsChangeAndNoLockIsHeldWhileAsking) {
  // Another station changes the opponent after this one read the game for changing.
  lktest::Spawned other(OtherStation);
  ASSERT_NO_FATAL_FAILURE(changeAWinToALossChangedElsewhere(other));
  std::vector<std::string> whileShown;
  responder_.answerMessage = [&](const runtime::MessageShown& m) -> int32_t {
    // The other station is asked while the message is up, and its answer is awaited before a
    // button is returned, so each entry describes the locks at that very moment.
    other.send("lock");
    whileShown.push_back(other.next());
    return m.caption == "Record Update Error" ? runtime::ButtonYes : runtime::ButtonOk;
  };
  responder_.messages.clear();
  Click(form(), GameForm::Ok);
  ASSERT_TRUE(RunUntil([&] { return done; })) << ::testing::PrintToString(Captions(responder_));
  EXPECT_EQ(Captions(responder_),
            (std::vector<std::string>{"Update Operation Error", "Record Update Error"}));
  // One "free" for each of the two messages: a person slow to answer keeps no other station
  // waiting.
  EXPECT_EQ(whileShown, (std::vector<std::string>{"free", "free"}));
  EXPECT_EQ(response, Resp::Completed);
  readGame(1);
  EXPECT_EQ(GAM.OPPONENT.clipped(), "Theirs");  // not touched here: the other station's
  EXPECT_EQ(GAM.RUNSFOR, 2);
  EXPECT_EQ(GAM.OUTCOME.clipped(), "Lost");
  // The win became a loss exactly once, 3-2 to 2-3, although the first attempt to save was
  // refused.
  EXPECT_EQ(team(), (Record{2, 3, 5, "0.400"}));
  other.send("stop");
}

TEST_F(GameForms, AGameThatCannotBeDeletedPutsTheTeamBack) {
  ASSERT_EQ(addGame(5, 3), 1);
  // Another station keeps STATS locked: the delete cannot frame its transaction.
  lktest::Spawned holder([](int in, int out) {
    StatsRecord rec{};
    runtime::FileDeclaration decl = declaration(FileId::Stats);
    decl.record = reinterpret_cast<uint8_t*>(&rec);
    runtime::DataFile theirs(decl);
    int rc = theirs.open();
    // The lock is held for as long as this process waits on its next line, and is given up when it
    // ends.
    if (!rc) rc = theirs.lock();
    lktest::sendLine(out, rc ? "failed\n" : "ready\n");
    lktest::Spawned::readLineFrom(in, 30000);
  });
  // The delete must not start before the lock is in place, or it would simply succeed.
  ASSERT_EQ(holder.next(), "ready");
  answers["Record Update Error"] = runtime::ButtonNo;
  // The question is answered Yes here, so the cancelled response below comes from the failed write
  // and not from the person.
  deleteGame(1);
  EXPECT_EQ(Captions(responder_).back(), "Record Update Error");
  EXPECT_EQ(response, Resp::Cancelled);
  EXPECT_EQ(records(FileId::Games), 1);
  EXPECT_EQ(team(), (Record{3, 2, 5, "0.600"}));
  // The words do not matter; any line ends the wait.
  holder.send("end");
}

// ---- The team's record beside its games, through crashes ---------------------------------

// A station saving, changing and deleting games of one team as the game form does (the
// numbered record added first, then the game and the team's step in one transaction), killed
// at a random moment again and again: the team's won/lost record always agrees with the games
// stored.
class GameSavesKilled : public testing::FrameTest {
 protected:
  // The team's counts and the games' outcomes, read through handles of their own.
  struct Tally {
    // A tie shows only as a game played that is neither won nor lost.
    int won = 0, lost = 0, played = 0;
    friend bool operator==(const Tally&, const Tally&) = default;
    friend std::ostream& operator<<(std::ostream& o, const Tally& t) {
      return o << t.won << "-" << t.lost << " of " << t.played;
    }
  };
  static std::pair<Tally, Tally> teamAndGames() {
    FileUse files{FileId::Teams, FileId::Games};
    std::pair<Tally, Tally> out;
    dataFile(FileId::Teams).clear();
    TEA.TEASYSID = kTeam;
    // A team that cannot be read leaves its side at zero, so it would differ from the games as
    // soon as one had been saved.
    if (dataFile(FileId::Teams).fetch(TeaKey::TEASYSIDKEY) == 0)
      out.first = {TEA.GAMESWON, int(TEA.GAMESLOST), TEA.GAMESPLAYED};
    runtime::DataFile& games = dataFile(FileId::Games);
    games.clear();
    // Goes through the whole file without a key. No team is checked, because the station writes
    // games for a single team.
    games.setPhysical();
    while (games.next() == 0) {
      const std::string outcome = GAM.OUTCOME.clipped();
      if (outcome.empty()) continue;  // numbered, never saved
      ++out.second.played;
      if (outcome == "Won") ++out.second.won;
      if (outcome == "Lost") ++out.second.lost;
    }
    return out;
  }
  // The station: games added, changed and deleted for ever, through the form's own writes.
  static void scorekeeper(unsigned seed, int out) {
    // The same seed gives the same sequence of choices and scores.
    std::srand(seed);
    FileUse files{FileId::Teams, FileId::Games, FileId::Stats};
    runtime::DataFile& games = dataFile(FileId::Games);
    // Sent once the files are open, so the delay before the kill is spent among the writes and not
    // on starting up.
    lktest::sendLine(out, "ready\n");
    for (;;) {
      const int32_t count = games.records();
      const int pick = std::rand() % 3;
      PendingWarning failure;
      // Fewer than three games forces an add, so there is soon something to change or delete;
      // after that each of the three actions has about the same chance.
      if (count < 3 || pick == 0) {
        int32_t last = 0;
        games.clear();
        // Positions at the end of the number key and steps back once to get the highest number. An
        // empty file leaves `last` at 0, and the first game becomes 1.
        if (games.setKey(GamKey::GAMSYSIDKEY) == 0 && games.previous() == 0) last = GAM.GAMSYSID;
        games.clear();
        GAM.GAMSYSID = last + 1;
        GAM.TEASYSID = kTeam;
        // This add stands outside the transaction that follows. A kill between the two leaves a
        // game with a number and no outcome, which the tally skips. If the add fails, the loop
        // starts over with a newly read number.
        if (games.add() != 0) continue;
        GAM.RUNSFOR = int16_t(std::rand() % 4), GAM.RUNSAGAINST = int16_t(std::rand() % 4);
        GAM.OUTCOME = GameOutcome(GAM.RUNSFOR, GAM.RUNSAGAINST);
        // The team's step travels with the game's write as its companion, so that both are kept or
        // neither is. Written one after the other, a kill in between would leave the counts one
        // game off.
        CompanionWrite with{{FileId::Teams},
                            [](PendingWarning& f) { return TeamStep(Req::Insert, "", f); }};
        InsertRecord(FileId::Games, true, &with);
        continue;
      }
      // A saved game, read as the games window reads it for its form.
      games.clear();
      // Picks from 1 to count + 2, so 1 to 5 when there are three games. Deletes leave gaps and
      // numbers can lie above the range; a number that finds no game just leads to another round.
      GAM.GAMSYSID = 1 + std::rand() % (count + 2);
      games.watch();
      if (games.fetch(GamKey::GAMSYSIDKEY) != 0 || GAM.OUTCOME.empty()) continue;
      // Copied before the new scores overwrite it: a change has to take the old outcome off the
      // team's counts as well as put the new one on, as when a win becomes a tie.
      const std::string old = GAM.OUTCOME.clipped();
      if (pick == 1) {
        GAM.RUNSFOR = int16_t(std::rand() % 4), GAM.RUNSAGAINST = int16_t(std::rand() % 4);
        GAM.OUTCOME = GameOutcome(GAM.RUNSFOR, GAM.RUNSAGAINST);
        CompanionWrite with{{FileId::Teams},
                            [&old](PendingWarning& f) { return TeamStep(Req::Change, old, f); }};
        RememberLinkValue(FileId::Games);
        UpdateRecordCascading(FileId::Games, &with);
      } else {
        CompanionWrite with{{FileId::Teams},
                            [](PendingWarning& f) { return TeamStep(Req::Delete, "", f); }};
        DeleteRecordCascading(FileId::Games, &with);
      }
    }
  }
};

TEST_F(GameSavesKilled, TheTeamsRecordAlwaysAgreesWithItsGames) {
  {
    // In a block of its own so that the files are closed again before the first station starts.
    // The team begins at 0-0 and is never reset, so every round continues from what the last kill
    // left.
    FileUse files{FileId::Teams, FileId::Games, FileId::Stats};
    dataFile(FileId::Teams).clear();
    TEA.SEASYSID = 1, TEA.TEASYSID = kTeam, TEA.TEAMNAME = "Hawks";
    ASSERT_EQ(dataFile(FileId::Teams).add(), 0);
  }
  // PLATEBOX_GAME_CRASH_RUNS sets the number of kills (40 by default).
  const char* runs = std::getenv("PLATEBOX_GAME_CRASH_RUNS");
  // An empty value counts as not set.
  const int rounds = runs && *runs ? std::atoi(runs) : 40;
  // A fixed seed repeats the stations' seeds and the delays from run to run; where exactly a kill
  // lands still depends on the machine's timing.
  std::srand(20270103);
  int saved = 0;
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE(round);
    const unsigned seed = unsigned(std::rand());
    // Between 1 and 40 milliseconds after the station reports ready.
    const int killAfterMs = 1 + std::rand() % 40;
    {
      lktest::Spawned station([seed](int, int out) { scorekeeper(seed, out); });
      ASSERT_EQ(station.next(), "ready");
      ::usleep(useconds_t(killAfterMs) * 1000);
      ::kill(station.pid(), SIGKILL);
      // The station must be gone before its files are opened and counted here.
      station.wait();
    }
    const auto [team, games] = teamAndGames();
    // Stops at the first disagreement, since every later round would start from figures that are
    // already wrong.
    ASSERT_EQ(team, games);
    saved = std::max(saved, games.played);
  }
  // Without a saved game both sides would be zero and agree without proving anything.
  EXPECT_GT(saved, 0);  // the station did save games
  std::printf("%d kills, the team's record agreed with its games after each; at most %d games\n",
              rounds, saved);
}

// ---- The per-game form ----------------------------------------------------------------------

class StatsFormTest : public GameForms {
 protected:
  void SetUp() override {
    GameForms::SetUp();
    addPlayer(100, "Smith", "John");
    addPlayer(101, "Adams", "Al");
    addPlayer(102, "Smith", "John");  // the same name again
    dataFile(FileId::Games).clear();
    // The added game stays in GAM, which is where the statistics form takes its team, opponent and
    // date from. Tests rely on it being there when they start the form.
    GAM.GAMSYSID = 7;
    GAM.TEASYSID = kTeam;
    GAM.OPPONENT = "Eagles";
    GAM.DATE = *runtime::dayNumber(1997, 6, 14);
    ASSERT_EQ(dataFile(FileId::Games).add(), 0);
  }
  // The full name is stored first name first, while the form lists players by last name.
  void addPlayer(int32_t id, const char* last, const char* first) {
    dataFile(FileId::Roster).clear();
    ROS.TEASYSID = kTeam;
    ROS.PLASYSID = id;
    ROS.LASTNAME = last;
    ROS.FIRSTNAME = first;
    ROS.FULLNAME = std::string(first) + " " + last;
    ASSERT_EQ(dataFile(FileId::Roster).add(), 0);
  }
  // A new line of game 7, primed as the statistics list primes it.
  void startNewLine() {
    // The game number is the only value handed to the form; the team and the rest are filled in by
    // the form itself.
    dataFile(FileId::Stats).clear();
    STS.GAMSYSID = 7;
    startForm(Req::Insert, [] { return UpdateStats(); });
    ASSERT_NE(form(), nullptr);
  }
  // Chooses the figure's tab, as a person clicks it, and types into the figure.
  void type(const char* field, const char* text) {
    const int control = StatsFieldControl(field);
    // The control's parent is the tab it lies on, and its distance from the first tab is the page
    // to show. This needs the tabs' control numbers to be consecutive and in the order of the
    // pages.
    for (const runtime::ControlDesc& c : form()->description().controls)
      if (c.number == control)
        qobject_cast<QTabWidget*>(form()->controlWidget(StatsForm::Figures))
            ->setCurrentIndex(c.parent - StatsForm::HittingTab);
    Settle(5);
    TypeInto(form(), control, text);
  }
  void save() {
    Click(form(), StatsForm::Ok);
    ASSERT_TRUE(RunUntil([&] { return done; }));
  }
  // Takes the first line stored for game 7, so it fits tests that keep a single line there.
  void readLine() {
    dataFile(FileId::Stats).clear();
    STS.GAMSYSID = 7;
    ASSERT_EQ(dataFile(FileId::Stats).setKeyFromValues(StsKey::GAMSYSIDKEY), 0);
    ASSERT_EQ(dataFile(FileId::Stats).next(), 0);
  }
};

TEST_F(StatsFormTest, ANewLineSumsItsHitsAndSacrificesAndStartsWithNA) {
  startNewLine();
  EXPECT_EQ(form()->title(), "Adding Player Stats");
  EXPECT_EQ(form()->text(StatsForm::Tab), "Player Stats - Hawks vs. Eagles on 06/14/1997");
  // The order is by last name, Adams before Smith, and both John Smiths are listed although they
  // look the same.
  EXPECT_EQ(form()->items(StatsForm::Player),
            (std::vector<std::string>{"Al Adams", "John Smith", "John Smith"}));
  // Positions count from 1, so 0 means that no player is chosen yet.
  EXPECT_EQ(form()->selection(StatsForm::Player), 0);
  EXPECT_EQ(runtime::clip(runtime::toText(form()->value(StatsFieldControl("STS:DECISION")))), "NA");
  EXPECT_EQ(STS.TEASYSID, kTeam);
  // The player chosen with the keyboard.
  form()->select(StatsForm::Player);
  // With nothing chosen, one step down lands on the first row, Al Adams, number 101.
  QTest::keyClick(form()->controlWidget(StatsForm::Player), Qt::Key_Down);
  Settle(10);
  EXPECT_EQ(STS.PLASYSID, 101);
  type("STS:SINGLES", "2");
  type("STS:DOUBLES", "1");
  type("STS:HOMERUNS", "1");
  type("STS:SACFLY", "1");
  type("STS:SACBUNT", "2");
  type("STS:INNINGSPITCHED", "6.2");
  save();
  EXPECT_EQ(response, Resp::Completed);
  readLine();
  EXPECT_EQ(STS.PLASYSID, 101);
  // 2 singles + 1 double + 1 home run; the form works out the sum, as HITS is never typed.
  EXPECT_EQ(STS.HITS, 4);
  // 1 sacrifice fly + 2 sacrifice bunts.
  EXPECT_EQ(STS.SAC, 3);
  EXPECT_EQ(STS.INNINGSPITCHED.value().toString(), "6.20");
  EXPECT_EQ(STS.DECISION.clipped(), "NA");
  EXPECT_EQ(STS.TEASYSID, kTeam);
}

TEST_F(StatsFormTest, FiguresOutsideTheirRangesAreRefused) {
  startNewLine();
  // The keystroke a figure's picture cannot hold beeps and is not taken.
  struct Bad {
    const char* field;
    const char* typed;
    const char* shown;
  };
  // As with the scores, only the offending keystroke is lost: "1000" leaves 100, shown with its
  // two decimals, "10000" leaves 1000, "-2" leaves 2 and "3x" leaves 3.
  for (Bad b : {Bad{"STS:INNINGSPITCHED", "1000", "100.00"}, Bad{"STS:ATBATS", "10000", "1000"},
                Bad{"STS:ERRORS", "-2", "2"}, Bad{"STS:RBI", "3x", "3"}}) {
    SCOPED_TRACE(b.field);
    responder_.beeps = 0;
    type(b.field, b.typed);
    ASSERT_NE(form(), nullptr);
    EXPECT_EQ(responder_.beeps, 1);
    EXPECT_EQ(runtime::clip(form()->text(StatsFieldControl(b.field))), b.shown);
  }
  EXPECT_EQ(STS.INNINGSPITCHED.value().toString(), "100.00");
  EXPECT_EQ(STS.ATBATS, 1000);
  EXPECT_EQ(STS.ERRORS, 2);
  EXPECT_EQ(STS.RBI, 3);
  answers["Update Cancelled"] = runtime::ButtonNo;
  Click(form(), StatsForm::Cancel);
  ASSERT_TRUE(RunUntil([&] { return done; }));
  // The line reserved for the new entry is gone after the cancel.
  EXPECT_EQ(records(FileId::Stats), 0);
}

TEST_F(StatsFormTest, AnExistingLineShowsItsPlayerByNameTheFirstOfTwoTheSame) {
  // A line of the second John Smith, saved without the form.
  dataFile(FileId::Stats).clear();
  // Number 102 stands third in the list, behind another player of the same name.
  STS.GAMSYSID = 7, STS.TEASYSID = kTeam, STS.PLASYSID = 102, STS.ATBATS = 4;
  ASSERT_EQ(dataFile(FileId::Stats).add(), 0);
  readLine();
  startForm(Req::Change, [] { return UpdateStats(); });
  ASSERT_NE(form(), nullptr);
  EXPECT_EQ(form()->title(), "Changing Player Stats");
  // The list is matched by name, so position 2 is shown although the line belongs to the player at
  // position 3. Saving must not turn that display into a change of player.
  EXPECT_EQ(form()->selection(StatsForm::Player), 2);  // the first John Smith in last-name order
  testing::Shot(form(), "stats_form_player");
  EXPECT_EQ(runtime::clip(form()->text(StatsFieldControl("STS:ATBATS"))), "4");
  type("STS:ATBATS", "5");
  save();
  readLine();
  EXPECT_EQ(STS.PLASYSID, 102);  // the line keeps its player
  EXPECT_EQ(STS.ATBATS, 5);
}

TEST_F(StatsFormTest, ALineWithoutAPlayerIsStoredWithPlayerZeroAndCanBeDeleted) {
  startNewLine();
  type("STS:ATBATS", "3");
  save();
  readLine();
  // Saving does not insist on a player; the number is simply left at zero.
  EXPECT_EQ(STS.PLASYSID, 0);
  answers["Confirm Delete"] = runtime::ButtonOk;
  // Nothing is clicked here: the question comes up as soon as the procedure starts, and its answer
  // alone finishes the delete. The line to delete is the one readLine left in STS.
  startForm(Req::Delete, [] { return UpdateStats(); });
  ASSERT_TRUE(RunUntil([&] { return done; }));
  // Covers every message since the test began, so it also shows that the save without a player
  // raised none.
  EXPECT_EQ(Captions(responder_), std::vector<std::string>{"Confirm Delete"})
      << responder_.messages.back().text;
  EXPECT_TRUE(responder_.messages.back().text.ends_with(
      "\n\nGame line: no player, Hawks vs. Eagles on 06/14/1997."))
      << responder_.messages.back().text;
  EXPECT_EQ(response, Resp::Completed);
  EXPECT_EQ(records(FileId::Stats), 0);
}

TEST_F(StatsFormTest, ALineWhoseTeamCannotBeReadHasAnEmptyTeamInItsCaption) {
  dataFile(FileId::Stats).clear();
  STS.GAMSYSID = 7;
  // Changed in the buffer only; the stored game keeps its real team.
  GAM.TEASYSID = 99;  // no such team
  startForm(Req::Insert, [] { return UpdateStats(); });
  ASSERT_NE(form(), nullptr);
  // The missing name leaves an empty place, hence the two spaces before "vs.", and the form opens
  // all the same.
  EXPECT_EQ(form()->text(StatsForm::Tab), "Player Stats -  vs. Eagles on 06/14/1997");
  answers["Update Cancelled"] = runtime::ButtonNo;
  Click(form(), StatsForm::Cancel);
  ASSERT_TRUE(RunUntil([&] { return done; }));
}

}  // namespace
}  // namespace app

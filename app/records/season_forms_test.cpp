// The season form and the active-season window, and through them the forms' common behaviour:
// numbering, the saved copy, the save errors, closing unsaved, and the closing step.
#include "app/records/season_forms.h"

#include "app/dictionary/record_buffers.h"
#include "app/forms/form_test_support.h"
#include "app/forms/update_form.h"
#include "app/shell/data_files.h"
#include "app/shell/globals.h"
#include "app/shell/referential_integrity.h"
#include "platform/runtime/dates.h"
#include "tests/support/child.h"

#include <tuple>

namespace app {
namespace {

using testing::Captions;
using testing::Click;
using testing::RunUntil;
using testing::Settle;
using testing::Titled;
using testing::TypeInto;

class SeasonForms : public testing::FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    answers = {};
    responder_.answerMessage = [this](const runtime::MessageShown& m) -> int32_t {
      auto it = answers.find(m.caption);
      if (it != answers.end()) return it->second;
      if (m.caption == "No Active Season Set") return runtime::ButtonNo;
      return m.defaultButton ? m.defaultButton : runtime::ButtonOk;
    };
  }
  runtime::DataFile& seasons() { return dataFile(FileId::Season); }
  // Starts a form on a request, as a list does, and waits for its window (or its end).
  void startForm(
      int32_t request, runtime::ProcedureFunction form = [] { return UpdateSeasons(); }) {
    Glo.Request = request;
    done = false;
    runtime::Start([this, form]() -> runtime::Procedure {
      co_await form();
      response = Glo.Response;
      done = true;
    });
    Settle(10);
  }
  runtime::Window* form() {
    for (const char* t : {"Adding New Season", "Changing Season Record"})
      if (runtime::Window* w = Titled(t)) return w;
    return nullptr;
  }
  // A season added through the form: Add, type, OK.
  int32_t addSeason(const char* year, const char* description) {
    SEA = {};
    startForm(Req::Insert);
    EXPECT_NE(form(), nullptr);
    if (!form()) return 0;
    TypeInto(form(), SeasonForm::Year, year);
    TypeInto(form(), SeasonForm::Description, description);
    Click(form(), SeasonForm::Ok);
    EXPECT_TRUE(RunUntil([&] { return done; }));
    return SEA.SEASYSID;
  }
  // The season with that id into the buffer, read under watch as a list reads it for its form.
  void readSeason(int32_t id) {
    if (!seasons().isOpen()) OpenDataFile(FileId::Season);
    seasons().clear();
    SEA.SEASYSID = id;
    seasons().watch();
    ASSERT_EQ(seasons().fetch(SeaKey::SEASYSIDKEY), 0);
  }
  int32_t records() {
    if (!seasons().isOpen()) OpenDataFile(FileId::Season);
    return seasons().records();
  }

  std::map<std::string, int32_t> answers;
  bool done = false;
  int32_t response = 0;
};

TEST_F(SeasonForms, ANewSeasonIsNumberedAtOnceAndCancellingRemovesIt) {
  startForm(Req::Insert);
  ASSERT_NE(form(), nullptr);
  EXPECT_EQ(SEA.SEASYSID, 1);  // the first season
  EXPECT_EQ(records(), 1);     // in the file while the form is open
  EXPECT_EQ(runtime::clip(form()->text(SeasonForm::Year)),
            std::to_string(runtime::civilDate(runtime::today()).year));
  EXPECT_EQ(form()->focus(), SeasonForm::Year);
  Click(form(), SeasonForm::Cancel);
  ASSERT_TRUE(RunUntil([&] { return done; }));
  EXPECT_EQ(response, Resp::Cancelled);
  EXPECT_EQ(records(), 0);
  // Esc cancels too.
  startForm(Req::Insert);
  ASSERT_NE(form(), nullptr);
  QTest::keyClick(testing::EditOf(form(), SeasonForm::Description), Qt::Key_Escape);
  ASSERT_TRUE(RunUntil([&] { return done; }));
  EXPECT_EQ(records(), 0);
}

TEST_F(SeasonForms, SavedSeasonsGetTheLastIdPlusOneAndTheirFullDescription) {
  EXPECT_EQ(addSeason("1997", "Spring League"), 1);
  EXPECT_EQ(response, Resp::Completed);
  EXPECT_EQ(SEA.FULLDESC, "1997 Spring League");
  EXPECT_EQ(addSeason("1998", "Summer"), 2);
  EXPECT_EQ(addSeason("1999", "Fall"), 3);
  readSeason(1);
  ASSERT_EQ(seasons().remove(), 0);
  EXPECT_EQ(addSeason("2000", "Winter"), 4);  // after the last, not in the gap
  readSeason(1 + 3);
  EXPECT_EQ(SEA.FULLDESC, "2000 Winter");
  EXPECT_EQ(records(), 3);
}

TEST_F(SeasonForms, ADuplicateYearAndDescriptionIsRefusedWithTheKeysName) {
  addSeason("1997", "Spring League");
  responder_.messages.clear();
  SEA = {};
  startForm(Req::Insert);
  ASSERT_NE(form(), nullptr);
  TypeInto(form(), SeasonForm::Year, "1997");
  TypeInto(form(), SeasonForm::Description, "SPRING league");
  Click(form(), SeasonForm::Ok);
  ASSERT_EQ(responder_.messages.size(), 1u);
  EXPECT_EQ(responder_.messages[0].caption, "Duplicate Key Error");
  EXPECT_EQ(responder_.messages[0].text,
            "Adding this record creates a duplicate entry for the key:Season description key");
  ASSERT_NE(form(), nullptr);  // stays open, back at the first field
  EXPECT_EQ(form()->focus(), SeasonForm::Year);
  Click(form(), SeasonForm::Cancel);
  ASSERT_TRUE(RunUntil([&] { return done; }));
  EXPECT_EQ(records(), 1);
}

TEST_F(SeasonForms, ABlankDescriptionIsRefusedAndABlankSeasonInTheFileKeepsNoAddFromOpening) {
  // A season of this year with a blank description, as a crashed station or another station's
  // new season leaves it.
  const std::string year = std::to_string(runtime::civilDate(runtime::today()).year);
  OpenDataFile(FileId::Season);
  seasons().clear();
  SEA.SEASYSID = 1;
  SEA.YEAR = year;
  ASSERT_EQ(seasons().add(), 0);
  startForm(Req::Insert);
  ASSERT_NE(form(), nullptr) << ::testing::PrintToString(Captions(responder_));
  EXPECT_TRUE(responder_.messages.empty());
  EXPECT_EQ(SEA.SEASYSID, 2);
  EXPECT_EQ(SEA.DESCRIPTION.clipped(), "");  // what the person sees
  EXPECT_EQ(records(), 2);
  // OK with the description left blank: refused, the cursor in the description.
  Click(form(), SeasonForm::Ok);
  ASSERT_EQ(Captions(responder_), std::vector<std::string>{"Required Field"});
  EXPECT_EQ(responder_.messages[0].text,
            "The field Season Description cannot be left blank.  Enter a value before saving "
            "this record.");
  ASSERT_NE(form(), nullptr);
  EXPECT_EQ(form()->focus(), SeasonForm::Description);
  testing::Shot(form(), "season_form_blank_refused");
  TypeInto(form(), SeasonForm::Description, "Fall Ball");
  Click(form(), SeasonForm::Ok);
  ASSERT_TRUE(RunUntil([&] { return done; }));
  EXPECT_EQ(response, Resp::Completed);
  readSeason(2);
  EXPECT_EQ(SEA.FULLDESC.clipped(), year + " Fall Ball");
  // Cancelling a second new season removes it, and the blank one stays.
  startForm(Req::Insert);
  ASSERT_NE(form(), nullptr);
  EXPECT_EQ(SEA.SEASYSID, 3);
  Click(form(), SeasonForm::Cancel);
  ASSERT_TRUE(RunUntil([&] { return done; }));
  EXPECT_EQ(records(), 2);
  readSeason(1);
  EXPECT_EQ(SEA.DESCRIPTION.clipped(), "");
}

TEST_F(SeasonForms, AYearThatIsNotFourDigitsBeepsAndStoresNothing) {
  startForm(Req::Insert);
  ASSERT_NE(form(), nullptr);
  const std::string year = std::to_string(runtime::civilDate(runtime::today()).year);
  // A letter beeps as it is typed and is not taken; a year outside 1000 to 9999 beeps when
  // the field is left and stays shown as typed, to be mended.
  struct Bad {
    const char* typed;
    const char* shown;
    int beeps;
  };
  for (Bad bad : {Bad{"19a7", "197", 2}, Bad{"199", "199", 1}, Bad{"abcd", "", 5}}) {
    SCOPED_TRACE(bad.typed);
    const int beeps = responder_.beeps;
    TypeInto(form(), SeasonForm::Year, bad.typed);
    EXPECT_EQ(responder_.beeps, beeps + bad.beeps);
    EXPECT_EQ(SEA.YEAR, year);
    EXPECT_EQ(runtime::clip(form()->text(SeasonForm::Year)), bad.shown);
  }
  // OK with a bad year typed: the field is refused again, nothing is written.
  testing::EditOf(form(), SeasonForm::Year)->setText("12");
  Click(form(), SeasonForm::Ok);
  ASSERT_NE(form(), nullptr);
  EXPECT_EQ(form()->focus(), SeasonForm::Year);
  Click(form(), SeasonForm::Cancel);
  ASSERT_TRUE(RunUntil([&] { return done; }));
  EXPECT_EQ(records(), 0);
}

TEST_F(SeasonForms, OnlyTheFormsThatAskConfirmUnsavedChanges) {
  addSeason("1997", "Spring League");
  Glo.SeaSysid = 1;  // an active season: the season form's closing step asks nothing
  // The season form closes without asking and discards the change.
  readSeason(1);
  // Another record's identifier left behind by an earlier form is not carried into this one.
  SetRememberedLinkValue(FileId::Season, 41);
  startForm(Req::Change);
  ASSERT_NE(form(), nullptr);
  EXPECT_EQ(RememberedLinkValue(FileId::Season), 1);  // the form's own record
  TypeInto(form(), SeasonForm::Description, "Changed");
  responder_.messages.clear();
  form()->widget()->close();
  ASSERT_TRUE(RunUntil([&] { return done; }));
  EXPECT_TRUE(responder_.messages.empty());
  EXPECT_EQ(RememberedLinkValue(FileId::Season), 0);  // cleared when the form ended
  readSeason(1);
  EXPECT_EQ(SEA.DESCRIPTION, "Spring League");
  // A form that confirms asks message 33: Cancel stays, No closes unsaved, Yes saves.
  auto confirming = [] {
    forms::FormDefinition d;
    d.file = FileId::Season;
    d.files = {FileId::Season};
    d.window = UpdateSeasonsWindow();
    d.changeMessage = "Changing Season Record";
    d.confirmsUnsaved = true;
    d.okButton = SeasonForm::Ok, d.cancelButton = SeasonForm::Cancel,
    d.firstField = SeasonForm::Year;
    d.computations = ComputeSeasonFullDescription;
    return forms::RunForm(std::move(d));
  };
  for (int32_t answer : {runtime::ButtonCancel, runtime::ButtonNo, runtime::ButtonYes}) {
    SCOPED_TRACE(answer);
    readSeason(1);
    startForm(Req::Change, confirming);
    ASSERT_NE(form(), nullptr);
    TypeInto(form(), SeasonForm::Description, "Confirmed");
    answers["Update Cancelled"] = answer;
    responder_.messages.clear();
    Click(form(), SeasonForm::Cancel);
    ASSERT_EQ(Captions(responder_), std::vector<std::string>{"Update Cancelled"});
    if (answer == runtime::ButtonCancel) {
      ASSERT_NE(form(), nullptr);
      EXPECT_EQ(form()->focus(), SeasonForm::Year);
      answers["Update Cancelled"] = runtime::ButtonNo;
      Click(form(), SeasonForm::Cancel);
    }
    ASSERT_TRUE(RunUntil([&] { return done; }));
    readSeason(1);
    EXPECT_EQ(SEA.DESCRIPTION, answer == runtime::ButtonYes ? "Confirmed" : "Spring League");
    EXPECT_EQ(response, answer == runtime::ButtonYes ? Resp::Completed : Resp::Cancelled);
  }
}

TEST_F(SeasonForms, AChangeRefusedBecauseAnotherStationChangedTheRecordOffersItsThreeAnswers) {
  // The other station is forked before this process opens anything. It changes the season's
  // year and description, and tells whether SEASON is free to lock at once.
  lktest::Spawned other([](int in, int out) {
    SeasonRecord rec{};
    runtime::FileDeclaration decl = declaration(FileId::Season);
    decl.record = reinterpret_cast<uint8_t*>(&rec);
    runtime::DataFile theirs(decl);
    for (std::string line;
         !(line = lktest::Spawned::readLineFrom(in, 20000)).empty() && line != "stop";) {
      if (!theirs.isOpen() && theirs.open()) return lktest::sendLine(out, "open failed\n");
      if (line == "lock") {
        const int rc = theirs.lock(0);
        if (rc == 0) theirs.unlock();
        lktest::sendLine(out, rc ? "held\n" : "free\n");
        continue;
      }
      rec.SEASYSID = 1;
      int rc = theirs.fetch(SeaKey::SEASYSIDKEY);
      rec.YEAR = "1996";
      rec.DESCRIPTION = "Theirs";
      rec.FULLDESC = "1996 Theirs";
      if (rc == 0) rc = theirs.rewrite();
      lktest::sendLine(out, rc ? "failed\n" : "changed\n");
    }
  });
  addSeason("1997", "Spring League");
  Glo.SeaSysid = 1;  // an active season: the season form's closing step asks nothing
  struct Case {
    int32_t answer;
    int32_t response;
    const char* year;  // as stored afterwards
    const char* description;
    const char* fullDescription;
  };
  // Yes saves the person's description over the other station's version, which keeps the
  // year the person did not touch; No closes and keeps the other station's version; Cancel
  // goes back to the form, whose next OK asks again.
  const Case cases[] = {
      {runtime::ButtonYes, Resp::Completed, "1996", "Ours", "1996 Ours"},
      {runtime::ButtonNo, Resp::Cancelled, "1996", "Theirs", "1996 Theirs"},
      {runtime::ButtonCancel, Resp::Cancelled, "1996", "Theirs", "1996 Theirs"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    readSeason(1);
    SEA.YEAR = "1997";  // as the person opened it
    ASSERT_EQ(seasons().rewrite(), 0);
    readSeason(1);
    startForm(Req::Change);
    ASSERT_NE(form(), nullptr);
    other.send("change");
    ASSERT_EQ(other.next(), "changed");
    TypeInto(form(), SeasonForm::Description, "Ours");
    // While each message is open, the other station finds SEASON free.
    std::vector<std::string> whileShown;
    int asked = 0;
    responder_.answerMessage = [&](const runtime::MessageShown& m) -> int32_t {
      other.send("lock");
      whileShown.push_back(other.next());
      if (m.caption != "Record Update Error") return runtime::ButtonOk;
      return ++asked == 1 ? c.answer : runtime::ButtonNo;
    };
    responder_.messages.clear();
    Click(form(), SeasonForm::Ok);
    ASSERT_GE(responder_.messages.size(), 2u);
    EXPECT_EQ(Captions(responder_)[0], "Update Operation Error");
    EXPECT_EQ(responder_.messages[0].text, "This record was changed by another station.");
    EXPECT_EQ(Captions(responder_)[1], "Record Update Error");
    if (c.answer == runtime::ButtonCancel) {
      ASSERT_NE(form(), nullptr);
      EXPECT_EQ(form()->focus(), SeasonForm::Year);
      Click(form(), SeasonForm::Ok);  // refused again: No gives up
      EXPECT_EQ(Captions(responder_).back(), "Record Update Error");
    }
    ASSERT_TRUE(RunUntil([&] { return done; })) << ::testing::PrintToString(Captions(responder_));
    EXPECT_EQ(whileShown, std::vector<std::string>(whileShown.size(), "free"));
    EXPECT_EQ(response, c.response);
    readSeason(1);
    EXPECT_EQ(SEA.YEAR.clipped(), c.year);
    EXPECT_EQ(SEA.DESCRIPTION.clipped(), c.description);
    EXPECT_EQ(SEA.FULLDESC.clipped(), c.fullDescription);
  }
  other.send("stop");
}

TEST_F(SeasonForms, TheActiveSeasonIsAddedOnceAndRewrittenAfterwards) {
  addSeason("1997", "Spring League");
  addSeason("1998", "Summer League");
  runtime::DataFile& config = dataFile(FileId::Config);
  auto choose = [&](int entry, bool ok) {
    startForm(0, [] { return ActiveSeason(); });
    runtime::Window* w = Titled("Set Active Season");
    ASSERT_NE(w, nullptr);
    w->setSelection(ActiveSeasonForm::Seasons, entry);
    w->post(runtime::Event(runtime::EventCode::Accepted, ActiveSeasonForm::Seasons));
    Settle(5);
    if (ok)  // Enter on the drop list presses OK
      QTest::keyClick(w->controlWidget(ActiveSeasonForm::Seasons), Qt::Key_Return);
    else
      Click(w, ActiveSeasonForm::Cancel);
    ASSERT_TRUE(RunUntil([&] { return done; }));
  };
  choose(2, true);
  EXPECT_EQ(Glo.SeaSysid, 2);
  EXPECT_EQ(Glo.SeaDesc, "1998 Summer League");
  OpenDataFile(FileId::Config);
  EXPECT_EQ(config.records(), 1);
  choose(1, true);
  EXPECT_EQ(config.records(), 1);
  config.clear();
  ASSERT_EQ(config.setPhysical(), 0);
  ASSERT_EQ(config.next(), 0);
  EXPECT_EQ(CFG.SEASYSID, 1);
  EXPECT_EQ(CFG.DESCRIPTION, "1997 Spring League");
  // Opening shows the active season chosen; Cancel changes nothing.
  startForm(0, [] { return ActiveSeason(); });
  ASSERT_NE(Titled("Set Active Season"), nullptr);
  EXPECT_EQ(Titled("Set Active Season")->selection(ActiveSeasonForm::Seasons), 1);
  testing::Shot(Titled("Set Active Season"), "active_season");
  Click(Titled("Set Active Season"), ActiveSeasonForm::Cancel);
  ASSERT_TRUE(RunUntil([&] { return done; }));
  choose(2, false);
  EXPECT_EQ(Glo.SeaSysid, 1);
  EXPECT_EQ(Glo.SeaDesc, "1997 Spring League");
  EXPECT_EQ(response, Resp::Cancelled);
}

TEST_F(SeasonForms, WithNoActiveSeasonTheFormOffersToSetItWithTheNewSeasonListed) {
  answers["No Active Season Set"] = runtime::ButtonYes;
  SEA = {};
  startForm(Req::Insert);
  ASSERT_NE(form(), nullptr);
  TypeInto(form(), SeasonForm::Year, "1997");
  TypeInto(form(), SeasonForm::Description, "Spring League");
  Click(form(), SeasonForm::Ok);
  ASSERT_TRUE(RunUntil([] { return Titled("Set Active Season") != nullptr; }));
  const runtime::MessageShown& asked = responder_.messages.back();
  EXPECT_EQ(asked.text, "Do You Want to Set the Active Season Now?");
  EXPECT_EQ(asked.buttons, runtime::ButtonYes | runtime::ButtonNo);
  EXPECT_EQ(asked.defaultButton, runtime::ButtonYes);
  runtime::Window* w = Titled("Set Active Season");
  EXPECT_EQ(w->items(ActiveSeasonForm::Seasons), std::vector<std::string>{"1997 Spring League"});
  w->setSelection(ActiveSeasonForm::Seasons, 1);
  w->post(runtime::Event(runtime::EventCode::Accepted, ActiveSeasonForm::Seasons));
  Settle(5);
  Click(w, ActiveSeasonForm::Ok);
  ASSERT_TRUE(RunUntil([&] { return done; }));
  EXPECT_EQ(response, Resp::Completed);  // the season form's own response
  EXPECT_EQ(Glo.SeaSysid, 1);
  // With an active season set, the form asks nothing.
  responder_.messages.clear();
  addSeason("1998", "Summer");
  EXPECT_TRUE(responder_.messages.empty());
}

TEST_F(SeasonForms, TheDeleteQuestionNamesTheSeasonAndWhatGoesWithItCountedBeforeAsking) {
  {
    FileUse files{FileId::Season, FileId::Teams, FileId::Roster, FileId::Games, FileId::Stats};
    auto add = [](FileId f) { ASSERT_EQ(dataFile(f).add(), 0); };
    for (auto [id, description] : {std::pair{1, "Fall Ball"}, std::pair{2, "Empty"}}) {
      dataFile(FileId::Season).clear();
      SEA.SEASYSID = id, SEA.YEAR = "2026", SEA.DESCRIPTION = description;
      SEA.FULLDESC = std::string("2026 ") + description;
      add(FileId::Season);
    }
    for (int32_t team : {10, 11}) {
      dataFile(FileId::Teams).clear();
      TEA.SEASYSID = 1, TEA.TEASYSID = team, TEA.TEAMNAME = team == 10 ? "Owls" : "Hawks";
      add(FileId::Teams);
    }
    for (int32_t player : {100, 101, 110}) {
      dataFile(FileId::Roster).clear();
      ROS.TEASYSID = player / 10, ROS.PLASYSID = player, ROS.LASTNAME = "Ellis";
      add(FileId::Roster);
    }
    // Two games of the season, and one entered from the games window (season 0) of the Hawks.
    for (auto [game, team, season] : {std::tuple{1, 10, 1}, std::tuple{2, 11, 1}, {3, 11, 0}}) {
      dataFile(FileId::Games).clear();
      GAM.GAMSYSID = game, GAM.TEASYSID = team, GAM.SEASYSID = season;
      add(FileId::Games);
    }
    for (auto [game, player] : {std::pair{1, 100}, std::pair{1, 101}, {2, 110}, {3, 110}}) {
      dataFile(FileId::Stats).clear();
      STS.GAMSYSID = game, STS.PLASYSID = player, STS.TEASYSID = player / 10;
      add(FileId::Stats);
    }
  }
  Glo.SeaSysid = 1;
  const std::string question =
      "You've selected to delete the highlighted record.  Press OK to confirm deletion of this "
      "record.\n\n";
  struct Case {
    int32_t season;
    const char* line;
  };
  for (const Case& c :
       {Case{1,
             "Season: 2026 Fall Ball, the active season, with its 2 teams, 3 players, 3 games "
             "and 4 game lines."},
        Case{2, "Season: 2026 Empty, with no teams, players, games or game lines."}}) {
    SCOPED_TRACE(c.season);
    answers["Confirm Delete"] = runtime::ButtonCancel;
    responder_.messages.clear();
    readSeason(c.season);
    startForm(Req::Delete);
    ASSERT_TRUE(RunUntil([&] { return done; }));
    ASSERT_EQ(Captions(responder_), std::vector<std::string>{"Confirm Delete"});
    EXPECT_EQ(responder_.messages[0].text, question + c.line);
    EXPECT_EQ(response, Resp::Cancelled);
  }
  EXPECT_EQ(records(), 2);
}

TEST_F(SeasonForms, DeletingTheActiveSeasonClearsIt) {
  addSeason("1997", "Spring League");
  addSeason("1998", "Summer League");
  // 1997 is active.
  OpenDataFile(FileId::Config);
  dataFile(FileId::Config).clear();
  CFG.SEASYSID = 1;
  CFG.DESCRIPTION = "1997 Spring League";
  ASSERT_EQ(dataFile(FileId::Config).add(), 0);
  Glo.SeaSysid = 1;
  Glo.SeaDesc = "1997 Spring League";
  // Deleting another season leaves it; confirmed with OK.
  answers["Confirm Delete"] = runtime::ButtonOk;
  readSeason(2);
  startForm(Req::Delete);
  ASSERT_TRUE(RunUntil([&] { return done; }));
  EXPECT_EQ(response, Resp::Completed);
  EXPECT_EQ(Glo.SeaSysid, 1);
  // Deleting the active one clears it in the globals and in the configuration record.
  readSeason(1);
  startForm(Req::Delete);
  ASSERT_TRUE(RunUntil([&] { return done; }));
  EXPECT_EQ(Glo.SeaSysid, 0);
  EXPECT_EQ(Glo.SeaDesc, "");
  dataFile(FileId::Config).clear();
  ASSERT_EQ(dataFile(FileId::Config).setPhysical(), 0);
  ASSERT_EQ(dataFile(FileId::Config).next(), 0);
  EXPECT_EQ(CFG.SEASYSID, 0);
  EXPECT_EQ(CFG.DESCRIPTION, "");
  EXPECT_EQ(records(), 0);
  // A delete not confirmed deletes nothing.
  const int32_t fall = addSeason("1999", "Fall");
  EXPECT_EQ(fall, 1);  // the file was empty again
  answers["Confirm Delete"] = runtime::ButtonCancel;
  readSeason(fall);
  startForm(Req::Delete);
  ASSERT_TRUE(RunUntil([&] { return done; }));
  EXPECT_EQ(response, Resp::Cancelled);
  EXPECT_EQ(records(), 1);
}

}  // namespace
}  // namespace app

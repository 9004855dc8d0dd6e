// The team form and the player form at OK: what they refuse to store (a blank name, a team name
// another team of the season has in any letter case) and what they still allow (two players of
// one name), each refusal naming the field and leaving the form open on it.
#include "app/records/team_forms.h"

#include <QApplication>
#include <QClipboard>

#include "app/dictionary/record_buffers.h"
#include "app/forms/form_test_support.h"
#include "app/shell/data_files.h"
#include "app/shell/globals.h"

namespace app {
namespace {

using testing::Click;
using testing::RunUntil;
using testing::Settle;
using testing::Titled;
using testing::TypeInto;

// Fixture with two teams in different seasons, Owls (id 1, season 1) and Hawks (id 2, season 2).
// Season 1 is active and the Owls are selected, so UpdateTeams accepts an insert and UpdateRoster
// opens.
class TeamForms : public testing::FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    files.emplace(std::initializer_list<FileId>{FileId::Teams, FileId::Roster, FileId::Config});
    Glo.SeaSysid = 1;
    addTeam(1, 1, "Owls");
    addTeam(2, 2, "Hawks");  // another season
    Glo.TeaSysid = 1;
  }
  void TearDown() override {
    files.reset();
    FrameTest::TearDown();
  }
  // Adds the record straight through the file, without the form's checks. It overwrites the TEA
  // buffer, so a test must load the record it wants after calling this.
  void addTeam(int32_t season, int32_t id, const char* name) {
    dataFile(FileId::Teams).clear();
    TEA.SEASYSID = season, TEA.TEASYSID = id, TEA.TEAMNAME = name;
    ASSERT_EQ(dataFile(FileId::Teams).add(), 0);
  }
  // Runs the form as a procedure of its own and returns while its window may still be open. The
  // wrapper sets done only once the awaited form has ended, so tests wait on done before they look
  // at the files.
  void start(int32_t request, runtime::ProcedureFunction form) {
    Glo.Request = request;
    done = false;
    runtime::Start([this, form]() -> runtime::Procedure {
      co_await form();
      done = true;
    });
    Settle(10);
  }
  // The form with that title after OK was pressed: its messages, and the field with the cursor.
  struct Ok {
    std::vector<std::string> texts;
    bool open = false;
    int focus = 0;
  };
  // Clears earlier messages first, so texts holds only what this press caused. The window is
  // looked up again after the click because a stored record closes it; focus then stays 0.
  Ok pressOk(const char* title, int ok) {
    responder_.messages.clear();
    Click(Titled(title), ok);
    Ok out;
    for (const auto& m : responder_.messages) out.texts.push_back(m.caption + ": " + m.text);
    out.open = Titled(title) != nullptr;
    if (out.open) out.focus = Titled(title)->focus();
    return out;
  }
  // Counts by exact letter case, so "hawks" does not count the Hawks. The walk over the file
  // leaves the TEA buffer changed.
  int32_t teamsNamed(const char* name) {
    int32_t n = 0;
    runtime::DataFile& teams = dataFile(FileId::Teams);
    teams.clear();
    teams.setPhysical();
    while (teams.next() == 0) n += TEA.TEAMNAME.clipped() == name;
    return n;
  }

  // Optional so that a test can replace the set of files in use, and TearDown can release it
  // before the base fixture is torn down.
  std::optional<FileUse> files;
  bool done = false;
};

TEST_F(TeamForms, ATeamNeedsANameThatNoOtherTeamOfItsSeasonHas) {
  struct Case {
    const char* typed;
    const char* refusal;  // empty: stored
  };
  // The first three cases leave the file as it was. SameNamedTeam compares upper-cased, clipped
  // names, so "OWLS  " becomes OWLS and meets Owls; "hawks" passes because the search stays within
  // season 1.
  const Case cases[] = {
      {"",
       "Required Field: The field Team Name cannot be left blank.  Enter a value before "
       "saving this record."},
      {"owls",
       "Duplicate Team Name: The team name owls is already used by the team Owls of "
       "this season.  Enter another name before saving this record."},
      {"OWLS  ",
       "Duplicate Team Name: The team name OWLS is already used by the team Owls of "
       "this season.  Enter another name before saving this record."},
      {"hawks", ""},  // the Hawks play in another season
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    dataFile(FileId::Teams).clear();
    start(Req::Insert, [] { return UpdateTeams(); });
    ASSERT_NE(Titled("Adding New Team"), nullptr);
    TypeInto(Titled("Adding New Team"), TeamForm::Name, c.typed);
    const Ok ok = pressOk("Adding New Team", TeamForm::Ok);
    if (*c.refusal) {
      EXPECT_EQ(ok.texts, std::vector<std::string>{c.refusal});
      ASSERT_TRUE(ok.open);
      EXPECT_EQ(ok.focus, TeamForm::Name);
      testing::Shot(Titled("Adding New Team"), "team_form_refused");
      Click(Titled("Adding New Team"), TeamForm::Cancel);
    } else {
      EXPECT_TRUE(ok.texts.empty());
      EXPECT_FALSE(ok.open);
    }
    // Whether the form was cancelled or stored its record, it must have ended before the next case
    // reuses the buffer and the done flag.
    ASSERT_TRUE(RunUntil([&] { return done; }));
  }
  EXPECT_EQ(teamsNamed("Owls"), 1);
  EXPECT_EQ(teamsNamed("hawks"), 1);
  // Two teams from SetUp plus the stored "hawks"; the three refused names added nothing.
  EXPECT_EQ(dataFile(FileId::Teams).records(), 3);
  // The Owls themselves may change the case of their name.
  dataFile(FileId::Teams).clear();
  TEA.TEASYSID = 1;
  dataFile(FileId::Teams).watch();
  ASSERT_EQ(dataFile(FileId::Teams).fetch(TeaKey::TEASYSIDKEY), 0);
  // The name search does find the stored Owls, but skips them because their TEASYSID equals that
  // of the record being changed.
  start(Req::Change, [] { return UpdateTeams(); });
  ASSERT_NE(Titled("Changing Team Record"), nullptr);
  TypeInto(Titled("Changing Team Record"), TeamForm::Name, "OWLS");
  EXPECT_TRUE(pressOk("Changing Team Record", TeamForm::Ok).texts.empty());
  ASSERT_TRUE(RunUntil([&] { return done; }));
  EXPECT_EQ(teamsNamed("OWLS"), 1);
}

TEST_F(TeamForms, APlayerNeedsALastNameAndTwoPlayersMayShareOne) {
  for (const char* last : {"", "Ellis", "Ellis"}) {
    SCOPED_TRACE(last);
    dataFile(FileId::Roster).clear();
    // UpdateRoster sets no insert defaults, so the caller puts the team in the buffer. The form's
    // refresh also reads it to name the team on the tab.
    ROS.TEASYSID = 1;
    start(Req::Insert, [] { return UpdateRoster(); });
    runtime::Window* form = Titled("Adding New Player");
    ASSERT_NE(form, nullptr);
    TypeInto(form, PlayerForm::FirstName, "Ed");
    TypeInto(form, PlayerForm::LastName, last);
    const Ok ok = pressOk("Adding New Player", PlayerForm::Ok);
    if (!*last) {
      EXPECT_EQ(ok.texts, std::vector<std::string>{
                              "Required Field: The field Last Name cannot be left blank.  Enter a "
                              "value before saving this record."});
      ASSERT_TRUE(ok.open);
      EXPECT_EQ(ok.focus, PlayerForm::LastName);
      testing::Shot(form, "player_form_refused");
      // Set only after the refusal has been checked, and removed after the Cancel, so the answer
      // No serves that one question.
      responder_.answerMessage = [](const runtime::MessageShown&) { return runtime::ButtonNo; };
      Click(form, PlayerForm::Cancel);  // "Update Cancelled": No
      responder_.answerMessage = nullptr;
    } else {
      EXPECT_TRUE(ok.texts.empty());
    }
    ASSERT_TRUE(RunUntil([&] { return done; }));
  }
  // Three passes, two records: the blank last name was cancelled, and both players named Ellis
  // were stored.
  EXPECT_EQ(dataFile(FileId::Roster).records(), 2);
}

TEST_F(TeamForms, EraCalculationTakesNoLetterTypedOrPasted) {
  dataFile(FileId::Teams).clear();
  TEA.TEASYSID = 1;
  dataFile(FileId::Teams).watch();
  ASSERT_EQ(dataFile(FileId::Teams).fetch(TeaKey::TEASYSIDKEY), 0);
  // A known value is stored first, so that a letter getting through would show as a lost or
  // changed 7. The record is then fetched again for the form to change.
  TEA.ERACALC = 7;
  ASSERT_EQ(dataFile(FileId::Teams).rewrite(), 0);
  dataFile(FileId::Teams).watch();
  ASSERT_EQ(dataFile(FileId::Teams).fetch(TeaKey::TEASYSIDKEY), 0);
  start(Req::Change, [] { return UpdateTeams(); });
  runtime::Window* form = Titled("Changing Team Record");
  ASSERT_NE(form, nullptr);
  QLineEdit* era = testing::EditOf(form, TeamForm::Era);
  EXPECT_EQ(era->text().trimmed().toStdString(), "7");
  // Typed over the 7: refused as it is typed.
  era->setFocus();
  // With the 7 selected, an accepted letter would replace it rather than be turned away for lack
  // of room in the one-digit entry.
  era->selectAll();
  QTest::keyClicks(era, "x");
  EXPECT_EQ(era->text().trimmed().toStdString(), "7");
  // Pasted over it: refused too.
  QApplication::clipboard()->setText("x");
  era->selectAll();
  era->paste();
  EXPECT_EQ(era->text().trimmed().toStdString(), "7");
  Click(form, TeamForm::Ok);
  ASSERT_TRUE(RunUntil([&] { return done; }));
  // Clearing the buffer makes the 7 checked below come from the file, not from what the form left
  // in memory.
  dataFile(FileId::Teams).clear();
  TEA.TEASYSID = 1;
  ASSERT_EQ(dataFile(FileId::Teams).fetch(TeaKey::TEASYSIDKEY), 0);
  EXPECT_EQ(TEA.ERACALC, 7);
}

TEST_F(TeamForms, TheDeleteQuestionsNameThePlayerOrTeamAndWhatGoesWithIt) {
  // Replaces the fixture's set with one that adds Stats, whose lines the delete questions count.
  files.emplace(
      std::initializer_list<FileId>{FileId::Teams, FileId::Roster, FileId::Config, FileId::Stats});
  dataFile(FileId::Roster).clear();
  ROS.TEASYSID = 1, ROS.PLASYSID = 7, ROS.FIRSTNAME = "Ed", ROS.LASTNAME = "Ellis";
  // Filled by hand because this record bypasses the form, whose computations would make the full
  // name; the delete question reads it.
  ROS.FULLNAME = "Ed Ellis";
  ASSERT_EQ(dataFile(FileId::Roster).add(), 0);
  for (int32_t game : {1, 2}) {
    dataFile(FileId::Stats).clear();
    // Each line carries both player 7 and team 1, so the same two lines count for Ed Ellis and for
    // the Owls.
    STS.GAMSYSID = game, STS.PLASYSID = 7, STS.TEASYSID = 1;
    ASSERT_EQ(dataFile(FileId::Stats).add(), 0);
  }
  addTeam(1, 3, "Larks");
  struct Case {
    FileId file;
    int32_t id;
    runtime::ProcedureFunction form;
    const char* line;
  };
  // A count of zero is left out when others are not, as with the Owls' games; one takes the
  // singular, "1 player". With nothing at all, as for the Larks, every kind is named after "no".
  const Case cases[] = {
      {FileId::Roster, 7, [] { return UpdateRoster(); },
       "Player: Ed Ellis, with his 2 game lines."},
      {FileId::Teams, 1, [] { return UpdateTeams(); },
       "Team: Owls, with its 1 player and 2 game lines."},
      {FileId::Teams, 3, [] { return UpdateTeams(); },
       "Team: Larks, with no players, games or game lines."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    runtime::DataFile& f = dataFile(c.file);
    f.clear();
    f.set(identifierField(c.file), runtime::Value(int64_t{c.id}));
    f.watch();
    ASSERT_EQ(f.fetch(f.keyNumber(positionKey(c.file))), 0);
    responder_.messages.clear();
    // Cancel keeps the record, so the player from the first case is still there to be counted in
    // the Owls' line.
    responder_.answerMessage = [](const runtime::MessageShown&) { return runtime::ButtonCancel; };
    start(Req::Delete, c.form);
    ASSERT_TRUE(RunUntil([&] { return done; }));
    ASSERT_EQ(responder_.messages.size(), 1u);
    EXPECT_EQ(responder_.messages[0].caption, "Confirm Delete");
    EXPECT_TRUE(responder_.messages[0].text.ends_with(std::string("record.\n\n") + c.line))
        << responder_.messages[0].text;
  }
  EXPECT_EQ(dataFile(FileId::Stats).records(), 2);
}

}  // namespace
}  // namespace app

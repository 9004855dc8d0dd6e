// The teams list with the team form and the roster window with the player form, in the real
// frame over real data files: the selected team they keep, the refusals without a season or a
// team, the drop list of teams, and what a restart finds again.
#include "app/browse/view_teams.h"

#include <cstdlib>
#include <cstring>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTabWidget>

#include "app/browse/view_seasons.h"
#include "app/dictionary/record_buffers.h"
#include "app/forms/form_test_support.h"
#include "app/records/season_forms.h"
#include "app/records/team_forms.h"
#include "app/shell/data_files.h"
#include "app/shell/globals.h"
#include "platform/ui/help.h"
#include "platform/ui/list_control.h"

namespace app {
namespace {

using testing::Captions;
using testing::Click;
using testing::Frame;
using testing::MenuItem;
using testing::RunUntil;
using testing::Settle;
using testing::Shot;
using testing::Titled;
using testing::ToolButton;
using testing::TypeInto;

// Runs both windows inside a started frame, or a form by itself. Most tests write their records
// first, then call configure, start the frame and open a window. The helpers share the global
// record buffers SEA, CFG, TEA and ROS with the program, so a call to one of them replaces what a
// buffer held.
class TeamWindows : public testing::FrameTest {
 protected:
  // The season windows are registered too, because one test changes the active season through its
  // menu item. The answer to a delete is read when the box appears, so a test can change
  // confirmDelete halfway through.
  void SetUp() override {
    FrameTest::SetUp();
    registerSeasonWindows();
    registerTeamWindows();
    responder_.answerMessage = [this](const runtime::MessageShown& m) -> int32_t {
      if (m.caption == "Confirm Delete") return confirmDelete;
      return m.defaultButton ? m.defaultButton : runtime::ButtonOk;
    };
  }

  // ---- Records written straight into the files, as another station would ----------------
  static runtime::DataFile& file(FileId f) {
    // Opened on first use, since the tests write records before the frame starts, when no window
    // has opened the file yet.
    if (!isFileOpen(f)) OpenDataFile(f);
    return dataFile(f);
  }
  static void addSeason(int32_t id, const char* year, const char* description) {
    // Clears the shared buffer first, so that no field of the record before it gets into the new
    // one.
    SEA = {};
    SEA.SEASYSID = id, SEA.YEAR = year, SEA.DESCRIPTION = description;
    SEA.FULLDESC = std::string(year) + " " + description;
    ASSERT_EQ(file(FileId::Season).add(), 0);
  }
  // The CONFIG record with the active season and the selected team, as a former run left it.
  static void configure(int32_t season, int32_t team) {
    runtime::DataFile& config = file(FileId::Config);
    config.clear();
    // Reads the first record in physical order. If there is one it is rewritten, otherwise one is
    // added, so repeated calls keep to a single CONFIG record.
    const bool found = config.setPhysical() == 0 && config.next() == 0;
    CFG.SEASYSID = season, CFG.TEASYSID = team, CFG.DESCRIPTION = "1997 Spring League";
    ASSERT_EQ(found ? config.rewrite() : config.add(), 0);
    // The globals get the same values as the record, so memory and file agree from the start. The
    // description is fixed and matches season 1 as the tests add it, which is the season they all
    // configure.
    Glo.SeaSysid = season, Glo.TeaSysid = team, Glo.SeaDesc = "1997 Spring League";
  }
  static void addTeam(int32_t season, int32_t id, const char* name) {
    TEA = {};
    TEA.SEASYSID = season, TEA.TEASYSID = id, TEA.TEAMNAME = name, TEA.ERACALC = 7;
    ASSERT_EQ(file(FileId::Teams).add(), 0);
  }
  static void addPlayer(int32_t team, int32_t id, const char* first, const char* last) {
    ROS = {};
    ROS.TEASYSID = team, ROS.PLASYSID = id, ROS.FIRSTNAME = first, ROS.LASTNAME = last;
    ROS.FULLNAME = std::string(first) + " " + last;
    ASSERT_EQ(file(FileId::Roster).add(), 0);
  }
  // Reads the selected team back from the file rather than from Glo, to show that a choice was
  // really saved. It returns -1 if no record can be read, which keeps that case apart from 0, no
  // team selected.
  static int32_t storedTeam() {
    runtime::DataFile& config = file(FileId::Config);
    config.clear();
    if (config.setPhysical() != 0 || config.next() != 0) return -1;
    return CFG.TEASYSID;
  }
  // A successful fetch also leaves the team's record in TEA, and several tests check its fields
  // right after this call.
  static bool teamInFile(int32_t id) {
    TEA = {};
    TEA.TEASYSID = id;
    return file(FileId::Teams).fetch(TeaKey::TEASYSIDKEY) == 0;
  }

  // ---- The windows -----------------------------------------------------------------------
  runtime::Window* teams() { return Titled("Teams"); }
  runtime::Window* roster() { return Titled("Team Roster"); }
  void openTeams() {
    ToolButton("Teams")->trigger();
    ASSERT_TRUE(RunUntil([&] { return teams() != nullptr; }));
    Settle(20);
  }
  // A failed ASSERT ends only this helper and not the test that called it, so a later step may
  // then fail as well. The same holds for the other helpers that assert.
  void openRoster() {
    ToolButton("Roster")->trigger();
    ASSERT_TRUE(RunUntil([&] { return roster() != nullptr; }));
    Settle(20);
  }
  static std::vector<std::string> rows(runtime::Window* w, int list) {
    return testing::Rows(w, list);
  }
  static std::string highlighted(runtime::Window* w, int list) {
    return testing::Highlighted(w, list);
  }
  std::string tab() { return roster()->text(RosterWindow::Tab); }
  // A team chosen in the drop list as a person does: the list opened, the entry clicked.
  void chooseTeam(const char* name) {
    auto* box = qobject_cast<QComboBox*>(roster()->controlWidget(RosterWindow::Teams));
    ASSERT_NE(box, nullptr);
    // findText gives -1 for a name that is not in the list, which the next check reports together
    // with the name.
    const int index = box->findText(name);
    ASSERT_GE(index, 0) << name;
    box->setCurrentIndex(index);
    // Qt sends activated only for a choice made by a user; setCurrentIndex alone does not send it.
    // Without this line the window would never learn of the choice.
    emit box->activated(index);
    Settle(20);
  }
  // A team added through the teams list and its form: Add, type, OK (or Cancel).
  void addTeamThroughForm(const char* name, bool save = true, const char* shot = nullptr) {
    // The teams list must be open already. The helper waits for the form to close before it
    // returns, so that the caller can check the list and the files at once.
    Click(teams(), TeamsList::Add);
    ASSERT_TRUE(RunUntil([] { return Titled("Adding New Team") != nullptr; }));
    runtime::Window* form = Titled("Adding New Team");
    TypeInto(form, TeamForm::Name, name);
    TypeInto(form, TeamForm::Era, "7");
    if (shot) Shot(form, shot);
    Click(form, save ? TeamForm::Ok : TeamForm::Cancel);
    ASSERT_TRUE(RunUntil([] { return Titled("Adding New Team") == nullptr; }));
    Settle(20);
  }
  void addPlayerThroughForm(const char* first, const char* mi, const char* last,
                            const char* shot = nullptr) {
    Click(roster(), RosterWindow::Add);
    ASSERT_TRUE(RunUntil([] { return Titled("Adding New Player") != nullptr; }));
    runtime::Window* form = Titled("Adding New Player");
    TypeInto(form, PlayerForm::FirstName, first);
    TypeInto(form, PlayerForm::Mi, mi);
    TypeInto(form, PlayerForm::LastName, last);
    // The address and phone are typed only when a picture is wanted, so that it shows a filled
    // form. Other calls leave these fields blank.
    if (shot) {
      TypeInto(form, PlayerForm::Address1, "12 Diamond Lane");
      TypeInto(form, PlayerForm::City, "Springfield");
      TypeInto(form, PlayerForm::State, "IL");
      TypeInto(form, PlayerForm::Zip, "62704");
      TypeInto(form, PlayerForm::Phone, "555-1234");
      Shot(form, shot);
    }
    Click(form, PlayerForm::Ok);
    ASSERT_TRUE(RunUntil([] { return Titled("Adding New Player") == nullptr; }));
    Settle(20);
  }

  // The button that answers the "Confirm Delete" box. It starts as OK, so deletes go through
  // unless a test sets it to Cancel.
  int32_t confirmDelete = runtime::ButtonOk;
};

// ---- The teams list and the team form ----------------------------------------------------

TEST_F(TeamWindows, WithoutAnActiveSeasonNeitherWindowOpensNorTouchesAFile) {
  // No season or CONFIG record is written beforehand, so the program starts with no active season.
  StartFrame();
  for (const char* button : {"Teams", "Roster"}) {
    SCOPED_TRACE(button);
    // Emptied for each button, so that the front message below is the one this button caused.
    responder_.messages.clear();
    ToolButton(button)->trigger();
    ASSERT_TRUE(RunUntil([&] { return !responder_.messages.empty(); }));
    // The message may come before anything else happens, so the frame gets more time here;
    // otherwise a window that opened late would go unnoticed.
    Settle(20);
    const runtime::MessageShown& m = responder_.messages.front();
    EXPECT_EQ(m.caption, "No Active Season Set");
    EXPECT_EQ(m.text, std::string(button) == "Teams"
                          ? "Set the Active Season Before Adding Teams to the Database."
                          : "Set the Active Season before Adding Players to Roster.");
    EXPECT_EQ(m.icon, runtime::IconExclamation);
    EXPECT_EQ(m.buttons, runtime::ButtonOk);
    EXPECT_EQ(teams(), nullptr);
    EXPECT_EQ(roster(), nullptr);
  }
  // The refusal has to come before the files are opened: neither one is open, and no TEAMS.LKF has
  // appeared on disk.
  for (FileId f : {FileId::Teams, FileId::Roster}) EXPECT_FALSE(isFileOpen(f));
  EXPECT_FALSE(QDir().exists("TEAMS.LKF"));
}

TEST_F(TeamWindows, ANewTeamBelongsToTheActiveSeasonAndBecomesTheSelectedTeam) {
  addSeason(1, "1997", "Spring League");
  // Season 1 is active and no team is selected, so the selection seen later can come only from the
  // form.
  configure(1, 0);
  StartFrame();
  openTeams();
  Shot(teams(), "teams-empty");
  addTeamThroughForm("Hawks", true, "team-form-adding");
  EXPECT_EQ(rows(teams(), TeamsList::List), std::vector<std::string>{"Hawks"});
  // Hawks is the first team in an empty file and gets number 1. The fetch loads its record into
  // TEA for the two checks that follow.
  ASSERT_TRUE(teamInFile(1));
  EXPECT_EQ(TEA.SEASYSID, 1);
  EXPECT_EQ(TEA.ERACALC, 7);
  EXPECT_EQ(Glo.TeaSysid, 1);
  EXPECT_EQ(storedTeam(), 1);

  addTeamThroughForm("Owls");
  EXPECT_EQ(Glo.TeaSysid, 2);
  EXPECT_EQ(storedTeam(), 2);
  EXPECT_EQ(rows(teams(), TeamsList::List), (std::vector<std::string>{"Hawks", "Owls"}));
  EXPECT_EQ(highlighted(teams(), TeamsList::List), "Owls");

  // Changing Hawks while Owls is selected selects Hawks.
  QTest::keyClick(
      static_cast<runtime::ListControl*>(teams()->controlWidget(TeamsList::List))->view(),
      Qt::Key_Home);
  Settle(10);
  Click(teams(), TeamsList::Change);
  ASSERT_TRUE(RunUntil([] { return Titled("Changing Team Record") != nullptr; }));
  Shot(Titled("Changing Team Record"), "team-form-changing");
  Click(Titled("Changing Team Record"), TeamForm::Cancel);
  ASSERT_TRUE(RunUntil([] { return Titled("Changing Team Record") == nullptr; }));
  Settle(20);
  // The form was cancelled, yet the selection moved from Owls (2) to Hawks (1): opening a team for
  // change is enough to select it, and the choice is stored too.
  EXPECT_EQ(Glo.TeaSysid, 1);
  EXPECT_EQ(storedTeam(), 1);

  // A new team cancelled: its record is removed again, and the team selected before stays.
  addTeamThroughForm("Crows", false);
  // Crows would have been number 3, after Hawks and Owls. Neither a record with that number nor a
  // selection of it may remain.
  EXPECT_FALSE(teamInFile(3));
  EXPECT_EQ(Glo.TeaSysid, 1);
  EXPECT_EQ(storedTeam(), 1);
  Shot(teams(), "teams-two");
}

TEST_F(TeamWindows, DeletingTheSelectedTeamSelectsNoneAndDeletingAnotherKeepsIt) {
  addSeason(1, "1997", "Spring League");
  addTeam(1, 1, "Hawks");
  addTeam(1, 2, "Owls");
  addTeam(1, 3, "Wrens");
  // Wrens, number 3, is selected, but the list opens with its first row highlighted. The first
  // delete therefore hits Hawks, which is not the selected team.
  configure(1, 3);
  StartFrame();
  openTeams();
  // Hawks deleted while Wrens is selected: Wrens stays.
  Click(teams(), TeamsList::Delete);
  EXPECT_EQ(rows(teams(), TeamsList::List), (std::vector<std::string>{"Owls", "Wrens"}));
  EXPECT_EQ(Glo.TeaSysid, 3);
  EXPECT_EQ(storedTeam(), 3);
  // Wrens, the selected team, deleted: none is selected.
  QTest::keyClick(
      static_cast<runtime::ListControl*>(teams()->controlWidget(TeamsList::List))->view(),
      Qt::Key_End);
  Settle(10);
  Click(teams(), TeamsList::Delete);
  EXPECT_EQ(rows(teams(), TeamsList::List), std::vector<std::string>{"Owls"});
  // Both the global and the stored record must drop to 0, or the next start would select a team
  // that no longer exists.
  EXPECT_EQ(Glo.TeaSysid, 0);
  EXPECT_EQ(storedTeam(), 0);
  // A delete not confirmed leaves the team and selects it.
  confirmDelete = runtime::ButtonCancel;
  Click(teams(), TeamsList::Delete);
  EXPECT_TRUE(teamInFile(2));
  // The selection goes from 0 to 2, although nothing was deleted: asking to delete Owls selects
  // it, and refusing the delete does not undo that.
  EXPECT_EQ(Glo.TeaSysid, 2);
}

TEST_F(TeamWindows, DeletingATeamDeletesItsPlayersGamesAndLinesAndTheListMovesOnToTheNextTeam) {
  addSeason(1, "1997", "Spring League");
  addTeam(1, 1, "Hawks");
  addTeam(1, 2, "Owls");
  addPlayer(1, 1, "Mary", "Lee");
  addPlayer(1, 2, "Ann", "Moss");
  addPlayer(2, 3, "Tom", "Hart");
  // One game and one line of statistics for Hawks, written straight into their files. Both carry
  // team number 1, so they should disappear together with the team.
  GAM = {};
  GAM.GAMSYSID = 1, GAM.TEASYSID = 1, GAM.SEASYSID = 1;
  ASSERT_EQ(file(FileId::Games).add(), 0);
  STS = {};
  STS.PLASYSID = 1, STS.TEASYSID = 1, STS.GAMSYSID = 1;
  ASSERT_EQ(file(FileId::Stats).add(), 0);
  configure(1, 2);
  StartFrame();
  openTeams();
  ASSERT_EQ(highlighted(teams(), TeamsList::List), "Hawks");
  Click(teams(), TeamsList::Delete);
  EXPECT_EQ(responder_.messages.back().caption, "Confirm Delete");
  EXPECT_EQ(rows(teams(), TeamsList::List), std::vector<std::string>{"Owls"});
  EXPECT_EQ(highlighted(teams(), TeamsList::List), "Owls");
  // Of three players, numbers 1 and 2 belonged to Hawks and are gone; Tom Hart of Owls is left.
  // The only game and the only statistics line were those of Hawks, so both files end up empty.
  EXPECT_EQ(file(FileId::Roster).records(), 1);
  EXPECT_EQ(file(FileId::Games).records(), 0);
  EXPECT_EQ(file(FileId::Stats).records(), 0);
  // Owls was selected before the delete and stays selected, since the deleted team was another
  // one.
  EXPECT_EQ(Glo.TeaSysid, 2);
}

TEST_F(TeamWindows, TheTeamsListShowsTheActiveSeasonAndRebuildsWhenAnotherWindowChangesIt) {
  addSeason(1, "1997", "Spring League");
  addSeason(2, "1998", "Summer League");
  addTeam(1, 1, "Hawks");
  addTeam(1, 2, "Owls");
  addTeam(1, 3, "Hawks");  // two of one name: both listed
  addTeam(2, 4, "Bears");
  addTeam(2, 5, "Cubs");
  // Season 1 holds teams 1 to 3 and season 2 holds teams 4 and 5, so a row from the wrong season
  // would show at once by its name.
  configure(1, 0);
  StartFrame();
  openTeams();
  EXPECT_EQ(rows(teams(), TeamsList::List), (std::vector<std::string>{"Hawks", "Hawks", "Owls"}));
  // A letter typed finds the first team at or after it.
  QTest::keyClicks(
      static_cast<runtime::ListControl*>(teams()->controlWidget(TeamsList::List))->view(), "o");
  Settle(20);
  EXPECT_EQ(highlighted(teams(), TeamsList::List), "Owls");

  // The active season changed in its own window: the list starts again from the top of the
  // new season when it next gains the focus.
  MenuItem("Set &Active Season")->trigger();
  ASSERT_TRUE(RunUntil([] { return Titled("Set Active Season") != nullptr; }));
  runtime::Window* active = Titled("Set Active Season");
  // Selections count from 1, with 0 for none, so 2 is the second season in the list, "1998 Summer
  // League".
  active->setSelection(ActiveSeasonForm::Seasons, 2);
  active->post(runtime::Event(runtime::EventCode::Accepted, ActiveSeasonForm::Seasons));
  Settle(5);
  Click(active, ActiveSeasonForm::Ok);
  ASSERT_TRUE(RunUntil([] { return Titled("Set Active Season") == nullptr; }));
  EXPECT_EQ(Glo.SeaSysid, 2);
  teams()->activate();
  // The focus event is posted explicitly, because that is the moment when the list compares its
  // season with the active one and starts again.
  teams()->post(runtime::EventCode::GainFocus);
  Settle(30);
  EXPECT_EQ(rows(teams(), TeamsList::List), (std::vector<std::string>{"Bears", "Cubs"}));
  EXPECT_EQ(highlighted(teams(), TeamsList::List), "Bears");
  EXPECT_EQ(Glo.SeaSysid, 2);  // the rows carry the season they were read under
  // A team added now belongs to the new season.
  addTeamThroughForm("Ants");
  // Numbers 1 to 5 are taken across both seasons, so the new team gets 6: team numbers do not
  // start again for each season.
  ASSERT_TRUE(teamInFile(6));
  EXPECT_EQ(TEA.SEASYSID, 2);
}

// ---- The team form's fields ----------------------------------------------------------------

TEST_F(TeamWindows, TheFieldsTakeWhatTheirPicturesAllowAndBeepAtTheRest) {
  addSeason(1, "1997", "Spring League");
  addTeam(1, 1, "Hawks");
  addPlayer(1, 1, "Mary", "Lee");
  configure(1, 1);
  StartFrame();
  openTeams();
  Click(teams(), TeamsList::Change);
  ASSERT_TRUE(RunUntil([] { return Titled("Changing Team Record") != nullptr; }));
  runtime::Window* form = Titled("Changing Team Record");
  // Era Calculation takes one digit: 9 is stored, a second digit or a letter cannot be typed
  // and beeps.
  int beeps = responder_.beeps;
  TypeInto(form, TeamForm::Era, "10");
  EXPECT_EQ(runtime::clip(form->text(TeamForm::Era)), "1");
  TypeInto(form, TeamForm::Era, "x");
  EXPECT_EQ(runtime::clip(form->text(TeamForm::Era)), "");
  EXPECT_EQ(responder_.beeps, beeps + 2);
  TypeInto(form, TeamForm::Era, "9");
  // A name cannot be typed past its field's width.
  TypeInto(form, TeamForm::Name, "The Springfield Mighty Hawks");
  EXPECT_EQ(runtime::clip(form->text(TeamForm::Name)), "The Springfield Mighty Ha");
  EXPECT_EQ(testing::EditOf(form, TeamForm::Name)->text().size(), 25);
  Click(form, TeamForm::Ok);
  ASSERT_TRUE(RunUntil([] { return Titled("Changing Team Record") == nullptr; }));
  ASSERT_TRUE(teamInFile(1));
  EXPECT_EQ(TEA.ERACALC, 9);
  EXPECT_EQ(TEA.TEAMNAME, "The Springfield Mighty Ha");

  // The zip code and the phone refuse what does not match their pictures, storing nothing: a
  // keystroke that cannot fit beeps as it is typed, an entry left incomplete beeps when taken.
  openRoster();
  Click(roster(), RosterWindow::Change);
  ASSERT_TRUE(RunUntil([] { return Titled("Changing Existing Player") != nullptr; }));
  form = Titled("Changing Existing Player");
  struct Case {
    int field;
    const char* typed;
    bool valid;
    int beeps;
  };
  for (const Case& c :
       {Case{PlayerForm::Zip, "6270", false, 1}, Case{PlayerForm::Zip, "62a04", false, 2},
        Case{PlayerForm::Zip, "62704", true, 0}, Case{PlayerForm::Phone, "5551234", true, 0},
        Case{PlayerForm::Phone, "555-12x4", false, 2},
        Case{PlayerForm::Phone, "55-1234", false, 2}}) {
    SCOPED_TRACE(c.typed);
    const int beeps = responder_.beeps;
    const RosterRecord before = ROS;
    TypeInto(form, c.field, c.typed);
    EXPECT_EQ(responder_.beeps, beeps + c.beeps);
    if (!c.valid) {
      EXPECT_EQ(std::memcmp(&before, &ROS, sizeof ROS), 0);
    }
  }
  EXPECT_EQ(ROS.ZIPCODE, "62704");
  EXPECT_EQ(ROS.PHONE, "555-1234");
  // The refused phone stays as typed, so OK refuses it again until it is mended.
  EXPECT_EQ(runtime::clip(form->text(PlayerForm::Phone)), "551234");
  Click(form, PlayerForm::Ok);
  ASSERT_NE(Titled("Changing Existing Player"), nullptr);
  EXPECT_EQ(form->focus(), PlayerForm::Phone);
  TypeInto(form, PlayerForm::Phone, "555-1234");
  Click(form, PlayerForm::Ok);
  ASSERT_TRUE(RunUntil([] { return Titled("Changing Existing Player") == nullptr; }));
}

// The active season deleted while the teams list was open: the team form adds nothing that
// would belong to no season.
TEST_F(TeamWindows, TheTeamFormAddsNoTeamWithoutAnActiveSeason) {
  // The form is run directly, with no frame or list around it. It learns what to do from
  // Glo.Request and reports back in Glo.Response, so both conditions are set up by hand.
  Glo.SeaSysid = 0;
  Glo.Request = Req::Insert;
  bool done = false;
  runtime::Start([&]() -> runtime::Procedure {
    co_await UpdateTeams();
    done = true;
  });
  // The procedure writes to a local variable of this test, so the test waits for it to finish
  // before it goes on.
  ASSERT_TRUE(RunUntil([&] { return done; }));
  ASSERT_EQ(Captions(responder_), std::vector<std::string>{"No Active Season Set"});
  EXPECT_EQ(responder_.messages[0].text,
            "Set the Active Season Before Adding Teams to the Database.");
  EXPECT_EQ(Glo.Response, Resp::Cancelled);
  // The form gave up early: no window is left open and the Teams file was never opened, so nothing
  // can have been added.
  EXPECT_TRUE(runtime::OpenWindows().empty());
  EXPECT_FALSE(isFileOpen(FileId::Teams));
}

// ---- The player form -------------------------------------------------------------------------

TEST_F(TeamWindows, ThePlayerFormRefusesEveryRequestWhileNoTeamIsSelected) {
  for (int32_t request : {Req::Insert, Req::Change, Req::Delete}) {
    SCOPED_TRACE(request);
    responder_.messages.clear();
    // Set again for each request, so that no round depends on what the form left behind in the one
    // before it.
    Glo.TeaSysid = 0;
    Glo.Request = request;
    bool done = false;
    int32_t response = 0;
    runtime::Start([&]() -> runtime::Procedure {
      co_await UpdateRoster();
      // Taken as soon as the form returns, before other code has a chance to change the global.
      response = Glo.Response;
      done = true;
    });
    ASSERT_TRUE(RunUntil([&] { return done; }));
    ASSERT_EQ(Captions(responder_), std::vector<std::string>{"No Team Selected"});
    EXPECT_EQ(responder_.messages[0].text, "Select a Team Before Adding Players to the Roster");
    EXPECT_EQ(responder_.messages[0].buttons, runtime::ButtonOk);
    EXPECT_EQ(response, Resp::Cancelled);
    // The request is used up even when it is refused; if it were left set, the next form might act
    // on it.
    EXPECT_EQ(Glo.Request, 0);
    EXPECT_TRUE(runtime::OpenWindows().empty());
    EXPECT_FALSE(isFileOpen(FileId::Roster));
  }
}

TEST_F(TeamWindows, APlayersFullNameAndTheTabThatNamesTheTeam) {
  addSeason(1, "1997", "Spring League");
  addTeam(1, 1, "Hawks");
  configure(1, 1);
  StartFrame();
  openRoster();
  Click(roster(), RosterWindow::Add);
  ASSERT_TRUE(RunUntil([] { return Titled("Adding New Player") != nullptr; }));
  runtime::Window* form = Titled("Adding New Player");
  EXPECT_EQ(form->text(PlayerForm::Tab), "Hawks Player Information");
  EXPECT_EQ(form->focus(), PlayerForm::FirstName);
  // The new player already has a number and a team while the form is open, before anything has
  // been typed.
  EXPECT_EQ(ROS.PLASYSID, 1);
  EXPECT_EQ(ROS.TEASYSID, 1);
  Click(form, PlayerForm::Cancel);
  ASSERT_TRUE(RunUntil([] { return Titled("Adding New Player") == nullptr; }));
  // Cancel takes the new player out of the file again, so no blank record stays behind.
  EXPECT_EQ(file(FileId::Roster).records(), 0);

  addPlayerThroughForm("Mary Ann", "J", "Lee", "player-form-adding");
  // The middle initial is stored in its own field and left out of the full name: "Mary Ann", "J"
  // and "Lee" are listed as "Mary Ann Lee".
  EXPECT_EQ(rows(roster(), RosterWindow::List), std::vector<std::string>{"Mary Ann Lee"});
  // Cleared before the fetch, so that the values checked come from the file and not from what the
  // form left in the buffer. The number is 1 again, since the cancelled player did not use it up.
  ROS = {};
  ROS.PLASYSID = 1;
  ASSERT_EQ(file(FileId::Roster).fetch(RosKey::PLASYSIDKEY), 0);
  EXPECT_EQ(ROS.FULLNAME, "Mary Ann Lee");
  EXPECT_EQ(ROS.MI, "J");
  EXPECT_EQ(ROS.TEASYSID, 1);
}

// ---- The roster window -------------------------------------------------------------------

TEST_F(TeamWindows, ChoosingATeamShowsItsRosterAndARestartOpensWithIt) {
  addSeason(1, "1997", "Spring League");
  addSeason(2, "1998", "Summer League");
  addTeam(1, 1, "Hawks");
  addTeam(1, 2, "Owls");
  addTeam(2, 3, "Bears");
  addPlayer(1, 1, "Mary", "Lee");
  addPlayer(1, 2, "Ann", "Moss");
  addPlayer(1, 3, "Zoe", "Ash");
  addPlayer(2, 4, "Tom", "Hart");
  // Starts with Hawks of season 1 selected. Bears belongs to season 2 and must not appear in the
  // drop list.
  configure(1, 1);
  StartFrame();
  openRoster();
  runtime::Window* w = roster();
  EXPECT_EQ(w->items(RosterWindow::Teams),
            (std::vector<std::string>{"Hawks", "Owls"}));  // this season's
  EXPECT_EQ(w->selection(RosterWindow::Teams), 1);
  EXPECT_EQ(tab(), "Hawks Team Roster");
  // Shown with the first name in front but sorted by last name: Ash, Lee, Moss. The players were
  // added in a different order, so the sequence comes from the key.
  EXPECT_EQ(rows(w, RosterWindow::List),
            (std::vector<std::string>{"Zoe Ash", "Mary Lee", "Ann Moss"}));
  EXPECT_EQ(w->focus(), RosterWindow::List);
  Shot(w, "roster-hawks");
  // Every control a person uses is named: by its prompt or its own text.
  EXPECT_EQ(w->controlWidget(RosterWindow::Teams)->accessibleName(), "Team");
  EXPECT_EQ(w->controlWidget(RosterWindow::List)->accessibleName(), "Viewing Team Roster");
  for (int c = RosterWindow::Add; c <= RosterWindow::Close; ++c)
    EXPECT_FALSE(w->controlWidget(c)->accessibleName().isEmpty()) << c;
  // Alt+T gives the drop list the focus.
  QTest::keyClick(w->widget(), Qt::Key_T, Qt::AltModifier);
  Settle(10);
  EXPECT_EQ(w->focus(), RosterWindow::Teams);
  // A letter finds the first player whose last name starts at or after it.
  QTest::keyClicks(static_cast<runtime::ListControl*>(w->controlWidget(RosterWindow::List))->view(),
                   "l");
  Settle(20);
  // Ash comes before L, and Lee is the first last name at or after it.
  EXPECT_EQ(highlighted(w, RosterWindow::List), "Mary Lee");
  QTest::keyClicks(static_cast<runtime::ListControl*>(w->controlWidget(RosterWindow::List))->view(),
                   "n");
  Settle(20);
  // N lies beyond all three last names, so the highlight ends on the last row, Moss.
  EXPECT_EQ(highlighted(w, RosterWindow::List), "Ann Moss");

  chooseTeam("Owls");
  // The choice reaches the global and the CONFIG record at once, without the window having to be
  // closed.
  EXPECT_EQ(Glo.TeaSysid, 2);
  EXPECT_EQ(storedTeam(), 2);
  EXPECT_EQ(tab(), "Owls Team Roster");
  EXPECT_EQ(rows(w, RosterWindow::List), std::vector<std::string>{"Tom Hart"});
  Shot(w, "roster-owls");
  // Larger, the tab, its list and the buttons grow with the window; smaller snaps back.
  const runtime::Rect designed = w->position();
  w->setPosition({designed.x, designed.y, designed.width * 3 / 2, designed.height * 3 / 2});
  Settle(30);
  Shot(w, "roster-larger");
  // 122 is the height that RosterWindowDesc gives the list, so any greater value means that it
  // grew with the window.
  EXPECT_GT(w->controlPosition(RosterWindow::List).height, 122);
  EXPECT_GT(w->visibleRows(RosterWindow::List), 1);

  // The next start of the program opens with Owls.
  CloseFrame();
  // Sets the globals up anew between the two runs, so that team 2 has to come from the stored
  // CONFIG record and not from memory.
  initialiseGlobals();
  StartFrame();
  EXPECT_EQ(Glo.TeaSysid, 2);
  openRoster();
  EXPECT_EQ(tab(), "Owls Team Roster");
  EXPECT_EQ(rows(roster(), RosterWindow::List), std::vector<std::string>{"Tom Hart"});
}

// The roster window follows the teams wherever they change: a team added in the teams window
// (which selects it), renamed or deleted by another station shows in its drop list when the
// window is back in front, and the window names the team it lists and adds to.
TEST_F(TeamWindows, TheRosterFollowsTeamsAddedRenamedOrDeletedElsewhere) {
  addSeason(1, "1997", "Spring League");
  addTeam(1, 1, "Hawks");
  addTeam(1, 2, "Owls");
  addPlayer(1, 1, "Mary", "Lee");
  configure(1, 1);
  StartFrame();
  openRoster();
  ASSERT_EQ(tab(), "Hawks Team Roster");
  openTeams();
  addTeamThroughForm("Larks");
  ASSERT_EQ(Glo.TeaSysid, 3);

  auto backToRoster = [&] {
    roster()->activate();
    roster()->post(runtime::EventCode::GainFocus);
    Settle(30);
  };
  backToRoster();
  EXPECT_EQ(roster()->items(RosterWindow::Teams),
            (std::vector<std::string>{"Hawks", "Larks", "Owls"}));
  EXPECT_EQ(roster()->text(RosterWindow::Teams), "Larks");
  EXPECT_EQ(tab(), "Larks Team Roster");
  EXPECT_TRUE(rows(roster(), RosterWindow::List).empty());
  // The player added is Larks', as the form says, and is listed where it was added.
  Click(roster(), RosterWindow::Add);
  ASSERT_TRUE(RunUntil([] { return Titled("Adding New Player") != nullptr; }));
  EXPECT_EQ(Titled("Adding New Player")->text(PlayerForm::Tab), "Larks Player Information");
  Click(Titled("Adding New Player"), PlayerForm::Cancel);
  ASSERT_TRUE(RunUntil([] { return Titled("Adding New Player") == nullptr; }));
  Settle(20);
  addPlayerThroughForm("Ed", "", "Ellis");
  EXPECT_EQ(rows(roster(), RosterWindow::List), std::vector<std::string>{"Ed Ellis"});
  EXPECT_EQ(tab(), "Larks Team Roster");
  ROS = {};
  ROS.PLASYSID = 2;
  ASSERT_EQ(file(FileId::Roster).fetch(RosKey::PLASYSIDKEY), 0);
  EXPECT_EQ(ROS.TEASYSID, 3);

  // Another station renames Larks and deletes Owls.
  TEA = {};
  TEA.TEASYSID = 3;
  ASSERT_EQ(file(FileId::Teams).fetch(TeaKey::TEASYSIDKEY), 0);
  TEA.TEAMNAME = "Meadowlarks";
  ASSERT_EQ(file(FileId::Teams).rewrite(), 0);
  TEA = {};
  TEA.TEASYSID = 2;
  ASSERT_EQ(file(FileId::Teams).fetch(TeaKey::TEASYSIDKEY), 0);
  ASSERT_EQ(file(FileId::Teams).remove(), 0);
  backToRoster();
  EXPECT_EQ(roster()->items(RosterWindow::Teams),
            (std::vector<std::string>{"Hawks", "Meadowlarks"}));
  EXPECT_EQ(roster()->text(RosterWindow::Teams), "Meadowlarks");
  EXPECT_EQ(tab(), "Meadowlarks Team Roster");
  EXPECT_EQ(rows(roster(), RosterWindow::List), std::vector<std::string>{"Ed Ellis"});
  Shot(roster(), "roster-follows-teams");
}

// A team chosen with the keys just as the window comes back to the front: the gain of the
// focus, handled first, refills the drop list with the team selected before, and the choice
// still holds. The window lists the team chosen and adds to it.
TEST_F(TeamWindows, ATeamTypedAsTheWindowGainsTheFocusIsTheOneListedAndAddedTo) {
  addSeason(1, "1997", "Spring League");
  addTeam(1, 1, "Hawks");
  addTeam(1, 2, "Owls");
  addPlayer(1, 1, "Mary", "Lee");
  addPlayer(2, 2, "Tom", "Hart");
  configure(1, 1);
  StartFrame();
  openRoster();
  ASSERT_EQ(tab(), "Hawks Team Roster");
  openTeams();
  // Back to the roster, and the other team's first letters typed in its drop list at once: no
  // turn of the event loop between the focus arriving and the keys.
  roster()->activate();
  auto* box = qobject_cast<QComboBox*>(roster()->controlWidget(RosterWindow::Teams));
  ASSERT_NE(box, nullptr);
  box->setFocus();
  roster()->post(runtime::EventCode::GainFocus);
  QTest::keyClicks(box, "Ow");
  RunUntil([&] { return tab() == "Owls Team Roster"; });
  Settle(10);
  EXPECT_EQ(Glo.TeaSysid, 2);
  EXPECT_EQ(storedTeam(), 2);
  EXPECT_EQ(roster()->text(RosterWindow::Teams), "Owls");
  EXPECT_EQ(tab(), "Owls Team Roster");
  EXPECT_EQ(rows(roster(), RosterWindow::List), std::vector<std::string>{"Tom Hart"});
  addPlayerThroughForm("Ed", "", "Ellis");
  EXPECT_EQ(rows(roster(), RosterWindow::List), (std::vector<std::string>{"Ed Ellis", "Tom Hart"}));
  ROS = {};
  ROS.PLASYSID = 3;
  ASSERT_EQ(file(FileId::Roster).fetch(RosKey::PLASYSIDKEY), 0);
  EXPECT_EQ(ROS.TEASYSID, 2) << "the player is added to the team chosen";
}

TEST_F(TeamWindows, ASelectedTeamOfAnotherSeasonShowsNoTeamButStillItsPlayers) {
  addSeason(1, "1997", "Spring League");
  addSeason(2, "1998", "Summer League");
  addTeam(1, 1, "Hawks");
  addTeam(2, 2, "Bears");
  addPlayer(2, 1, "Tom", "Hart");
  // Season 1 is active while the selected team, number 2, is Bears of season 2.
  configure(1, 2);
  StartFrame();
  openRoster();
  EXPECT_EQ(roster()->items(RosterWindow::Teams), std::vector<std::string>{"Hawks"});
  EXPECT_EQ(roster()->text(RosterWindow::Teams), "");
  // The drop list has no entry for Bears, so its value is empty and the tab keeps the space that
  // normally follows the team's name.
  EXPECT_EQ(tab(), " Team Roster");
  EXPECT_EQ(rows(roster(), RosterWindow::List), std::vector<std::string>{"Tom Hart"});
  // The Print button waits for the roster report.
  EXPECT_FALSE(roster()->enabled(RosterWindow::Print));
  Shot(roster(), "roster-other-season");
}

// Each window's Help button opens its own topic of the program's help file.
TEST_F(TeamWindows, EachHelpButtonOpensItsWindowsTopic) {
  QFile help(PLATEBOX_HELP_PATH);
  ASSERT_TRUE(help.open(QIODevice::ReadOnly));
  // The topics are parsed here a second time, so that the expected titles come from the help file
  // itself and are not written into the test.
  const runtime::HelpFile topics = runtime::HelpFile::parse(help.readAll().toStdString());
  runtime::SetHelpFile(PLATEBOX_HELP_PATH);
  addSeason(1, "1997", "Spring League");
  addTeam(1, 1, "Hawks");
  addPlayer(1, 1, "Mary", "Lee");
  configure(1, 1);
  StartFrame();
  // Checks that the topic exists before reading its title, so a missing topic fails the test
  // instead of crashing it.
  auto expectTopic = [&](runtime::Window* w, int button, const char* topic) {
    SCOPED_TRACE(topic);
    ASSERT_NE(w, nullptr);
    Click(w, button);
    ASSERT_TRUE(RunUntil([] { return runtime::HelpViewerWidget() != nullptr; }));
    ASSERT_NE(topics.find(topic), nullptr);
    EXPECT_EQ(runtime::HelpViewerTitle(), topics.find(topic)->title);
  };
  openTeams();
  expectTopic(teams(), TeamsList::Help, "~Teams");
  Click(teams(), TeamsList::Change);
  ASSERT_TRUE(RunUntil([] { return Titled("Changing Team Record") != nullptr; }));
  expectTopic(Titled("Changing Team Record"), TeamForm::Help, "~Team_Update_Form");
  // The forms are opened for change and then cancelled, since only their Help buttons matter here.
  // Each has to be closed before the next window is used.
  Click(Titled("Changing Team Record"), TeamForm::Cancel);
  ASSERT_TRUE(RunUntil([] { return Titled("Changing Team Record") == nullptr; }));
  openRoster();
  expectTopic(roster(), RosterWindow::Help, "~Team_Roster");
  Click(roster(), RosterWindow::Change);
  ASSERT_TRUE(RunUntil([] { return Titled("Changing Existing Player") != nullptr; }));
  expectTopic(Titled("Changing Existing Player"), PlayerForm::Help, "~Roster_Update_Form");
  Click(Titled("Changing Existing Player"), PlayerForm::Cancel);
  ASSERT_TRUE(RunUntil([] { return Titled("Changing Existing Player") == nullptr; }));
}

}  // namespace
}  // namespace app

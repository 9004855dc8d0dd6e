// What is typed lands where it was typed: the forms in the real frame, typed into as a person
// types, keystroke by keystroke to whatever has the focus. A refused entry stays shown with its
// reason on the frame's status line while the cursor goes where the person sent it; Tab goes
// from field to field and the tab strips are reached with Ctrl+PgDn and their mnemonics.
#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

#include "app/dictionary/record_buffers.h"
#include "app/forms/form_test_support.h"
#include "app/records/game_forms.h"
#include "app/records/season_forms.h"
#include "app/records/team_forms.h"
#include "app/shell/data_files.h"
#include "app/shell/globals.h"
#include "platform/runtime/dates.h"

namespace app {
namespace {

using testing::Click;
using testing::EditOf;
using testing::RunUntil;
using testing::Settle;
using testing::Titled;
using testing::TypeInto;

// The team id shared by the stored team, the globals and the records the tests add. The per-game
// form lists only players whose ROS:TEASYSID equals Glo:TeaSysid, so a player under another id
// would not be offered.
constexpr int32_t kTeam = 10;

// Runs a form as its own procedure inside the started frame while the test body sends it keys.
// SetUp stores one team and sets the globals, startForm opens a form and waits for its window, and
// the test then waits for `done` before it reads the response or the stored record.
class FormTyping : public testing::FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    // Message boxes are answered here, since no person is there to do it: No for the two captions
    // named, otherwise the box's default button, or OK when it has none. The question before a
    // delete is answered this way too.
    responder_.answerMessage = [](const runtime::MessageShown& m) -> int32_t {
      if (m.caption == "No Active Season Set") return runtime::ButtonNo;
      if (m.caption == "Update Cancelled") return runtime::ButtonNo;
      return m.defaultButton ? m.defaultButton : runtime::ButtonOk;
    };
    StartFrame();
    // Held in an optional so that it can be built after the frame has started and destroyed at a
    // chosen moment in TearDown.
    files.emplace(std::initializer_list<FileId>{FileId::Season, FileId::Teams, FileId::Games,
                                                FileId::Stats, FileId::Roster});
    dataFile(FileId::Teams).clear();
    TEA.SEASYSID = 1;
    TEA.TEASYSID = kTeam;
    TEA.TEAMNAME = "Hawks";
    ASSERT_EQ(dataFile(FileId::Teams).add(), 0);
    Glo.SeaSysid = 1;
    Glo.TeaSysid = kTeam;
  }
  void TearDown() override {
    // Released before the base class takes the frame down, the reverse of the order in SetUp.
    files.reset();
    FrameTest::TearDown();
  }
  // Waits for the title the form takes from its request, such as "Adding New Game", not the one in
  // its window description ("Update Game Information").
  void startForm(int32_t request, runtime::ProcedureFunction form, const char* title) {
    // Set before the form starts, because a form reads it at once: UpdateGames chooses its old
    // outcome from it in its first lines.
    Glo.Request = request;
    // Cleared for each form, since one test may run two in a row and would otherwise take the
    // first one's end for the second's.
    done = false;
    runtime::Start([this, form]() -> runtime::Procedure {
      co_await form();
      // Copied before `done` is set, so a test that has seen `done` reads the answer of this form.
      response = Glo.Response;
      done = true;
    });
    ASSERT_TRUE(RunUntil([&] { return Titled(title) != nullptr; }));
    w = Titled(title);
    Settle(10);
  }
  // Keys to whatever has the focus now, as a keyboard sends them.
  void typeHere(const QString& text) {
    for (QChar ch : text) {
      // Looked up again for each character: if a key moves the focus, the rest of the text goes to
      // the new place, as it would from a keyboard.
      QWidget* focus = QApplication::focusWidget();
      ASSERT_NE(focus, nullptr);
      QTest::keyClicks(focus, QString(ch));
    }
    Settle(5);
  }
  void keyHere(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, key, modifiers);
    Settle(5);
  }
  void clickInto(int control) {
    QTest::mouseClick(EditOf(w, control), Qt::LeftButton);
    Settle(5);
  }
  std::string text(int control) { return runtime::clip(w->text(control)); }
  std::string status() { return testing::Frame()->statusText(1); }
  bool selectedWhole(int control) {
    QLineEdit* e = EditOf(w, control);
    // An empty field does not count: its selection and its text are both empty and would compare
    // equal with nothing selected.
    return !e->text().isEmpty() && e->selectedText() == e->text();
  }

  std::optional<FileUse> files;
  // The window of the form started last. It is not used after `done` until the next startForm sets
  // it again.
  runtime::Window* w = nullptr;
  bool done = false;
  int32_t response = 0;
};

TEST_F(FormTyping, ARefusedYearKeepsItsTextAndTheDescriptionTypedNextLandsInTheDescription) {
  dataFile(FileId::Season).clear();
  startForm(
      Req::Insert, [] { return UpdateSeasons(); }, "Adding New Season");
  // The year a new season starts with. The record is compared with it later to show that a refused
  // entry never reached the buffer.
  const std::string thisYear = std::to_string(runtime::civilDate(runtime::today()).year);
  clickInto(SeasonForm::Year);
  EditOf(w, SeasonForm::Year)->selectAll();
  // A starting count, so that only the beeps from here on matter: one for the x, a second when the
  // year is refused on leaving it.
  const int beeps = responder_.beeps;
  typeHere("20x6");  // the x cannot be typed in a year
  EXPECT_EQ(text(SeasonForm::Year), "206");
  EXPECT_EQ(responder_.beeps, beeps + 1);
  EXPECT_EQ(status(), "Year: Only digits can be typed here");
  // Leaving for the description: the year is refused, stays as typed and selected, the reason
  // on the status line, and the cursor is where the person clicked.
  clickInto(SeasonForm::Description);
  EXPECT_EQ(responder_.beeps, beeps + 2);
  EXPECT_EQ(w->focus(), SeasonForm::Description);
  EXPECT_EQ(text(SeasonForm::Year), "206");
  EXPECT_TRUE(selectedWhole(SeasonForm::Year));
  EXPECT_EQ(status(), "Year: \"206\" is refused: Only 1000 to 9999 fits here");
  typeHere("Fall Ball");
  EXPECT_EQ(text(SeasonForm::Description), "Fall Ball");
  EXPECT_EQ(text(SeasonForm::Year), "206");
  // OK refuses the year again: nothing is written, the cursor goes back to it.
  Click(w, SeasonForm::Ok);
  ASSERT_FALSE(done);
  EXPECT_EQ(w->focus(), SeasonForm::Year);
  EXPECT_TRUE(selectedWhole(SeasonForm::Year));
  EXPECT_EQ(text(SeasonForm::Year), "206");
  EXPECT_EQ(text(SeasonForm::Description), "Fall Ball");
  // The field shows 206 but the record still holds the year it opened with: refused text lives on
  // the screen only.
  EXPECT_EQ(SEA.YEAR, thisYear);
  // Mended, the season is stored as typed.
  typeHere("2026");
  Click(w, SeasonForm::Ok);
  ASSERT_TRUE(RunUntil([&] { return done; }));
  EXPECT_EQ(response, Resp::Completed);
  EXPECT_EQ(SEA.YEAR, "2026");
  EXPECT_EQ(SEA.DESCRIPTION.clipped(), "Fall Ball");
  EXPECT_EQ(SEA.FULLDESC, "2026 Fall Ball");
}

TEST_F(FormTyping, AFormClosedWithARefusedFieldTakesItsReasonOffTheStatusLine) {
  dataFile(FileId::Season).clear();
  startForm(
      Req::Insert, [] { return UpdateSeasons(); }, "Adding New Season");
  clickInto(SeasonForm::Year);
  // With the whole default year selected, the first digit typed replaces it instead of being added
  // to it.
  EditOf(w, SeasonForm::Year)->selectAll();
  typeHere("206");
  clickInto(SeasonForm::Description);
  EXPECT_EQ(status(), "Year: \"206\" is refused: Only 1000 to 9999 fits here");
  Click(w, SeasonForm::Cancel);
  ASSERT_TRUE(RunUntil([&] { return done; }));
  // The status line belongs to the frame and outlives the form, so the reason would stay there if
  // closing the form did not remove it.
  EXPECT_EQ(status(), "");
}

TEST_F(FormTyping, ARefusedZipKeepsItsTextThePhoneTakesWhatIsTypedNextAndStateIsCapitals) {
  dataFile(FileId::Roster).clear();
  ROS.TEASYSID = kTeam;
  startForm(
      Req::Insert, [] { return UpdateRoster(); }, "Adding New Player");
  TypeInto(w, PlayerForm::FirstName, "Ed");
  TypeInto(w, PlayerForm::LastName, "Ellis");
  clickInto(PlayerForm::State);
  typeHere("il");
  EXPECT_EQ(text(PlayerForm::State), "IL");  // capitals as it is typed
  clickInto(PlayerForm::Zip);
  // The letter is refused and the other four characters stay, which leaves 6201, one digit short
  // of the five the zip code needs.
  typeHere("62a01");
  EXPECT_EQ(text(PlayerForm::Zip), "6201");
  EXPECT_EQ(status(), "Zip Code: Only the form ##### fits here (# is a digit)");
  clickInto(PlayerForm::Phone);
  EXPECT_EQ(w->focus(), PlayerForm::Phone);
  EXPECT_EQ(text(PlayerForm::Zip), "6201");
  EXPECT_TRUE(selectedWhole(PlayerForm::Zip));
  // The text differs from the one shown while typing: that one explained a refused key, this one
  // quotes the whole entry refused on leaving.
  EXPECT_EQ(status(), "Zip Code: \"6201\" is refused: Invalid entry: expected #####");
  typeHere("5551234");
  // Leaving the field is what completes the phone: the seven digits 5551234 become 555-1234 on the
  // screen and in the record.
  keyHere(Qt::Key_Tab);
  EXPECT_EQ(text(PlayerForm::Phone), "555-1234");
  EXPECT_EQ(ROS.PHONE, "555-1234");
  EXPECT_EQ(text(PlayerForm::Zip), "6201");
  EXPECT_EQ(ROS.ZIPCODE, "");
  Click(w, PlayerForm::Ok);
  ASSERT_FALSE(done);
  EXPECT_EQ(w->focus(), PlayerForm::Zip);
  typeHere("62701");
  Click(w, PlayerForm::Ok);
  ASSERT_TRUE(RunUntil([&] { return done; }));
  EXPECT_EQ(response, Resp::Completed);
  EXPECT_EQ(ROS.ZIPCODE, "62701");
  EXPECT_EQ(ROS.PHONE, "555-1234");
  EXPECT_EQ(ROS.STATE, "IL");
}

TEST_F(FormTyping, EraCalculationTakesNoLetterAndAnImpossibleDateIsNeitherStoredNorReplaced) {
  dataFile(FileId::Teams).clear();
  startForm(
      Req::Insert, [] { return UpdateTeams(); }, "Adding New Team");
  TypeInto(w, TeamForm::Name, "Larks");
  clickInto(TeamForm::Era);
  typeHere("x");
  EXPECT_EQ(text(TeamForm::Era), "");
  EXPECT_EQ(status(), "Era Calculation: Only digits can be typed here");
  typeHere("7");
  Click(w, TeamForm::Ok);
  ASSERT_TRUE(RunUntil([&] { return done; }));
  EXPECT_EQ(TEA.ERACALC, 7);

  dataFile(FileId::Games).clear();
  // The new game's team comes from the buffer, as the form's insert defaults set only the type and
  // the date. The form's heading and the won/lost step both find the team by this id.
  GAM.TEASYSID = kTeam;
  startForm(
      Req::Insert, [] { return UpdateGames(); }, "Adding New Game");
  // Read once the form is open, when its insert defaults have put today's date in the record.
  const int32_t today = GAM.DATE;
  clickInto(GameForm::Date);
  EditOf(w, GameForm::Date)->selectAll();
  typeHere("13/45/2026");
  clickInto(GameForm::Opponent);
  EXPECT_EQ(text(GameForm::Date), "13/45/2026");
  EXPECT_EQ(GAM.DATE, today);
  EXPECT_EQ(status(), "Date: \"13/45/2026\" is refused: Invalid date");
  typeHere("Eagles");
  EXPECT_EQ(text(GameForm::Opponent), "Eagles");
  // Runs "123": the third digit is refused as it is typed, with the reason.
  clickInto(GameForm::RunsFor);
  EditOf(w, GameForm::RunsFor)->selectAll();
  const int beeps = responder_.beeps;
  typeHere("123");
  // The runs spin box has a two-digit picture and an upper limit of 99, so 12 stays and the 3 is
  // dropped.
  EXPECT_EQ(text(GameForm::RunsFor), "12");
  EXPECT_EQ(responder_.beeps, beeps + 1);
  EXPECT_EQ(status(), "Runs For: At most 2 digits fit here");
  Click(w, GameForm::Ok);
  ASSERT_FALSE(done);
  // OK goes back to the date, although the cursor was last in Runs For, because the date is the
  // entry still refused.
  EXPECT_EQ(w->focus(), GameForm::Date);
  typeHere("6/14/2026");
  Click(w, GameForm::Ok);
  ASSERT_TRUE(RunUntil([&] { return done; }));
  EXPECT_EQ(GAM.DATE, *runtime::dayNumber(2026, 6, 14));
  EXPECT_EQ(GAM.RUNSFOR, 12);
  EXPECT_EQ(GAM.OPPONENT.clipped(), "Eagles");
}

TEST_F(FormTyping, TabGoesFromFieldToFieldAndTheTabStripsAreReachedWithTheirKeys) {
  dataFile(FileId::Roster).clear();
  ROS.TEASYSID = kTeam;
  ROS.PLASYSID = 100;
  ROS.FIRSTNAME = "Ed";
  ROS.LASTNAME = "Ellis";
  // The player list shows this field and gives back ROS:PLASYSID, so choosing Ed Ellis puts 100 in
  // the line.
  ROS.FULLNAME = "Ed Ellis";
  ASSERT_EQ(dataFile(FileId::Roster).add(), 0);
  dataFile(FileId::Games).clear();
  GAM.GAMSYSID = 7;
  // The game must be in the buffer as well as in the file: the insert defaults copy the line's
  // team from GAM:TEASYSID, and the form's heading fetches the game by its id.
  GAM.TEASYSID = kTeam;
  ASSERT_EQ(dataFile(FileId::Games).add(), 0);
  dataFile(FileId::Stats).clear();
  STS.GAMSYSID = 7;
  startForm(
      Req::Insert, [] { return UpdateStats(); }, "Adding Player Stats");
  EXPECT_EQ(w->focus(), StatsForm::Player);
  keyHere(Qt::Key_Down);  // Ed Ellis
  // Figures typed Tab by Tab land in At Bats, Singles, Doubles, Triples and Home Runs.
  keyHere(Qt::Key_Tab);
  // Figure controls are numbered in table order from FirstFigure, two for each figure with the
  // prompt first: At Bats is 10 + 2 * 0 + 1 = 11, and Base on Balls, the sixth, is 21.
  EXPECT_EQ(w->focus(), StatsFieldControl("STS:ATBATS"));
  for (const char* figure : {"4", "2", "1", "0", "1"}) {
    typeHere(figure);
    keyHere(Qt::Key_Tab);
  }
  EXPECT_EQ(STS.ATBATS, 4);
  EXPECT_EQ(STS.SINGLES, 2);
  EXPECT_EQ(STS.DOUBLES, 1);
  EXPECT_EQ(STS.TRIPLES, 0);
  EXPECT_EQ(STS.HOMERUNS, 1);
  EXPECT_EQ(w->focus(), StatsFieldControl("STS:BBALLS"));
  // Ctrl+PgDn and Ctrl+Tab go to the next tab, Ctrl+PgUp back, each with the cursor in its
  // first field; a tab's mnemonic goes to it.
  auto* figures = qobject_cast<QTabWidget*>(w->controlWidget(StatsForm::Figures));
  keyHere(Qt::Key_PageDown, Qt::ControlModifier);
  // The tabs count from 0 in the order Hitting, Pitching, Running, Fielding.
  EXPECT_EQ(figures->currentIndex(), 1);
  EXPECT_EQ(w->focus(), StatsFieldControl("STS:INNINGSPITCHED"));
  keyHere(Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(figures->currentIndex(), 2);
  EXPECT_EQ(w->focus(), StatsFieldControl("STS:STOLENBASES"));
  keyHere(Qt::Key_PageUp, Qt::ControlModifier);
  EXPECT_EQ(figures->currentIndex(), 1);
  keyHere(Qt::Key_F, Qt::AltModifier);
  EXPECT_EQ(figures->currentIndex(), 3);
  EXPECT_EQ(w->focus(), StatsFieldControl("STS:PUTOUTS"));
  keyHere(Qt::Key_H, Qt::AltModifier);
  EXPECT_EQ(figures->currentIndex(), 0);
  EXPECT_EQ(w->focus(), StatsFieldControl("STS:ATBATS"));
  // No tab strip is ever in the Tab order.
  for (int i = 0; i < 60; ++i) {
    // Sixty Tabs are more than the 34 figures, the player list and the buttons together, so the
    // cursor has time to come round again.
    keyHere(Qt::Key_Tab);
    EXPECT_NE(w->focus(), 0) << "the cursor left the fields at Tab " << i;
    EXPECT_EQ(qobject_cast<QTabBar*>(QApplication::focusWidget()), nullptr);
  }
  Click(w, StatsForm::Ok);
  ASSERT_TRUE(RunUntil([&] { return done; }));
  EXPECT_EQ(STS.PLASYSID, 100);
  // Hits are not typed but summed when the line is saved: 2 singles + 1 double + 0 triples + 1
  // home run = 4.
  EXPECT_EQ(STS.HITS, 4);
}

TEST_F(FormTyping, TheGameFormsDeleteWindowOpensOnItsDeleteButtonNamedDelete) {
  dataFile(FileId::Games).clear();
  GAM.GAMSYSID = 3;
  GAM.TEASYSID = kTeam;
  GAM.OPPONENT = "Eagles";
  ASSERT_EQ(dataFile(FileId::Games).add(), 0);
  // The buffer is emptied and only the id set again, so the fetch has to bring the opponent and
  // the rest from the file.
  dataFile(FileId::Games).clear();
  GAM.GAMSYSID = 3;
  dataFile(FileId::Games).watch();
  ASSERT_EQ(dataFile(FileId::Games).fetch(GamKey::GAMSYSIDKEY), 0);
  startForm(
      Req::Delete, [] { return UpdateGames(); }, "Deleting Game Record");
  // A delete disables the game's entry fields, which leaves no field for the cursor to start in.
  EXPECT_EQ(w->focus(), GameForm::Ok);
  QWidget* button = w->controlWidget(GameForm::Ok);
  EXPECT_EQ(qobject_cast<QPushButton*>(button)->text(), "Delete");
  EXPECT_EQ(button->accessibleName(), "Delete");
  // Asks Qt's accessibility interface as well as the widget's own property, since the interface is
  // what a screen reader is given.
  QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(button);
  ASSERT_NE(spoken, nullptr);
  EXPECT_EQ(spoken->text(QAccessible::Name), "Delete");
  // Enter deletes (after the question).
  keyHere(Qt::Key_Return);
  ASSERT_TRUE(RunUntil([&] { return done; }));
  EXPECT_EQ(response, Resp::Completed);
}

}  // namespace
}  // namespace app

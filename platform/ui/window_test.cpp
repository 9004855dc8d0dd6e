// Windows built from descriptions, driven as a person drives them: typing into fields,
// pressing buttons, choosing tabs and menu items.
#include "platform/ui/window.h"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QApplication>
#include <QComboBox>
#include <QFontInfo>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include "platform/ui/icons.h"
#include "platform/ui/keystroke.h"
#include "platform/ui/message_box.h"
#include "platform/ui/procedure.h"
#include "platform/ui/ui_test_support.h"

namespace runtime {
namespace {

using testing::RunUntil;
using testing::Settle;

// The game form's fields, reduced: the innings (n2b, 0 to 99), the opponent (s25), a tab
// sheet whose second tab holds the runs, and OK.
enum {
  // Events and properties name controls by these numbers. A new control here also changes the
  // count of 8 that ControlPropertiesAreReadAndWritten expects.
  kInnings = 1,
  kOpponent = 2,
  kSheet = 3,
  kTabGame = 4,
  kTabRuns = 5,
  kRunsFor = 6,
  kGameType = 7,
  kOk = 8
};

// The starting values are the ones the tests expect on the opened form. The bindings hold pointers
// into this object, so it must outlive the window.
struct Game {
  int64_t innings = 9;
  std::string opponent = "Eagles";
  int64_t runsFor = 0;
  std::string gameType = "League";
};

WindowDesc GameForm(Game* g) {
  WindowDesc d;
  d.kind = WindowKind::Dialog;
  d.title = "Adding New Game";
  d.at = {0, 0, 220, 150};
  // The pointer is captured, not the number, so a read gives whatever the variable holds at that
  // moment. That is why a test can change the game and then call display to see it in the field.
  auto bindInt = [](int64_t* v) {
    return Binding{[v] { return Value(*v); }, [v](const Value& x) { *v = toInteger(x); }};
  };
  auto bindText = [](std::string* v) {
    return Binding{[v] { return Value(*v); }, [v](const Value& x) { *v = toText(x); }};
  };
  ControlDesc c;
  // The one variable is reused, so it is cleared before each control. Without this the sheet, for
  // one, would keep the opponent's parent, picture and binding. The list runs in number order, so
  // innings and opponent come before the tab (4) that is their parent.
  c = {};
  c.number = kInnings, c.type = ControlType::Spin, c.picture = "n2b", c.low = 0, c.high = 99,
  c.at = {60, 30, 40, 12};
  c.parent = kTabGame, c.tip = "Enter the number of innings played", c.use = bindInt(&g->innings);
  d.controls.push_back(c);
  c = {};
  c.number = kOpponent, c.type = ControlType::Entry, c.picture = "s25", c.at = {60, 46, 120, 12},
  c.parent = kTabGame;
  c.use = bindText(&g->opponent);
  d.controls.push_back(c);
  c = {};
  // Positions are relative to the window even for controls on a tab: innings at (60, 30) is
  // measured from the client area's corner, not from the sheet's (4, 4).
  c.number = kSheet, c.type = ControlType::Sheet, c.at = {4, 4, 210, 110};
  d.controls.push_back(c);
  c = {};
  // The order in which the tabs are listed is their order in the sheet: this one becomes Qt's
  // index 0 and the runs tab index 1, as the tests rely on.
  c.number = kTabGame, c.type = ControlType::Tab, c.text = "Game Information", c.parent = kSheet;
  d.controls.push_back(c);
  c = {};
  c.number = kTabRuns, c.type = ControlType::Tab, c.text = "Runs", c.parent = kSheet;
  d.controls.push_back(c);
  c = {};
  // This has the same rectangle as the innings spin. They do not collide because they sit on
  // different tabs, of which one shows at a time.
  c.number = kRunsFor, c.type = ControlType::Spin, c.picture = "n2b", c.low = 0, c.high = 99,
  c.at = {60, 30, 40, 12};
  c.parent = kTabRuns, c.use = bindInt(&g->runsFor);
  d.controls.push_back(c);
  c = {};
  // The bound text is matched against these entries, and the selection counts them from 1, so
  // "Tournament" is 3.
  c.number = kGameType, c.type = ControlType::DropList,
  c.choices = {"League", "Non-League", "Tournament"};
  c.at = {60, 62, 80, 12}, c.parent = kTabGame, c.use = bindText(&g->gameType);
  d.controls.push_back(c);
  c = {};
  // With no parent the button stays visible whichever tab is chosen. The sheet ends at 4 + 110 =
  // 114, so y = 120 puts the button below it.
  c.number = kOk, c.type = ControlType::Button, c.text = "OK", c.at = {160, 120, 50, 14},
  c.defaultButton = true;
  d.controls.push_back(c);
  return d;
}

// The form's procedure: a rejected field beeps and is shown again; OK validates every field.
Procedure UpdateGame(Game* g, std::vector<Event>* seen, bool* saved) {
  // The window lives in the coroutine's frame. Once a CloseWindow event has been taken and the
  // window not kept open, the next take() returns an empty event, the loop ends and the window is
  // destroyed with the procedure.
  Window w{GameForm(g)};
  while (Event e = co_await w.nextEvent()) {
    // Recorded before it is handled, so the tests see the events in the order the procedure took
    // them, the closing one included.
    seen->push_back(e);
    switch (e.code()) {
      case EventCode::OpenWindow: w.select(kInnings); break;
      // The rejected text stays out of the bound variable, so display brings back the last
      // accepted value by reading the binding again.
      case EventCode::Rejected:
        Beep(150, 16);
        w.display(e.control());
        break;
      // The sheet and the drop list raise Accepted too, so the number is checked. The outcome of
      // validateAll comes back as a later event: Rejected for a field that fails, or Completed
      // when all fit.
      case EventCode::Accepted:
        if (e.control() == kOk) w.validateAll();
        break;
      case EventCode::Completed:
        *saved = true;
        w.close();
        break;
      default: break;
    }
  }
}

// The procedure works on the fixture's own game, seen and saved through pointers. The window must
// therefore be gone before the fixture is, which TearDown waits for.
struct FormTest : ::testing::Test {
  void SetUp() override {
    // Installed before the procedure starts, so that no beep goes uncounted.
    SetResponder(&responder);
    thread = Start([this] { return UpdateGame(&game, &seen, &saved); });
    Settle();
    // This points into the running procedure and dangles once the window has closed. Tests that
    // close the form therefore ask TopWindow(thread) afterwards instead of using w.
    w = TopWindow(thread);
    ASSERT_NE(w, nullptr);
  }
  void TearDown() override {
    // A test that saved has already closed its form, so there may be nothing left to close.
    // Closing takes turns of the event loop, hence the wait.
    if (TopWindow(thread)) {
      TopWindow(thread)->close();
      RunUntil([&] { return TopWindow(thread) == nullptr; });
    }
    // Comes last, because the responder is a member of this fixture and must not stay installed
    // after it.
    SetResponder(nullptr);
  }
  // An entry's widget may be the line edit itself, while a spin holds one inside. The result is
  // null when there is neither, and the callers use it unchecked.
  QLineEdit* edit(int control) {
    QWidget* widget = w->controlWidget(control);
    auto* e = qobject_cast<QLineEdit*>(widget);
    return e ? e : widget->findChild<QLineEdit*>();
  }
  // Replaces the field's text by key presses and ends with a key that makes the form take it.
  // Selecting all and pressing Backspace comes first so that an empty text really leaves the field
  // blank. Settle then lets the procedure handle the resulting events before the caller looks.
  void type(int control, const QString& text, Qt::Key end = Qt::Key_Tab) {
    QLineEdit* e = edit(control);
    e->setFocus();
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Backspace);
    QTest::keyClicks(e, text);
    QTest::keyClick(e, end);
    Settle();
  }
  // Counts over the whole life of the form, since seen is never cleared. A test that repeats an
  // action must compare with an earlier count.
  int count(EventCode code, int control) {
    int n = 0;
    for (const Event& e : seen) n += e.is(code, control);
    return n;
  }

  Responder responder;
  Game game;
  std::vector<Event> seen;
  bool saved = false;
  int32_t thread = 0;
  Window* w = nullptr;
};

TEST_F(FormTest, AFieldShowsItsBoundValueThroughItsPicture) {
  EXPECT_EQ(seen.front().code(), EventCode::OpenWindow);
  EXPECT_EQ(edit(kInnings)->text(), "9");
  EXPECT_EQ(edit(kOpponent)->text(), "Eagles");
  EXPECT_EQ(w->text(kGameType), "League");
  // The mask leaves out the vertical alignment flags, which would otherwise make the comparison
  // fail.
  EXPECT_EQ(edit(kInnings)->alignment() & Qt::AlignRight, Qt::AlignRight);
  EXPECT_EQ(w->focus(), kInnings);
}

TEST_F(FormTest, KeystrokesThePictureCannotHoldAreRefusedWithABeep) {
  // The innings field is "n2b": two digits, no sign. A refused keystroke beeps and leaves the
  // text as it was; what was taken is stored when the field is left.
  struct Case {
    const char* typed;
    const char* shown;
    int beeps;
    int64_t stored;
  } cases[] = {
      {"100", "10", 1, 10}, {"-1", "1", 1, 1}, {"1x", "1", 1, 1},    {"x7y", "7", 2, 7},
      {"99", "99", 0, 99},  {"", "", 0, 0},    {"1.5", "15", 1, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    int beeps = responder.beeps;
    QLineEdit* e = edit(kInnings);
    e->setFocus();
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Backspace);
    QTest::keyClicks(e, c.typed);
    EXPECT_EQ(e->text(), c.shown);
    EXPECT_EQ(responder.beeps, beeps + c.beeps);
    QTest::keyClick(e, Qt::Key_Tab);
    Settle();
    EXPECT_EQ(game.innings, c.stored);
    EXPECT_EQ(count(EventCode::Rejected, kInnings), 0);
  }
  EXPECT_FALSE(saved);
}

TEST_F(FormTest, TheSpinArrowsStepWithinTheRange) {
  // The field does not watch the variable, so display is needed to bring 98 into it. The first Up
  // then gives 99, and the second would give 100, past the high of 99, so the value stays. The
  // steps are stored without leaving the field.
  game.innings = 98;
  w->display(kInnings);
  edit(kInnings)->setFocus();
  QTest::keyClick(w->controlWidget(kInnings), Qt::Key_Up);
  QTest::keyClick(w->controlWidget(kInnings), Qt::Key_Up);
  Settle();
  EXPECT_EQ(game.innings, 99);
  EXPECT_EQ(edit(kInnings)->text(), "99");
}

TEST_F(FormTest, OkValidatesEveryFieldAndStopsAtTheFirstThatFails) {
  // Typed but not yet taken: the runs field on the hidden tab holds "250".
  edit(kRunsFor)->setText("250");
  // QLineEdit's setText clears the modified flag, so it is set by hand to make the text count as
  // typed by the user.
  edit(kRunsFor)->setModified(true);
  // OK raises Accepted, the procedure calls validateAll, and 250 fails against the high of 99,
  // although its tab is not showing.
  QTest::mouseClick(w->controlWidget(kOk), Qt::LeftButton);
  ASSERT_TRUE(RunUntil([&] { return count(EventCode::Rejected, kRunsFor) == 1; }));
  EXPECT_FALSE(saved);
  EXPECT_EQ(TopWindow(thread), w);

  // The rejection made the procedure show the stored value again, so both the text and the flag
  // have to be set anew.
  edit(kRunsFor)->setText("5");
  edit(kRunsFor)->setModified(true);
  QTest::mouseClick(w->controlWidget(kOk), Qt::LeftButton);
  ASSERT_TRUE(RunUntil([&] { return saved; }));
  EXPECT_EQ(game.runsFor, 5);
  // saved is set on Completed, before the window has gone, so the closing needs a wait of its own.
  ASSERT_TRUE(RunUntil([&] { return TopWindow(thread) == nullptr; }));
}

TEST_F(FormTest, EnterInAFieldTakesItAndPressesTheDefaultButton) {
  // One Return does two things in order: the field's text is stored, then OK is pressed. The other
  // way round, the form could be validated and closed without "Hawks".
  type(kOpponent, "Hawks", Qt::Key_Return);
  ASSERT_TRUE(RunUntil([&] { return saved; }));
  EXPECT_EQ(game.opponent, "Hawks");
}

TEST_F(FormTest, ATabShowsOnlyItsOwnControlsAndChoosingItIsAnEvent) {
  EXPECT_TRUE(w->controlWidget(kInnings)->isVisible());
  EXPECT_FALSE(w->controlWidget(kRunsFor)->isVisible());
  auto* sheet = qobject_cast<QTabWidget*>(w->controlWidget(kSheet));
  // Qt counts tabs from 0, so tabRect(1) is the runs tab, while selection below counts from 1 and
  // gives 2.
  QTest::mouseClick(sheet->tabBar(), Qt::LeftButton, {}, sheet->tabBar()->tabRect(1).center());
  Settle();
  // The event carries the sheet's number, not that of the chosen tab. A procedure learns which tab
  // it was from selection.
  EXPECT_EQ(count(EventCode::Accepted, kSheet), 1);
  EXPECT_EQ(w->selection(kSheet), 2);
  EXPECT_FALSE(w->controlWidget(kInnings)->isVisible());
  EXPECT_TRUE(w->controlWidget(kRunsFor)->isVisible());

  w->setText(kTabGame, "Hawks Game Information");
  EXPECT_EQ(sheet->tabText(0), "Hawks Game Information");
  EXPECT_EQ(w->text(kTabGame), "Hawks Game Information");
  w->select(kTabGame);  // chosen by the program: no event
  Settle();
  EXPECT_EQ(count(EventCode::Accepted, kSheet), 1);
  EXPECT_TRUE(w->controlWidget(kInnings)->isVisible());
}

TEST_F(FormTest, ChoosingADropListEntryStoresItsText) {
  auto* box = qobject_cast<QComboBox*>(w->controlWidget(kGameType));
  box->setFocus();
  // One Down moves from "League" to the next entry. It is stored at once, with no need to leave
  // the control.
  QTest::keyClick(box, Qt::Key_Down);
  Settle();
  EXPECT_EQ(game.gameType, "Non-League");
  EXPECT_EQ(count(EventCode::Accepted, kGameType), 1);
  game.gameType = "Tournament";
  w->display(kGameType);
  EXPECT_EQ(w->selection(kGameType), 3);
}

TEST_F(FormTest, ControlPropertiesAreReadAndWritten) {
  w->setEnabled(kOk, false);
  EXPECT_FALSE(w->enabled(kOk));
  EXPECT_FALSE(w->controlWidget(kOk)->isEnabled());
  w->setHidden(kOpponent, true);
  EXPECT_TRUE(w->hidden(kOpponent));
  EXPECT_FALSE(w->controlWidget(kOpponent)->isVisible());
  w->setHidden(kOpponent, false);
  EXPECT_TRUE(w->controlWidget(kOpponent)->isVisible());
  w->setText(kOk, "Delete");
  EXPECT_EQ(w->text(kOk), "Delete");
  Rect at{20, 100, 60, 14};
  w->setControlPosition(kOk, at);
  EXPECT_EQ(w->controlPosition(kOk), at);
  // A one-line control given a taller place keeps its designed height, in the place's middle
  // (a maximized list window's buttons); a list takes the whole place.
  w->setControlPosition(kOk, {20, 100, 60, 40});
  EXPECT_EQ(w->controlPosition(kOk), (Rect{20, 113, 60, 14}));
  w->setControlPosition(kGameType, {20, 60, 80, 44});
  EXPECT_EQ(w->controlPosition(kGameType), (Rect{20, 76, 80, 12}));
  w->setTip(kOk, "Delete This Record");
  EXPECT_EQ(w->controlWidget(kOk)->toolTip(), "Delete This Record");
  EXPECT_EQ(w->controlCount(), 8);
}

// A resizable MDI child of a frame, for the window's own properties.
WindowDesc Frame() {
  WindowDesc d;
  d.kind = WindowKind::Frame;
  d.title = "Plateboard";
  d.at = {0, 0, 500, 320};
  // The empty MenuDesc between the two items has neither text nor items, which is what makes it a
  // separator. Seasons raises Accepted with 101, while Exit is carried out by the runtime and
  // needs no number.
  MenuDesc file{
      "&File",
      "",
      0,
      MenuDesc::Standard::None,
      {MenuDesc{"&Seasons", "View/Edit Ball Seasons", 101, MenuDesc::Standard::None, {}},
       MenuDesc{}, MenuDesc{"E&xit", "Exit this application", 0, MenuDesc::Standard::Exit, {}}}};
  // The window list's text "-" is never shown but must not be empty: buildMenu tests for a
  // separator first and would otherwise add one in place of the list.
  MenuDesc window{
      "&Window",
      "Create and Arrange windows",
      0,
      MenuDesc::Standard::None,
      {MenuDesc{"T&ile", "Make all open windows visible", 0, MenuDesc::Standard::Tile, {}},
       MenuDesc{"-", "", 0, MenuDesc::Standard::WindowList, {}}}};
  d.menu = {file, window};
  // 201 differs from the menu's 101, so a test can tell the button's event from the menu item's
  // and disable either alone.
  d.toolbar = {ToolDesc{"Season", "View/Edit Season Information", "Season", 201},
               ToolDesc{"Exit", "Exit this Program", "Exit", 0, MenuDesc::Standard::Exit}};
  // Zone 1 is the status bar's own message area, so buildFrame skips the first width and makes
  // three labels, for zones 2 to 4.
  d.statusZones = {-1, 80, 100, 50};
  return d;
}

// Hands the window out while it is open and sets the pointer back to null when the loop ends, so a
// test can wait for the frame's end by polling it.
Procedure RunFrame(std::vector<Event>* seen, Window** out) {
  Window w{Frame()};
  *out = &w;
  while (Event e = co_await w.nextEvent()) seen->push_back(e);
  *out = nullptr;
}

// Opens inside the frame when there is one and as a top-level window when there is none; the tests
// below use it both ways.
Procedure Child(std::vector<Event>* seen) {
  WindowDesc d;
  d.kind = WindowKind::MdiChild;
  d.title = "Season Information";
  d.at = {0, 0, 200, 120};
  // In hundredths of a second: the window core starts its timer with 5 * 10 = 50 milliseconds.
  d.timer = 5;
  Window w{d};
  while (Event e = co_await w.nextEvent()) seen->push_back(e);
}

TEST(Frame, MenuItemsAndToolButtonsAreEventsAndStandardItemsActByThemselves) {
  std::vector<Event> seen;
  Window* frame = nullptr;
  int32_t thread = Start([&] { return RunFrame(&seen, &frame); });
  Settle();
  ASSERT_NE(frame, nullptr);
  auto* main = qobject_cast<QMainWindow*>(frame->widget());
  ASSERT_NE(main, nullptr);

  QMenu* file = main->menuBar()->actions()[0]->menu();
  ASSERT_EQ(file->actions().size(), 3);
  EXPECT_EQ(file->actions()[0]->text(), "&Seasons");
  EXPECT_EQ(file->actions()[0]->statusTip(), "View/Edit Ball Seasons");
  EXPECT_TRUE(file->actions()[1]->isSeparator());
  // The signal queues the event at once, but the procedure is resumed by a queued call, so nothing
  // reaches seen before the Settle further down.
  file->actions()[0]->trigger();

  auto* bar = main->findChild<QToolBar*>();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
  QAction* season = bar->actions()[0];
  EXPECT_EQ(season->text(), "Season");
  EXPECT_EQ(season->toolTip(), "View/Edit Season Information");
  EXPECT_FALSE(season->icon().isNull());
  QTest::mouseClick(bar->widgetForAction(season), Qt::LeftButton);
  Settle();
  std::vector<int> accepted;
  for (const Event& e : seen)
    if (e.code() == EventCode::Accepted) accepted.push_back(e.control());
  // The queue keeps the order of the actions: the menu item first, then the tool button.
  EXPECT_EQ(accepted, (std::vector<int>{101, 201}));

  frame->setStatusText(2, "1997 Spring League");
  frame->setStatusText(3, "Saturday, June 14, 1997");
  EXPECT_EQ(frame->statusText(2), "1997 Spring League");
  EXPECT_EQ(frame->statusText(3), "Saturday, June 14, 1997");
  season->showStatusText(bar);  // what pointing at the button does
  EXPECT_EQ(frame->statusText(1), "View/Edit Season Information");

  // A child opens inside the frame; its timer ticks.
  std::vector<Event> childSeen;
  int32_t child = Start([&] { return Child(&childSeen); });
  ASSERT_TRUE(RunUntil([&] {
    return std::any_of(childSeen.begin(), childSeen.end(),
                       [](const Event& e) { return e.code() == EventCode::Timer; });
  }));
  auto* mdi = main->findChild<QMdiArea*>();
  ASSERT_EQ(mdi->subWindowList().size(), 1);
  EXPECT_EQ(childSeen.front().code(), EventCode::OpenWindow);
  // A child without an icon of its own shows the program's.
  EXPECT_EQ(mdi->subWindowList()[0]->windowIcon().pixmap(16).toImage(),
            RuntimeIcon("Application").pixmap(16).toImage());
  EXPECT_EQ(TopWindow(child)->timer(), 5);

  QMenu* window = main->menuBar()->actions()[1]->menu();
  // The list of windows is rebuilt on this signal, so emitting it fills the menu without opening
  // it. An entry reads "&1 Season Information", hence the search for a part of the text.
  emit window->aboutToShow();
  bool listed = false;
  for (QAction* a : window->actions()) listed |= a->text().contains("Season Information");
  EXPECT_TRUE(listed);

  QTest::mouseClick(bar->widgetForAction(bar->actions()[1]), Qt::LeftButton);  // Exit
  ASSERT_TRUE(RunUntil([&] { return frame == nullptr; }));
  // The standard Exit item queues CloseWindow instead of Accepted. The empty event that ends the
  // loop is not recorded, so this one stays last.
  EXPECT_EQ(seen.back().code(), EventCode::CloseWindow);
  // The child outlives the frame's window until it closes itself.
  ASSERT_NE(TopWindow(child), nullptr);
  // The frame's main window is hidden and kept while the child is open. The child writes to a
  // local of this test, so it has to be closed before the test returns.
  CloseAllWindows();
  ASSERT_TRUE(RunUntil([&] { return TopWindow(child) == nullptr; }));
  (void)thread;
}

// Zone 1 of the status line follows the pointer: the hint of the button or menu item under it,
// disabled ones included, and nothing once it has left them or the menu has closed.
TEST(Frame, TheHintZoneShowsTheHintUnderThePointerAndClearsWhenItLeaves) {
  std::vector<Event> seen;
  Window* frame = nullptr;
  Start([&] { return RunFrame(&seen, &frame); });
  Settle();
  ASSERT_NE(frame, nullptr);
  auto* main = qobject_cast<QMainWindow*>(frame->widget());
  // The key presses further down, Alt+W above all, need the frame to be the active window.
  ASSERT_TRUE(QTest::qWaitForWindowActive(main));
  auto hint = [&] { return frame->statusText(1); };
  auto pointAt = [](QWidget* w, QPoint at) {
    QTest::mouseMove(w, at);
    Settle();
  };
  // The MDI area has no hint of its own, so moving there must leave zone 1 empty.
  QWidget* away = main->centralWidget();
  const QPoint middle = away->rect().center();

  auto* bar = main->findChild<QToolBar*>();
  QWidget* season = bar->widgetForAction(bar->actions()[0]);
  pointAt(season, season->rect().center());
  EXPECT_EQ(hint(), "View/Edit Season Information");
  pointAt(away, middle);
  EXPECT_EQ(hint(), "");
  frame->setEnabled(201, false);
  pointAt(season, season->rect().center());
  EXPECT_EQ(hint(), "View/Edit Season Information");
  pointAt(away, middle);
  EXPECT_EQ(hint(), "");

  // A menu opened from the menu bar: each item's hint as the pointer or the arrow keys reach
  // it, the disabled item's too; none over the separator or off the menu.
  frame->setEnabled(101, false);
  QMenuBar* menus = main->menuBar();
  QMenu* file = menus->actions()[0]->menu();
  QTest::mouseClick(menus, Qt::LeftButton, {}, menus->actionGeometry(menus->actions()[0]).center());
  ASSERT_TRUE(RunUntil([&] { return file->isVisible(); }));
  struct Case {
    int item;
    const char* hint;
  } cases[] = {{2, "Exit this application"},
               {0, "View/Edit Ball Seasons"},
               {1, ""},
               {2, "Exit this application"}};
  // The order makes each step a visible change: Exit's hint gives way to that of the disabled
  // item, the separator clears it, and the second visit to Exit leaves a hint for the move off the
  // menu to clear.
  for (const Case& c : cases) {
    pointAt(file, file->actionGeometry(file->actions()[c.item]).center());
    EXPECT_EQ(hint(), c.hint) << c.item;
  }
  pointAt(away, middle);
  EXPECT_EQ(hint(), "");
  QTest::keyClick(file, Qt::Key_Up);  // up from nothing: the last item
  // The separator is stepped over, and the disabled item can be highlighted because MenuHintStyle
  // answers 1 for SH_Menu_AllowActiveAndDisabled.
  QTest::keyClick(file, Qt::Key_Up);  // the disabled one
  Settle();
  EXPECT_EQ(hint(), "View/Edit Ball Seasons");
  QTest::keyClick(file, Qt::Key_Return);  // choosing a disabled item does nothing
  Settle();
  EXPECT_EQ(std::count_if(seen.begin(), seen.end(), [](const Event& e) { return e.accepted(101); }),
            0);
  // Return on the disabled item has left the menu open, so it is closed here before the next menu
  // is tried.
  QTest::keyClick(file, Qt::Key_Escape);
  ASSERT_TRUE(RunUntil([&] { return !file->isVisible(); }));
  EXPECT_EQ(hint(), "");

  // Chosen from the keyboard, with the pointer resting on the window's middle: the item's hint
  // goes with its menu.
  QMenu* window = menus->actions()[1]->menu();
  // Opening a menu by its mnemonic highlights its first item, Tile, so that hint shows without the
  // pointer. Return then tiles an MDI area that has no windows yet.
  QTest::keyClick(main, Qt::Key_W, Qt::AltModifier);
  ASSERT_TRUE(RunUntil([&] { return window->isVisible(); }));
  EXPECT_EQ(hint(), "Make all open windows visible");
  QTest::keyClick(window, Qt::Key_Return);
  ASSERT_TRUE(RunUntil([&] { return !window->isVisible(); }));
  EXPECT_EQ(hint(), "");

  // A window's button shows its tip as its hint, in a window of the frame's MDI area and in a
  // dialog of its own (an update form) alike; closed under the pointer, it takes the hint with
  // it.
  for (WindowKind kind : {WindowKind::MdiChild, WindowKind::Dialog}) {
    SCOPED_TRACE(kind == WindowKind::Dialog ? "dialog" : "MDI child");
    WindowDesc d;
    d.kind = kind;
    d.title = "Season Information";
    d.at = {10, 10, 200, 120};
    ControlDesc close;
    close.number = 1, close.type = ControlType::Button, close.text = "Close",
    close.tip = "Close Season File";
    close.at = {20, 20, 50, 14};
    d.controls = {close};
    int32_t child = Start([&]() -> Procedure {
      Window w{d};
      while (Event e = co_await w.nextEvent())
        if (e.accepted(1)) w.close();
    });
    ASSERT_TRUE(RunUntil(
        [&] { return TopWindow(child) && TopWindow(child)->controlWidget(1)->isVisible(); }));
    QWidget* button = TopWindow(child)->controlWidget(1);
    if (kind == WindowKind::MdiChild) {
      pointAt(button, button->rect().center());
    } else {
      // Into the dialog's own window: the offscreen platform gives a pointer moved to a place
      // on the screen to the frame, which it cannot tell lies under the dialog.
      QWidget* top = button->window();
      QTest::mouseMove(top->windowHandle(), button->mapTo(top, button->rect().center()));
      Settle();
    }
    EXPECT_EQ(hint(), "Close Season File");
    // The button goes away while the pointer is still on it. For the dialog it is the WindowCore
    // destructor that clears the message, because hintShown_ is set.
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    ASSERT_TRUE(RunUntil([&] { return TopWindow(child) == nullptr; }));
    Settle();
    EXPECT_EQ(hint(), "");
  }

  // The frame's procedure writes to seen and frame, both locals here, so its end is awaited.
  frame->close();
  ASSERT_TRUE(RunUntil([&] { return frame == nullptr; }));
}

// A dialog of the frame that stays open when the frame ends (its procedure keeps it open on
// the first close, as a form that asks whether to save does) keeps its widgets: the frame's
// window, their parent, goes only after the last window has closed.
TEST(Frame, ADialogThatOutlivesTheFrameKeepsItsWidgets) {
  std::vector<Event> seen;
  Window* frame = nullptr;
  Start([&] { return RunFrame(&seen, &frame); });
  Settle();
  ASSERT_NE(frame, nullptr);

  WindowDesc d;
  d.kind = WindowKind::Dialog;
  d.title = "About";
  d.at = {0, 0, 120, 60};
  ControlDesc notice;
  notice.number = 1;
  notice.text = "Notice";
  notice.at = {4, 4, 100, 10};
  d.controls = {notice};
  // The first CloseWindow is answered with keepOpen and the second is let through, so this dialog
  // takes two closes to end.
  int closes = 0;
  int32_t dialog = Start([&]() -> Procedure {
    Window w{d};
    while (Event e = co_await w.nextEvent())
      if (e.code() == EventCode::CloseWindow && ++closes == 1) w.keepOpen();
  });
  Settle();
  ASSERT_NE(TopWindow(dialog), nullptr);

  frame->close();
  ASSERT_TRUE(RunUntil([&] { return frame == nullptr; }));
  // This is the dialog's first close, made when the frame's window has already ended.
  CloseAllWindows();
  ASSERT_TRUE(RunUntil([&] { return closes == 1; }));
  Settle();
  Window* w = TopWindow(dialog);
  ASSERT_NE(w, nullptr);
  // The dialog's widget is held by a QPointer, which would have turned null had the frame been
  // deleted with its children.
  ASSERT_NE(w->widget(), nullptr);
  EXPECT_EQ(w->title(), "About");
  EXPECT_EQ(w->text(1), "Notice");
  w->close();
  ASSERT_TRUE(RunUntil([&] { return TopWindow(dialog) == nullptr; }));
  // ForgetClosedFrame removes the kept frame with deleteLater, which needs the event loop to run
  // again after the last window has closed.
  Settle();
}

TEST(WindowProperties, PositionSizeAndStateAreReadAndWritten) {
  std::vector<Event> seen;
  int32_t thread = Start([&] { return Child(&seen); });
  Settle();
  Window* w = TopWindow(thread);
  ASSERT_NE(w, nullptr);
  // Stops the ticks, which would otherwise keep arriving every 50 milliseconds during the waits
  // below.
  w->setTimer(0);
  // The size differs from the 200 by 120 the window opened with; Sized is posted only when the
  // client's size has changed.
  Rect r{30, 20, 240, 150};
  w->setPosition(r);
  Settle();
  EXPECT_EQ(w->position(), r);
  ASSERT_TRUE(RunUntil([&] {
    return std::any_of(seen.begin(), seen.end(),
                       [](const Event& e) { return e.code() == EventCode::Sized; });
  }));

  w->setMaximized(true);
  EXPECT_TRUE(w->isMaximized());
  w->setMaximized(false);
  EXPECT_FALSE(w->isMaximized());
  Settle();
  EXPECT_EQ(w->position(), r);

  // Larger than the present 240 by 150, so the window has to grow. The checks allow one unit less,
  // for the rounding between pixels and dialog units.
  w->setMinimumSize(260, 160);
  Settle();
  EXPECT_GE(w->position().width, 259);
  EXPECT_GE(w->position().height, 159);

  w->setTitle("Teams");
  EXPECT_EQ(w->title(), "Teams");
  w->close();
  ASSERT_TRUE(RunUntil([&] { return TopWindow(thread) == nullptr; }));
}

TEST(WindowFont, AWindowTakesTheFontItsDescriptionNamesThroughTheMapping) {
  struct Case {
    const char* font;
    int points;
    QString family;
    double shownPoints;
  };
  for (const Case& c :
       {Case{"MS Sans Serif", 8, QStringLiteral("Liberation Sans"), 8},
        Case{"Arial", 10, QStringLiteral("Liberation Sans"), 10},
        Case{"Times New Roman", 0, QStringLiteral("Liberation Serif"), 10},
        Case{"", 0, QFontInfo(QApplication::font()).family(), QApplication::font().pointSizeF()}}) {
    SCOPED_TRACE(c.font);
    WindowDesc d;
    d.kind = WindowKind::Dialog;
    d.title = "Font";
    d.at = {0, 0, 120, 60};
    d.font = c.font;
    d.fontPoints = c.points;
    ControlDesc print;
    print.number = 1;
    print.type = ControlType::Button;
    print.text = "Print";
    print.at = {10, 10, 50, 15};
    d.controls = {print};
    int32_t thread = Start([d]() -> Procedure {
      Window w{d};
      while (Event e = co_await w.nextEvent()) {
      }
    });
    Settle();
    Window* w = TopWindow(thread);
    ASSERT_NE(w, nullptr);
    const QFont font = w->controlWidget(1)->font();
    EXPECT_EQ(QFontInfo(font).family().toStdString(), c.family.toStdString());
    EXPECT_DOUBLE_EQ(font.pointSizeF(), c.shownPoints);
    w->close();
    ASSERT_TRUE(RunUntil([&] { return TopWindow(thread) == nullptr; }));
  }
}

}  // namespace
}  // namespace runtime

namespace runtime {
namespace {

// A prompt names the control after it; buttons are named by their text and a list without a
// prompt by its tip. Esc presses the cancel button. A right click is the last keystroke until
// a window forgets it.
TEST(WindowAccess, ControlsHaveAccessibleNamesAndEscPressesCancel) {
  WindowDesc d;
  d.kind = WindowKind::Dialog;
  d.title = "Names";
  d.at = {0, 0, 200, 100};
  auto add = [&](int n, ControlType t, std::string text, Rect at, std::string tip = {}) {
    ControlDesc c;
    c.number = n, c.type = t, c.text = std::move(text), c.at = at, c.tip = std::move(tip);
    if (t == ControlType::List) c.format = "120L(2)@s30@";
    if (t == ControlType::Entry) c.picture = "s25";
    // Control 5 alone becomes the cancel button, the one Esc is to press.
    c.cancelButton = n == 5;
    d.controls.push_back(c);
  };
  add(1, ControlType::Prompt, "Season &Description:", {4, 4, 60, 10});
  add(2, ControlType::Entry, "", {70, 4, 100, 12}, "Enter a description for the season");
  add(3, ControlType::List, "", {4, 20, 120, 60}, "Viewing seasons");
  add(4, ControlType::Button, "&Add", {140, 20, 50, 14}, "Add New Season");
  add(5, ControlType::Button, "Cancel", {140, 40, 50, 14});
  std::vector<EventCode> seen;
  int32_t thread = Start([&]() -> Procedure {
    Window w{d};
    while (Event e = co_await w.nextEvent()) {
      if (e.accepted(5)) {
        seen.push_back(e.code());
        w.close();
      }
    }
  });
  Settle();
  Window* w = TopWindow(thread);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->controlWidget(1)->accessibleName(), "Season Description");
  // The entry has no text and takes its name from the prompt before it, without the "&" and the
  // colon. Its tip serves as the description instead.
  EXPECT_EQ(w->controlWidget(2)->accessibleName(), "Season Description");
  EXPECT_EQ(w->controlWidget(2)->accessibleDescription(), "Enter a description for the season");
  EXPECT_EQ(w->controlWidget(3)->accessibleName(), "Viewing seasons");
  EXPECT_EQ(w->controlWidget(4)->accessibleName(), "Add");
  EXPECT_EQ(w->controlWidget(5)->accessibleName(), "Cancel");

  QTest::mouseClick(w->controlWidget(4), Qt::RightButton);
  EXPECT_EQ(LastKeystroke(), Keystroke::RightClick);
  // Drops a right click and nothing else: the same call after the left click below leaves
  // LeftClick in place.
  ForgetRightClick();
  EXPECT_EQ(LastKeystroke(), Keystroke::None);
  QTest::mouseClick(w->controlWidget(4), Qt::LeftButton);
  ForgetRightClick();
  EXPECT_EQ(LastKeystroke(), Keystroke::LeftClick);

  // The focus goes to the entry so that Esc is pressed in a field and still has to reach the
  // cancel button.
  w->select(2);
  QTest::keyClick(w->controlWidget(2), Qt::Key_Escape);
  ASSERT_TRUE(RunUntil([&] { return TopWindow(thread) == nullptr; }));
  // The procedure records just the cancel button's events, so one entry means that Esc pressed it
  // exactly once.
  EXPECT_EQ(seen.size(), 1u);
  EXPECT_EQ(LastKeystroke(), Keystroke::Key);
}

// A prompt numbered after the control it labels (a drop list above its prompt) names that
// control and gives it the focus by its mnemonic; the control after the prompt is not named by it.
TEST(WindowAccess, APromptMayLabelAControlBeforeIt) {
  WindowDesc d;
  d.kind = WindowKind::Dialog;
  d.title = "Labels";
  d.at = {0, 0, 200, 100};
  ControlDesc teams;
  teams.number = 1, teams.type = ControlType::DropList, teams.at = {40, 4, 100, 14},
  teams.tip = "Select the team";
  teams.choices = {"Hawks", "Owls"};
  ControlDesc prompt;
  prompt.number = 2, prompt.type = ControlType::Prompt,
  prompt.text = "&Team:", prompt.at = {4, 6, 30, 10};
  // With 0 the prompt would name the control after it, the list; 1 points it back at the drop
  // list.
  prompt.labels = 1;
  ControlDesc list;
  list.number = 3, list.type = ControlType::List, list.format = "120L(2)@s30@",
  list.at = {4, 24, 120, 60};
  list.tip = "Viewing Team Roster";
  d.controls = {teams, prompt, list};
  int32_t thread = Start([&]() -> Procedure {
    // The empty loop still has a task: closing works only if the procedure takes its events.
    Window w{d};
    while (Event e = co_await w.nextEvent()) {
    }
  });
  Settle();
  Window* w = TopWindow(thread);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->controlWidget(1)->accessibleName(), "Team");
  EXPECT_EQ(w->controlWidget(3)->accessibleName(), "Viewing Team Roster");
  // Puts the focus on the list first, so that finding it on control 1 afterwards can only come
  // from Alt+T.
  w->select(3);
  QTest::keyClick(w->widget(), Qt::Key_T, Qt::AltModifier);
  Settle();
  EXPECT_EQ(w->focus(), 1);
  w->close();
  ASSERT_TRUE(RunUntil([&] { return TopWindow(thread) == nullptr; }));
}

}  // namespace
}  // namespace runtime

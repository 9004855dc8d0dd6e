// The list control in a window: the games list shows its columns, headings and pictures;
// keys, clicks and the scroll bar become the list's events; the page size follows the list.
// The statistics list's group scrolls sideways beside the fixed player column, with one
// selection and one row height across both parts.
#include "platform/ui/list_control.h"

#include <cmath>

#include <gtest/gtest.h>
#include <QApplication>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QImage>
#include <QScrollBar>
#include <QTest>
#include <QTreeView>

#include "platform/runtime/picture.h"
#include "platform/ui/message_box.h"
#include "platform/ui/procedure.h"
#include "platform/ui/ui_test_support.h"
#include "platform/ui/window.h"

namespace runtime {
namespace {

using testing::RunUntil;
using testing::Settle;

constexpr int kList = 1;
constexpr const char* kGames =
    "50C|~Date~@d2b@105L(2)|~Opponent~C(0)@s25@35L(8)|~Outcome~C(0)@s4@[31L(10)|~For~C(0)@n2b@10L("
    "3)|~Against~C(0)@n2b@]"
    "(60)|~Runs Scored~45L(2)~Game Type~C(0)@s10@";

// 14 June 1997 as a day number (day 0 a Sunday): found through the picture itself.
int64_t Day(const char* mmddyyyy) {
  std::string error;
  auto v = parseInput("d2", mmddyyyy, &error);
  return v ? std::get<int64_t>(*v) : -1;
}

// A dialog holding one list `width` wide with the alert keys armed; it records its events.
Procedure ListWindow(std::vector<Event>* seen, std::string title, std::string format, int width) {
  WindowDesc d;
  d.kind = WindowKind::Dialog;
  d.title = title;
  d.at = {0, 0, width + 20, 140};
  ControlDesc list;
  list.number = kList;
  list.type = ControlType::List;
  list.format = format;
  list.at = {4, 4, width, 120};
  list.tip = "Browsing Records";
  d.controls.push_back(list);
  Window w{d};
  w.armAlertKeys(kList, {AlertKeyCode::DoubleClick, AlertKeyCode::Insert, AlertKeyCode::Delete,
                         AlertKeyCode::CtrlEnter});
  while (Event e = co_await w.nextEvent()) seen->push_back(e);
}

struct ListTest : ::testing::Test {
  void SetUp() override {
    thread = Start([this] { return ListWindow(&seen, "Game Information", kGames, 300); });
    Settle();
    w = TopWindow(thread);
    ASSERT_NE(w, nullptr);
    list = static_cast<ListControl*>(w->controlWidget(kList));
    w->setRows(kList, {
                          {Day("06/14/1997"), std::string("Eagles"), std::string("Won"), int64_t{5},
                           int64_t{3}, std::string("League")},
                          {Day("06/07/1997"), std::string("Owls"), std::string("Tie"), int64_t{0},
                           int64_t{0}, std::string("Tournament")},
                          {int64_t{0}, std::string("Hawks"), std::string("Lost"), int64_t{2},
                           int64_t{11}, std::string("Non-League")},
                      });
    w->setSelection(kList, 1);
  }
  void TearDown() override {
    w->close();
    RunUntil([&] { return TopWindow(thread) == nullptr; });
  }
  std::vector<EventCode> codes() const {
    std::vector<EventCode> out;
    for (const Event& e : seen)
      if (e.control() == kList) out.push_back(e.code());
    return out;
  }
  QTreeView* view() { return list->view(); }

  std::vector<Event> seen;
  int32_t thread = 0;
  Window* w = nullptr;
  ListControl* list = nullptr;
};

TEST_F(ListTest, RowsAreShownThroughTheColumnsPictures) {
  EXPECT_EQ(w->rowCount(kList), 3);
  EXPECT_EQ(w->cellText(kList, 1, 0), "06/14/1997");
  EXPECT_EQ(w->cellText(kList, 1, 1), "Eagles                   ");
  EXPECT_EQ(w->cellText(kList, 1, 3), " 5");
  EXPECT_EQ(w->cellText(kList, 2, 3), "  ");          // n2b: zero is blank
  EXPECT_EQ(w->cellText(kList, 3, 0), "          ");  // d2b: day 0 is blank
  EXPECT_EQ(w->cellText(kList, 3, 4), "11");

  QHeaderView* header = view()->header();
  EXPECT_FALSE(view()->isHeaderHidden());
  QStringList headings;
  for (int c = 0; c < 6; ++c) headings << view()->model()->headerData(c, Qt::Horizontal).toString();
  EXPECT_EQ(headings, (QStringList{"Date", "Opponent", "Outcome", "For", "Against", "Game Type"}));
  // Widths in dialog units; the runs group's 60 widens its last column.
  EXPECT_EQ(header->sectionSize(0), DialogToPixelsX(50));
  EXPECT_EQ(header->sectionSize(3), DialogToPixelsX(31));
  EXPECT_EQ(header->sectionSize(4), DialogToPixelsX(29));
  // Two heading lines: "Runs Scored" above "For" and "Against".
  EXPECT_GT(header->sizeHint().height(), view()->fontMetrics().height() * 2);
}

TEST_F(ListTest, KeysAndTheScrollBarAreReportedNotActedOn) {
  struct Case {
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    EventCode code;
  } keys[] = {
      {Qt::Key_Up, {}, EventCode::ScrollUp},
      {Qt::Key_Down, {}, EventCode::ScrollDown},
      {Qt::Key_PageUp, {}, EventCode::PageUp},
      {Qt::Key_PageDown, {}, EventCode::PageDown},
      {Qt::Key_Home, Qt::ControlModifier, EventCode::ScrollTop},
      {Qt::Key_End, Qt::ControlModifier, EventCode::ScrollBottom},
      {Qt::Key_Insert, {}, EventCode::AlertKey},
      {Qt::Key_Delete, {}, EventCode::AlertKey},
      {Qt::Key_Return, Qt::ControlModifier, EventCode::AlertKey},
      {Qt::Key_Return, {}, EventCode::Accepted},
  };
  for (const Case& c : keys) {
    seen.clear();
    QTest::keyClick(view(), c.key, c.mods);
    Settle();
    ASSERT_EQ(codes(), std::vector<EventCode>{c.code}) << c.key;
    EXPECT_EQ(w->selection(kList), 1) << "the list moves only when the program says so";
  }
  seen.clear();
  QTest::keyClicks(view(), "h");
  Settle();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].key(), AlertKeyCode::Character);
  EXPECT_EQ(seen[0].character(), "h");

  w->setThumb(kList, 40);
  struct Bar {
    QAbstractSlider::SliderAction action;
    EventCode code;
  } bar[] = {
      {QAbstractSlider::SliderSingleStepSub, EventCode::ScrollUp},
      {QAbstractSlider::SliderSingleStepAdd, EventCode::ScrollDown},
      {QAbstractSlider::SliderPageStepSub, EventCode::PageUp},
      {QAbstractSlider::SliderPageStepAdd, EventCode::PageDown},
      {QAbstractSlider::SliderToMinimum, EventCode::ScrollTop},
      {QAbstractSlider::SliderToMaximum, EventCode::ScrollBottom},
  };
  for (const Bar& b : bar) {
    seen.clear();
    list->scrollBar()->triggerAction(b.action);
    Settle();
    ASSERT_EQ(codes(), std::vector<EventCode>{b.code});
    EXPECT_EQ(list->scrollBar()->value(), 40) << "the thumb stays where the program put it";
  }
  seen.clear();
  list->scrollBar()->setSliderDown(true);
  list->scrollBar()->setSliderPosition(73);
  list->scrollBar()->setSliderDown(false);
  Settle();
  ASSERT_EQ(codes(), std::vector<EventCode>{EventCode::ScrollDrag});
  EXPECT_EQ(seen[0].position(), 73);
}

TEST_F(ListTest, ClicksSelectARowAndReportIt) {
  QRect second = view()->visualRect(view()->model()->index(1, 1));
  QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, second.center());
  Settle();
  EXPECT_EQ(w->selection(kList), 2);
  ASSERT_EQ(codes(), std::vector<EventCode>{EventCode::NewSelection});
  EXPECT_FALSE(seen.back().rightButton());

  seen.clear();
  QRect third = view()->visualRect(view()->model()->index(2, 1));
  QTest::mouseClick(view()->viewport(), Qt::RightButton, {}, third.center());
  Settle();
  EXPECT_EQ(w->selection(kList), 3);
  ASSERT_EQ(codes(), std::vector<EventCode>{EventCode::NewSelection});
  EXPECT_TRUE(seen.back().rightButton());

  seen.clear();
  QTest::mouseDClick(view()->viewport(), Qt::LeftButton, {}, third.center());
  Settle();
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back().key(), AlertKeyCode::DoubleClick);
}

TEST_F(ListTest, VisibleRowsFollowTheListsHeightAndTheScrollBarShowsOrHides) {
  int rows = w->visibleRows(kList);
  EXPECT_GT(rows, 3);
  Rect at = w->controlPosition(kList);
  at.height *= 2;
  w->setControlPosition(kList, at);
  Settle();
  EXPECT_GE(w->visibleRows(kList), 2 * rows - 1);
  w->setScrollBarVisible(kList, false);
  EXPECT_FALSE(w->scrollBarVisible(kList));
  EXPECT_TRUE(list->scrollBar()->isHidden());
  w->setScrollBarVisible(kList, true);
  EXPECT_TRUE(w->scrollBarVisible(kList));
  w->setThumb(kList, 250);
  EXPECT_EQ(w->thumb(kList), 100);
  w->setRows(kList, {});
  EXPECT_EQ(w->selection(kList), 0);
}

TEST_F(ListTest, AListWithoutASidewaysGroupIsOneView) {
  for (int c = 0; c < 6; ++c) EXPECT_EQ(list->view(c), view()) << c;
  EXPECT_EQ(list->sidewaysBar(), nullptr);
  seen.clear();
  QTest::keyClick(view(), Qt::Key_Right);
  Settle();
  EXPECT_TRUE(codes().empty());
}

// The statistics list of the games window: the player column, then twelve figures in a group
// that scrolls sideways within 110.
std::string StatsFormat() {
  std::string f = "126L(2)|~Players~C(0)@s30@[";
  for (const char* h : {"AB", "1B", "2B", "3B", "HR", "BB", "SO", "HBP", "SAC", "SB", "RBI"})
    f += std::string("22L(2)|~") + h + "~C(0)@n4b@";
  return f + "22L(2)~Runs~C(0)@n4b@]|~Game Stats~S(110)";
}

std::vector<Value> StatsRow(const char* name, int64_t base) {
  std::vector<Value> row;
  row.emplace_back(std::string(name));
  for (int64_t i = 0; i < 12; ++i) row.emplace_back(base + i);
  return row;
}

struct StatsTest : ListTest {
  void SetUp() override {
    thread = Start([this] { return ListWindow(&seen, "Player Stats", StatsFormat(), 262); });
    Settle();
    w = TopWindow(thread);
    ASSERT_NE(w, nullptr);
    list = static_cast<ListControl*>(w->controlWidget(kList));
    w->setRows(kList,
               {StatsRow("Ann Baker", 10), StatsRow("Carl Diaz", 20), StatsRow("Eve Fox", 30)});
    w->setSelection(kList, 1);
    Settle();
    players = list->view(0);
    group = list->view(1);
    across = list->sidewaysBar();
    ASSERT_NE(across, nullptr);
  }
  // Where a cell of the page lies in the window.
  QRect cell(int row, int column) const {
    QTreeView* part = list->view(column);
    QRect r = part->visualRect(part->model()->index(row - 1, column));
    return QRect(part->viewport()->mapTo(w->widget(), r.topLeft()), r.size());
  }

  QTreeView* players = nullptr;
  QTreeView* group = nullptr;
  QScrollBar* across = nullptr;
};

TEST_F(StatsTest, TheGroupHasAViewportOfItsOwnBesideThePlayerColumn) {
  EXPECT_NE(players, group);
  for (int c = 1; c <= 12; ++c) EXPECT_EQ(list->view(c), group) << c;
  // The group takes the width the list has beside the player column (at least its 110) and
  // scrolls the columns that do not fit: none of the list's width stays empty.
  EXPECT_GE(group->viewport()->width(), DialogToPixelsX(110));
  EXPECT_GE(group->mapTo(list, QPoint(group->width(), 0)).x(), list->scrollBar()->x() - 2);
  EXPECT_EQ(players->header()->sectionSize(0), DialogToPixelsX(126));
  EXPECT_EQ(group->header()->sectionSize(5), DialogToPixelsX(22));
  // The group starts where the player column ends; its scroll bar lies under it alone.
  EXPECT_EQ(cell(1, 1).left(), cell(1, 0).right() + 1);
  EXPECT_TRUE(across->isVisible());
  EXPECT_EQ(across->mapTo(w->widget(), QPoint(0, 0)).x(),
            group->mapTo(w->widget(), QPoint(0, 0)).x());
  EXPECT_EQ(across->width(), group->viewport()->width());
  EXPECT_EQ(across->maximum(), 12 * DialogToPixelsX(22) - group->viewport()->width());
  // The figures are shown through their pictures in the group's part.
  EXPECT_EQ(w->cellText(kList, 2, 0), "Carl Diaz                     ");
  EXPECT_EQ(w->cellText(kList, 2, 12), "  31");
  EXPECT_EQ(group->model()->headerData(12, Qt::Horizontal).toString(), "Runs");
}

TEST_F(StatsTest, RowsLineUpAcrossThePartsAndThePageFitsTheGroupsViewport) {
  for (int row = 1; row <= 3; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(cell(row, 0).top(), cell(row, 1).top());
    EXPECT_EQ(cell(row, 0).height(), cell(row, 12).height());
  }
  EXPECT_EQ(players->header()->height(), group->header()->height());
  int rows = w->visibleRows(kList);
  int height = cell(1, 0).height();
  EXPECT_LE(rows * height, group->viewport()->height());
  EXPECT_GT((rows + 1) * height, group->viewport()->height());

  // Before the list is first shown the page size is reckoned from its size alone, and agrees.
  ListControl alone(*ParseListFormat(StatsFormat(), nullptr), nullptr);
  alone.resize(list->size());
  int before = alone.visibleRows();
  alone.show();
  Settle();
  EXPECT_EQ(before, alone.visibleRows());
}

TEST_F(StatsTest, ThePlayerColumnStaysWhileTheGroupScrolls) {
  QRect player = cell(2, 0), ab = cell(2, 1);
  QImage bandBefore = group->header()->grab().toImage();

  seen.clear();
  QTest::keyClick(players, Qt::Key_Right);  // a column to the right
  Settle();
  EXPECT_EQ(across->value(), DialogToPixelsX(22));
  across->triggerAction(QAbstractSlider::SliderPageStepAdd);
  Settle();
  EXPECT_GT(across->value(), DialogToPixelsX(22));
  across->triggerAction(QAbstractSlider::SliderToMaximum);
  Settle();
  EXPECT_EQ(across->value(), across->maximum());
  EXPECT_TRUE(codes().empty()) << "scrolling sideways is the list's own business";

  EXPECT_EQ(cell(2, 0), player);
  EXPECT_EQ(cell(2, 1).left(), ab.left() - across->maximum());
  EXPECT_EQ(cell(2, 12).right(),
            group->viewport()->mapTo(w->widget(), QPoint(group->viewport()->width() - 1, 0)).x());

  // The heading "Game Stats" stays over the viewport: the upper half of the heading is drawn the
  // same, the column headings under it have moved.
  QImage bandAfter = group->header()->grab().toImage();
  int half = bandBefore.height() / 2;
  EXPECT_EQ(bandBefore.copy(0, 0, bandBefore.width(), half - 1),
            bandAfter.copy(0, 0, bandAfter.width(), half - 1));
  EXPECT_NE(bandBefore.copy(0, half + 1, bandBefore.width(), half - 1),
            bandAfter.copy(0, half + 1, bandAfter.width(), half - 1));

  // Left comes back a column at a time, from the group's part as from the player's.
  QTest::keyClick(group, Qt::Key_Left);
  Settle();
  int start = 0;  // of the last column that begins left of the viewport's edge
  for (int c = 1; c <= 12; ++c)
    if (group->header()->sectionPosition(c) < across->maximum())
      start = group->header()->sectionPosition(c);
  EXPECT_EQ(across->value(), start);
  for (int i = 0; i < 12; ++i) QTest::keyClick(players, Qt::Key_Left);
  Settle();
  EXPECT_EQ(across->value(), 0);
  EXPECT_EQ(cell(2, 1), ab);
}

TEST_F(StatsTest, OneSelectionAcrossBothPartsAndTheSameEvents) {
  across->setValue(across->maximum());
  seen.clear();
  QTest::mouseClick(group->viewport(), Qt::LeftButton, {},
                    group->visualRect(group->model()->index(1, 10)).center());
  Settle();
  EXPECT_EQ(w->selection(kList), 2);
  ASSERT_EQ(codes(), std::vector<EventCode>{EventCode::NewSelection});
  EXPECT_EQ(players->selectionModel(), group->selectionModel());
  EXPECT_TRUE(players->selectionModel()->isRowSelected(1, {}));
  EXPECT_EQ(across->value(), across->maximum()) << "a click does not move the group";

  seen.clear();
  QTest::mouseClick(players->viewport(), Qt::RightButton, {},
                    players->visualRect(players->model()->index(2, 0)).center());
  Settle();
  EXPECT_EQ(w->selection(kList), 3);
  ASSERT_EQ(codes(), std::vector<EventCode>{EventCode::NewSelection});
  EXPECT_TRUE(seen.back().rightButton());

  // The program's selection keeps the group where the user scrolled it.
  w->setSelection(kList, 1);
  EXPECT_EQ(w->selection(kList), 1);
  EXPECT_EQ(across->value(), across->maximum());

  // Keys and the wheel in the group's part are the list's events, as in the player's.
  struct Case {
    QTreeView* part;
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    EventCode code;
  } keys[] = {
      {group, Qt::Key_Down, {}, EventCode::ScrollDown},
      {group, Qt::Key_PageUp, {}, EventCode::PageUp},
      {group, Qt::Key_Insert, {}, EventCode::AlertKey},
      {group, Qt::Key_Return, Qt::ControlModifier, EventCode::AlertKey},
      {players, Qt::Key_Up, {}, EventCode::ScrollUp},
      {players, Qt::Key_Delete, {}, EventCode::AlertKey},
  };
  for (const Case& c : keys) {
    seen.clear();
    QTest::keyClick(c.part, c.key, c.mods);
    Settle();
    ASSERT_EQ(codes(), std::vector<EventCode>{c.code}) << c.key;
    EXPECT_EQ(w->selection(kList), 1);
  }
  seen.clear();
  QWheelEvent down(QPointF(5, 5), group->viewport()->mapToGlobal(QPointF(5, 5)), {},
                   QPoint(0, -120), Qt::NoButton, {}, Qt::NoScrollPhase, false);
  QApplication::sendEvent(group->viewport(), &down);
  Settle();
  EXPECT_EQ(codes(), std::vector<EventCode>{EventCode::ScrollDown});

  seen.clear();
  QTest::mouseDClick(group->viewport(), Qt::LeftButton, {},
                     group->visualRect(group->model()->index(0, 11)).center());
  Settle();
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back().key(), AlertKeyCode::DoubleClick);

  // Tab leaves the list as a whole; the window sees the list as the control with the focus.
  group->setFocus();
  EXPECT_EQ(w->focus(), kList);
  EXPECT_EQ(group->focusPolicy(), Qt::ClickFocus);
}

// A heading wider than its column is drawn smaller, and what does not fit even at seven tenths
// of the size is cut with an ellipsis; it never runs past the column.
TEST(ListControl, HeadingsThatDoNotFitShrinkAndThenAreCut) {
  QFont font = QApplication::font();
  const QString heading = "Against";
  const double full = QFontMetricsF(font).horizontalAdvance(heading);
  struct Case {
    double share;  // the box's width as a part of the heading's own
    bool smaller;  // drawn in a smaller font
    bool whole;    // the whole heading is drawn
  } cases[] = {{1.2, false, true},
               {1.0, false, true},
               {0.85, true, true},
               {0.4, true, false},
               {0.0, true, false}};
  for (const Case& c : cases) {
    const int width = static_cast<int>(std::ceil(full * c.share));
    FittedText fit = FitText(font, heading, width);
    const double drawn = QFontMetricsF(fit.font).horizontalAdvance(fit.text);
    EXPECT_LE(drawn, width) << c.share;
    EXPECT_EQ(fit.font.pointSizeF() < font.pointSizeF(), c.smaller) << c.share;
    EXPECT_GE(fit.font.pointSizeF(), font.pointSizeF() * 0.7 - 0.01) << c.share;
    EXPECT_EQ(fit.text == heading, c.whole) << c.share << " " << fit.text.toStdString();
  }
  EXPECT_EQ(FitText(font, "", 0).text, "");
}

// The statistics list made wider (a maximized games window) shows more of its figures, all of
// them once they fit, the last taking what is left; made narrower it scrolls them within the
// group's 110.
TEST(ListControl, TheSidewaysGroupFillsTheListsWidthOrScrolls) {
  ListControl list(*ParseListFormat(StatsFormat(), nullptr), nullptr);
  list.show();
  QTreeView* group = nullptr;
  for (int width : {300, 420, 700, 1100}) {
    SCOPED_TRACE(width);
    list.resize(width, 150);
    Settle();
    group = list.view(1);
    const int columns = 12 * DialogToPixelsX(22);
    const int beside = list.scrollBar()->x() - group->mapTo(&list, QPoint(0, 0)).x();
    EXPECT_GE(group->width(), std::min(beside, DialogToPixelsX(110)));
    EXPECT_GE(group->width() + 2, std::max(beside, DialogToPixelsX(110)));
    if (group->viewport()->width() >= columns) {
      EXPECT_EQ(list.sidewaysBar()->maximum(), 0);  // nothing hidden
      EXPECT_EQ(group->header()->sectionPosition(12) + group->header()->sectionSize(12),
                group->viewport()->width());
    } else {
      EXPECT_EQ(list.sidewaysBar()->maximum(), columns - group->viewport()->width());
    }
  }
}

TEST(ListControl, ColumnsAfterASidewaysGroupStayInAPartOfTheirOwn) {
  ListControl list(*ParseListFormat("[20L@n4b@20L@n4b@20L@n4b@]~Figures~S(30)40L@s10@", nullptr),
                   nullptr);
  list.resize(300, 150);
  list.show();
  Settle();
  QTreeView* group = list.view(0);
  EXPECT_EQ(list.view(1), group);
  EXPECT_EQ(list.view(2), group);
  EXPECT_NE(list.view(3), group);
  // The group's three columns fit in the list: it shows them all and leaves the rest to the
  // columns after it.
  EXPECT_EQ(group->viewport()->width(), 3 * DialogToPixelsX(20));
  list.setRows({{int64_t{1}, int64_t{2}, int64_t{3}, std::string("last")}});
  list.setSelection(1);
  EXPECT_EQ(list.cellText(1, 3), "last      ");
  EXPECT_TRUE(list.view(3)->selectionModel()->isRowSelected(0, {}));
  EXPECT_EQ(list.focusProxy(), group);
}

}  // namespace
}  // namespace runtime

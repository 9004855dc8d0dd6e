// The list control in a window: the games list shows its columns, headings and pictures;
// keys, clicks and the scroll bar become the list's events; the page size follows the list.
#include "platform/ui/list_control.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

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
    "50C|~Date~@d2b@105L(2)|~Opponent~C(0)@s25@35L(8)|~Outcome~C(0)@s4@[31L(10)|~For~C(0)@n2b@10L(3)|~Against~C(0)@n2b@]"
    "(60)|~Runs Scored~45L(2)~Game Type~C(0)@s10@";

// 14 June 1997 as a day number (day 0 a Sunday): found through the picture itself.
int64_t Day(const char* mmddyyyy) {
  std::string error;
  auto v = parseInput("d2", mmddyyyy, &error);
  return v ? std::get<int64_t>(*v) : -1;
}

Procedure GamesWindow(std::vector<Event>* seen) {
  WindowDesc d;
  d.kind = WindowKind::Dialog;
  d.title = "Game Information";
  d.at = {0, 0, 320, 140};
  ControlDesc list;
  list.number = kList;
  list.type = ControlType::List;
  list.format = kGames;
  list.at = {4, 4, 300, 120};
  list.tip = "Browsing Records";
  d.controls.push_back(list);
  Window w{d};
  w.armAlertKeys(kList, {AlertKeyCode::DoubleClick, AlertKeyCode::Insert, AlertKeyCode::Delete, AlertKeyCode::CtrlEnter});
  while (Event e = co_await w.nextEvent()) seen->push_back(e);
}

struct ListTest : ::testing::Test {
  void SetUp() override {
    thread = Start([this] { return GamesWindow(&seen); });
    Settle();
    w = TopWindow(thread);
    ASSERT_NE(w, nullptr);
    list = static_cast<ListControl*>(w->controlWidget(kList));
    w->setRows(kList, {
        {Day("06/14/1997"), std::string("Eagles"), std::string("Won"), int64_t{5}, int64_t{3}, std::string("League")},
        {Day("06/07/1997"), std::string("Owls"), std::string("Tie"), int64_t{0}, int64_t{0}, std::string("Tournament")},
        {int64_t{0}, std::string("Hawks"), std::string("Lost"), int64_t{2}, int64_t{11}, std::string("Non-League")},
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
  EXPECT_EQ(w->cellText(kList, 2, 3), "  ");        // n2b: zero is blank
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
      {Qt::Key_Up, {}, EventCode::ScrollUp},          {Qt::Key_Down, {}, EventCode::ScrollDown},
      {Qt::Key_PageUp, {}, EventCode::PageUp},        {Qt::Key_PageDown, {}, EventCode::PageDown},
      {Qt::Key_Home, Qt::ControlModifier, EventCode::ScrollTop},
      {Qt::Key_End, Qt::ControlModifier, EventCode::ScrollBottom},
      {Qt::Key_Insert, {}, EventCode::AlertKey},      {Qt::Key_Delete, {}, EventCode::AlertKey},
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

}  // namespace
}  // namespace runtime

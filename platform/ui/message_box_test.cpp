// Message boxes and popup menus: the responder sees exactly what was shown and answers;
// without one, the real box is shown and answered by a click.
#include "platform/ui/message_box.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace runtime {
namespace {

// The installed pointer is only borrowed, so TearDown takes r out again before the fixture, and r
// with it, is destroyed.
struct ResponderTest : ::testing::Test {
  void SetUp() override { SetResponder(&r); }
  void TearDown() override { SetResponder(nullptr); }
  Responder r;
};

TEST_F(ResponderTest, RecordsTextCaptionIconButtonsAndDefaultAndReturnsTheScriptedButton) {
  r.answerMessage = [](const MessageShown&) { return ButtonNo; };
  int32_t pressed = Message(
      "Adding this record creates a duplicate entry for the key:Season description key",
      "Duplicate Key Error", IconInformation, ButtonYes | ButtonNo | ButtonCancel, ButtonNo);
  EXPECT_EQ(pressed, ButtonNo);
  ASSERT_EQ(r.messages.size(), 1u);
  const MessageShown& m = r.messages[0];
  EXPECT_EQ(m.text,
            "Adding this record creates a duplicate entry for the key:Season description key");
  EXPECT_EQ(m.caption, "Duplicate Key Error");
  EXPECT_EQ(m.icon, 32516);
  EXPECT_EQ(m.buttons, ButtonYes | ButtonNo | ButtonCancel);
  EXPECT_EQ(m.defaultButton, ButtonNo);
}

TEST_F(ResponderTest, ButtonsAndDefaultsAreMadeConsistent) {
  // The first three fields go in; the last three are what the responder must see and the caller
  // get back. In the third case OK is answered without being offered, so the default Cancel comes
  // back; in the fourth Retry is offered and wins over that default.
  struct Case {
    int32_t buttons, defaultButton, answer;
    int32_t shownButtons, shownDefault, result;
  } cases[] = {
      {0, 0, 0, ButtonOk, ButtonOk, ButtonOk},  // no buttons: OK
      {ButtonYes | ButtonNo, ButtonCancel, 0, ButtonYes | ButtonNo, ButtonYes,
       ButtonYes},  // default not offered
      {ButtonRetry | ButtonCancel, ButtonCancel, ButtonOk, ButtonRetry | ButtonCancel, ButtonCancel,
       ButtonCancel},
      {ButtonRetry | ButtonCancel, ButtonCancel, ButtonRetry, ButtonRetry | ButtonCancel,
       ButtonCancel, ButtonRetry},
  };
  for (const Case& c : cases) {
    // Keeps messages[0] the box of the current case.
    r.messages.clear();
    r.answerMessage = [&](const MessageShown&) { return c.answer; };
    // An answer of 0 stands for an unset callback, the path where Message takes the default
    // itself.
    if (c.answer == 0) r.answerMessage = nullptr;
    EXPECT_EQ(Message("t", "c", IconExclamation, c.buttons, c.defaultButton), c.result);
    EXPECT_EQ(r.messages[0].buttons, c.shownButtons);
    EXPECT_EQ(r.messages[0].defaultButton, c.shownDefault);
    EXPECT_EQ(r.messages[0].icon, 32515);
  }
}

TEST_F(ResponderTest, PopupMenusShowDisabledItemsAndNeverChooseThem) {
  // The same answer, 2, first meets a disabled Change and gives 0, then an enabled one and gives
  // 2.
  r.answerPopup = [](const PopupShown&) { return 2; };
  EXPECT_EQ(PopupMenu("&Add|~&Change|~&Delete"), 0);
  ASSERT_EQ(r.popups.size(), 1u);
  EXPECT_EQ(r.popups[0].items, (std::vector<std::string>{"&Add", "&Change", "&Delete"}));
  EXPECT_EQ(r.popups[0].enabled, (std::vector<bool>{true, false, false}));
  EXPECT_EQ(PopupMenu("&Add|&Change|&Delete"), 2);
  r.answerPopup = [](const PopupShown&) { return 9; };
  EXPECT_EQ(PopupMenu("&Add|&Change|&Delete"), 0);
}

TEST_F(ResponderTest, BeepsAndWaitCursorsAreCounted) {
  Beep(150, 16);
  {
    // The block ends the object's life before the next check, which expects its destructor to have
    // taken the cursor down.
    WaitCursor wait;
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  }
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(r.beeps, 1);
  EXPECT_EQ(r.waitCursors, 1);
}

// Runs without the fixture, so no responder is installed and Message opens a real box.
TEST(RealMessageBox, ShowsTheTextAndReturnsTheButtonClicked) {
  QString text, title;
  bool defaultIsNo = false;
  // Must be set before Message, which blocks in the box's own event loop; the timer fires inside
  // that loop.
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    // Copied out here because the box is gone once Message returns.
    text = box->text();
    title = box->windowTitle();
    defaultIsNo = box->defaultButton() == box->button(QMessageBox::No);
    // Yes is not the default, so the result shows that the click was read.
    box->button(QMessageBox::Yes)->click();
  });
  EXPECT_EQ(Message("Do you want to save the changes to this record?", "Update Cancelled",
                    IconExclamation, ButtonYes | ButtonNo | ButtonCancel, ButtonNo),
            ButtonYes);
  EXPECT_EQ(text, "Do you want to save the changes to this record?");
  EXPECT_EQ(title, "Update Cancelled");
  EXPECT_TRUE(defaultIsNo);
}

}  // namespace
}  // namespace runtime

/*
 * Asks the user through modal message boxes and popup menus, and offers a beep and a scoped wait
 * cursor. Message and PopupMenu first normalise their arguments, then open a NestedLoop that lasts
 * until they return. If a Responder is set, they record the request in it and take its answer or a
 * fallback; otherwise they run the Qt widget. Both paths return the same kind of result: a button
 * bit, or a 1-based item position.
 */
#include "platform/ui/message_box.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

#include "platform/ui/procedure.h"
#include "platform/ui/qt_text.h"

namespace runtime {

namespace {

Responder* g_responder = nullptr;

struct ButtonName {
  int32_t button;
  QMessageBox::StandardButton qt;
};
// The order matters: the first entry present in a box's mask becomes its default when the caller
// names no usable one. Yes, No and Cancel together give Yes.
constexpr ButtonName kButtons[] = {
    {ButtonOk, QMessageBox::Ok},         {ButtonYes, QMessageBox::Yes},
    {ButtonNo, QMessageBox::No},         {ButtonAbort, QMessageBox::Abort},
    {ButtonRetry, QMessageBox::Retry},   {ButtonIgnore, QMessageBox::Ignore},
    {ButtonCancel, QMessageBox::Cancel},
};

QMessageBox::Icon QtIcon(int32_t icon) {
  switch (icon) {
    case IconHand: return QMessageBox::Critical;
    case IconQuestion: return QMessageBox::Question;
    case IconExclamation: return QMessageBox::Warning;
    case IconInformation: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
  }
}

}  // namespace

// Only the pointer is kept, so the responder must outlive its use here; null brings back the real
// widgets.
void SetResponder(Responder* responder) { g_responder = responder; }
Responder* CurrentResponder() { return g_responder; }

int32_t Message(std::string_view text, std::string_view caption, int32_t icon, int32_t buttons,
                int32_t defaultButton) {
  if ((buttons & (ButtonOk | ButtonYes | ButtonNo | ButtonAbort | ButtonRetry | ButtonIgnore |
                  ButtonCancel)) == 0)
    buttons = ButtonOk;
  int32_t first = 0;
  for (const ButtonName& b : kButtons)
    if (buttons & b.button) {
      first = b.button;
      break;
    }
  // Clearing the lowest set bit leaves something only if several were set (6 & 5 = 4), so a
  // default must be exactly one of the buttons shown.
  if ((defaultButton & buttons) == 0 || (defaultButton & (defaultButton - 1)) != 0)
    defaultButton = first;

  // Other procedures run while the box waits for its answer (a test's responder stands in).
  NestedLoop other;
  if (g_responder) {
    MessageShown shown{std::string(text), std::string(caption), icon, buttons, defaultButton};
    g_responder->messages.push_back(shown);
    int32_t answer = g_responder->answerMessage ? g_responder->answerMessage(shown) : defaultButton;
    return (answer & buttons) ? answer : defaultButton;
  }

  QMessageBox box(QtIcon(icon), toQ(caption), toQ(text), QMessageBox::NoButton,
                  QApplication::activeWindow());
  for (const ButtonName& b : kButtons)
    if (buttons & b.button) {
      QPushButton* button = box.addButton(b.qt);
      if (b.button == defaultButton) box.setDefaultButton(button);
    }
  if (buttons & ButtonCancel) box.setEscapeButton(QMessageBox::Cancel);
  box.exec();
  QAbstractButton* clicked = box.clickedButton();
  if (clicked) {
    QMessageBox::StandardButton pressed = box.standardButton(clicked);
    for (const ButtonName& b : kButtons)
      if (b.qt == pressed) return b.button;
  }
  // Reached when the box closed without a clicked button that maps back to the table.
  return (buttons & ButtonCancel) ? ButtonCancel : defaultButton;
}

int PopupMenu(std::string_view items) {
  PopupShown shown;
  size_t start = 0;
  for (;;) {
    size_t bar = items.find('|', start);
    // "Open|~Close|-" yields Open, a disabled Close and a separator; an empty string still yields
    // one empty item.
    std::string_view item =
        items.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start);
    bool enabled = true;
    if (!item.empty() && item.front() == '~') {
      enabled = false;
      item.remove_prefix(1);
    }
    shown.items.emplace_back(item);
    shown.enabled.push_back(enabled);
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }

  NestedLoop other;  // as for a message box
  if (g_responder) {
    g_responder->popups.push_back(shown);
    int chosen = g_responder->answerPopup ? g_responder->answerPopup(shown) : 0;
    // Disabled items and separators can't be chosen in a real menu, so such answers also count as
    // no choice.
    if (chosen < 1 || chosen > static_cast<int>(shown.items.size())) return 0;
    return shown.enabled[chosen - 1] && shown.items[chosen - 1] != "-" ? chosen : 0;
  }

  QMenu menu;
  std::vector<QAction*> actions;
  for (size_t i = 0; i < shown.items.size(); ++i) {
    if (shown.items[i] == "-") {
      // Separators take a slot too, keeping positions in step with the items: picking B in "A|-|B"
      // returns 3.
      actions.push_back(menu.addSeparator());
      continue;
    }
    QAction* a = menu.addAction(toQ(shown.items[i]));
    a->setEnabled(shown.enabled[i]);
    actions.push_back(a);
  }
  QAction* picked = menu.exec(QCursor::pos());
  // A dismissed menu gives null, which matches no action, so the result is 0.
  for (size_t i = 0; i < actions.size(); ++i)
    if (actions[i] == picked) return static_cast<int>(i) + 1;
  return 0;
}

void Beep(int, int) {
  if (g_responder) ++g_responder->beeps;
  QApplication::beep();
}

WaitCursor::WaitCursor() {
  if (g_responder) ++g_responder->waitCursors;
  QApplication::setOverrideCursor(Qt::WaitCursor);
}

// Qt stacks override cursors, so each object must pop exactly the one it pushed.
WaitCursor::~WaitCursor() { QApplication::restoreOverrideCursor(); }

}  // namespace runtime

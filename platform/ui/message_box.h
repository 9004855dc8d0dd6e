// Message boxes, the popup menu, the beep and the wait cursor.
//
// Message boxes are modal (they run their own event loop), so that code deep inside a file
// operation can ask a question without being a coroutine. Tests install a Responder: it
// answers every box and popup menu in place of the user and records what was shown.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace runtime {

// Icons by the numbers the program passes.
enum MessageIcon : int32_t {
  IconNone = 0,
  IconHand = 32513,
  IconQuestion = 32514,
  IconExclamation = 32515,
  IconInformation = 32516,
};

// Buttons, combined with |; the box returns the one pressed.
enum MessageButton : int32_t {
  ButtonOk = 1,
  ButtonYes = 2,
  ButtonNo = 4,
  ButtonAbort = 8,
  ButtonRetry = 16,
  ButtonIgnore = 32,
  ButtonCancel = 64,
};

// Shows a modal message box and returns the button pressed. `buttons` of 0 means OK alone;
// a `defaultButton` that is not among them falls back to the first button. Closing the box
// without a button answers Cancel when it is offered, else the default.
int32_t Message(std::string_view text, std::string_view caption = {},
                int32_t icon = IconInformation, int32_t buttons = ButtonOk,
                int32_t defaultButton = 0);

// A popup menu at the mouse pointer from "&Add|~&Change|~&Delete" ("|" separates items, a
// leading "~" shows an item disabled, "-" alone is a separator). Returns the 1-based number of
// the item chosen (separators count), or 0 when none was.
int PopupMenu(std::string_view items);

// The beep of a rejected field and of a refusal (frequency and duration are accepted; the
// window system's own beep sounds).
void Beep(int frequency = 0, int duration = 0);

// The wait cursor while an object of this class lives.
class WaitCursor {
 public:
  WaitCursor();
  ~WaitCursor();
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

struct MessageShown {
  std::string text, caption;
  int32_t icon = 0, buttons = 0, defaultButton = 0;
};

struct PopupShown {
  std::vector<std::string> items;  // as shown, "&" kept, "~" removed
  std::vector<bool> enabled;
};

// Answers message boxes and popup menus in place of the user, and records them and the beeps.
class Responder {
 public:
  std::function<int32_t(const MessageShown&)> answerMessage;  // unset: the default button
  std::function<int(const PopupShown&)> answerPopup;          // unset: 0 (nothing chosen)

  std::vector<MessageShown> messages;
  std::vector<PopupShown> popups;
  int beeps = 0;
  int waitCursors = 0;  // how often the wait cursor was put up
};

// Installs `responder` (null: the real boxes again). The caller keeps it alive.
void SetResponder(Responder* responder);
Responder* CurrentResponder();

}  // namespace runtime

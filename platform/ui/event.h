// The events a window procedure receives, one at a time, from Window::nextEvent.
//
// Window events carry no control; field events carry the number of the control they concern
// (the numbers of the window's description; menu items and tool bar buttons use the numbers
// their description gives them). The numbering of the codes is the runtime's own; the further
// event a window posts itself after coming to the front is number 0x209.
#pragma once
#include <cstdint>
#include <string>

namespace runtime {

enum class EventCode : uint16_t {
  None = 0,  // no event: the window's loop has ended
  // Field events.
  Accepted = 0x01,      // a button pressed, a list row or drop-list entry accepted, a tab chosen, a
                        // field's typed value taken
  NewSelection = 0x02,  // a list's or drop list's highlight moved
  ScrollUp = 0x03,      // a list asked for one row up, down, a page, the top or the bottom
  ScrollDown = 0x04,
  PageUp = 0x05,
  PageDown = 0x06,
  ScrollTop = 0x07,
  ScrollBottom = 0x08,
  ScrollDrag =
      0x09,         // a list's thumb was dragged; Event::position() is where it was let go (0..100)
  AlertKey = 0x0A,  // an armed key on a list; Event::key() and Event::character()
  Rejected =
      0x0B,  // a typed value did not fit its field's picture or range; the field keeps its value
  // Window events.
  OpenWindow = 0x201,  // the window has opened (always the first event)
  CloseWindow =
      0x202,          // the window is closing: the loop ends unless the procedure calls keepOpen()
  Completed = 0x203,  // validateAll() found every field valid
  GainFocus = 0x204,  // the window became the active window
  Sized = 0x205,      // the window's size changed
  Timer = 0x206,      // a tick of the window's timer
  ComeToFront = 0x207,  // posted by another thread: bring this window to the front
  Minimize = 0x208,     // the window system minimized the window
  FrontSettled =
      0x209,  // posted by a window to itself after coming to the front; no handler acts on it
};

// The keys a list reports as alert keys.
enum class AlertKeyCode : uint8_t {
  None = 0,
  DoubleClick,  // left mouse button, twice
  Insert,
  Delete,
  CtrlEnter,
  Character,  // a key that yields a character; Event::character() holds it
};

class Event {
 public:
  Event() = default;
  Event(EventCode code, int control = 0) : code_(code), control_(control) {}

  EventCode code() const { return code_; }
  int control() const { return control_; }
  explicit operator bool() const { return code_ != EventCode::None; }

  bool is(EventCode code, int control = 0) const {
    return code_ == code && (control == 0 || control_ == control);
  }
  bool accepted(int control) const { return is(EventCode::Accepted, control) && control != 0; }

  // ScrollDrag: the thumb position 0..100 where the user let it go.
  int position() const { return position_; }
  // AlertKey: which key, and the character typed (8-bit text, as the fields hold it).
  AlertKeyCode key() const { return key_; }
  const std::string& character() const { return character_; }
  // NewSelection caused by the right mouse button (the engine opens its popup menu then).
  bool rightButton() const { return rightButton_; }
  // Accepted on a drop list: the entry's text as the person chose it, whatever the list shows
  // by the time the event is handled (a refill in between puts its own value back).
  const std::string& chosen() const { return chosen_; }

  Event& withPosition(int position) {
    position_ = position;
    return *this;
  }
  Event& withKey(AlertKeyCode key, std::string character = {}) {
    key_ = key;
    character_ = std::move(character);
    return *this;
  }
  Event& withRightButton(bool right) {
    rightButton_ = right;
    return *this;
  }
  Event& withChosen(std::string text) {
    chosen_ = std::move(text);
    return *this;
  }
  Event& withControl(int control) {
    control_ = control;
    return *this;
  }

 private:
  EventCode code_ = EventCode::None;
  int control_ = 0;
  int position_ = 0;
  AlertKeyCode key_ = AlertKeyCode::None;
  std::string character_;
  bool rightButton_ = false;
  std::string chosen_;
};

}  // namespace runtime

// The last key or mouse button a person pressed in any of the program's windows.
//
// A window that a right mouse click started forgets that click as it opens, so that its list
// does not take the click as its own and open a popup menu at once (the frame's start, the
// list windows and the team pickers do so). A list opens its popup menu only for a right click
// that is still the last keystroke.
#pragma once

namespace runtime {

enum class Keystroke {
  None,  // nothing pressed yet, or the right click forgotten
  Key,   // a key on the keyboard
  LeftClick,
  RightClick,
  OtherClick,  // the middle button and the rest
};

// Starts watching the program's input (idempotent; every Window does it when it is built).
void WatchKeystrokes();
Keystroke LastKeystroke();
// Forgets the last keystroke when it is a right mouse click; any other stays.
void ForgetRightClick();

}  // namespace runtime

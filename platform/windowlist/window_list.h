// The window list: the program's open windows by procedure name.
//
// A window enters the list when it opens (EnlistWindow) and leaves it when it closes
// (DelistWindow); the main frame asks FindProcedureWindows whether a copy of a procedure's window
// is already open, to bring that copy to the front instead of opening a second one.
//
// Invariants:
//  - One entry per system handle: enlisting a handle that is already listed replaces its entry
//    (and keeps its place in the order).
//  - Entries keep the order in which the windows entered; FindProcedureWindows reports exactly
//    the windows of the procedure that have entered and not yet left, first entry first.
//  - Procedure and parent names match without regard to case and trailing blanks.
//  - The thread number of an entry is the number of the procedure that was running when the
//    window entered, as the installed thread-number source reports it (0 when none is
//    installed).
//  - The list is used from the GUI thread only (procedures are coroutines on that thread), so it
//    takes no locks.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/runtime/fixed_string.h"

namespace runtime {

struct WindowListEntry {
  int32_t thread;
  FixedString<30> procedure;
  FixedString<80> caption;
  uint16_t window;  // the client-area handle given to EnlistWindow
  FixedString<80> parent;

  void clear() {
    thread = 0;
    procedure.clear();
    caption.clear();
    window = 0;
    parent.clear();
  }
};

// The queue FindProcedureWindows fills.
using WindowListQueue = std::vector<WindowListEntry>;

// The runtime installs the source of the running procedure's thread number.
void setThreadNumberSource(int32_t (*current)());

// Enters a window. `flag` is kept for the caller's sake and has no effect. Returns the number of
// windows listed after the call.
int32_t EnlistWindow(uint32_t systemHandle, uint16_t clientHandle, int32_t flag,
                     std::string_view parent, std::string_view caption, std::string_view procedure);
// Removes the window with that system handle; an unknown handle is ignored. Returns the number
// of windows listed after the call.
int32_t DelistWindow(uint32_t systemHandle);
// Empties `queue`, then appends an entry for every listed window of `procedure`, in the order
// they entered, and returns their number. `parent` and `caption`, when not empty, narrow the
// search to windows with that parent name or caption.
int32_t FindProcedureWindows(WindowListQueue& queue, std::string_view parent,
                             std::string_view caption, std::string_view procedure);
// The windows whose parent is `parent` no longer name it (their parent name becomes empty).
// `flag` has no effect. Returns the number of windows released.
int32_t ReleaseParent(std::string_view parent, int32_t flag);

// The number of windows listed (for tests and diagnostics).
int32_t listedWindowCount();
// Empties the list (for tests).
void clearWindowList();

}  // namespace runtime

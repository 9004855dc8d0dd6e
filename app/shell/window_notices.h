// What every window of the window list does with the two notifications it may be sent, and
// the beep of a rejected field.
#pragma once

#include "platform/ui/event.h"

namespace runtime {
class Window;
}

namespace app {

// Come to front: restored when minimized, made the active window, then the further event
// FrontSettled posted to itself. Minimize: minimized. True when `e` was one of the two.
bool HandleComeToFrontOrMinimize(runtime::Window& w, const runtime::Event& e);

// The beep every window gives when a field's input is rejected (before it shows the field
// again).
void BeepRejectedField();

}  // namespace app

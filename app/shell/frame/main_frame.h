// The main frame `Main`: the multiple-document frame with its menu bar, tool bar and four-zone
// status line, from which every other window is opened on a thread of its own.
//
// Its menu items and tool bar buttons open the procedures registered under their names
// (app/shell/procedures.h) and stay disabled for a name nobody has registered; AboutWindow, the
// frame's own, is registered when the frame opens. The status line's texts are
// app/shell/status_line.h.
#pragma once

#include "platform/ui/procedure.h"
#include "platform/ui/window_description.h"

namespace app {

runtime::Procedure Main();

// The frame's window as data: menus, tool bar, status zones and the timer period (hundredths of
// a second; a period below 1 or above 100 becomes 100 when the frame opens).
runtime::WindowDesc& MainFrameDescription();

}  // namespace app

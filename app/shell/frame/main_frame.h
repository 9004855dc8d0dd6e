// The main frame `Main`: the multiple-document frame with its menu bar, tool bar and four-zone
// status line, from which every other window is opened on a thread of its own.
//
// The frame keeps one copy of each window that enters itself in the window list: asking for
// such a window while it is open brings the open one to the front instead (OpenProcedureWindow).
// Windows that do not enter the list (the active-season window) open again beside the first.
//
// The windows of the later subsystems are not linked into the frame: they register here under
// their procedure names, and the menu items and tool bar buttons that open them stay disabled
// until they have. AboutWindow is registered from the start.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/ui/event.h"
#include "platform/ui/procedure.h"
#include "platform/ui/window_description.h"

namespace runtime {
class Window;
}

namespace app {

runtime::Procedure Main();
runtime::Procedure AboutWindow();

// Opens `procedure` on a new thread unless a window of that name is in the window list, which
// then comes to the front.
void OpenProcedureWindow(std::string_view procedureName, runtime::ProcedureFunction procedure);

// The listed windows register here, so that their menu items and buttons become enabled
// (at once when the frame is open). Registering a name again replaces its procedure.
void registerProcedure(std::string_view procedureName, runtime::ProcedureFunction procedure);
// Takes a procedure back: its items are disabled again (a window already open stays open).
void unregisterProcedure(std::string_view procedureName);
bool isRegistered(std::string_view procedureName);
// The procedure registered under the name, or an empty function.
runtime::ProcedureFunction registeredProcedure(std::string_view procedureName);

// Shows Glo:SeaDesc in the open frame's season zone at once (the timer shows it within a
// second anyway); the active-season window calls it when it ends.
void ShowActiveSeason();

// The frame's window as data: menus, tool bar, status zones and the timer period (hundredths of
// a second; a period below 1 or above 100 becomes 100 when the frame opens).
runtime::WindowDesc& MainFrameDescription();

// The notifications every window of the window list obeys: come to front (restored when
// minimized, made the active window, then the further event FrontSettled posted to itself)
// and minimize. True when `e` was one of them.
bool ObeyWindowNotification(runtime::Window& w, const runtime::Event& e);

// The status line's date and time zones: "Saturday, June 14, 1997" and "2:05:09 PM".
std::string StatusDate(int32_t day);
std::string StatusTime(int32_t time);

}  // namespace app

// A list window: its window description, its lists (browse_list.h), its files, its place in the
// window list, its help topic, its Close and Help buttons and its remembered layout; and the
// procedure that runs it from opening to closing.
//
//   Procedure ViewSeasons() { co_await RunBrowse(SeasonsBrowse()); }
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/browse/browse_list.h"
#include "app/dictionary/dictionary.h"
#include "platform/ui/event.h"
#include "platform/ui/procedure.h"
#include "platform/ui/window_description.h"

namespace app::browse {

struct BrowseDefinition {
  std::string procedure;    // "ViewSeasons": the INI section and the name in the window list
  std::string caption;      // in the window list: "View season file"
  std::string helpTopic;    // "~Season_Information"
  std::string layoutStamp;  // "712803305614"
  int layoutControls = 0;   // controls 1..N take part in the layout memory
  int closeButton = 0, helpButton = 0;
  std::vector<FileId> files;  // taken into use while the window is open
  runtime::WindowDesc window;
  std::vector<ListDefinition> lists;
  // The browse's own check before anything opens; false: the window does not open.
  std::function<bool()> mayOpen;
  // The window's own additions to the engine. `opened` runs on the open-window event before the
  // first RefreshWindow (a drop list filled once); `event` sees each event that none of the
  // lists took and answers whether it handled it; `refresh` (RefreshWindow of every list) is
  // what it calls after changing a range value.
  std::function<void(runtime::Window&)> opened;
  int focusOnOpen = 0;  // the control given the focus when the window opens (0: the first list)
  std::function<bool(runtime::Window&, const runtime::Event&, WindowState&,
                     const std::function<void()>& refresh)>
      event;
  // The window's own RefreshWindow in place of the engine's, on the same triggers (a window whose
  // second list follows the first keeps both current together); it is given the window's lists.
  std::function<void(runtime::Window&, const std::vector<BrowseList*>&, WindowState&)>
      refreshWindow;
};

// The definition is taken by value: the coroutine keeps its own copy while it waits.
runtime::Procedure RunBrowse(BrowseDefinition d);

// The refusal of the windows that need an active season: true when one is active, otherwise the
// message `text` under "No Active Season Set" and false.
bool SeasonIsActive(const char* text);

// A list window's Print: the report (by its procedure name) started on a thread of its own, with
// the stack reports get, nobody waiting for it; then the request back to the window's starting
// one and the window refreshed. A report not registered yet starts nothing.
void StartReport(std::string_view report, WindowState& state, const std::function<void()>& refresh);

// The INI file the list windows remember their positions and layouts in.
inline constexpr const char* kIniFile = "PLATEBOX.INI";

}  // namespace app::browse

#include "app/browse/browse_window.h"

#include <memory>

#include "app/browse/layout_memory.h"
#include "app/shell/data_files.h"
#include "app/shell/globals.h"
#include "app/shell/procedures.h"
#include "app/shell/window_memory.h"
#include "app/shell/window_notices.h"
#include "platform/ui/help.h"
#include "platform/ui/keystroke.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"
#include "platform/windowlist/window_list.h"

namespace app::browse {

using runtime::AlertKeyCode;
using runtime::Event;
using runtime::EventCode;

runtime::Procedure RunBrowse(BrowseDefinition d) {
  // 1. The request (a browse is started without one) and the right click that started it.
  WindowState state;
  state.request = state.startingRequest = Glo.Request;
  state.response = Resp::Cancelled;
  Glo.Request = 0;
  Glo.Response = 0;
  runtime::ForgetRightClick();
  // 2. The browse's own refusal.
  if (d.mayOpen && !d.mayOpen()) co_return;
  // 3. The files; 4. the window.
  FileUse files(d.files);
  runtime::Window w{d.window};
  std::vector<std::unique_ptr<BrowseList>> lists;
  for (const ListDefinition& l : d.lists)
    lists.push_back(std::make_unique<BrowseList>(w, l, state));
  // 5. The remembered layout; 6. the alert keys.
  LayoutMemory layout(w, d.procedure, d.layoutStamp, d.layoutControls, kIniFile);
  layout.RestoreLayout();
  for (const ListDefinition& l : d.lists)
    w.armAlertKeys(l.list, {AlertKeyCode::DoubleClick, AlertKeyCode::Insert, AlertKeyCode::Delete,
                            AlertKeyCode::CtrlEnter});
  const auto handle = static_cast<uint32_t>(w.handle());
  bool enlisted = false;
  std::vector<BrowseList*> listed;
  for (auto& l : lists) listed.push_back(l.get());
  if (d.refreshWindow) state.refreshWindow = [&] { d.refreshWindow(w, listed, state); };
  const std::function<void()> refreshAll = [&] {
    if (state.refreshWindow)
      state.refreshWindow();
    else
      for (auto& l : lists) l->RefreshWindow();
  };

  // 7. The event loop.
  while (Event e = co_await w.nextEvent()) {
    if (HandleComeToFrontOrMinimize(w, e)) continue;
    bool taken = false;
    for (auto& l : lists)
      if (l->handles(e)) {
        co_await l->handle(e);
        taken = true;
        break;
      }
    if (taken) continue;
    if (d.event && d.event(w, e, state, refreshAll)) continue;
    switch (e.code()) {
      case EventCode::OpenWindow:
        runtime::EnlistWindow(handle, static_cast<uint16_t>(handle), 0, "Mainwindow", d.caption,
                              d.procedure);
        enlisted = true;
        if (d.opened) d.opened(w);
        if (!state.initialized) {
          refreshAll();
          state.initialized = true;
        }
        if (d.focusOnOpen)
          w.select(d.focusOnOpen);
        else if (!lists.empty())
          w.select(lists.front()->definition().list);
        break;
      case EventCode::GainFocus:
        state.forceRefresh = true;
        refreshAll();
        state.initialized = true;
        break;
      case EventCode::Sized:
        layout.ApplyLayout();
        if (state.initialized) {
          state.forceRefresh = true;
          refreshAll();
        }
        break;
      case EventCode::CloseWindow: SaveWindowPosition(d.procedure, kIniFile); break;
      case EventCode::Accepted:
        if (e.control() == d.closeButton) {
          for (auto& l : lists) l->GetRecord();
          state.response = Resp::Cancelled;
          w.close();
        } else if (e.control() == d.helpButton) {
          for (auto& l : lists) l->GetRecord();
          runtime::OpenHelpTopic(d.helpTopic);
        }
        break;
      default: break;
    }
  }

  // 14. Closing: the files are released as `files` goes, the window leaves the window list.
  if (enlisted) runtime::DelistWindow(handle);
  Glo.Response = state.response ? state.response : Resp::Cancelled;
}

bool SeasonIsActive(const char* text) {
  if (Glo.SeaSysid > 0) return true;
  runtime::Message(text, "No Active Season Set", runtime::IconExclamation, runtime::ButtonOk);
  return false;
}

void StartReport(std::string_view report, WindowState& state,
                 const std::function<void()>& refresh) {
  constexpr int32_t kReportStack = 30000;
  if (runtime::ProcedureFunction procedure = registeredProcedure(report))
    runtime::Start(procedure, kReportStack);
  state.request = state.startingRequest;
  refresh();
}

}  // namespace app::browse

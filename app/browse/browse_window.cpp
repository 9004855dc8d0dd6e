/*
 * Runs a list window from its definition, and builds the descriptions of its window, lists and
 * buttons. run() takes the global request, checks the season, takes the files into use, opens the
 * window, passes each event to dispatch() until the window closes, then tears down and sets the
 * global response. The lists, the hooks and dispatch() share one WindowState, which carries the
 * request, the response and the refresh flags. The builders at the end only fill descriptions, and
 * must have done so before a ListWindow is constructed from them.
 */
#include "app/browse/browse_window.h"

#include <algorithm>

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
using runtime::ControlDesc;
using runtime::ControlType;
using runtime::Event;
using runtime::EventCode;

namespace {

// The refusal of the windows that need an active season: true when one is active, otherwise the
// message `text` under "No Active Season Set" and false.
bool SeasonIsActive(const std::string& text) {
  // Zero and negative ids both count as no active season.
  if (Glo.SeaSysid > 0) return true;
  runtime::Message(text, "No Active Season Set", runtime::IconExclamation, runtime::ButtonOk);
  return false;
}

}  // namespace

// The sort is stable, so controls with equal numbers keep the order in which they were added. Both
// steps change d_ before open() makes the window from it.
ListWindow::ListWindow(BrowseDefinition d) : d_(std::move(d)) {
  // The controls are listed (and reached by Tab) in the order of their numbers.
  std::stable_sort(d_.window.controls.begin(), d_.window.controls.end(),
                   [](const ControlDesc& a, const ControlDesc& b) { return a.number < b.number; });
  // A hint the definition states itself is kept; only an empty one takes the tip.
  for (ControlDesc& c : d_.window.controls)
    if (c.hint.empty()) c.hint = c.tip;
}

ListWindow::~ListWindow() = default;

// False lets dispatch() go on to the handling common to the list windows.
QCoro::Task<bool> ListWindow::handle(const Event&) { co_return false; }

void ListWindow::refreshWindow() {
  for (auto& l : lists_) l->RefreshWindow();
}

void ListWindow::refreshed(BrowseList&) {}

runtime::Procedure ListWindow::afterButton(BrowseList&, int) { co_return; }

void ListWindow::startReport(std::string_view report) {
  constexpr int32_t kReportStack = 30000;
  if (runtime::ProcedureFunction procedure = registeredProcedure(report))
    runtime::Start(procedure, kReportStack);
  // Reached whether or not a procedure was found, so an unregistered report still resets the
  // request and refreshes the lists.
  state_.request = state_.startingRequest;
  refreshWindow();
}

// One run per object: close() leaves state_.initialized set, so a second run would skip the first
// refresh on OpenWindow.
runtime::Procedure ListWindow::run() {
  // 1. The request (a browse is started without one) and the right click that started it.
  state_.hooks = this;
  state_.request = state_.startingRequest = Glo.Request;
  state_.response = Resp::Cancelled;
  // Cleared once copied, so that a procedure started from this window does not take the same
  // request for its own.
  Glo.Request = 0;
  // A refused window returns with this 0, since only close() writes the final response.
  Glo.Response = 0;
  runtime::ForgetRightClick();
  // 2. The browse's own refusal.
  if (!d_.needsActiveSeason.empty() && !SeasonIsActive(d_.needsActiveSeason)) co_return;
  // 3. The files, released on every path as `files` goes.
  FileUse files(d_.files);
  open();
  // 7. The event loop.
  while (Event e = co_await window_->nextEvent()) co_await dispatch(e);
  // The files are still in use here; `files` releases them when the coroutine ends, after the
  // lists are gone.
  close();
}

// The window comes first because the lists and the layout memory are constructed on it.
void ListWindow::open() {
  // 4. The window and its lists; 5. the remembered layout; 6. the alert keys.
  window_ = std::make_unique<runtime::Window>(d_.window);
  for (const ListDefinition& l : d_.lists)
    lists_.push_back(std::make_unique<BrowseList>(*window_, l, state_));
  layout_ = std::make_unique<LayoutMemory>(*window_, d_.procedure, d_.layoutStamp,
                                           d_.layoutControls, kIniFile);
  layout_->RestoreLayout();
  for (const ListDefinition& l : d_.lists)
    window_->armAlertKeys(l.list, {AlertKeyCode::DoubleClick, AlertKeyCode::Insert,
                                   AlertKeyCode::Delete, AlertKeyCode::CtrlEnter});
}

// The handle is read while the window still exists, and the layout memory and lists go before the
// window they were built on. A response of 0 is reported as Cancelled.
void ListWindow::close() {
  // 14. Closing: the window leaves the window list.
  if (enlisted_) runtime::DelistWindow(static_cast<uint32_t>(window_->handle()));
  enlisted_ = false;
  layout_.reset();
  lists_.clear();
  window_.reset();
  Glo.Response = state_.response ? state_.response : Resp::Cancelled;
}

// One event: the notifications of a listed window, then the lists' own events, then the
// window's hook, then what every list window does.
QCoro::Task<> ListWindow::dispatch(const Event& e) {
  const bool listed = !d_.caption.empty();
  if (listed && HandleComeToFrontOrMinimize(*window_, e)) co_return;
  // The first list that claims the event ends the dispatch: later lists, the handle() hook and the
  // switch below do not see it.
  for (auto& l : lists_)
    if (l->handles(e)) {
      co_await l->handle(e);
      co_return;
    }
  // An override that returns true for OpenWindow, GainFocus, Sized or CloseWindow also suppresses
  // the work done for it below.
  if (co_await handle(e)) co_return;
  runtime::Window& w = *window_;
  switch (e.code()) {
    case EventCode::OpenWindow:
      if (listed) {
        const auto handle = static_cast<uint32_t>(w.handle());
        // The third-width argument keeps the low 16 bits of the handle: 70000 becomes 4464.
        // close() delists by the 32-bit value, which must match the first argument.
        runtime::EnlistWindow(handle, static_cast<uint16_t>(handle), 0, "Mainwindow", d_.caption,
                              d_.procedure);
        enlisted_ = true;
      }
      opened();
      // If GainFocus came first it has already refreshed the lists and set the flag, so they are
      // not filled twice.
      if (!state_.initialized) {
        refreshWindow();
        state_.initialized = true;
      }
      if (d_.focusOnOpen)
        w.select(d_.focusOnOpen);
      else if (!lists_.empty())
        w.select(lists_.front()->definition().list);
      break;
    case EventCode::GainFocus:
      gainedFocus();
      // Set before refreshWindow(), since the lists work from this same state.
      state_.forceRefresh = true;
      refreshWindow();
      state_.initialized = true;
      break;
    case EventCode::Sized:
      // The layout follows every size event that gets here, but before the first refresh the lists
      // are left for OpenWindow or GainFocus to fill.
      layout_->ApplyLayout();
      if (state_.initialized) {
        state_.forceRefresh = true;
        refreshWindow();
      }
      break;
    case EventCode::CloseWindow: SaveWindowPosition(d_.procedure, kIniFile); break;
    case EventCode::Accepted:
      if (e.control() == d_.closeButton) {
        for (auto& l : lists_) l->GetRecord();
        // Overrides any response set earlier. w.close() does not free the objects in use here;
        // that waits for close(), after the event loop has ended.
        state_.response = Resp::Cancelled;
        w.close();
      } else if (e.control() == d_.helpButton) {
        for (auto& l : lists_) l->GetRecord();
        runtime::OpenHelpTopic(d_.helpTopic);
      }
      break;
    default: break;
  }
}

// The window lives in this coroutine's frame, so it outlasts every suspension of run().
runtime::Procedure RunBrowse(BrowseDefinition d) {
  ListWindow window(std::move(d));
  co_await window.run();
}

// ---- The controls ------------------------------------------------------------------------

runtime::WindowDesc ListWindowDesc(std::string title, runtime::Rect at) {
  runtime::WindowDesc d;
  d.kind = runtime::WindowKind::MdiChild;
  d.title = std::move(title);
  d.at = at;
  return d;
}

ControlDesc ListControl(int number, runtime::Rect at, std::string format, std::string tip,
                        int parent) {
  // The hint stays empty here; the ListWindow constructor fills it from the tip.
  ControlDesc c;
  c.number = number;
  c.type = ControlType::List;
  c.at = at;
  c.format = std::move(format);
  c.tip = std::move(tip);
  c.parent = parent;
  return c;
}

ControlDesc ListButton(int number, std::string text, runtime::Rect at, std::string tip,
                       std::string icon) {
  ControlDesc c;
  c.number = number;
  c.type = ControlType::Button;
  c.text = std::move(text);
  c.at = at;
  c.tip = std::move(tip);
  c.icon = std::move(icon);
  return c;
}

// A column from y = 10 puts the tops at 10, 29 and 48; a row from x = 200 puts the left edges at
// 200, 256 and 312. The order of adding does not decide the Tab order, as ListWindow sorts by
// number.
void AddEditButtons(runtime::WindowDesc& d, const EditButtons& b, int x, int y, Along along,
                    int parent) {
  struct Edit {
    int number;
    const char* text;
    // Refers to the string in `b`, which outlives the table; ListButton takes its own copy.
    const std::string& tip;
    const char* icon;
  };
  const Edit edits[] = {{b.add, "&Add", b.addTip, "Insert"},
                        {b.change, "&Change", b.changeTip, "Change"},
                        {b.remove, "&Delete", b.removeTip, "Delete"}};
  for (const Edit& e : edits) {
    ControlDesc c =
        ListButton(e.number, e.text, {x, y, kButtonWidth, kButtonHeight}, e.tip, e.icon);
    c.parent = parent;
    d.controls.push_back(c);
    if (along == Along::Column)
      y += kButtonStep;
    else
      x += kButtonWidth + 4;
  }
}

void AddHelpAndClose(runtime::WindowDesc& d, int help, runtime::Rect helpAt, int close,
                     runtime::Rect closeAt, std::string closeTip) {
  d.controls.push_back(ListButton(help, "Help", helpAt, "Open the Help File", "Help"));
  ControlDesc c = ListButton(close, "Close", closeAt, std::move(closeTip), "Exit");
  c.cancelButton = true;
  d.controls.push_back(c);
}

// With closeTop = 200, Help is at 181 and ends at 196, 4 units above Close. Delete ends at top +
// 53, so closeTop must be at least top + 72 to keep Help from overlapping it; nothing here checks
// that.
void AddButtonColumn(runtime::WindowDesc& d, const EditButtons& b, int x, int top, int help,
                     int close, int closeTop, std::string closeTip) {
  AddEditButtons(d, b, x, top, Along::Column);
  AddHelpAndClose(d, help, {x, closeTop - kButtonStep, kButtonWidth, kButtonHeight}, close,
                  {x, closeTop, kButtonWidth, kButtonHeight}, std::move(closeTip));
}

}  // namespace app::browse

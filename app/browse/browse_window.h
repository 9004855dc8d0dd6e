// A list window: its window description, its lists (browse_list.h), its files, its place in the
// window list, its help topic, its Close and Help buttons and its remembered layout; the
// procedure that runs it from opening to closing; and the hooks by which a window adds to the
// engine. A window states its definition and overrides the hooks it needs; what it keeps while
// it is open are members of its class:
//
//   class TeamsWindow : public browse::ListWindow {
//    public:
//     TeamsWindow() : ListWindow(TeamsBrowse()) {}
//    protected:
//     void refreshed(browse::BrowseList&) override { ... }
//   };
//   runtime::Procedure ViewTeams() { co_await TeamsWindow().run(); }
//
// A window with no hook of its own runs its definition: co_await RunBrowse(SeasonsBrowse()).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/browse/browse_list.h"
#include "app/dictionary/dictionary.h"
#include "platform/ui/event.h"
#include "platform/ui/procedure.h"
#include "platform/ui/window_description.h"

namespace app::browse {

class LayoutMemory;

struct BrowseDefinition {
  std::string procedure;  // "ViewSeasons": the INI section and the name in the window list
  // In the window list: "View season file". A window without one (a window another list window
  // calls and waits for) does not enter the list and answers neither of its notifications.
  std::string caption;
  std::string helpTopic;    // "~Season_Information"
  std::string layoutStamp;  // "712803305614"
  int layoutControls = 0;   // controls 1..N take part in the layout memory
  int closeButton = 0, helpButton = 0;
  std::vector<FileId> files;  // taken into use while the window is open
  // The window; every control's tip is also its status-line hint.
  runtime::WindowDesc window;
  std::vector<ListDefinition> lists;
  // The refusal of a window that needs an active season ("Set the Active Season Before Adding
  // Teams to the Database."), shown under "No Active Season Set" when none is active; empty:
  // the window opens without one.
  std::string needsActiveSeason;
  int focusOnOpen = 0;  // the control given the focus when the window opens (0: the first list)
};

class ListWindow : private ListHooks {
 public:
  explicit ListWindow(BrowseDefinition d);
  virtual ~ListWindow();
  ListWindow(const ListWindow&) = delete;
  ListWindow& operator=(const ListWindow&) = delete;

  // Opens the window, runs its events until it closes, and closes it. Run once.
  runtime::Procedure run();

 protected:
  // ---- The hooks: each does nothing of its own unless the window overrides it. ----

  // On the open-window event, before the first RefreshWindow (a drop list filled).
  virtual void opened() {}
  // On every gain of the focus, before the window is refreshed (a drop list filled again).
  virtual void gainedFocus() {}
  // An event that none of the lists took (a drop list's choice, Print, a tab chosen); true when
  // the window handled it.
  virtual QCoro::Task<bool> handle(const runtime::Event& e);
  // The window's RefreshWindow: each list's, unless the window keeps its lists current together.
  void refreshWindow() override;
  // After SelectSort of `list`, before the redisplay.
  void refreshed(BrowseList& list) override;
  // After one of `list`'s Add, Change or Delete buttons.
  runtime::Procedure afterButton(BrowseList& list, int button) override;

  // ---- What the hooks work with. ----
  const BrowseDefinition& definition() const { return d_; }
  runtime::Window& window() { return *window_; }
  WindowState& state() { return state_; }
  const std::vector<std::unique_ptr<BrowseList>>& lists() const { return lists_; }
  // The window's RefreshWindow, as the engine runs it (a range value was changed).
  void refresh() { refreshWindow(); }
  // Print: `report` started on a thread of its own, nobody waiting for it; then the request
  // back to the window's starting one and the window refreshed. A report not registered yet
  // starts nothing.
  void startReport(std::string_view report);

 private:
  void open();
  QCoro::Task<> dispatch(const runtime::Event& e);
  void close();

  BrowseDefinition d_;
  WindowState state_;
  std::unique_ptr<LayoutMemory> layout_;
  bool enlisted_ = false;
  std::unique_ptr<runtime::Window> window_;  // while the window is open
  std::vector<std::unique_ptr<BrowseList>> lists_;
};

// A window with no hook of its own. The definition is taken by value: the coroutine keeps its
// own copy while it waits.
runtime::Procedure RunBrowse(BrowseDefinition d);

// ---- The controls of a list window, as every list window states them. ----

// A list window's window: an MDI child of the frame, titled `title`, of the designed size.
runtime::WindowDesc ListWindowDesc(std::string title, runtime::Rect at);

// A list (its tip is also its hint), on the tab `parent` when given.
runtime::ControlDesc ListControl(int number, runtime::Rect at, std::string format, std::string tip,
                                 int parent = 0);

// The numbers of a list's Add, Change and Delete buttons and their tips ("Add New Season",
// "Change Highlighted Season", "Delete Highlighted Season").
struct EditButtons {
  int add = 0, change = 0, remove = 0;
  std::string addTip, changeTip, removeTip;
};

// The buttons are 52 by 15 units, 4 apart (19 from one top to the next); each shows its icon
// beside its text.
inline constexpr int kButtonWidth = 52, kButtonHeight = 15, kButtonStep = 19;

// "&Add", "&Change" and "&Delete" with their icons, from (x, y) down a column or along a row,
// on the tab `parent` when given.
enum class Along { Column, Row };
void AddEditButtons(runtime::WindowDesc& d, const EditButtons& b, int x, int y, Along along,
                    int parent = 0);
// "Help" ("Open the Help File") and "Close" (`closeTip`; the button Esc presses) at their
// places.
void AddHelpAndClose(runtime::WindowDesc& d, int help, runtime::Rect helpAt, int close,
                     runtime::Rect closeAt, std::string closeTip);
// The column right of a list: Add, Change and Delete from (x, top) down, and at the bottom Help
// above Close, whose top is `closeTop`.
void AddButtonColumn(runtime::WindowDesc& d, const EditButtons& b, int x, int top, int help,
                     int close, int closeTop, std::string closeTip);
// A button with its icon beside its text ("Print", "Print Team Roster", "Print").
runtime::ControlDesc ListButton(int number, std::string text, runtime::Rect at, std::string tip,
                                std::string icon);

// The INI file the list windows remember their positions and layouts in.
inline constexpr const char* kIniFile = "PLATEBOX.INI";

}  // namespace app::browse

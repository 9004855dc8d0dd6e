/*
 * Runs the main frame and opens the other windows from it. A menu item or button raises a command
 * number, which is turned into a procedure name and looked up among the registered procedures; the
 * one found is started on a thread, or its listed window is asked to come to the front. The
 * registered procedures and the pointer to the open frame are shared, so a registration made while
 * the frame runs changes its items at once. The configuration is read before the window is built,
 * because the status line shows the season from it.
 */
#include "app/shell/frame/main_frame.h"

#include <map>

#include <QApplication>
#include <QWidget>

#include "app/dictionary/dictionary.h"
#include "app/dictionary/record_buffers.h"
#include "app/shell/data_files.h"
#include "app/shell/globals.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/files/file_manager.h"
#include "platform/runtime/picture.h"
#include "platform/runtime/value.h"
#include "platform/ui/help.h"
#include "platform/ui/keystroke.h"
#include "platform/ui/message_box.h"
#include "platform/ui/reports/print_setup.h"
#include "platform/ui/window.h"
#include "platform/windowlist/window_list.h"

namespace app {

using runtime::Event;
using runtime::EventCode;
using runtime::MenuDesc;
using runtime::ToolDesc;
using runtime::Window;
using S = MenuDesc::Standard;

namespace {

// Seven 9-character names; name n (0 = Sunday) starts at 9 * n.
constexpr char kDayNames[] = "Sunday   Monday   Tuesday  WednesdayThursday Friday   Saturday ";
// Seven names of nine characters make 63, and the terminating null makes 64. Wrong padding would
// shift the names after it, and a changed total stops the build here.
static_assert(sizeof(kDayNames) == 63 + 1);

constexpr int32_t kThreadStack = 30000;

// The frame's commands: the numbers its menu items and tool bar buttons raise. A menu item and
// a button that open the same window share the number.
enum Command : int {
  // Numbering starts at 1 because 0 marks the entries that raise no command of the frame, such as
  // the standard items. The values follow on from here, so inserting a name shifts those after it;
  // main_frame_test.cpp asks for kGames by its number, 4.
  kSeasons = 1,
  kTeams,
  kRoster,
  kGames,
  kTeamStats,
  kActiveSeason,
  kPrintSetup,
  kGameStatsReport,
  kBaseRunningReport,
  kFieldingReport,
  kHittingReport,
  kPitchingReport,
  kRosterReport,
  kAbout,
};

// The procedure each command opens.
struct Opens {
  Command command;
  const char* procedure;
};
// kPrintSetup has no row: Carry handles it without a procedure, and EnableRegisteredCommands,
// which walks this table, therefore leaves its item alone.
constexpr Opens kOpens[] = {
    {kSeasons, "ViewSeasons"},         {kTeams, "ViewTeams"},
    {kRoster, "ViewRoster"},           {kGames, "ViewGames"},
    {kTeamStats, "ViewTeamStats"},     {kActiveSeason, "ActiveSeason"},
    {kGameStatsReport, "SelectTeam2"}, {kBaseRunningReport, "SelectTeam6"},
    {kFieldingReport, "SelectTeam5"},  {kHittingReport, "SelectTeam3"},
    {kPitchingReport, "SelectTeam4"},  {kRosterReport, "SelectTeam"},
    {kAbout, "AboutWindow"},
};

// Returns null for a number without a row, which Carry takes as nothing to open.
const char* ProcedureOf(int command) {
  for (const Opens& o : kOpens)
    if (o.command == command) return o.procedure;
  return nullptr;
}

// The map is built on the first call, so a registration that runs before this file's own globals
// are set up still finds it. std::less<> lets find and contains take a string_view or a literal
// without making a std::string.
std::map<std::string, runtime::ProcedureFunction, std::less<>>& Registry() {
  static std::map<std::string, runtime::ProcedureFunction, std::less<>> procedures{
      {"AboutWindow", [] { return AboutWindow(); }}};
  return procedures;
}

// The open frame, while Main runs (registering a procedure then enables its items at once).
Window* g_frame = nullptr;

// The frame's window-list query buffer.
runtime::WindowListQueue g_windowQueue;

MenuDesc Item(const char* text, const char* hint, int number, S standard = S::None) {
  return MenuDesc{text, hint, number, standard, {}};
}

MenuDesc Menu(const char* text, const char* hint, std::vector<MenuDesc> items) {
  return MenuDesc{text, hint, 0, S::None, std::move(items)};
}

runtime::WindowDesc BuildFrameDescription() {
  runtime::WindowDesc d;
  d.kind = runtime::WindowKind::Frame;
  d.title = "Plateboard For Windows V2.0";
  d.at = {0, 0, 560, 340};
  d.menu = {
      Menu("&File", "",
           {Item("&Seasons", "View/Edit Ball Seasons", kSeasons),
            Item("&Teams", "View/Edit Team Information", kTeams),
            Item("Team &Roster", "View/Edit Team Roster", kRoster),
            Item("&Games", "View/Edit Game Records", kGames),
            Item("Team S&tatistics", "View Team Statistics", kTeamStats), MenuDesc{},
            Item("Set &Active Season", "Set the active season", kActiveSeason),
            Item("P&rint Setup...", "Setup Printer", kPrintSetup), MenuDesc{},
            Item("E&xit", "Exit this application", 0, S::Exit)}),
      Menu("&Edit", "",
           {Item("Cu&t", "Remove item to Windows Clipboard", 0, S::Cut),
            Item("&Copy", "Copy item to Windows Clipboard", 0, S::Copy),
            Item("&Paste", "Paste contents of Windows Clipboard", 0, S::Paste)}),
      Menu("&Window", "Create and Arrange windows",
           {Item("T&ile", "Make all open windows visible", 0, S::Tile),
            Item("&Cascade", "Stack all open windows", 0, S::Cascade),
            Item("&Arrange Icons", "Align all window icons", 0, S::ArrangeIcons),
            Item("-", "", 0, S::WindowList)}),
      Menu(
          "&Reports", "Report Menu",
          {Item("&Game Statistics Report", "Print Game Statistics Report", kGameStatsReport),
           Item("Team &Base Running Report", "Print Team Base Running Report", kBaseRunningReport),
           Item("Team &Fielding Stats Report", "Print Team Fielding Stats Report", kFieldingReport),
           Item("Team &Hitting Stats Report", "Print Team Hitting Stats Report", kHittingReport),
           Item("Team &Pitching Stats Report", "Print Team Pitching Stats Report", kPitchingReport),
           Item("Team &Roster Report", "Print a Team Roster", kRosterReport)}),
      Menu("&Help", "Windows Help",
           {Item("&Contents", "View the contents of the help file", 0, S::HelpContents),
            Item("&Search for Help On...", "Search for help on a subject", 0, S::HelpSearch),
            Item("&How to Use Help", "How to use Windows Help", 0, S::HelpOnHelp), MenuDesc{},
            Item("&About Plateboard V2.0", "View About Window", kAbout)}),
  };
  // The buttons reuse the command numbers of the menu, so one setEnabled call by number reaches
  // the item and its button together.
  d.toolbar = {
      ToolDesc{"Season", "View/Edit Season Information", "Season", kSeasons, S::None},
      ToolDesc{"Teams", "View/Edit Team Information", "Teams", kTeams, S::None},
      ToolDesc{"Roster", "View/Edit Team Roster", "Roster", kRoster, S::None},
      ToolDesc{"Games", "View/Edit Game Information", "Games", kGames, S::None},
      ToolDesc{"Stats", "View Team/Player Stats", "Stats", kTeamStats, S::None},
      ToolDesc{"Help", "Open the Help File", "Help", 0, S::HelpContents},
      ToolDesc{"Exit", "Exit this Program", "Exit", 0, S::Exit},
  };
  // Zone 1 (the hints) stretches; the season, the date and the time.
  d.statusZones = {-1, 120, 112, 56};
  d.timer = 100;  // one tick a second
  return d;
}

// Zones 2, 3 and 4: the active season, today's weekday and date, the time of day.
void ShowStatus(Window& w) {
  w.setStatusText(2, Glo.SeaDesc.clipped());
  w.setStatusText(3, StatusDate(runtime::today()));
  w.setStatusText(4, StatusTime(runtime::clockTime()));
}

// The active season and the selected team from the first CONFIG record. CONFIG is opened here
// without being counted, so it stays open until the program ends.
void ReadConfiguration() {
  // Values left over from earlier work must not reach the windows opened from the frame, so both
  // start at zero.
  Glo.Request = 0;
  Glo.Response = 0;
  OpenDataFile(FileId::Config);
  runtime::DataFile& config = dataFile(FileId::Config);
  config.clear();
  // If setPhysical fails, next is not tried. In either failure the buffer is emptied again, so the
  // three copies below give no season and no team instead of leftovers.
  if (config.setPhysical() != 0 || config.next() != 0) config.clear();  // no record: none chosen
  Glo.SeaSysid = CFG.SEASYSID;
  Glo.SeaDesc = CFG.DESCRIPTION.text();
  Glo.TeaSysid = CFG.TEASYSID;
}

// Goes through the whole table each time, so it serves both the opening of the frame and a single
// registration or withdrawal later.
void EnableRegisteredCommands(Window& w) {
  for (const Opens& o : kOpens) w.setEnabled(o.command, isRegistered(o.procedure));
}

// For example, "Team &Hitting Stats Report" raises kHittingReport, ProcedureOf gives
// "SelectTeam3", and the function registered under that name is opened. The function is passed by
// value, so the registry keeps its own for the next choice.
void Carry(Window& w, int command) {
  if (command == kPrintSetup) {
    runtime::PrintSetup(w.widget());
    return;
  }
  const char* name = ProcedureOf(command);
  if (!name) return;
  auto it = Registry().find(name);
  if (it == Registry().end()) return;  // its item is disabled
  OpenProcedureWindow(name, it->second);
}

}  // namespace

// The weekday must be 0 to 6 to stay inside the table. June 18, 1997 is a Wednesday, n = 3, so the
// nine characters from 27 are "Wednesday"; for a Saturday, n = 6, the slice from 54 is "Saturday "
// and clip takes off the blank.
std::string StatusDate(int32_t day) {
  int n = runtime::weekday(day);
  std::string name =
      runtime::clip(std::string_view(kDayNames).substr(static_cast<size_t>(9 * n), 9));
  return name + ", " + runtime::formatValue("D4", runtime::Value(int64_t{day}));
}

// The time is in hundredths of a second since midnight: 5070900 shows as "2:05:09 PM".
std::string StatusTime(int32_t time) {
  return runtime::formatValue("T6", runtime::Value(int64_t{time}));
}

// Built once and returned by reference, so a change made here before Main runs shapes the next
// frame and stays until it is put back.
runtime::WindowDesc& MainFrameDescription() {
  static runtime::WindowDesc description = BuildFrameDescription();
  return description;
}

// Without an open frame this does nothing; the next frame reads its season from CONFIG.
void ShowActiveSeason() {
  if (g_frame) g_frame->setStatusText(2, Glo.SeaDesc.clipped());
}

void registerProcedure(std::string_view procedureName, runtime::ProcedureFunction procedure) {
  Registry().insert_or_assign(std::string(procedureName), std::move(procedure));
  if (g_frame) EnableRegisteredCommands(*g_frame);
}

void unregisterProcedure(std::string_view procedureName) {
  // An unknown name is passed over. The lookup comes first so that the string_view can serve as
  // the key.
  if (auto it = Registry().find(procedureName); it != Registry().end()) Registry().erase(it);
  if (g_frame) EnableRegisteredCommands(*g_frame);
}

bool isRegistered(std::string_view procedureName) { return Registry().contains(procedureName); }

runtime::ProcedureFunction registeredProcedure(std::string_view procedureName) {
  auto it = Registry().find(procedureName);
  return it == Registry().end() ? runtime::ProcedureFunction() : it->second;
}

void OpenProcedureWindow(std::string_view procedureName, runtime::ProcedureFunction procedure) {
  // The queue is shared between calls, so it is emptied first; the front entry used below must
  // come from this search.
  g_windowQueue.clear();
  int32_t n = runtime::FindProcedureWindows(g_windowQueue, {}, {}, procedureName);
  if (n < 1) {
    runtime::Start(std::move(procedure), kThreadStack);
    return;
  }
  // A window that no longer answers loses the notification; nothing opens then.
  runtime::PostToThread(g_windowQueue.front().thread, EventCode::ComeToFront);
}

// A false result leaves the event to the caller, whose own switch then handles it; Main skips its
// switch when the result is true.
bool ObeyWindowNotification(Window& w, const Event& e) {
  switch (e.code()) {
    case EventCode::ComeToFront:
      if (w.isMinimized()) w.restore();
      w.activate();
      w.post(EventCode::FrontSettled);
      return true;
    case EventCode::Minimize: w.minimize(); return true;
    default: return false;
  }
}

runtime::Procedure Main() {
  ReadConfiguration();
  runtime::ForgetRightClick();  // a right click pending at the start opens no popup menu
  Window w{MainFrameDescription()};
  // Points at a local of this procedure, so it has to be cleared before the procedure ends.
  g_frame = &w;
  if (QWidget* top = w.widget()) top->setWindowIcon(QApplication::windowIcon());
  // Catches up with the procedures registered before the frame opened; later ones are handled by
  // registerProcedure.
  EnableRegisteredCommands(w);
  ShowStatus(w);
  if (w.timer() < 1 || w.timer() > 100) w.setTimer(100);
  const auto handle = static_cast<uint32_t>(w.handle());

  while (Event e = co_await w.nextEvent()) {
    if (ObeyWindowNotification(w, e)) continue;
    switch (e.code()) {
      case EventCode::OpenWindow:
        runtime::EnlistWindow(handle, static_cast<uint16_t>(handle), 0, "", "Plateboard main menu",
                              "Main");
        ShowStatus(w);
        break;
      case EventCode::GainFocus:
      // Gaining the focus refreshes the line at once instead of waiting for the next tick.
      case EventCode::Timer: ShowStatus(w); break;
      case EventCode::Rejected:
        runtime::Beep(150, 16);
        w.display(e.control());
        break;
      case EventCode::Accepted: Carry(w, e.control()); break;
      default: break;
    }
  }

  // Closing: the children end with the frame, each running its own closing steps.
  runtime::ReleaseParent("Mainwindow", 0);
  // The frame leaves the list and g_frame is cleared before the children close. The active-season
  // window calls ShowActiveSeason as it ends, and with g_frame null that call does not touch a
  // frame that is closing.
  runtime::DelistWindow(handle);
  g_frame = nullptr;
  runtime::CloseAllWindows(&w);
  // The viewer is closed separately, and the pointer is null when there is none.
  if (QWidget* help = runtime::HelpViewerWidget()) help->close();
}

}  // namespace app

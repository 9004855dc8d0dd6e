/*
 * Runs the main window: it describes the menus and tool bar as data, loads the chosen season and
 * team from CONFIG, and then handles events until the frame closes. Menu items and buttons arrive
 * as Accepted events carrying a command number, which Carry turns into a procedure name and then
 * into a window. The same table of commands decides which items are enabled, again each time the
 * registered procedures change. The registration watcher and the status line both refer to Main's
 * local window, so they are set after it is built and cleared before it goes.
 */
#include "app/shell/frame/main_frame.h"

#include <QApplication>
#include <QWidget>

#include "app/dictionary/dictionary.h"
#include "app/dictionary/record_buffers.h"
#include "app/shell/data_files.h"
#include "app/shell/frame/about.h"
#include "app/shell/globals.h"
#include "app/shell/procedures.h"
#include "app/shell/status_line.h"
#include "app/shell/window_memory.h"
#include "app/shell/window_notices.h"
#include "platform/runtime/files/file_manager.h"
#include "platform/ui/help.h"
#include "platform/ui/keystroke.h"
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

// The frame's commands: the numbers its menu items and tool bar buttons raise. A menu item and
// a button that open the same window share the number.
enum Command : int {
  // Numbering starts at 1 because 0 is what the items with a standard action pass as their number.
  // The rest count up from here, so kGames is 4.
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
  kStandingsReport,
  kLeadersReport,
  kLeaders,
  kAbout,
};

// The procedure each command opens.
struct Opens {
  Command command;
  const char* procedure;
};
// kPrintSetup is absent because Carry handles it without a procedure. A new command that opens a
// window needs a row here, both to be opened and to have its item enabled or disabled.
constexpr Opens kOpens[] = {
    {kSeasons, "ViewSeasons"},
    {kTeams, "ViewTeams"},
    {kRoster, "ViewRoster"},
    {kGames, "ViewGames"},
    {kTeamStats, "ViewTeamStats"},
    {kActiveSeason, "ActiveSeason"},
    {kGameStatsReport, "SelectTeam2"},
    {kBaseRunningReport, "SelectTeam6"},
    {kFieldingReport, "SelectTeam5"},
    {kHittingReport, "SelectTeam3"},
    {kPitchingReport, "SelectTeam4"},
    {kRosterReport, "SelectTeam"},
    {kStandingsReport, "LeagueStandingsRpt"},
    {kLeadersReport, "LeagueLeadersRpt"},
    {kLeaders, "ViewLeaders"},
    {kAbout, "AboutWindow"},
};

// Null means the command opens no window, as for kPrintSetup or 0; callers must test for it.
const char* ProcedureOf(int command) {
  for (const Opens& o : kOpens)
    if (o.command == command) return o.procedure;
  return nullptr;
}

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
  d.at = {0, 0, 0, 0};  // the screen's available area, until the frame remembers its own
  d.menu = {
      Menu("&File", "",
           {Item("&Seasons", "View/Edit Ball Seasons", kSeasons),
            Item("&Teams", "View/Edit Team Information", kTeams),
            Item("Team &Roster", "View/Edit Team Roster", kRoster),
            Item("&Games", "View/Edit Game Records", kGames),
            Item("Team S&tatistics", "View Team Statistics", kTeamStats),
            Item("League &Leaders", "View the League Leaders", kLeaders), MenuDesc{},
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
           Item("Team &Roster Report", "Print a Team Roster", kRosterReport), MenuDesc{},
           Item("League &Standings Report", "Print the League Standings", kStandingsReport),
           Item("League &Leaders Report", "Print the League Leaders", kLeadersReport)}),
      Menu("&Help", "Windows Help",
           {Item("&Contents", "View the contents of the help file", 0, S::HelpContents),
            Item("&Search for Help On...", "Search for help on a subject", 0, S::HelpSearch),
            Item("&How to Use Help", "How to use Windows Help", 0, S::HelpOnHelp), MenuDesc{},
            Item("&About Plateboard V2.0", "View About Window", kAbout)}),
  };
  // These buttons reuse the menu's numbers, so one setEnabled call on a number switches the menu
  // item and the button together.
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

// The active season and the selected team from the first CONFIG record. CONFIG is opened here
// without being counted, so it stays open until the program ends.
void ReadConfiguration() {
  // Values left over from before the start must not pass for a request or an answer in the new
  // session.
  Glo.Request = 0;
  Glo.Response = 0;
  OpenDataFile(FileId::Config);
  runtime::DataFile& config = dataFile(FileId::Config);
  config.clear();
  // A nonzero result from either call means there is no record to read. Clearing the buffer again
  // then makes the copies below yield 0 for both ids and an empty description.
  if (config.setPhysical() != 0 || config.next() != 0) config.clear();  // no record: none chosen
  Glo.SeaSysid = CFG.SEASYSID;
  Glo.SeaDesc = CFG.DESCRIPTION.text();
  Glo.TeaSysid = CFG.TEASYSID;
}

// Called once when the frame opens and again from the registration watcher, so a procedure
// registered later enables its items without a restart.
void EnableRegisteredCommands(Window& w) {
  for (const Opens& o : kOpens) w.setEnabled(o.command, isRegistered(o.procedure));
}

void Carry(Window& w, int command) {
  if (command == kPrintSetup) {
    runtime::PrintSetup(w.widget());
    return;
  }
  const char* name = ProcedureOf(command);
  if (!name) return;
  // Looked up at the moment of the choice, so the result follows the current registrations and not
  // those at the start.
  runtime::ProcedureFunction procedure = registeredProcedure(name);
  if (!procedure) return;  // its item is disabled
  // The name goes along with the function so that a copy already in the window list can be brought
  // to the front instead of opening a second one.
  OpenProcedureWindow(name, std::move(procedure));
}

}  // namespace

constexpr const char* kFrameIniFile = "PLATEBOX.INI";

runtime::WindowDesc& MainFrameDescription() {
  // Built on the first call and then shared by reference. A change made by a caller lasts for the
  // rest of the process and takes effect the next time Main builds its window.
  static runtime::WindowDesc description = BuildFrameDescription();
  return description;
}

runtime::Procedure Main() {
  ReadConfiguration();
  runtime::ForgetRightClick();  // a right click pending at the start opens no popup menu
  // Must come before the first EnableRegisteredCommands below, or the About item would start out
  // disabled.
  registerProcedure("AboutWindow", [] { return AboutWindow(); });
  Window w{MainFrameDescription()};
  // The frame reopens where it was left (kept inside the screen's available area).
  RestoreWindowPosition("Main", kFrameIniFile);
  setStatusLineWindow(&w);
  // The callback holds a reference to the local window, so it has to be removed before Main
  // returns.
  watchRegisteredProcedures([&w] { EnableRegisteredCommands(w); });
  if (QWidget* top = w.widget()) top->setWindowIcon(QApplication::windowIcon());
  EnableRegisteredCommands(w);
  ShowStatusLine(w);
  // A period of 0 or 250 becomes 100, while 1, 50 and 100 are kept.
  if (w.timer() < 1 || w.timer() > 100) w.setTimer(100);
  const auto handle = static_cast<uint32_t>(w.handle());

  // The loop ends when an event tests false; the closing steps after it then run while the window
  // object still exists.
  while (Event e = co_await w.nextEvent()) {
    if (HandleComeToFrontOrMinimize(w, e)) continue;
    switch (e.code()) {
      case EventCode::OpenWindow:
        // The empty parent name marks the frame as having no owner in the list; its children
        // enlist under "Mainwindow", the name released at closing.
        runtime::EnlistWindow(handle, static_cast<uint16_t>(handle), 0, "", "Plateboard main menu",
                              "Main");
        ShowStatusLine(w);
        break;
      case EventCode::GainFocus:
      case EventCode::Timer: ShowStatusLine(w); break;
      case EventCode::Rejected:
        BeepRejectedField();
        w.display(e.control());
        break;
      // The control number of the event is the command. A number without a row in the table, such
      // as 0, does nothing here.
      case EventCode::Accepted: Carry(w, e.control()); break;
      case EventCode::CloseWindow: SaveWindowPosition("Main", kFrameIniFile); break;
      default: break;
    }
  }

  // Closing: the children end with the frame, each running its own closing steps.
  runtime::ReleaseParent("Mainwindow", 0);
  runtime::DelistWindow(handle);
  // From here on a registration change no longer reaches the window, which is destroyed when Main
  // returns.
  watchRegisteredProcedures({});
  setStatusLineWindow(nullptr);
  runtime::CloseAllWindows(&w);
  // The widget is null when there is no viewer to close.
  if (QWidget* help = runtime::HelpViewerWidget()) help->close();
}

}  // namespace app

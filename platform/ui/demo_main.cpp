// A sample frame: the menu bar, the tool bar with icons over their texts, the status line
// with its zones, and an MDI window with the games list (or, with --stats, the players'
// figures of one game, whose group of figures scrolls sideways beside the player column).
//
//   ui_demo                 shows it until the frame is closed
//   ui_demo --shot FILE     writes a picture of it to FILE and ends
//   ui_demo --stats         the statistics list instead of the games list (with --shot too)
#include <cstdio>
#include <string>

#include <QApplication>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include "platform/runtime/picture.h"
#include "platform/ui/procedure.h"
#include "platform/ui/window.h"

using namespace runtime;

namespace {

using S = MenuDesc::Standard;

MenuDesc Item(const char* text, const char* hint, int number = 0, S standard = S::None) {
  return MenuDesc{text, hint, number, standard, {}};
}

WindowDesc MainFrame() {
  WindowDesc d;
  d.kind = WindowKind::Frame;
  d.title = "Plateboard";
  d.icon = "Application";
  d.at = {0, 0, 520, 300};
  // Numbers reach Main as Event::control(). The tool bar below uses the same numbers for the same
  // commands, so one test there serves both, and a changed number must change in both lists.
  d.menu = {
      MenuDesc{"&File",
               "",
               0,
               S::None,
               {Item("&Seasons", "View/Edit Ball Seasons", 1),
                Item("&Teams", "View/Edit Team Information", 2),
                Item("Team &Roster", "View/Edit Team Roster", 3),
                Item("&Games", "View/Edit Game Records", 4),
                Item("Team S&tatistics", "View Team Statistics", 5), MenuDesc{},
                Item("Set &Active Season", "Set the active season", 6),
                Item("P&rint Setup...", "Setup Printer", 7), MenuDesc{},
                Item("E&xit", "Exit this application", 0, S::Exit)}},
      MenuDesc{"&Edit",
               "",
               0,
               S::None,
               {Item("Cu&t", "Remove item to Windows Clipboard", 0, S::Cut),
                Item("&Copy", "Copy item to Windows Clipboard", 0, S::Copy),
                Item("&Paste", "Paste contents of Windows Clipboard", 0, S::Paste)}},
      MenuDesc{"&Window",
               "Create and Arrange windows",
               0,
               S::None,
               {Item("T&ile", "Make all open windows visible", 0, S::Tile),
                Item("&Cascade", "Stack all open windows", 0, S::Cascade),
                Item("&Arrange Icons", "Align all window icons", 0, S::ArrangeIcons),
                Item("-", "", 0, S::WindowList)}},
      MenuDesc{"&Help",
               "Windows Help",
               0,
               S::None,
               {Item("&Contents", "View the contents of the help file", 0, S::HelpContents),
                Item("&Search for Help On...", "Search for help on a subject", 0, S::HelpSearch),
                Item("&How to Use Help", "How to use Windows Help", 0, S::HelpOnHelp), MenuDesc{},
                Item("&About Plateboard V2.0", "View About Window", 8)}},
  };
  d.toolbar = {
      ToolDesc{"Season", "View/Edit Season Information", "Season", 1, S::None},
      ToolDesc{"Teams", "View/Edit Team Information", "Teams", 2, S::None},
      ToolDesc{"Roster", "View/Edit Team Roster", "Roster", 3, S::None},
      ToolDesc{"Games", "View/Edit Game Information", "Games", 4, S::None},
      ToolDesc{"Stats", "View Team/Player Stats", "Stats", 5, S::None},
      ToolDesc{"Help", "Open the Help File", "Help", 0, S::HelpContents},
      ToolDesc{"Exit", "Exit this Program", "Exit", 0, S::Exit},
  };
  d.statusZones = {-1, 90, 110, 50};
  d.timer = 100;
  return d;
}

// An MDI list window: its list `width` wide, then Add, Change and Delete in a row under it.
WindowDesc ListWindow(const char* title, int width, std::string format) {
  WindowDesc d;
  d.kind = WindowKind::MdiChild;
  d.title = title;
  // The sizes depend on each other: the list starts 6 in and the window is 12 wider, which leaves
  // 6 on both sides. A list 318 wide gives a window of 330.
  d.at = {8, 8, width + 12, 150};
  ControlDesc list;
  list.number = 1;
  list.type = ControlType::List;
  list.format = std::move(format);
  list.at = {6, 6, width, 112};
  list.tip = "Browsing Records";
  d.controls.push_back(list);
  const char* buttons[] = {"&Add", "&Change", "&Delete"};
  const char* icons[] = {"Insert", "Change", "Delete"};
  // Buttons take the numbers 2 to 4, after the list's 1. They start at 6, 62 and 118, so with a
  // width of 52 there are 4 units between them. The row at 124 clears the list, which ends at 118.
  for (int i = 0; i < 3; ++i) {
    ControlDesc b;
    b.number = 2 + i;
    b.type = ControlType::Button;
    b.text = buttons[i];
    b.icon = icons[i];
    b.at = {6 + i * 56, 124, 52, 16};
    d.controls.push_back(b);
  }
  return d;
}

WindowDesc GamesWindow() {
  return ListWindow("Game Information", 318,
                    "50C|~Date~@d2b@105L(2)|~Opponent~C(0)@s25@35L(8)|~Outcome~C(0)@s4@[31L(10)|~"
                    "For~C(0)@n2b@10L(3)|~"
                    "Against~C(0)@n2b@](60)|~Runs Scored~45L(2)~Game Type~C(0)@s10@");
}

// A text parseInput cannot read becomes day 0 rather than an error.
int64_t Day(const char* date) {
  auto v = parseInput("d2", date, nullptr);
  return v ? std::get<int64_t>(*v) : 0;
}

Procedure Games() {
  Window w{GamesWindow()};
  w.setRows(1, {
                   {Day("06/14/1997"), std::string("Eagles"), std::string("Won"), int64_t{5},
                    int64_t{3}, std::string("League")},
                   {Day("06/07/1997"), std::string("Owls"), std::string("Tie"), int64_t{4},
                    int64_t{4}, std::string("Tournament")},
                   {Day("05/31/1997"), std::string("Ravens"), std::string("Lost"), int64_t{2},
                    int64_t{11}, std::string("League")},
                   {Day("05/24/1997"), std::string("Falcons"), std::string("Won"), int64_t{7},
                    int64_t{1}, std::string("Non-League")},
               });
  w.setSelection(1, 1);
  w.setThumb(1, 0);
  // The body is empty because the demo handles none of the list's events, but the loop must stay:
  // w lives in the coroutine's frame, and leaving the loop at once would end the procedure and
  // destroy the window. It ends by itself when an event with code None arrives.
  while (Event e = co_await w.nextEvent()) {
  }
}

// The players' figures of one game: the group of twelve figures scrolls sideways within 110.
WindowDesc StatsWindow() {
  // Twelve columns of 22 make 264, more than the 110 given at the end, hence the sideways
  // scrolling. The loop adds eleven of them; Runs is added apart because, as the last, it has no
  // bar after its width and closes the group with the bracket.
  std::string format = "126L(2)|~Players~C(0)@s30@[";
  for (const char* h : {"AB", "1B", "2B", "3B", "HR", "BB", "SO", "HBP", "SAC", "SB", "RBI"})
    format += std::string("22L(2)|~") + h + "~C(0)@n4b@";
  format += "22L(2)~Runs~C(0)@n4b@]|~Game Stats~S(110)";
  return ListWindow("Player Stats Vs. Eagles on 06/14/1997", 250, format);
}

Procedure Stats() {
  Window w{StatsWindow()};
  struct Line {
    const char* name;
    // Same order as the headings in StatsWindow; the two lists must be changed together.
    int64_t figures[12];  // AB 1B 2B 3B HR BB SO HBP SAC SB RBI Runs
  } lines[] = {
      {"Baker, Ann", {4, 1, 1, 0, 0, 1, 0, 0, 0, 1, 2, 1}},
      {"Diaz, Carl", {3, 0, 0, 0, 1, 1, 1, 0, 1, 0, 3, 1}},
      {"Fox, Eve", {4, 2, 0, 1, 0, 0, 2, 1, 0, 2, 1, 2}},
      {"Garcia, Hal", {5, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0}},
      {"Ito, June", {4, 0, 2, 0, 0, 1, 0, 0, 0, 0, 1, 1}},
  };
  std::vector<std::vector<Value>> rows;
  for (const Line& l : lines) {
    std::vector<Value> row;
    row.emplace_back(std::string(l.name));
    for (int64_t f : l.figures) row.emplace_back(f);
    rows.push_back(std::move(row));
  }
  w.setRows(1, std::move(rows));
  w.setSelection(1, 2);
  w.setThumb(1, 0);
  while (Event e = co_await w.nextEvent()) {
  }
}

// The text is taken by value because a coroutine copies its parameters into its frame; a reference
// could be left dangling once the caller returns and the procedure is still waiting for events.
Procedure Main(std::string shot, bool stats) {
  Window w{MainFrame()};
  while (Event e = co_await w.nextEvent()) {
    switch (e.code()) {
      case EventCode::OpenWindow:
        w.setStatusText(1, "View/Edit Game Information");
        w.setStatusText(2, "1997 Spring League");
        w.setStatusText(3, "Saturday, June 14, 1997");
        // The time is in hundredths of a second: 14 hours, 5 minutes and 9 seconds make 5040000 +
        // 30000 + 900 = 5070900.
        w.setStatusText(4, formatValue("T6", Value(int64_t{14 * 360000 + 5 * 6000 + 9 * 100})));
        if (stats)
          Start(Stats);
        else
          Start(Games);
        // The list procedure is started first and the picture taken 300 ms later, so the event
        // loop can open and paint the inner window before grab(). The file name is copied into the
        // callback. Closing the frame afterwards ends Main's loop, whether or not the file could
        // be written.
        if (!shot.empty())
          QTimer::singleShot(300, [&w, shot] {
            bool ok = w.widget()->grab().save(QString::fromStdString(shot));
            std::fprintf(ok ? stdout : stderr, ok ? "wrote %s\n" : "could not write %s\n",
                         shot.c_str());
            w.close();
          });
        break;
      case EventCode::Accepted:
        // Number 4 is Games in the menu and the tool bar; further choices open further windows.
        // The other numbers do nothing here.
        if (e.control() == 4) Start(Games);
        break;
      default: break;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Must come first: widgets and font metrics need the application object. It also takes Qt's own
  // options out of argv, so the loop below sees what is left.
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Plateboard"));
  std::string shot;
  bool stats = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // A --shot without a file name after it fails this test and ends as an unknown argument, with
    // status 2.
    if (arg == "--shot" && i + 1 < argc) {
      shot = argv[++i];
    } else if (arg == "--stats") {
      stats = true;
    } else {
      std::fprintf(stderr, "ui_demo: unknown argument %s (use --shot FILE, --stats)\n",
                   arg.c_str());
      return 2;
    }
  }
  return RunMain([shot, stats] { return Main(shot, stats); });
}

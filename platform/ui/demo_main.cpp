// A sample frame: the menu bar, the tool bar with icons over their texts, the status line
// with its zones, and an MDI window with the games list.
//
//   ui_demo                 shows it until the frame is closed
//   ui_demo --shot FILE     writes a picture of it to FILE and ends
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
  d.menu = {
      MenuDesc{"&File", "", 0, S::None,
               {Item("&Seasons", "View/Edit Ball Seasons", 1), Item("&Teams", "View/Edit Team Information", 2),
                Item("Team &Roster", "View/Edit Team Roster", 3), Item("&Games", "View/Edit Game Records", 4),
                Item("Team S&tatistics", "View Team Statistics", 5), MenuDesc{},
                Item("Set &Active Season", "Set the active season", 6), Item("P&rint Setup...", "Setup Printer", 7),
                MenuDesc{}, Item("E&xit", "Exit this application", 0, S::Exit)}},
      MenuDesc{"&Edit", "", 0, S::None,
               {Item("Cu&t", "Remove item to Windows Clipboard", 0, S::Cut),
                Item("&Copy", "Copy item to Windows Clipboard", 0, S::Copy),
                Item("&Paste", "Paste contents of Windows Clipboard", 0, S::Paste)}},
      MenuDesc{"&Window", "Create and Arrange windows", 0, S::None,
               {Item("T&ile", "Make all open windows visible", 0, S::Tile),
                Item("&Cascade", "Stack all open windows", 0, S::Cascade),
                Item("&Arrange Icons", "Align all window icons", 0, S::ArrangeIcons), Item("-", "", 0, S::WindowList)}},
      MenuDesc{"&Help", "Windows Help", 0, S::None,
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

WindowDesc GamesWindow() {
  WindowDesc d;
  d.kind = WindowKind::MdiChild;
  d.title = "Game Information";
  d.at = {8, 8, 330, 150};
  ControlDesc list;
  list.number = 1;
  list.type = ControlType::List;
  list.format =
      "50C|~Date~@d2b@105L(2)|~Opponent~C(0)@s25@35L(8)|~Outcome~C(0)@s4@[31L(10)|~For~C(0)@n2b@10L(3)|~Against~"
      "C(0)@n2b@](60)|~Runs Scored~45L(2)~Game Type~C(0)@s10@";
  list.at = {6, 6, 318, 112};
  list.tip = "Browsing Records";
  d.controls.push_back(list);
  const char* buttons[] = {"&Add", "&Change", "&Delete"};
  const char* icons[] = {"Insert", "Change", "Delete"};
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

int64_t Day(const char* date) {
  auto v = parseInput("d2", date, nullptr);
  return v ? std::get<int64_t>(*v) : 0;
}

Procedure Games() {
  Window w{GamesWindow()};
  w.setRows(1, {
      {Day("06/14/1997"), std::string("Eagles"), std::string("Won"), int64_t{5}, int64_t{3}, std::string("League")},
      {Day("06/07/1997"), std::string("Owls"), std::string("Tie"), int64_t{4}, int64_t{4}, std::string("Tournament")},
      {Day("05/31/1997"), std::string("Ravens"), std::string("Lost"), int64_t{2}, int64_t{11}, std::string("League")},
      {Day("05/24/1997"), std::string("Falcons"), std::string("Won"), int64_t{7}, int64_t{1}, std::string("Non-League")},
  });
  w.setSelection(1, 1);
  w.setThumb(1, 0);
  while (Event e = co_await w.nextEvent()) {
  }
}

Procedure Main(std::string shot) {
  Window w{MainFrame()};
  while (Event e = co_await w.nextEvent()) {
    switch (e.code()) {
      case EventCode::OpenWindow:
        w.setStatusText(1, "View/Edit Game Information");
        w.setStatusText(2, "1997 Spring League");
        w.setStatusText(3, "Saturday, June 14, 1997");
        w.setStatusText(4, formatValue("T6", Value(int64_t{14 * 360000 + 5 * 6000 + 9 * 100})));
        Start(Games);
        if (!shot.empty())
          QTimer::singleShot(300, [&w, shot] {
            bool ok = w.widget()->grab().save(QString::fromStdString(shot));
            std::fprintf(ok ? stdout : stderr, ok ? "wrote %s\n" : "could not write %s\n", shot.c_str());
            w.close();
          });
        break;
      case EventCode::Accepted:
        if (e.control() == 4) Start(Games);
        break;
      default: break;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Plateboard"));
  std::string shot = argc > 2 && std::string(argv[1]) == "--shot" ? argv[2] : "";
  return RunMain([shot] { return Main(shot); });
}

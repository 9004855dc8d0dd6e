// The report run: one way every team report prints, each report being a definition on it.
//
// A report prints the team of Glo:TeaSysid. Its run, started on a thread of its own that nobody
// waits for:
//  - takes the walked file and TEAMS into use (the file-use protocol), and opens handles of its
//    own on them with record buffers of its own: the windows beside a running report keep their
//    record buffers and their files' current records, so a form open beside it saves what its
//    person typed into the record it opened, and a list shows its own rows;
//  - counts the lines the walk will print (same key, range and filter) before it starts, so its
//    progress bar reaches 100% as the last line prints;
//  - opens the progress window "Printing Report", retitled at once with the report's progress
//    title, and sends "QUICKSCAN=on" to the walked file, then to TEAMS;
//  - walks the walked file in key order under the report's filter (which names Glo:TeaSysid);
//    without a first line the report is never opened and nothing is printed, without a
//    message; otherwise the report opens, the heading is built once (the team's name, the
//    report's heading text and Glo:SeaDesc, cut to its length) and the lines print 25 to a
//    timer tick, each with its team fetched afresh (a team gone prints empty team fields);
//  - Cancel ends the walk at the line reached: the lines printed so far and the team's totals
//    are printed;
//  - a walk that cannot be opened shows message 36 and goes on; a failed read shows message 35
//    naming the walked file and ends the walk; a report that cannot be written says why in the
//    program's words and leaves no file under a finished report's name;
//  - at the end sends "QUICKSCAN=off" to the same files, closes the report (the job ends) and
//    leaves its response in Glo:Response: completed when the walk reached its end, else
//    cancelled.
//
// A report printed to a PDF file writes its spreadsheet beside it unless PLATEBOX.INI says
// "Spreadsheet=off" in its [Reports] section.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/dictionary/dictionary.h"
#include "app/dictionary/record_buffers.h"
#include "platform/ui/procedure.h"
#include "platform/ui/reports/report_layout.h"

namespace app::reports {

// The record buffers of one running report, apart from the program's shared ones.
struct ReportRecords {
  TeamsRecord TEA{};
  RosterRecord ROS{};
  GamesRecord GAM{};
  // A league report's line, as its page and spreadsheet show it.
  std::vector<std::string> cells;
};

// A league report's lines, computed when the report opens from the active season's records.
using LeagueLines = std::vector<std::vector<std::string>>;

struct ReportDefinition {
  std::string procedure;      // "TeamHitRpt"
  std::string progressTitle;  // "Printing Hitting Stats"
  FileId walked = FileId::Roster;
  int key = 0;
  std::string filter;       // "ROS:TeaSysid = Glo:TeaSysid"
  std::string lineTeam;     // the line's team field ("ROS:TEASYSID"); empty: the line is the team
  std::string headingText;  // " Team Hitting Stats - "
  size_t headingLength = 70;
  bool upperCaseTeam = false;  // the roster report's heading
  std::string fileTitle;       // after the team's name in the file's name: "Hitting Stats"
  // The layout, with its fields reading the run's records and its heading.
  std::function<runtime::ReportLayout(const ReportRecords&, const std::string& heading)> layout;
  // The roster report: each team line prints as the team's players (ROSTER by
  // ROS:TEAPLAYERKEY), all within one tick.
  bool expandsIntoPlayers = false;
  // A league report (the standings, the leaders) walks no team's records: its lines are read
  // through `leagueLines` when the report opens (the walked file and TEAMS in use) and print one
  // a detail, each in ReportRecords::cells. The heading is the heading text and Glo:SeaDesc;
  // without a line nothing is printed.
  std::function<LeagueLines()> leagueLines;
};

runtime::Procedure RunReport(ReportDefinition definition);

// The progress window's controls.
namespace ProgressWindow {
enum : int { Bar = 1, Status, Percent, Cancel };
}

// The INI setting that turns the spreadsheets off: [Reports] Spreadsheet=off (or no, 0, false).
bool SpreadsheetsWanted();

}  // namespace app::reports

#include "app/reports/report_run.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "app/forms/form_controls.h"
#include "app/shell/data_files.h"
#include "app/shell/globals.h"
#include "app/shell/show_warning.h"
#include "platform/runtime/files/file_manager.h"
#include "platform/runtime/files/view.h"
#include "platform/runtime/ini.h"
#include "platform/runtime/picture.h"
#include "platform/ui/message_box.h"
#include "platform/ui/reports/report.h"
#include "platform/ui/window.h"

namespace app::reports {

using runtime::ControlDesc;
using runtime::ControlType;
using runtime::DataFile;
using runtime::Event;
using runtime::EventCode;
using runtime::View;
using runtime::Window;

namespace {

constexpr int kLinesPerTick = 25;
constexpr const char* kIniFile = "PLATEBOX.INI";

runtime::WindowDesc ProgressWindowDesc() {
  runtime::WindowDesc d = forms::FormWindow("Printing Report", {0, 0, 150, 76});
  d.font = "Arial";
  d.fontPoints = 8;
  d.timer = 1;  // a tick as soon as the event loop is free: 25 lines each
  using forms::Control;
  using namespace ProgressWindow;
  d.controls = {
      Control(Bar, ControlType::Progress, "", {15, 12, 120, 12}),
      Control(Status, ControlType::Prompt, "", {15, 30, 120, 10}),
      Control(Percent, ControlType::Prompt, "0% Completed", {15, 42, 120, 10}),
      Control(Cancel, ControlType::Button, "Cancel", {50, 56, 50, 14}),
  };
  d.controls.back().cancelButton = true;
  d.controls.back().defaultButton = true;
  return d;
}

uint8_t* recordOf(FileId f, ReportRecords& r) {
  switch (f) {
    case FileId::Teams: return reinterpret_cast<uint8_t*>(&r.TEA);
    case FileId::Roster: return reinterpret_cast<uint8_t*>(&r.ROS);
    case FileId::Games: return reinterpret_cast<uint8_t*>(&r.GAM);
    default: return nullptr;
  }
}

// A file's declaration over the report's own record instead of the program's shared one.
runtime::FileDeclaration OwnDeclaration(FileId f, ReportRecords& r) {
  runtime::FileDeclaration d = declaration(f);
  d.record = recordOf(f, r);
  return d;
}

// Sets the first component of `key` (every report key begins with the team) to the team, so
// that the walk reads only the team's records; the filter demands the same.
void HoldToTeam(DataFile& file, int key, int32_t team) {
  const runtime::KeyDecl& k = file.declaration().keys[size_t(key - 1)];
  const runtime::FieldDecl& f = file.declaration().fields[k.components.front().field];
  runtime::writeField(f, file.record(), int64_t{team});
}

std::string Upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

void SayNotWritten(const std::string& why) {
  runtime::Message(why, "Report Not Printed", runtime::IconExclamation);
}

// The state of one running report; it lives in the coroutine of RunReport.
class ReportRun {
 public:
  explicit ReportRun(ReportDefinition d)
      : d_(std::move(d)),
        teams_(OwnDeclaration(FileId::Teams, records_)),
        roster_(OwnDeclaration(FileId::Roster, records_)),
        games_(OwnDeclaration(FileId::Games, records_)) {}

  runtime::Procedure run();

 private:
  DataFile& walked() {
    return d_.walked == FileId::Teams ? teams_ : d_.walked == FileId::Roster ? roster_ : games_;
  }
  std::vector<DataFile*> quickScanned() {
    if (d_.walked == FileId::Teams) return {&teams_};
    return {&walked(), &teams_};
  }
  int32_t countLines();
  bool readLine();
  void opened(Window& w);
  void openReport(Window& w, const std::string& team);
  void tickLeague(Window& w);
  void tick(Window& w);
  bool printLine(Window& w);
  bool printPlayers(Window& w);
  void fetchTeam(int32_t team);
  void progressed(Window& w);
  void showPercent(Window& w, int percent);
  void stop(Window& w, int32_t response);

  ReportDefinition d_;
  ReportRecords records_;
  DataFile teams_, roster_, games_;
  std::optional<View> walk_;
  LeagueLines leagueLines_;  // a league report's lines, and the next one to print
  size_t nextLine_ = 0;
  std::optional<runtime::Report> report_;
  std::string heading_;
  int32_t toProcess_ = 0;
  int32_t processed_ = 0;
  int percent_ = 0;
  int32_t response_ = Resp::Cancelled;
  bool done_ = false;
};

// The lines the walk will print: the same key, range and filter (the roster report: the team's
// players), counted before the walk starts.
int32_t ReportRun::countLines() {
  int32_t n = 0;
  View count = d_.expandsIntoPlayers ? View(roster_, RosKey::TEAPLAYERKEY) : View(walked(), d_.key);
  if (d_.expandsIntoPlayers) {
    roster_.clear();
    HoldToTeam(roster_, RosKey::TEAPLAYERKEY, Glo.TeaSysid);
  } else {
    count.setFilter(d_.filter, globalNames());
    HoldToTeam(walked(), d_.key, Glo.TeaSysid);
  }
  count.setRange(1);
  if (count.open(View::Start::Beginning) == 0)
    while (count.next() == 0) ++n;
  return n;
}

// The next line of the walk; false at its end. A failed read shows message 35 naming the
// walked file and ends the walk as the end of the records does.
bool ReportRun::readLine() {
  if (!walk_ || !walk_->isOpen()) return false;
  const int rc = walk_->next();
  if (rc == 0) return true;
  if (rc != runtime::ErrorCode::NoRecord)
    ShowWarning(shell::Msg::RecordRetrievalError, displayName(d_.walked));
  walk_->close();
  return false;
}

void ReportRun::fetchTeam(int32_t team) {
  teams_.clear();
  records_.TEA.TEASYSID = team;
  if (teams_.fetch(TeaKey::TEASYSIDKEY) != 0) teams_.clear();  // a team gone prints empty
}

void ReportRun::opened(Window& w) {
  if (d_.leagueLines) {
    leagueLines_ = d_.leagueLines();
    toProcess_ = int32_t(leagueLines_.size());
    if (leagueLines_.empty()) {  // no line: no report, no page, no message
      stop(w, Resp::Cancelled);
      return;
    }
    heading_ = d_.headingText + Glo.SeaDesc.clipped();
    openReport(w, {});
    return;
  }
  toProcess_ = countLines();
  walk_.emplace(walked(), d_.key);
  walk_->setFilter(d_.filter, globalNames());
  walk_->setRange(1);
  HoldToTeam(walked(), d_.key, Glo.TeaSysid);
  if (walk_->open(View::Start::Beginning) != 0) {
    // The walk has no lines then: a report never prints another team's lines.
    ShowWarning(shell::Msg::ViewOpenError);
    walk_.reset();
  }
  if (!readLine()) {  // no first line: no report, no page, no message
    stop(w, Resp::Cancelled);
    return;
  }
  if (!d_.expandsIntoPlayers) fetchTeam(Glo.TeaSysid);
  const std::string team = records_.TEA.TEAMNAME.clipped();
  heading_ = (d_.upperCaseTeam ? Upper(team) : team) + d_.headingText + Glo.SeaDesc.clipped();
  openReport(w, team);
}

void ReportRun::openReport(Window& w, const std::string& team) {
  if (heading_.size() > d_.headingLength) heading_.resize(d_.headingLength);
  runtime::ReportLayout layout = d_.layout(records_, heading_);
  layout.fileName = team.empty() ? d_.fileTitle : team + " " + d_.fileTitle;
  if (!SpreadsheetsWanted()) layout.sheet.reset();
  report_.emplace(std::move(layout));
  std::string why;
  if (!report_->open(&why)) {
    report_.reset();
    SayNotWritten(why);
    stop(w, Resp::Cancelled);
  }
}

void ReportRun::progressed(Window& w) {
  ++processed_;
  if (percent_ >= 100) return;
  const int64_t total = std::max(toProcess_, processed_);
  showPercent(w, int(std::min<int64_t>(100, int64_t{processed_} * 100 / total)));
}

void ReportRun::showPercent(Window& w, int percent) {
  if (percent == percent_) return;
  percent_ = percent;
  w.setProgress(ProgressWindow::Bar, percent_);
  w.setText(ProgressWindow::Percent, runtime::formatValue("N3", int64_t{percent_}) + "% Completed");
}

// The team's players, in last-name, first-name order, each one detail; the first read that
// fails or leaves the team ends them without a message.
bool ReportRun::printPlayers(Window& w) {
  const int32_t team = records_.TEA.TEASYSID;
  roster_.clear();
  records_.ROS.TEASYSID = team;
  if (roster_.setKeyFromValues(RosKey::TEAPLAYERKEY) != 0) return true;
  while (roster_.next() == 0 && records_.ROS.TEASYSID == team) {
    if (!printLine(w)) return false;
  }
  return true;
}

bool ReportRun::printLine(Window& w) {
  std::string why;
  if (!report_->print(&why)) {
    SayNotWritten(why);
    return false;
  }
  progressed(w);
  return true;
}

// A league report's tick: the next 25 of its lines.
void ReportRun::tickLeague(Window& w) {
  for (int n = 0; n < kLinesPerTick && !done_; ++n) {
    records_.cells = leagueLines_[nextLine_++];
    if (!printLine(w)) {
      stop(w, Resp::Cancelled);
      return;
    }
    if (nextLine_ == leagueLines_.size()) {
      stop(w, Resp::Completed);
      return;
    }
  }
}

void ReportRun::tick(Window& w) {
  if (d_.leagueLines) {
    tickLeague(w);
    return;
  }
  for (int n = 0; n < kLinesPerTick && !done_; ++n) {
    bool printed;
    if (d_.expandsIntoPlayers) {
      printed = printPlayers(w);
    } else {
      const runtime::FieldDecl* team = walked().field(d_.lineTeam);
      fetchTeam(team ? int32_t(runtime::toInteger(runtime::readField(*team, walked().record())))
                     : Glo.TeaSysid);
      printed = printLine(w);
    }
    if (!printed) {
      stop(w, Resp::Cancelled);
      return;
    }
    if (!readLine()) {
      showPercent(w, 100);  // lines deleted since they were counted: the walk is done all the same
      stop(w, Resp::Completed);
      return;
    }
  }
}

void ReportRun::stop(Window& w, int32_t response) {
  if (done_) return;
  done_ = true;
  response_ = response;
  w.close();
}

runtime::Procedure ReportRun::run() {
  Glo.Request = 0;
  Glo.Response = 0;
  FileUse files = d_.walked == FileId::Teams ? FileUse{FileId::Roster, FileId::Teams}
                                             : FileUse{d_.walked, FileId::Teams};
  // Handles of the report's own on the same files.
  teams_.open();
  if (d_.walked != FileId::Teams) walked().open();
  if (d_.expandsIntoPlayers) roster_.open();

  Window w{ProgressWindowDesc()};
  w.setText(ProgressWindow::Percent, "0% Completed");
  w.setText(ProgressWindow::Status, "");
  w.setProgress(ProgressWindow::Bar, 0);
  w.setTitle(d_.progressTitle);
  for (DataFile* f : quickScanned()) f->send("QUICKSCAN=on");

  while (Event e = co_await w.nextEvent()) {
    if (e.is(EventCode::OpenWindow)) {
      opened(w);
    } else if (e.is(EventCode::Timer)) {
      if (report_ && !done_) tick(w);
    } else if (e.accepted(ProgressWindow::Cancel)) {
      stop(w, Resp::Cancelled);
    }
  }

  for (DataFile* f : quickScanned()) f->send("QUICKSCAN=off");
  if (report_) {
    std::string why;
    if (!report_->close(&why)) {
      SayNotWritten(why);
      response_ = Resp::Cancelled;
    }
  }
  walk_.reset();
  Glo.Response = response_;
}

}  // namespace

runtime::Procedure RunReport(ReportDefinition definition) {
  ReportRun run(std::move(definition));
  co_await run.run();
}

bool SpreadsheetsWanted() {
  std::string v = Upper(runtime::clip(runtime::iniRead(kIniFile, "Reports", "Spreadsheet", "on")));
  return !(v == "OFF" || v == "NO" || v == "0" || v == "FALSE");
}

}  // namespace app::reports

/*
 * Ties a window's lists to the team drop list above them. The drop list is made in opened() and
 * filled again on each gain of focus. handle() offers an event to the drop list first, then tries
 * the Print button and the tab sheet, and returns true once one of them has taken it.
 */
#include "app/browse/team_window.h"

#include "app/dictionary/dictionary.h"
#include "app/shell/globals.h"
#include "app/shell/procedures.h"
#include "platform/ui/window.h"

namespace app::browse {

ListDefinition ActiveSeasonTeams() {
  ListDefinition l;
  l.file = FileId::Teams;
  l.key = TeaKey::SEANAMEKEY;
  l.range = Range{"TEA:SEASYSID", GlobalVariable(Glo.SeaSysid)};
  l.filter = "TEA:SeaSysid = Glo:SeaSysid";
  l.stopOptions = StopOptions::Letters;
  l.shown = {"TEA:TEAMNAME"};
  l.carried = {"TEA:SEASYSID", "TEA:TEASYSID"};
  return l;
}

TeamListWindow::TeamListWindow(BrowseDefinition d, int teams, int print, int sheet,
                               std::string report)
    : ListWindow(std::move(d)),
      teamsControl_(teams),
      print_(print),
      sheet_(sheet),
      report_(std::move(report)) {}

void TeamListWindow::opened() {
  teams_.emplace(window(), teamsControl_);
  teams_->fill();
}

void TeamListWindow::gainedFocus() {
  // The optional is empty until opened() has run, so a focus event that comes earlier is passed
  // over.
  if (teams_) teams_->fill();
}

std::string TeamListWindow::teamShown() const { return teams_ ? teams_->value() : std::string(); }

QCoro::Task<bool> TeamListWindow::handle(const runtime::Event& e) {
  // The chosen team is the selected team: the range of the window's lists changed.
  if (teams_ && teams_->handle(e, state(), [this] { refresh(); })) co_return true;
  if (e.is(runtime::EventCode::Accepted, print_)) {
    startReport(report_);
    co_return true;
  }
  if (e.is(runtime::EventCode::Accepted, sheet_)) {
    refresh();
    co_return true;
  }
  co_return false;
}

}  // namespace app::browse

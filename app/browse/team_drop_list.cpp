/*
 * Reads the active season's teams into a drop list and passes the user's choice on to the rest of
 * the program. fill() builds entries_ in the order of the control's items, so choose() can turn a
 * selection number straight into an entry. obey() routes the control's events to choose() and the
 * caller's refresh, and TeamWindowEvents wraps it with the window's Print and sheet events.
 */
#include "app/browse/team_drop_list.h"

#include "app/browse/browse_window.h"
#include "app/dictionary/dictionary.h"
#include "app/dictionary/record_buffers.h"
#include "app/shell/data_files.h"
#include "app/shell/globals.h"
#include "app/shell/selected_team.h"
#include "app/shell/show_warning.h"
#include "platform/runtime/files/file_manager.h"
#include "platform/runtime/files/view.h"
#include "platform/ui/window.h"

namespace app::browse {

TeamDropList::TeamDropList(runtime::Window& w, int control) : w_(w), control_(control) {}

bool TeamDropList::fill() {
  entries_.clear();
  value_.clear();
  runtime::View view(dataFile(FileId::Teams), TeaKey::SEANAMEKEY);
  view.setFilter("TEA:SeaSysid = Glo:SeaSysid", globalNames());
  view.setRange(1);
  TEA.SEASYSID = Glo.SeaSysid;
  bool ok = true;
  if (view.open(runtime::View::Start::Beginning) != 0) {
    // The list stays empty here, yet fill() still returns true; a failed read returns false.
    ShowWarning(36);
  } else {
    int rc;
    while ((rc = view.next()) == 0) {
      Entry e{TEA.TEAMNAME.clipped(), TEA.TEASYSID, TEA.SEASYSID};
      if (value_.empty() && e.team == Glo.TeaSysid) value_ = e.name;
      entries_.push_back(std::move(e));
    }
    // The loop ends on a nonzero code, and NoRecord is the normal one. After another code the
    // teams read so far are still shown.
    if (rc != runtime::ErrorCode::NoRecord) {
      ShowWarning(35, "Teams");
      w_.close();
      ok = false;
    }
  }
  view.close();
  std::vector<std::string> names;
  for (const Entry& e : entries_) names.push_back(e.name);
  w_.setItems(control_, names);
  // Selections count from 1; 0 leaves nothing selected.
  int shown = 0;
  if (!value_.empty())
    for (size_t i = 0; i < entries_.size(); ++i)
      if (entries_[i].name == value_) {
        shown = int(i) + 1;
        break;
      }
  w_.setSelection(control_, shown);
  return ok;
}

bool TeamDropList::choose() {
  const int chosen = w_.selection(control_);
  // With three entries, 1 to 3 are accepted and map to indexes 0 to 2.
  if (chosen < 1 || size_t(chosen) > entries_.size()) return false;
  const Entry& e = entries_[size_t(chosen - 1)];
  value_ = e.name;
  StoreSelectedTeam(e.team);
  return true;
}

bool TeamDropList::obey(const runtime::Event& e, WindowState& state,
                        const std::function<void()>& refresh) {
  if (e.control() != control_) return false;
  if (e.code() == runtime::EventCode::Accepted) {
    if (choose()) {
      // Set before refresh() runs, so that the refresh sees it.
      state.forceRefresh = true;
      refresh();
    }
    // Handled even when nothing was chosen.
    return true;
  }
  if (e.code() == runtime::EventCode::NewSelection) {
    refresh();
    return true;
  }
  return false;
}

std::function<bool(runtime::Window&, const runtime::Event&, WindowState&,
                   const std::function<void()>&)>
TeamWindowEvents(std::shared_ptr<std::optional<TeamDropList>> teams, int print, int sheet,
                 std::string_view report) {
  // The pointer must not be null, but its optional may be empty until the window opens. The report
  // name is copied because a string_view does not own its text.
  return [teams, print, sheet, report = std::string(report)](
             runtime::Window&, const runtime::Event& e, WindowState& state,
             const std::function<void()>& refresh) {
    // The chosen team is the selected team: the range of the window's lists changed.
    if (*teams && (*teams)->obey(e, state, refresh)) return true;
    if (e.is(runtime::EventCode::Accepted, print)) {
      StartReport(report, state, refresh);
      return true;
    }
    if (e.is(runtime::EventCode::Accepted, sheet)) {
      refresh();
      return true;
    }
    return false;
  };
}

}  // namespace app::browse

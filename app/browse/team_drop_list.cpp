#include "app/browse/team_drop_list.h"

#include "app/dictionary/dictionary.h"
#include "app/dictionary/record_buffers.h"
#include "app/shell/data_files.h"
#include "app/shell/globals.h"
#include "app/shell/selected_team.h"
#include "platform/runtime/files/file_manager.h"
#include "platform/ui/window.h"

namespace app::browse {

TeamDropList::TeamDropList(runtime::Window& w, int control)
    : w_(w), control_(control), list_(w, control, forms::ActiveSeasonTeams()) {}

bool TeamDropList::fill() {
  if (list_.fill(Glo.TeaSysid)) return true;
  w_.close();
  return false;
}

bool TeamDropList::choose(const std::string& chosen) {
  const std::optional<int32_t> team = list_.choose(chosen);
  if (!team) return false;
  StoreSelectedTeam(*team);
  return true;
}

bool TeamDropList::handle(const runtime::Event& e, WindowState& state,
                          const std::function<void()>& refresh) {
  if (e.control() != control_) return false;
  if (e.code() == runtime::EventCode::Accepted) {
    // The team the person chose, not what the list shows now: a gain of the focus handled
    // before this event refills the list with the selected team.
    if (choose(e.chosen())) {
      state.forceRefresh = true;
      refresh();
    }
    return true;
  }
  if (e.code() == runtime::EventCode::NewSelection) {
    refresh();
    return true;
  }
  return false;
}

}  // namespace app::browse

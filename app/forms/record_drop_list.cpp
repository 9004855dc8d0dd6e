/*
 * Fills a window's drop list from the records of a file and turns the row or text picked there
 * back into a record id. The source description says which key, filter, range and fields to use.
 * Filling keeps the entries in the order of the list's rows, and choosing looks them up there, so
 * a fill must come first.
 */
#include "app/forms/record_drop_list.h"

#include "app/shell/data_files.h"
#include "app/shell/globals.h"
#include "app/shell/show_warning.h"
#include "platform/runtime/files/file_manager.h"
#include "platform/runtime/files/view.h"
#include "platform/ui/window.h"

namespace app::forms {

RecordListSource ActiveSeasonTeams() {
  // The range holds the address of the season id, not its value, so each fill uses the season
  // current at that moment.
  return RecordListSource{.file = FileId::Teams,
                          .key = TeaKey::SEANAMEKEY,
                          .filter = "TEA:SeaSysid = Glo:SeaSysid",
                          .range = RecordListSource::Range{"TEA:SEASYSID", &Glo.SeaSysid},
                          .shownField = "TEA:TEAMNAME",
                          .idField = "TEA:TEASYSID",
                          .fileName = "Teams"};
}

RecordDropList::RecordDropList(runtime::Window& w, int control, RecordListSource source)
    : w_(w), control_(control), source_(std::move(source)) {}

bool RecordDropList::fill(int32_t preselected) {
  entries_.clear();
  value_.clear();
  runtime::DataFile& file = dataFile(source_.file);
  runtime::View view(file, source_.key);
  if (!source_.filter.empty()) view.setFilter(source_.filter, globalNames());
  if (source_.range) {
    view.setRange(1);
    // The range value goes into the record buffer before the view is opened.
    file.set(source_.range->field, runtime::Value(int64_t{*source_.range->value}));
  }
  bool ok = true;
  if (view.open() != 0) {
    // A failed open leaves the list empty, yet the result stays true; false means a read error.
    ShowWarning(Msg::ViewOpenError);
  } else {
    int rc;
    while ((rc = view.next()) == 0) {
      Entry e{runtime::clip(runtime::toText(
                  file.get(source_.shownField).value_or(runtime::Value(std::string())))),
              int32_t(runtime::toInteger(
                  file.get(source_.idField).value_or(runtime::Value(int64_t{0}))))};
      if (value_.empty() && e.id == preselected) value_ = e.shown;
      entries_.push_back(std::move(e));
    }
    if (rc != runtime::ErrorCode::NoRecord) {
      ShowWarning(Msg::RecordRetrievalError, source_.fileName);
      // Entries read before the error are still listed.
      ok = false;
    }
  }
  view.close();
  std::vector<std::string> items;
  for (const Entry& e : entries_) items.push_back(e.shown);
  w_.setItems(control_, items);
  // Rows count from 1 and 0 selects none: a match at index 2 gives row 3.
  int shown = 0;
  if (!value_.empty())
    for (size_t i = 0; i < entries_.size(); ++i)
      if (entries_[i].shown == value_) {
        shown = int(i) + 1;
        break;
      }
  w_.setSelection(control_, shown);
  return ok;
}

// Empty text takes the list's own selection; other text must equal an entry's clipped text.
// Without a match, the value and selection stay as they were.
std::optional<int32_t> RecordDropList::choose(const std::string& chosen) {
  int row = 0;
  if (chosen.empty()) {
    row = w_.selection(control_);
  } else {
    for (size_t i = 0; i < entries_.size() && !row; ++i)
      if (entries_[i].shown == chosen) row = int(i) + 1;
  }
  if (row < 1 || size_t(row) > entries_.size()) return std::nullopt;
  const Entry& e = entries_[size_t(row - 1)];
  value_ = e.shown;
  if (w_.selection(control_) != row) w_.setSelection(control_, row);
  return e.id;
}

}  // namespace app::forms

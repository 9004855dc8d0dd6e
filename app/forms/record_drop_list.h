// A drop list of records: the records of one file in the order of one key, within the range
// and filter given, each shown by one text field and known by its identifier. The record whose
// identifier is the preselected value shows as the list's value (the first entry of that text
// when two share it).
//
//   forms::RecordDropList teams(w, TeamsControl, {.file = FileId::Teams,
//                                                 .key = TeaKey::SEANAMEKEY,
//                                                 .filter = "TEA:SeaSysid = Glo:SeaSysid",
//                                                 .range = {{"TEA:SEASYSID", &Glo.SeaSysid}},
//                                                 .shownField = "TEA:TEAMNAME",
//                                                 .idField = "TEA:TEASYSID",
//                                                 .fileName = "Teams"});
//   if (!teams.fill(Glo.TeaSysid)) w.close();       // when the window opens
//   if (auto team = teams.choose(e.chosen())) StoreSelectedTeam(*team);   // the list accepted
//
// The records are read into the file's record buffer; what the list keeps of them is its own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/dictionary/dictionary.h"

namespace runtime {
class Window;
}

namespace app::forms {

struct RecordListSource {
  // The leading key component held to one value (the records of one season), read at each
  // fill.
  struct Range {
    std::string field;
    const int32_t* value = nullptr;
  };

  FileId file = FileId::Season;
  int key = 0;
  std::string filter;  // over the file's fields and the globals; empty: every record
  std::optional<Range> range;
  std::string shownField;  // the text shown, trailing blanks removed: "TEA:TEAMNAME"
  std::string idField;     // the record's identifier: "TEA:TEASYSID"
  std::string fileName;    // the file as a failed read names it: "Teams"
};

// The active season's teams by name, known by their identifiers: what the team drop lists of the
// windows and the team selection dialogs list.
RecordListSource ActiveSeasonTeams();

class RecordDropList {
 public:
  struct Entry {
    std::string shown;
    int32_t id = 0;
  };

  RecordDropList(runtime::Window& w, int control, RecordListSource source);

  // Reads the records into the list, the record `preselected` shown as its value. A view that
  // will not open shows message 36 and leaves the list empty; a failed read shows message 35
  // naming the file and returns false (the list keeps what was read before it).
  bool fill(int32_t preselected);

  // The entry chosen becomes the list's value and shows in it: its identifier, or nothing when
  // no entry is chosen. `chosen` is the entry's text as the person chose it (what the Accepted
  // event carries), which holds even when the list was refilled since; empty: the entry
  // highlighted in the list.
  std::optional<int32_t> choose(const std::string& chosen = {});

  // The text shown in the closed list; empty when the preselected record is not among the
  // entries and none has been chosen.
  const std::string& value() const { return value_; }
  const std::vector<Entry>& entries() const { return entries_; }

 private:
  runtime::Window& w_;
  int control_;
  RecordListSource source_;
  std::vector<Entry> entries_;
  std::string value_;
};

}  // namespace app::forms

// Views: one data file read forwards or backwards in a key's order (or in record order),
// under a filter expression over bound names, optionally joined to one parent record.
//
//   View games(GAMES, GAMES.keyNumber("GAM:DATEKEY"));
//   games.setFilter("GAM:TeaSysid = Glo:TeaSysid", names);
//   games.setRange(1);                      // GAM:TEASYSID held to its value in the buffer
//   games.join(TEAMS, "GAM:TEASYSID", TEAMS.keyNumber("TEA:TEASYSIDKEY"));
//   games.open();
//   while (games.next() == 0) row(games.position());
//
// - The filter is compiled when the view opens; a malformed filter or an unknown name makes
//   open() fail with 100 and the compiler's text, and the view stays closed.
// - A range holds the first n components of the key to the values they have in the record
//   buffer when the view opens. It only saves reading: records outside the range are never
//   visited, and the first one met ends the reading as the end of the file does. A view with
//   a range gives the same records as the same view without it whenever its filter already
//   demands those values (as the browses' filters do).
// - Reading reports 33 at either end; the record buffer then holds whatever record the view
//   looked at last. After an end, re-position or re-open the view before reading again.
// - A position is a string of at most 512 characters that identifies the record just read
//   within the view; reposition() makes the next read (either way) return that record again,
//   or its neighbour in that direction when it is gone.
// - A joined view fetches, after each record, the parent record whose key holds the record's
//   link value; when there is none the parent buffer is cleared (blank texts, zero numbers)
//   apart from the link value. The filter may name the parent's fields.
//
// The view reads into the files' record buffers; it is used from the application's one thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/runtime/expression.h"
#include "platform/runtime/files/error_texts.h"
#include "platform/runtime/files/file_manager.h"

namespace runtime {

class View {
 public:
  static constexpr size_t kMaxPosition = 512;

  // `key` is 1-based; 0 reads in record order.
  View(DataFile& file, int key);

  // The filter (empty: every record) and the names it may use besides the file's own fields.
  void setFilter(std::string text, const Bindings& names);
  void setRange(int components);
  // After each record, fetch `parent`'s record through `parentKey`, whose first component is
  // set to the value of the record's field `linkField`.
  void join(DataFile& parent, std::string_view linkField, int parentKey);
  // A walk that never comes back to a record it read takes no positions (position() stays
  // empty), which saves the engine a call per record.
  void skipPositions() { positions_ = false; }

  enum class Start {
    Beginning,      // the first (reading forwards) or last (backwards) record of the view
    AtKeyValues,    // the first record at or after the key values in the record buffer
    AtPosition,     // the record of a position string
    AtLastWritten,  // the record the program last added or rewrote in the file, in this view's
                    // order (the first record when there is none)
  };
  int open(Start start = Start::Beginning, std::string_view position = {});
  void close();
  bool isOpen() const { return open_; }

  int next() { return read(true); }
  int previous() { return read(false); }

  // The position of the record just read (empty before the first).
  const std::string& position() const { return position_; }
  int reposition(std::string_view position);
  // Re-reads the record of `position` with change detection armed (a later rewrite of it fails
  // with 89 when another station changed it meanwhile), and its parent record.
  int reread(std::string_view position);

  const ErrorInfo& lastError() const { return error_; }
  DataFile& file() { return file_; }

 private:
  int read(bool forwards);
  int startAtRangeEnd(bool forwards);
  bool inRange() const;
  int joinParent();
  std::string makePosition();
  int fail(ErrorInfo e);

  DataFile& file_;
  int key_;
  std::string filterText_;
  Bindings names_;
  std::optional<Filter> filter_;
  int rangeComponents_ = 0;
  std::vector<Value> rangeValues_;
  std::vector<std::string> rangeBytes_;  // the range's whole numbers as stored
  DataFile* parent_ = nullptr;
  const FieldDecl* link_ = nullptr;
  int parentKey_ = 0;
  const FieldDecl* parentField_ = nullptr;
  bool open_ = false;
  bool positions_ = true;
  bool pendingStart_ = false;  // Beginning with a range: set on the first read, by direction
  std::string position_;
  ErrorInfo error_;
};

}  // namespace runtime

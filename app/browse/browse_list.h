// The browse engine: one list of one data file in key order, limited to a range and a filter,
// one page at a time.
//
// The page never holds more rows than the list control shows; every scroll, locate and rebuild
// reads the file afresh through the list's view, so what other windows and other stations
// changed shows as soon as a page is rebuilt (at the latest on the next gain of focus). A row
// keeps the fields it shows, the fields it carries (the rest of the key, the record's id, a
// range global's value when it was read) and the view's position of its record.
//
// The engine reads into the file's shared record buffer and moves the shared file's current record;
// an update form open in another window keeps its record apart from that (record_buffers.h). The
// engine itself puts its highlighted row back into the buffer at each refresh and new selection,
// and re-reads the row's record before a button hands it to a form.
//
// A list window is a definition (ListDefinition) and the engine; BrowseWindow (browse_window.h)
// runs the window around one or more lists. Everything here is private to the window's
// procedure: nothing runs in parallel.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/browse/key_distribution.h"
#include "app/dictionary/dictionary.h"
#include "platform/runtime/files/view.h"
#include "platform/runtime/value.h"
#include "platform/ui/event.h"
#include "platform/ui/procedure.h"

namespace runtime {
class Window;
}

namespace app::browse {

// A variable outside the record that the list reads and writes (a range global, a global
// carried in the row).
struct Variable {
  std::function<runtime::Value()> read;
  std::function<void(const runtime::Value&)> write;
};

// A LONG global as a Variable (Glo.SeaSysid, Glo.TeaSysid).
inline Variable GlobalVariable(int32_t& global) {
  return Variable{[&global] { return runtime::Value(int64_t{global}); },
                  [&global](const runtime::Value& v) { global = int32_t(runtime::toInteger(v)); }};
}

// The leading key component held to a range value ("TEA:SEASYSID" held to Glo:SeaSysid).
struct Range {
  std::string component;
  Variable value;
};

class BrowseList;

struct ListDefinition {
  FileId file = FileId::Season;
  int key = 1;  // the sort key, 1-based
  std::optional<Range> range;
  std::string filter;  // "TEA:SeaSysid = Glo:SeaSysid"; empty without a range
  int stopOptions = StopOptions::Letters;
  std::vector<std::string> shown;        // the fields of the list's columns
  std::vector<std::string> carried;      // the hidden fields of a row
  std::vector<Variable> carriedGlobals;  // read with each row and put back with it
  std::function<runtime::Procedure()> updateForm;
  int list = 0, add = 0, change = 0, remove = 0;  // control numbers
  std::string fileName;                           // in messages: "Season"
  // Each record read together with its parent's record (a game with its team): the parent's
  // file, the record's field that holds the link and the parent's key. Shown and carried fields
  // may then be the parent's ("TEA:GAMESWON"); copying a row back puts them in its buffer.
  struct Join {
    FileId parent = FileId::Season;
    std::string link;
    int parentKey = 0;
  };
  std::optional<Join> join;
  // The name under which the filter reads the range's reset value, the value the page was
  // built for ("BRW9::Sort1:Reset:GAM:GamSysid").
  std::string resetName;
  // A row whose carried `field` equals `value` shows `text` after its first column, which holds
  // at most `width` characters (the text is cut to make room, never the mark): the active season
  // in the seasons list. Shown only: the record buffer never receives it.
  struct Mark {
    std::string field;
    Variable value;
    std::string text;
    int width = 0;
  };
  std::optional<Mark> mark;
};

// What a list asks of the window it stands in (ListWindow, browse_window.h, answers).
class ListHooks {
 public:
  // The window's RefreshWindow: every list's, or the window's own (a window whose second list
  // follows the first keeps both current together).
  virtual void refreshWindow() = 0;
  // The window's step in each RefreshWindow of `list`, after SelectSort and before the window is
  // redisplayed (a tab label that names the range).
  virtual void refreshed(BrowseList& list) = 0;
  // After the list's Add, Change or Delete button has done its work; the form's response is in
  // the window's state.
  virtual runtime::Procedure afterButton(BrowseList& list, int button) = 0;

 protected:
  ~ListHooks() = default;
};

// What the window and its lists share.
struct WindowState {
  ListHooks* hooks = nullptr;  // none: a list by itself (a benchmark) is its own window
  bool forceRefresh = false;
  bool initialized = false;
  int32_t startingRequest = 0;
  int32_t request = 0;
  int32_t response = 0;
};

enum class RefreshMode { None = 0, OnPosition = 1, OnQueue = 2, OnCurrent = 3, OnBottom = 4 };
enum class LocateMode { None = 0, OnPosition = 1, OnValue = 2, OnEdit = 3 };

class BrowseList {
 public:
  BrowseList(runtime::Window& w, const ListDefinition& d, WindowState& state);

  const ListDefinition& definition() const { return d_; }

  // One of the list's own events (its scrolls, selection, alert keys, and its three buttons).
  // True when it was one.
  bool handles(const runtime::Event& e) const;
  runtime::Procedure handle(runtime::Event e);

  // Keeping the list current: RefreshWindow is the engine's (SelectSort, the window's step, the
  // thumb, the redisplay); a window of its own RefreshWindow calls SelectSort of each list and
  // shows each list's thumb itself.
  void RefreshWindow();
  void SelectSort();
  int thumb() const { return thumb_; }
  // Re-reads the highlighted row's record into the record buffer, under watch; 0 or the error.
  int GetRecord();
  bool failed() const { return failed_; }  // a read failed: the window is closing

  // The records read so far (for the benchmark).
  long recordsRead() const { return reads_; }

 private:
  struct Row {
    std::vector<runtime::Value> shown, carried, globals;
    std::string position;
  };
  // The engine's operations.
  void ResetView();
  void FillRecords();
  void RefreshPage();
  void LocateRecord();
  void ProcessScroll(runtime::EventCode event);
  void ScrollDrag(int thumb);
  void AlertKey(const runtime::Event& e);
  void NewSelection(const runtime::Event& e);
  void PostNewSelection();
  void InitializeBrowse();
  void RestoreResetValues();
  runtime::Procedure ButtonInsert();
  runtime::Procedure ButtonChange();
  runtime::Procedure ButtonDelete();

  bool ownsControl(int control) const;
  void refreshTheWindow();  // the window's RefreshWindow, or this list's when it stands alone
  runtime::DataFile& file() const;
  runtime::DataFile& fileOf(const std::string& field) const;  // the list's file or the joined one
  int pageSize() const;     // P: the rows the control shows now (at least 1)
  int read(bool forwards);  // one view read, counted; 33 at either end
  bool readFailed(int rc);  // message 35 and the close for an error other than 33
  void FillRow(Row& row);
  void FillBuffer(const Row& row);
  void showPage();
  void highlight();
  int locatorIndex() const;  // the locator's place among the key's components
  const runtime::FieldDecl& keyField(int component) const;
  runtime::Value locatorValue() const;  // of the record buffer
  void setRangeInBuffer();
  runtime::Procedure CallUpdate();
  runtime::Procedure afterUpdate(bool locateOnEdit);
  void press(int button);

  runtime::Window& w_;
  ListDefinition d_;
  WindowState& state_;
  runtime::View view_;
  std::vector<Row> page_;
  int choice_ = 0;
  int itemsToFill_ = 0;
  bool forward_ = true;
  bool addToPage_ = true;
  int sortOrder_ = 0, lastSortOrder_ = 0;
  bool rangeChanged_ = false;
  LocateMode locateMode_ = LocateMode::None;
  RefreshMode refreshMode_ = RefreshMode::None;
  std::string highlighted_;
  int thumb_ = 0;
  bool selectionPosted_ = false;
  std::optional<runtime::Value> resetValue_;
  KeyDistribution distribution_;
  bool failed_ = false;  // a read failed: the window is closing
  long reads_ = 0;
};

}  // namespace app::browse

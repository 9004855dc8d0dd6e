// The browse engine: one list of one data file in key order, limited to a range and a filter,
// one page at a time.
//
// The page never holds more rows than the list control shows; every scroll, locate and rebuild
// reads the file afresh through the list's view, so what other windows and other stations
// changed shows as soon as a page is rebuilt (at the latest on the next gain of focus). A row
// keeps the fields it shows, the fields it carries (the rest of the key, the record's id, a
// range global's value when it was read) and the view's position of its record.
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

struct WindowState;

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
  // After one of the list's Add, Change or Delete buttons has done its work; the form's response
  // is in the state (a window whose second list must follow at once, a form repeated for the next
  // entry).
  std::function<void(runtime::Window&, int button, WindowState&)> afterButton;
  // The window's own step in each RefreshWindow, after SelectSort and before the window is
  // redisplayed (a tab label that names the range).
  std::function<void()> refreshed;
};

// What the window and its lists share.
struct WindowState {
  // A window of several lists keeps them current together: when set, every list's
  // RefreshWindow runs this one instead (BrowseWindow sets it).
  std::function<void()> refreshWindow;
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
  bool ownsControl(int control) const;

  // The engine's operations.
  void RefreshWindow();
  void SelectSort();
  void ResetView();
  void FillRecords();
  void RefreshPage();
  void LocateRecord();
  void ProcessScroll(runtime::EventCode event);
  void ScrollDrag(int thumb);
  void AlertKey(const runtime::Event& e);
  void NewSelection(const runtime::Event& e);
  void PostNewSelection();
  int GetRecord();
  void InitializeBrowse();
  void RestoreResetValues();
  runtime::Procedure ButtonInsert();
  runtime::Procedure ButtonChange();
  runtime::Procedure ButtonDelete();

  // One of the list's own events (its scrolls, selection, alert keys, and its three buttons).
  // True when it was one.
  bool handles(const runtime::Event& e) const;
  runtime::Procedure handle(runtime::Event e);

  // For tests and the benchmark: the page as it stands and the records read so far.
  int recordCount() const { return int(page_.size()); }
  int currentChoice() const { return choice_; }
  int thumb() const { return thumb_; }
  long recordsRead() const { return reads_; }
  bool failed() const { return failed_; }  // a read failed: the window is closing
  const KeyDistribution& distribution() const { return distribution_; }

 private:
  struct Row {
    std::vector<runtime::Value> shown, carried, globals;
    std::string position;
  };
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

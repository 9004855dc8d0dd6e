/*
 * Shows one page of a data file's records in key order and keeps page, highlight and shared record
 * buffer in step. Events enter through handle(), which scrolls, locates or runs a button. Scrolls
 * call FillRecords directly, while the other paths go through LocateRecord or RefreshPage, which
 * set a direction and a count and let FillRecords read rows through the view. The paths
 * communicate through members rather than arguments: itemsToFill_, forward_, addToPage_ and the
 * two modes must be set before the call that uses them. Once a read fails, failed_ stays set and
 * the operations that would use the page return early.
 */
#include "app/browse/browse_list.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "app/shell/data_files.h"
#include "app/shell/globals.h"
#include "app/shell/show_warning.h"
#include "platform/runtime/files/file_manager.h"
#include "platform/ui/keystroke.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"

namespace app::browse {

using runtime::AlertKeyCode;
using runtime::Event;
using runtime::EventCode;
using runtime::FieldType;
using runtime::Value;
using runtime::View;

BrowseList::BrowseList(runtime::Window& w, const ListDefinition& d, WindowState& state)
    : w_(w), d_(d), state_(state), view_(dataFile(d.file), d.key) {
  runtime::Bindings names = globalNames();
  // The filter sees the value the page was built for. Until the first SelectSort has stored one,
  // it reads the live range variable, so a definition with a resetName needs a range too.
  if (!d_.resetName.empty())
    names.bind(d_.resetName,
               [this] { return resetValue_ ? *resetValue_ : d_.range->value.read(); });
  view_.setFilter(d_.filter, names);
  view_.setRange(d_.range ? 1 : 0);
  if (d_.join) view_.join(dataFile(d_.join->parent), d_.join->link, d_.join->parentKey);
}

runtime::DataFile& BrowseList::file() const { return dataFile(d_.file); }

// Chooses the buffer by the field's prefix: with a joined parent whose prefix is "TEA",
// "TEA:GAMESWON" has its colon at index 3 and goes to the parent. Any other name falls to the
// list's own file.
runtime::DataFile& BrowseList::fileOf(const std::string& field) const {
  if (d_.join) {
    runtime::DataFile& parent = dataFile(d_.join->parent);
    const std::string& prefix = parent.declaration().prefix;
    if (field.size() > prefix.size() && field[prefix.size()] == ':' &&
        runtime::compareValues(Value(field.substr(0, prefix.size())), Value(prefix)) == 0)
      return parent;
  }
  return file();
}

// Control number 0 means that the definition has no such button, so it must not match an event
// that carries control 0.
bool BrowseList::ownsControl(int control) const {
  return control != 0 &&
         (control == d_.list || control == d_.add || control == d_.change || control == d_.remove);
}

int BrowseList::pageSize() const { return std::max(1, w_.visibleRows(d_.list)); }

// Keys count from 1 and components from 0. A component holds an index into the file's fields, not
// the field itself.
const runtime::FieldDecl& BrowseList::keyField(int component) const {
  const runtime::FileDeclaration& decl = file().declaration();
  return decl.fields[decl.keys[size_t(d_.key - 1)].components[size_t(component)].field];
}

// The first key component after the range; a key whose only component is the range locates on
// that component itself, which the range then puts back (so the page starts at the range's first
// record again).
int BrowseList::locatorIndex() const {
  const auto& components = file().declaration().keys[size_t(d_.key - 1)].components;
  return d_.range && components.size() > 1 ? 1 : 0;
}

Value BrowseList::locatorValue() const {
  return runtime::readField(keyField(locatorIndex()), file().record());
}

// The stored reset value wins over the live variable, so scrolling and locating stay within the
// range the page was built for even if the variable has changed since. SelectSort is where a new
// value is taken over.
void BrowseList::setRangeInBuffer() {
  if (!d_.range) return;
  Value v = resetValue_ ? *resetValue_ : d_.range->value.read();
  file().set(d_.range->component, v);
}

int BrowseList::read(bool forwards) {
  ++reads_;
  return forwards ? view_.next() : view_.previous();
}

// Running out of records is a normal end and returns false, so callers that care must test for
// NoRecord themselves. Any other error warns, closes the window and sets failed_ for good.
bool BrowseList::readFailed(int rc) {
  if (rc == 0 || rc == runtime::ErrorCode::NoRecord) return false;
  ShowWarning(Msg::RecordRetrievalError, d_.fileName);
  failed_ = true;
  w_.close();
  return true;
}

// ---- Rows --------------------------------------------------------------------------------

void BrowseList::FillRow(Row& row) {
  // Each configured field gets an entry, with an empty string where the file yields no value.
  // FillBuffer pairs fields and values by index, so skipping one would shift those after it.
  row.shown.clear(), row.carried.clear(), row.globals.clear();
  for (const std::string& f : d_.shown)
    row.shown.push_back(fileOf(f).get(f).value_or(Value(std::string())));
  for (const std::string& f : d_.carried)
    row.carried.push_back(fileOf(f).get(f).value_or(Value(std::string())));
  for (const Variable& g : d_.carriedGlobals) row.globals.push_back(g.read());
  row.position = view_.position();
}

// Copies the row's saved values without reading the file, so the buffer shows the record as it was
// when the page was filled. GetRecord is the one that fetches it again. Carried globals are
// written back as well.
void BrowseList::FillBuffer(const Row& row) {
  for (size_t i = 0; i < d_.shown.size() && i < row.shown.size(); ++i)
    fileOf(d_.shown[i]).set(d_.shown[i], row.shown[i]);
  for (size_t i = 0; i < d_.carried.size() && i < row.carried.size(); ++i)
    fileOf(d_.carried[i]).set(d_.carried[i], row.carried[i]);
  for (size_t i = 0; i < d_.carriedGlobals.size() && i < row.globals.size(); ++i)
    d_.carriedGlobals[i].write(row.globals[i]);
}

void BrowseList::showPage() {
  std::vector<std::vector<Value>> rows;
  rows.reserve(page_.size());
  for (const Row& r : page_) rows.push_back(r.shown);
  // The mark is added to the copies in rows, never to page_, because FillBuffer would otherwise
  // carry it into the record. If the marked field is not among the carried ones, no row is marked.
  if (d_.mark && !d_.shown.empty()) {
    const auto& carried = d_.carried;
    const auto at = std::find(carried.begin(), carried.end(), d_.mark->field);
    const Value marked = d_.mark->value.read();
    for (size_t i = 0; at != carried.end() && i < page_.size(); ++i) {
      const Row& r = page_[i];
      const size_t field = size_t(at - carried.begin());
      if (field >= r.carried.size() || runtime::compareValues(r.carried[field], marked) != 0)
        continue;
      std::string text = runtime::clip(runtime::toText(r.shown.front()));
      // With a width of 10 and a mark of 4 characters, the text keeps at most 6. A mark wider than
      // the column leaves no room for text, and the max keeps the subtraction from going negative.
      const size_t room = size_t(std::max(0, d_.mark->width - int(d_.mark->text.size())));
      if (text.size() > room) text = runtime::clip(text.substr(0, room));
      rows[i].front() = Value(text + d_.mark->text);
    }
  }
  w_.setRows(d_.list, std::move(rows));
  w_.setSelection(d_.list, choice_);
  // The scroll bar only while there may be more than the page shows.
  w_.setScrollBarVisible(d_.list, int(page_.size()) >= pageSize());
}

// ---- Opening the view and filling ------------------------------------------------------

void BrowseList::ResetView() {
  // Reopens the view with the range value already in the buffer. Afterwards a forward read gives
  // the first record in range and a backward read the last, which ScrollBottom and
  // InitializeBrowse depend on.
  view_.close();
  setRangeInBuffer();
  if (view_.open(View::Start::Beginning) != 0) ShowWarning(Msg::ViewOpenError);
}

void BrowseList::RestoreResetValues() {
  if (d_.range && resetValue_) d_.range->value.write(*resetValue_);
}

// Reads up to itemsToFill_ records in the direction of forward_ and counts the member down. What
// remains afterwards is the number of records that were lacking, and callers use it: if 10 were
// asked for and 3 existed, 7 is left. An empty page starts from wherever the caller has placed the
// view.
void BrowseList::FillRecords() {
  if (failed_) return;
  const int P = pageSize();
  if (!page_.empty()) {
    // Re-read the row at the end the fill starts from, so that the next read goes past it.
    const Row& from = forward_ ? page_.back() : page_.front();
    int rc = view_.reposition(from.position);
    if (rc == 0) rc = read(forward_);
    if (rc == runtime::ErrorCode::NoRecord)
      RestoreResetValues();
    else if (readFailed(rc))
      return;
  }
  while (itemsToFill_ > 0) {
    int rc = read(forward_);
    if (rc == runtime::ErrorCode::NoRecord) {
      RestoreResetValues();
      addToPage_ = true;
      break;
    }
    if (readFailed(rc)) return;
    // LocateRecord switches addToPage_ off to move the view onto a record without making a row of
    // it. The record still counts against itemsToFill_.
    if (addToPage_) {
      // A full page gives up the row at the opposite end for each one it gains, which is what
      // makes it slide.
      if (int(page_.size()) >= P) {
        if (forward_)
          page_.erase(page_.begin());
        else
          page_.pop_back();
      }
      Row row;
      FillRow(row);
      if (forward_)
        page_.push_back(std::move(row));
      else
        page_.insert(page_.begin(), std::move(row));
    }
    --itemsToFill_;
  }
}

// Finds the wanted record in the new page by its position string and falls back to the last row if
// it is not there. choice_ counts from 1, and 0 stands for an empty page.
void BrowseList::highlight() {
  if (!page_.empty()) {
    if (!highlighted_.empty()) {
      choice_ = int(page_.size());
      for (size_t i = 0; i < page_.size(); ++i)
        if (page_[i].position == highlighted_) {
          choice_ = int(i) + 1;
          break;
        }
    } else {
      choice_ = refreshMode_ == RefreshMode::OnBottom ? int(page_.size()) : 1;
    }
    showPage();
    FillBuffer(page_[size_t(choice_ - 1)]);
    w_.setEnabled(d_.change, true);
    w_.setEnabled(d_.remove, true);
  } else {
    // With no row to highlight, the buffer is emptied so that it does not keep a record that is no
    // longer listed.
    file().clear();
    choice_ = 0;
    showPage();
    w_.setEnabled(d_.change, false);
    w_.setEnabled(d_.remove, false);
  }
}

// Rebuilds the page in one of three ways: from the record the view stands on (OnPosition), from
// the old page's first row with its highlight kept, or from a fresh view if there was no page. The
// mode is used up by the call and ends as None.
void BrowseList::RefreshPage() {
  if (failed_) return;
  runtime::WaitCursor wait;
  if (refreshMode_ == RefreshMode::OnPosition) {
    highlighted_ = view_.position();
    view_.reposition(highlighted_);
    refreshMode_ = RefreshMode::OnCurrent;
  } else if (!page_.empty()) {
    // After a delete, choice_ may point past the page. If row 5 of 5 was erased, 4 rows remain and
    // index 3, the new last row, is taken. If row 2 was erased, index 1 already holds the row that
    // followed it.
    size_t at =
        choice_ >= 1 && size_t(choice_) <= page_.size() ? size_t(choice_ - 1) : page_.size() - 1;
    highlighted_ = page_[at].position;
    view_.reposition(page_.front().position);
  } else {
    highlighted_.clear();
    ResetView();
  }
  page_.clear();
  itemsToFill_ = pageSize();
  forward_ = refreshMode_ != RefreshMode::OnBottom;
  FillRecords();
  if (failed_) return;
  // With 10 rows wanted and 3 records from the start row onwards, 7 are still lacking and the
  // second pass puts the 7 before it in front. An empty highlighted_ means the fill began at an
  // end of the range, so a short page already holds everything.
  if (!highlighted_.empty() && itemsToFill_ > 0) {
    // The records ran out before the page was full: complete it from the other side.
    if (page_.empty()) ResetView();
    forward_ = !forward_;
    FillRecords();
    if (failed_) return;
  }
  highlight();
  refreshMode_ = RefreshMode::None;
}

// Moves the view to a record and rebuilds the page around it. For OnValue the caller must have put
// the wanted key values in the buffer beforehand; only the range component is set here.
void BrowseList::LocateRecord() {
  if (failed_) return;
  if (locateMode_ == LocateMode::OnPosition) {
    highlighted_ = view_.position();
    view_.reposition(highlighted_);
  } else {
    view_.close();
    setRangeInBuffer();
    View::Start start = View::Start::Beginning;
    if (locateMode_ == LocateMode::OnValue) start = View::Start::AtKeyValues;
    if (locateMode_ == LocateMode::OnEdit) {
      start = View::Start::AtLastWritten;
      highlighted_.clear();
    }
    if (view_.open(start) != 0) ShowWarning(Msg::ViewOpenError);
  }
  page_.clear();
  itemsToFill_ = 1;
  forward_ = true;
  addToPage_ = false;
  FillRecords();
  addToPage_ = true;
  if (failed_) return;
  // A count still at 1 means no record lies at or after the place sought, so the last page is
  // shown with its last row highlighted. Otherwise the view stands on the record found, and
  // RefreshPage starts there.
  refreshMode_ = itemsToFill_ == 1 ? RefreshMode::OnBottom : RefreshMode::OnPosition;
  RefreshPage();
  PostNewSelection();
  locateMode_ = LocateMode::None;
}

// ---- Keeping the window current ----------------------------------------------------------

void BrowseList::refreshTheWindow() {
  if (state_.hooks)
    state_.hooks->refreshWindow();
  else
    RefreshWindow();
}

void BrowseList::RefreshWindow() {
  if (w_.validating() || failed_) return;
  SelectSort();
  if (state_.hooks) state_.hooks->refreshed(*this);
  w_.setThumb(d_.list, thumb_);
  w_.display();
  // Cleared only now because SelectSort, above, reads it to decide on a rebuild.
  state_.forceRefresh = false;
}

// Decides whether the page must be rebuilt. The first call counts as a change of sort order (0 to
// 1); after that a changed range value or forceRefresh is needed. Otherwise the highlighted row is
// just copied back into the buffer.
void BrowseList::SelectSort() {
  lastSortOrder_ = sortOrder_;
  rangeChanged_ = false;
  if (sortOrder_ == 0) sortOrder_ = 1;
  if (sortOrder_ == lastSortOrder_ && d_.range && resetValue_ &&
      runtime::compareValues(d_.range->value.read(), *resetValue_) != 0)
    rangeChanged_ = true;
  if (sortOrder_ == lastSortOrder_ && !rangeChanged_ && !state_.forceRefresh) {
    if (!page_.empty()) FillBuffer(page_[size_t(choice_ - 1)]);
    return;
  }
  // The new value has to be stored before ResetView, which puts it in the buffer for the view to
  // open on.
  if (d_.range) resetValue_ = d_.range->value.read();
  // Loads the highlighted record, whose key values LocateRecord starts from below. That is why a
  // forced refresh brings this record to the top of the page when enough records follow it.
  GetRecord();
  ResetView();
  if (lastSortOrder_ == 0 || rangeChanged_) {
    // A new range shows from its top: the old page's records are not in it.
    if (rangeChanged_) page_.clear();
    refreshMode_ = RefreshMode::OnCurrent;
    RefreshPage();
    PostNewSelection();
  } else {
    locateMode_ = LocateMode::OnValue;
    LocateRecord();
  }
  if (failed_) return;
  if (!page_.empty()) FillBuffer(page_[size_t(choice_ - 1)]);
  InitializeBrowse();
}

// ---- Scrolling ---------------------------------------------------------------------------

void BrowseList::ProcessScroll(EventCode event) {
  if (page_.empty() || failed_) return;
  const int P = pageSize();
  switch (event) {
    case EventCode::ScrollUp:
    case EventCode::ScrollDown: {
      const bool down = event == EventCode::ScrollDown;
      if (!down && choice_ > 1) {
        --choice_;
      } else if (down && choice_ < int(page_.size())) {
        ++choice_;
      } else {
        // At the edge of the page choice_ stays as it is and the rows slide by one beneath it. At
        // the end of the records nothing is read and nothing moves.
        itemsToFill_ = 1;
        forward_ = down;
        FillRecords();
      }
      break;
    }
    case EventCode::PageUp:
    case EventCode::PageDown: {
      const bool down = event == EventCode::PageDown;
      itemsToFill_ = P;
      forward_ = down;
      FillRecords();
      // Only a short read moves the highlight, by the number of rows the page could not move. With
      // 10 rows, row 4 highlighted and 3 records left, 7 are lacking and min(10, 4 + 7) gives row
      // 10.
      if (itemsToFill_ > 0)
        choice_ = down ? std::min(int(page_.size()), choice_ + itemsToFill_)
                       : std::max(1, choice_ - itemsToFill_);
      break;
    }
    case EventCode::ScrollTop:
    case EventCode::ScrollBottom: {
      const bool top = event == EventCode::ScrollTop;
      // The page must be empty here, or FillRecords would continue from one of its rows instead of
      // from the end of the range.
      page_.clear();
      ResetView();
      itemsToFill_ = P;
      forward_ = top;
      FillRecords();
      choice_ = top ? 1 : int(page_.size());
      break;
    }
    default: return;
  }
  if (failed_) return;
  // An emptied page needs 0 as the lower bound as well, since std::clamp requires the lower bound
  // not to exceed the upper.
  choice_ = std::clamp(choice_, page_.empty() ? 0 : 1, int(page_.size()));
  showPage();
  PostNewSelection();
}

// Positions up to 1 and from 100 are turned into scrolls to the top and bottom. Those between take
// a key value from the distribution and locate it like a typed one, which needs InitializeBrowse
// to have built the distribution.
void BrowseList::ScrollDrag(int t) {
  if (failed_) return;
  if (t <= 1) {
    w_.post(Event(EventCode::ScrollTop, d_.list));
    return;
  }
  if (t >= 100) {
    w_.post(Event(EventCode::ScrollBottom, d_.list));
    return;
  }
  if (!distribution_.built()) return;
  file().set(keyField(locatorIndex()).name, distribution_.stop(t));
  locateMode_ = LocateMode::OnValue;
  LocateRecord();
}

// ---- Keys and selection ------------------------------------------------------------------

void BrowseList::press(int button) { w_.post(Event(EventCode::Accepted, button)); }

void BrowseList::AlertKey(const Event& e) {
  if (failed_) return;
  if (page_.empty()) {
    if (e.key() == AlertKeyCode::Insert) press(d_.add);
    PostNewSelection();
    return;
  }
  switch (e.key()) {
    case AlertKeyCode::DoubleClick:
      FillBuffer(page_[size_t(choice_ - 1)]);
      press(d_.change);
      break;
    case AlertKeyCode::CtrlEnter: press(d_.change); break;
    case AlertKeyCode::Insert: press(d_.add); break;
    case AlertKeyCode::Delete: press(d_.remove); break;
    case AlertKeyCode::Character: {
      if (e.character().empty()) break;
      // The locator: the typed character (keys ignore letter case), every component after it
      // blanked; the range keeps its value.
      const runtime::FileDeclaration& decl = file().declaration();
      const auto& components = decl.keys[size_t(d_.key - 1)].components;
      const runtime::FieldDecl& loc = keyField(locatorIndex());
      if (loc.type == FieldType::String) {
        file().set(loc.name, Value(e.character().substr(0, 1)));
      } else {
        const char c = e.character()[0];
        // On a numeric locator the character "7" searches from 7, and one that is not a digit
        // searches from 0.
        file().set(loc.name, Value(int64_t(std::isdigit(uint8_t(c)) ? c - '0' : 0)));
      }
      // Values left over from the highlighted record would start the search beyond records that
      // have the same locator but lower later components.
      for (size_t i = size_t(locatorIndex()) + 1; i < components.size(); ++i) {
        const runtime::FieldDecl& f = decl.fields[components[i].field];
        file().set(f.name, f.type == FieldType::String ? Value(std::string()) : Value(int64_t{0}));
      }
      setRangeInBuffer();
      locateMode_ = LocateMode::OnValue;
      LocateRecord();
      break;
    }
    case AlertKeyCode::None: break;
  }
  PostNewSelection();
}

// Several steps of one action may ask for a new selection. The flag lets one event stand for them
// all until NewSelection clears it.
void BrowseList::PostNewSelection() {
  if (selectionPosted_) return;
  selectionPosted_ = true;
  w_.post(Event(EventCode::NewSelection, d_.list));
}

void BrowseList::NewSelection(const Event& e) {
  selectionPosted_ = false;
  if (failed_) return;
  // Only a right click that is still the last keystroke opens the menu: a window forgets the
  // right click that started it.
  if (e.rightButton() && runtime::LastKeystroke() == runtime::Keystroke::RightClick) {
    const bool any = !page_.empty();
    int chosen = runtime::PopupMenu(any ? "&Add|&Change|&Delete" : "&Add|~&Change|~&Delete");
    if (chosen == 1) press(d_.add);
    if (any && chosen == 2) press(d_.change);
    if (any && chosen == 3) press(d_.remove);
    return;
  }
  if (page_.empty()) return;
  const int selected = w_.selection(d_.list);
  // A selection outside the page is ignored and the previous choice kept, so the index below stays
  // valid.
  if (selected >= 1 && selected <= int(page_.size())) choice_ = selected;
  FillBuffer(page_[size_t(choice_ - 1)]);
  w_.setScrollBarVisible(d_.list, int(page_.size()) >= pageSize());
  // Where the highlighted record lies in the key distribution.
  thumb_ = distribution_.thumbFor(locatorValue());
  refreshTheWindow();
}

// ---- The record and the key distribution -------------------------------------------------

int BrowseList::GetRecord() {
  if (page_.empty()) return 0;
  const int selected = w_.selection(d_.list);
  if (selected >= 1 && selected <= int(page_.size())) choice_ = selected;
  ++reads_;
  return view_.reread(page_[size_t(choice_ - 1)].position);
}

// Measures the range for the thumb by reading its last record and then its first, with the view
// reset before each because the two reads run in opposite directions. Both key values are copied
// out before the buffer is restored.
void BrowseList::InitializeBrowse() {
  if (failed_) return;
  // The reads below leave the first and the last record in range in the buffer, or one past the
  // range when it is empty; afterwards the buffer holds the highlighted record again, or nothing
  // for an empty page.
  struct Restore {
    // Being a destructor, this also runs on the early returns for an empty range. After a failed
    // read it leaves the buffer alone, as the window is closing.
    BrowseList& list;
    ~Restore() {
      if (list.failed_) return;
      if (list.page_.empty())
        list.file().clear();
      else
        list.FillBuffer(list.page_[size_t(list.choice_ - 1)]);
    }
  } restore{*this};
  ResetView();
  int rc = read(false);
  if (rc == runtime::ErrorCode::NoRecord) {
    RestoreResetValues();
    return;
  }
  if (readFailed(rc)) return;
  const Value high = locatorValue();
  ResetView();
  rc = read(true);
  if (rc == runtime::ErrorCode::NoRecord) {
    RestoreResetValues();
    return;
  }
  if (readFailed(rc)) return;
  const Value low = locatorValue();
  const runtime::FieldDecl& loc = keyField(locatorIndex());
  if (loc.type == FieldType::String)
    distribution_.buildString(runtime::toText(low), runtime::toText(high), loc.size,
                              d_.stopOptions);
  else
    distribution_.buildReal(runtime::toDecimal(low), runtime::toDecimal(high));
}

// ---- The buttons -------------------------------------------------------------------------

runtime::Procedure BrowseList::CallUpdate() {
  // The view is closed while the form runs and opened afresh afterwards. Request and response
  // travel through globals, and the response is copied to the window's state for afterUpdate and
  // the hooks to read.
  view_.close();
  Glo.Request = state_.request;
  if (d_.updateForm) co_await d_.updateForm();
  state_.response = Glo.Response;
  ResetView();
}

runtime::Procedure BrowseList::afterUpdate(bool locateOnEdit) {
  // A completed form moves the list to the record it wrote, and a cancelled one rebuilds the same
  // page with the same highlight. Delete passes false because it has already refreshed the page
  // itself.
  if (locateOnEdit && state_.response == Resp::Completed) {
    locateMode_ = LocateMode::OnEdit;
    LocateRecord();
  } else if (locateOnEdit) {
    refreshMode_ = RefreshMode::OnQueue;
    RefreshPage();
  }
  InitializeBrowse();
  PostNewSelection();
  w_.select(d_.list);
  state_.request = state_.startingRequest;
  refreshTheWindow();
  co_return;
}

runtime::Procedure BrowseList::ButtonInsert() {
  // Afterwards the list locates the last written record, so the memory of an earlier write is
  // dropped before the form starts.
  file().forgetLastWritten();
  // Clearing comes first, as it would otherwise wipe the range value that places the new record in
  // the range shown.
  file().clear();
  setRangeInBuffer();
  state_.request = Req::Insert;
  co_await CallUpdate();
  co_await afterUpdate(true);
}

runtime::Procedure BrowseList::ButtonChange() {
  if (page_.empty()) co_return;
  state_.request = Req::Change;
  co_await CallUpdate();
  co_await afterUpdate(true);
}

runtime::Procedure BrowseList::ButtonDelete() {
  if (page_.empty()) co_return;
  state_.request = Req::Delete;
  co_await CallUpdate();
  // Only a completed delete drops the row. choice_ is left unchanged, so RefreshPage picks the row
  // that moved into its place.
  if (state_.response == Resp::Completed && choice_ >= 1 && choice_ <= int(page_.size()))
    page_.erase(page_.begin() + (choice_ - 1));
  refreshMode_ = RefreshMode::OnQueue;
  RefreshPage();
  co_await afterUpdate(false);
}

// The list control's events are claimed whatever their code, while a button's count only when it
// is pressed.
bool BrowseList::handles(const Event& e) const {
  if (!ownsControl(e.control())) return false;
  if (e.control() == d_.list) return true;
  return e.code() == EventCode::Accepted;
}

// The event is taken by value because the coroutine still reads it after waiting for a form, when
// the caller's own may no longer exist.
runtime::Procedure BrowseList::handle(Event e) {
  if (e.control() == d_.list) {
    switch (e.code()) {
      case EventCode::ScrollUp:
      case EventCode::ScrollDown:
      case EventCode::PageUp:
      case EventCode::PageDown:
      case EventCode::ScrollTop:
      case EventCode::ScrollBottom: ProcessScroll(e.code()); break;
      case EventCode::ScrollDrag: ScrollDrag(e.position()); break;
      case EventCode::AlertKey: AlertKey(e); break;
      case EventCode::NewSelection: NewSelection(e); break;
      case EventCode::Accepted:
        // Enter on the list changes the highlighted record.
        if (!page_.empty()) press(d_.change);
        break;
      default: break;
    }
    co_return;
  }
  // A button: the highlighted record is re-read first, under watch. A record that another
  // station deleted meanwhile is not handed to the form: the page is rebuilt instead.
  const int rc = GetRecord();
  // Add goes ahead even if the highlighted record is gone, since it starts from a cleared buffer.
  // Change and Delete need the record.
  const bool gone = rc != 0 && !page_.empty();
  if (e.control() == d_.add) {
    co_await ButtonInsert();
  } else if (gone) {
    // Without this flag SelectSort would see the same sort order and range and keep the old page.
    // The window's afterButton step is skipped, as no form has run.
    state_.forceRefresh = true;
    refreshTheWindow();
    co_return;
  } else if (e.control() == d_.change) {
    co_await ButtonChange();
  } else if (e.control() == d_.remove) {
    co_await ButtonDelete();
  }
  if (state_.hooks && !failed_) co_await state_.hooks->afterButton(*this, e.control());
}

}  // namespace app::browse

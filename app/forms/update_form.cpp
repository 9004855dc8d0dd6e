#include "app/forms/update_form.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "app/shell/data_files.h"
#include "app/shell/globals.h"
#include "app/shell/referential_integrity.h"
#include "app/shell/show_warning.h"
#include "app/shell/window_notices.h"
#include "platform/runtime/files/file_manager.h"
#include "platform/ui/help.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"

namespace app::forms {

using runtime::Event;
using runtime::EventCode;

namespace {

constexpr int kNumberingAttempts = 3;
constexpr const char* kChangedElsewhere = "Record Changed by Another Station";

// The record buffer and a copy of it.
struct SavedCopy {
  // Holds a reference to the file, so the copy follows that file's one shared buffer and must not
  // outlive it. The first snapshot is taken here.
  explicit SavedCopy(runtime::DataFile& f) : file(f), bytes(f.declaration().recordLength) {
    take();
  }
  void take() { std::memcpy(bytes.data(), file.record(), bytes.size()); }
  void restore() const { std::memcpy(file.record(), bytes.data(), bytes.size()); }
  // Compares raw bytes, so a value typed and then typed back to what it was counts as unchanged.
  bool differs() const { return std::memcmp(bytes.data(), file.record(), bytes.size()) != 0; }
  runtime::DataFile& file;
  std::vector<uint8_t> bytes;
};

// The form's own record image. Other windows read the form's file into the shared record buffer
// whenever they page, refresh or fill a drop list, at any moment the form waits (for the person,
// or in a nested event loop). So the record the form edits is its image, not the buffer: each
// synchronous step of the form's own code (an event, a control's read or write) begins by putting
// the image into the buffer and ends by taking the buffer's bytes as the image, which stay in the
// buffer until another window reads there. Steps nest; a nested event loop inside a step (a
// message box, the wait for a lock) takes the image before it runs and puts it back afterwards.
class RecordImage {
 public:
  explicit RecordImage(runtime::DataFile& f) : file_(f), mine_(f.declaration().recordLength) {
    take();
  }
  RecordImage(const RecordImage&) = delete;
  RecordImage& operator=(const RecordImage&) = delete;
  ~RecordImage() { forget(); }

  void enter() {
    if (ended_ || depth_++ > 0) return;
    putBack();
    images().push_back(this);
  }
  void leave() {
    if (ended_ || --depth_ > 0) return;
    take();
    forget();
  }
  // The form has ended: the buffer holds the record as the form left it (its caller reads it)
  // and is the form's no more.
  void end() {
    if (ended_) return;
    if (depth_ == 0) putBack();
    ended_ = true;
    forget();
  }

 private:
  void take() { std::memcpy(mine_.data(), file_.record(), mine_.size()); }
  void putBack() { std::memcpy(file_.record(), mine_.data(), mine_.size()); }
  void forget() {
    auto& all = images();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
  }
  // The images inside a step now, innermost last.
  static std::vector<RecordImage*>& images() {
    static std::vector<RecordImage*> all;
    static const bool hooked = (runtime::SetAroundNestedLoops(
                                    [] {
                                      for (auto it = all.rbegin(); it != all.rend(); ++it)
                                        if ((*it)->loops_++ == 0) (*it)->take();
                                    },
                                    [] {
                                      for (RecordImage* i : all)
                                        if (i->loops_ > 0 && --i->loops_ == 0) i->putBack();
                                    }),
                                true);
    (void)hooked;
    return all;
  }

  runtime::DataFile& file_;
  std::vector<uint8_t> mine_;
  int depth_ = 0;
  int loops_ = 0;  // nested event loops running inside the step
  bool ended_ = false;
};

// One step of the form's own code, its image in the buffer.
struct InStep {
  explicit InStep(RecordImage& i) : image(i) { image.enter(); }
  ~InStep() { image.leave(); }
  InStep(const InStep&) = delete;
  InStep& operator=(const InStep&) = delete;
  RecordImage& image;
};

int32_t longField(runtime::DataFile& f, const std::string& field) {
  return int32_t(runtime::toInteger(f.get(field).value_or(runtime::Value(int64_t{0}))));
}

// One run of a form, phase by phase: start (the request, the files, numbering or the delete
// before any window), window (its events until it closes), save (the write with its one retry
// loop), end (the numbered record removed when not saved, the files released, the response
// handed back, the closing step).
class FormRun {
 public:
  explicit FormRun(FormDefinition d)
      : d_(std::move(d)),
        file_(dataFile(d_.file)),
        numbers_(!d_.idField.empty() && d_.idKey > 0),
        image_(file_) {
    // The controls read and write the form's image, whenever the window calls them.
    for (runtime::ControlDesc& c : d_.window.controls) {
      if (c.use.read)
        c.use.read = [this, read = std::move(c.use.read)] {
          InStep step(image_);
          return read();
        };
      if (c.use.write)
        c.use.write = [this, write = std::move(c.use.write)](const runtime::Value& v) {
          InStep step(image_);
          write(v);
        };
    }
    const std::string_view keyName = positionKey(d_.file);
    positionKey_ = keyName.empty() ? 0 : file_.keyNumber(keyName);
    // Once the transaction holds the files: the form's own step on other records, then its
    // record made the current record again, right before its own write.
    with_ = CompanionWrite{d_.companionFiles, [this](PendingWarning& failure) {
                             if (d_.companion && !d_.companion(request_, failure)) return false;
                             return request_ == Req::Delete || backOnRecord(failure);
                           }};
  }

  runtime::Procedure run() {
    bool opens = false;
    {
      InStep step(image_);
      opens = start();
    }
    if (opens) co_await window();
    image_.end();
    if (!closingStepRuns_) co_return;
    files_.reset();
    Glo.Response = response_;
    if (d_.closingStep) {
      co_await d_.closingStep();
      Glo.Response = response_;
    }
  }

 private:
  // How a cascading write or delete ended: stored, or given up at message 16 or 18 with No
  // (the form closes) or Cancel (back to the form).
  enum class Written { Stored, GaveUp, BackToForm };

  // Start: true when the window opens.
  bool start() {
    request_ = d_.request ? 0 : Glo.Request;
    Glo.Request = 0;
    Glo.Response = 0;
    files_.emplace(d_.files);
    if (d_.request) request_ = d_.request();
    // The cascading update compares the identifier with the one this form began with; the value
    // is this form's own and goes when the form ends.
    RememberLinkValue(d_.file);
    remembered_ = RememberedLinkValue(d_.file);
    saved_.emplace(file_);
    // The record the form changes or deletes, found again by its position when it is written.
    if (request_ != Req::Insert) position_ = file_.position(positionKey_);
    if (request_ == Req::Insert) {
      if (d_.insertDefaults) d_.insertDefaults();
      saved_->take();
      if (numbers_ && !numberAndAdd()) {
        // The form ends at once, cancelled.
        ForgetLinkValue(d_.file);
        Glo.Response = Resp::Cancelled;
        closingStepRuns_ = false;
        return false;
      }
    } else if (request_ == Req::Delete && !d_.deletesInWindow) {
      // Confirmed before any window opens; the form then ends.
      if (ShowWarning(Msg::ConfirmDelete, d_.deleteLine ? d_.deleteLine() : "") ==
              runtime::ButtonOk &&
          writeCascading(true) == Written::Stored) {
        response_ = Resp::Completed;
        if (d_.afterDelete) d_.afterDelete();
      }
      ForgetLinkValue(d_.file);
      return false;
    }
    return true;
  }

  // Numbers a new record (the last identifier + 1, or 1 in an empty file) and adds it; false
  // when that failed and the person gave up (or the last record could not be read).
  bool numberAndAdd() {
    for (int attempts = 0;;) {
      int32_t last = 0;
      int rc = file_.setKey(d_.idKey);
      if (rc == 0) rc = file_.previous();
      if (rc == 0) {
        last = longField(file_, d_.idField);
      } else if (rc != runtime::ErrorCode::NoRecord) {
        ShowWarning(Msg::RecordRetrievalError, displayName(d_.file));
        return false;
      }
      saved_->restore();  // the defaults
      file_.set(d_.idField, runtime::Value(int64_t{last} + 1));
      saved_->take();
      int added = file_.add();
      if (added == runtime::ErrorCode::DuplicateKey && !d_.numberedApartField.empty() &&
          !file_.duplicate(d_.idKey)) {
        file_.set(d_.numberedApartField,
                  runtime::Value("(new record " + std::to_string(last + 1) + ")"));
        added = file_.add();
        saved_->restore();  // the person sees the defaults
      }
      if (added == 0) {
        numbered_ = true;
        numberedId_ = last + 1;
        position_ = file_.position(positionKey_);
        return true;
      }
      if (++attempts < kNumberingAttempts) continue;
      if (ShowWarning(Msg::AutoIncrementError) != runtime::ButtonRetry) return false;
      attempts = 0;
    }
  }

  // Window: the form's events until its window closes.
  runtime::Procedure window() {
    runtime::Window w{d_.window};
    w_ = &w;
    {
      InStep step(image_);
      w.setTitle(request_ == Req::Insert   ? d_.insertMessage
                 : request_ == Req::Change ? d_.changeMessage
                                           : d_.deleteMessage);
      if (request_ == Req::Delete && d_.prepareDelete) d_.prepareDelete(w);
    }
    while (Event e = co_await w.nextEvent()) {
      // Each event is one step of the form's code over its own image; the image leaves the
      // shared buffer again before the form waits for its next event.
      InStep step(image_);
      switch (e.code()) {
        case EventCode::OpenWindow: opened(); break;
        case EventCode::GainFocus:
          if (initialized_) refresh();
          // The window system makes the window active after it has opened: the first field
          // is given the cursor again then, its text selected for typing over.
          if (!activated_) w.select(d_.firstField);
          activated_ = true;
          break;
        case EventCode::Sized:
          if (initialized_) refresh();
          break;
        case EventCode::Rejected:
          BeepRejectedField();
          w.display(e.control());
          break;
        case EventCode::NewSelection:
          if (d_.highlighted && d_.highlighted(w, e.control())) refresh();
          break;
        case EventCode::Accepted: accepted(e.control()); break;
        case EventCode::Completed: save(); break;  // every field valid
        case EventCode::CloseWindow: closing(); break;
        default: break;
      }
    }
    // End: an insert numbered at the start and not saved is removed again.
    InStep step(image_);
    if (numbered_ && !saveCompleted_) removeNumbered();
    ForgetLinkValue(d_.file);
    w_ = nullptr;
  }

  void refresh() {
    if (d_.refresh) d_.refresh(*w_);
    w_->display();
  }

  void opened() {
    if (!initialized_) {
      if (d_.opened && !d_.opened(*w_)) {
        w_->close();
        return;
      }
      refresh();
      initialized_ = true;
    }
    w_->select(d_.firstField);
  }

  void accepted(int control) {
    if (control == d_.okButton) {
      if (request_ == Req::Insert || request_ == Req::Change)
        w_->validateAll();
      else if (request_ == Req::Delete)
        deleteInWindow();
    } else if (control == d_.cancelButton) {
      response_ = Resp::Cancelled;
      w_->close();
    } else if (control == d_.helpButton) {
      runtime::OpenHelpTopic(d_.helpTopic);
    } else if (d_.accepted && d_.accepted(*w_, control)) {
      refresh();
    } else {
      // A tab chosen shows the form afresh.
      for (const runtime::ControlDesc& cd : d_.window.controls)
        if (cd.number == control && cd.type == runtime::ControlType::Sheet) refresh();
    }
  }

  // The writes that go with the record's own: the form's companion, and for a record written
  // over (a change, a numbered insert) the step that finds it again inside the transaction.
  const CompanionWrite* with() const {
    return d_.companion || !position_.empty() ? &*with_ : nullptr;
  }

  // Save: the computations, then the write; the window closes when it is stored.
  void save() {
    if (d_.refuse)
      if (const int field = d_.refuse()) {
        w_->select(field);
        return;
      }
    if (d_.computations) d_.computations();
    if (request_ == Req::Insert) {
      if (InsertRecord(d_.file, numbered_, with()) == 0)
        saveCompleted_ = true;
      else
        w_->select(d_.firstField);
    } else {
      switch (writeCascading(false)) {
        case Written::Stored: saveCompleted_ = true; break;
        case Written::GaveUp:
          response_ = Resp::Cancelled;
          w_->close();
          break;
        case Written::BackToForm: w_->select(d_.firstField); break;
      }
    }
    if (saveCompleted_) {
      response_ = Resp::Completed;
      w_->close();
    }
  }

  // The delete of a form that deletes in its window (OK shows "Delete").
  void deleteInWindow() {
    std::string question = "You selected to Delete this record. Are you sure?";
    if (d_.deleteLine) question += "\n\n" + d_.deleteLine();
    if (runtime::Message(question, "Confirm Delete", runtime::IconExclamation,
                         runtime::ButtonYes | runtime::ButtonNo,
                         runtime::ButtonYes) != runtime::ButtonYes) {
      response_ = Resp::Cancelled;
      w_->close();
      return;
    }
    switch (writeCascading(true)) {
      case Written::Stored:
        response_ = Resp::Completed;
        saveCompleted_ = true;
        if (d_.afterDelete) d_.afterDelete();
        w_->close();
        break;
      case Written::GaveUp: w_->close(); break;
      case Written::BackToForm: refresh(); break;
    }
  }

  // The one retry loop: the record rewritten through the cascading update (or deleted through
  // the cascading delete) under the wait cursor, again as long as the person answers Yes to
  // message 16 (18 for a delete). Each attempt has ended, committed or rolled back, before its
  // message shows. A change is tried again over the record as stored now (another station may
  // have changed it), read again with the person's edits put back into it.
  Written writeCascading(bool deleting) {
    for (;;) {
      int failed;
      {
        runtime::WaitCursor wait;
        PendingWarning gone;
        if (deleting && !backOnRecord(gone)) {
          gone.show();
          failed = 1;
        } else if (deleting) {
          failed = DeleteRecordCascading(d_.file, with());
        } else {
          SetRememberedLinkValue(d_.file, remembered_);
          failed = UpdateRecordCascading(d_.file, with());
        }
      }
      if (failed == 0) return Written::Stored;
      const int answer = ShowWarning(deleting ? Msg::RecordDeleteRetry : Msg::RecordChangeRetry);
      if (answer == runtime::ButtonYes) {
        if (!deleting) {
          readAgainKeepingEdits();
          if (d_.computations) d_.computations();  // over the fields as they are now
        }
        continue;
      }
      return answer == runtime::ButtonNo ? Written::GaveUp : Written::BackToForm;
    }
  }

  // The form's record made the file's current record again before it is written (a change, a
  // numbered insert: inside the write's transaction, once no other station can change it; a
  // delete: just before the cascading delete finds it by its current position): the shared
  // file's current record is wherever another window's read left it. Read by its position, the
  // image kept in the buffer. A change is refused (as a record another station changed) when the
  // record differs from the record as the form read it, or read again after message 16; false
  // with the message in `failure` then, or when the record cannot be read.
  bool backOnRecord(PendingWarning& failure) {
    if (position_.empty()) return true;
    const bool changing = request_ == Req::Change;
    const std::string_view name = displayName(d_.file);
    SavedCopy mine(file_);
    if (changing) file_.watch();
    bool back = true;
    if (file_.fetchPosition(positionKey_, position_) != 0) {
      failure = request_ == Req::Insert ? PendingWarning::of(Msg::RecordInsertError)
                : changing              ? PendingWarning::of(Msg::UpdateOperationError, name)
                                        : PendingWarning::of(Msg::RecordRetrievalError, name);
      back = false;
    } else if (changing && saved_->differs()) {
      failure = PendingWarning::of(Msg::UpdateOperationError, kChangedElsewhere);
      back = false;
    }
    mine.restore();
    return back;
  }

  // The record as another station left it, read again under watch so that the next rewrite
  // may replace it; every field the person edited (differs from the saved copy) keeps the
  // person's value. The saved copy becomes the record as stored now.
  void readAgainKeepingEdits() {
    const std::string position = position_.empty() ? file_.position(positionKey_) : position_;
    SavedCopy mine(file_);
    file_.watch();
    if (position.empty() || file_.fetchPosition(positionKey_, position) != 0) {
      mine.restore();  // gone or unreadable: the next attempt reports it
      return;
    }
    if (d_.reread) d_.reread();
    SavedCopy theirs(file_);
    for (const runtime::FieldDecl& f : file_.declaration().fields) {
      const size_t at = f.offset, n = f.size;
      if (std::memcmp(mine.bytes.data() + at, saved_->bytes.data() + at, n) != 0)
        std::memcpy(file_.record() + at, mine.bytes.data() + at, n);
    }
    saved_->bytes = theirs.bytes;
  }

  // Closing unsaved: message 33 in the forms that confirm unsaved changes.
  void closing() {
    if (saveCompleted_) return;
    if (!d_.confirmsUnsaved || (request_ != Req::Insert && request_ != Req::Change) ||
        !saved_->differs())
      return;
    const int answer = ShowWarning(Msg::UpdateCancelled);
    if (answer == runtime::ButtonYes) {
      w_->keepOpen();
      w_->validateAll();
    } else if (answer == runtime::ButtonCancel) {
      w_->keepOpen();
      w_->select(d_.firstField);
    }
  }

  // Removes the record numbered at the start of an insert that was not saved.
  void removeNumbered() {
    file_.clear();
    file_.set(d_.idField, runtime::Value(int64_t{numberedId_}));
    if (file_.fetch(d_.idKey) == 0) file_.remove();
  }

  FormDefinition d_;
  runtime::DataFile& file_;
  const bool numbers_;
  int32_t request_ = 0;
  int32_t response_ = Resp::Cancelled;
  std::optional<FileUse> files_;
  int32_t remembered_ = 0;
  std::optional<SavedCopy> saved_;
  RecordImage image_;
  int positionKey_ = 0;
  std::string position_;  // of the record changed, deleted or numbered
  bool numbered_ = false;
  int32_t numberedId_ = 0;
  bool saveCompleted_ = false;
  bool closingStepRuns_ = true;
  std::optional<CompanionWrite> with_;  // always made
  runtime::Window* w_ = nullptr;
  bool initialized_ = false;
  bool activated_ = false;
};

}  // namespace

std::string DeletionLine(FileId file, std::string_view record, std::string_view possessive,
                         std::initializer_list<Counted> counted) {
  const DescendantCounts counts = CountDescendants(file);
  std::vector<std::string> parts;
  for (const Counted& c : counted) {
    auto it = counts.find(c.file);
    const int32_t n = it == counts.end() ? 0 : it->second;
    if (n > 0) parts.push_back(std::to_string(n) + " " + (n == 1 ? c.one : c.many));
  }
  const bool none = parts.empty();
  if (none)  // "with no players, games or game lines"
    for (const Counted& c : counted) parts.push_back(c.many);
  const char* joint = none ? " or " : " and ";
  std::string line =
      std::string(record) + ", with " + (none ? std::string("no") : std::string(possessive)) + " ";
  for (size_t i = 0; i < parts.size(); ++i)
    line += (i == 0 ? "" : i + 1 == parts.size() ? joint : ", ") + parts[i];
  return line + ".";
}

runtime::Procedure RunForm(FormDefinition d) {
  FormRun run(std::move(d));
  co_await run.run();
}

}  // namespace app::forms

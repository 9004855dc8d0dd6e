/*
 * Runs a form window over the current record of one file, to insert, change or delete it as the
 * shared request asks, and leaves the outcome in the shared response. RunForm snapshots the record
 * buffer, numbers and adds a new record up front when the form has an identifier key, then handles
 * window events until the window closes. OK leads through validation to the Completed event, where
 * the write happens; the response becomes Completed after a successful write or delete and
 * otherwise stays Cancelled. An insert abandoned after numbering has its record removed again,
 * which must happen while the files are still in use.
 */
#include "app/forms/update_form.h"

#include <cstring>
#include <optional>

#include "app/shell/data_files.h"
#include "app/shell/globals.h"
#include "app/shell/referential_integrity.h"
#include "app/shell/show_warning.h"
#include "platform/runtime/files/file_manager.h"
#include "platform/ui/help.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"

namespace app::forms {

using runtime::Event;
using runtime::EventCode;

namespace {

// Adds tried in a row before the user is asked whether to go on; answering Retry grants the same
// number again.
constexpr int kNumberingAttempts = 3;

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

enum class Numbered { Added, GaveUp };

// Numbers a new record (the last identifier + 1, or 1 in an empty file) and adds it.
Numbered NumberAndAdd(const FormDefinition& d, SavedCopy& saved) {
  // Each pass reads the highest identifier afresh. With 41 as the last, 42 is tried; if that add
  // fails because 42 has meanwhile been taken, the next pass reads 42 and tries 43.
  runtime::DataFile& f = dataFile(d.file);
  for (int attempts = 0;;) {
    int32_t last = 0;
    int rc = f.setKey(d.idKey);
    if (rc == 0) rc = f.previous();
    if (rc == 0) {
      // NoRecord leaves `last` at 0, so an empty file starts at 1; another read error gives up
      // before anything is added.
      last = int32_t(runtime::toInteger(f.get(d.idField).value_or(runtime::Value(int64_t{0}))));
    } else if (rc != runtime::ErrorCode::NoRecord) {
      ShowWarning(35, displayName(d.file));
      return Numbered::GaveUp;
    }
    // Reading the last record has overwritten the buffer, so without this the new record would
    // start as a copy of that one.
    saved.restore();  // the defaults
    f.set(d.idField, runtime::Value(int64_t{last} + 1));
    // Taken after the number is set, so the identifier does not later count as an unsaved edit.
    saved.take();
    if (f.add() == 0) return Numbered::Added;
    if (++attempts < kNumberingAttempts) continue;
    if (ShowWarning(25) != runtime::ButtonRetry) return Numbered::GaveUp;
    attempts = 0;
  }
}

// Removes the record numbered at the start of an insert that was not saved.
void RemoveNumbered(const FormDefinition& d, int32_t id) {
  // Finds the record by identifier and removes the stored one. The buffer is cleared and reloaded
  // on the way, so values typed into it are lost; if the fetch fails, nothing is removed.
  runtime::DataFile& f = dataFile(d.file);
  f.clear();
  f.set(d.idField, runtime::Value(int64_t{id}));
  if (f.fetch(d.idKey) == 0) f.remove();
}

}  // namespace

// Describes the first unique key that the buffer's values would duplicate, or returns empty text
// if there is none. Keys are numbered from 1, hence index 0 is tested as key 1.
std::string DuplicatedKey(FileId file) {
  runtime::DataFile& f = dataFile(file);
  const auto& keys = f.declaration().keys;
  for (size_t k = 0; k < keys.size(); ++k) {
    if (keys[k].flags & KeyFlags::AllowsDuplicates) continue;
    if (f.duplicate(int(k) + 1)) return keys[k].description;
  }
  return {};
}

// The definition is taken by value because a coroutine keeps its own copy of such a parameter; a
// reference could dangle once the form waits for an event.
runtime::Procedure RunForm(FormDefinition d) {
  // Start: the request; the response starts cancelled.
  const int32_t request = Glo.Request;
  int32_t response = Resp::Cancelled;
  Glo.Request = 0;
  Glo.Response = 0;
  // Optional so that the files can be released before the closing step instead of when the
  // coroutine ends.
  std::optional<FileUse> files;
  files.emplace(d.files);
  runtime::DataFile& file = dataFile(d.file);
  // The cascading update compares the identifier with the one this form began with; the value
  // is this form's own and goes when the form ends.
  RememberLinkValue(d.file);
  const int32_t remembered = rememberedLinkValue(d.file);
  SavedCopy saved(file);
  const bool numbers = !d.idField.empty() && d.idKey > 0;
  bool numbered = false;
  int32_t numberedId = 0;
  bool saveCompleted = false;

  // Cleanup of the window route; the routes that return earlier forget the link value themselves.
  // `numbered` is set by an insert alone, so a cancelled change or delete removes nothing here.
  auto end = [&] {
    if (numbered && !saveCompleted) RemoveNumbered(d, numberedId);
    ForgetLinkValue(d.file);
  };

  if (request == Req::Insert) {
    if (d.insertDefaults) d.insertDefaults();
    // The defaults become the baseline, so closing an untouched new form raises no question about
    // unsaved changes.
    saved.take();
    if (numbers) {
      if (NumberAndAdd(d, saved) == Numbered::GaveUp) {
        ForgetLinkValue(d.file);
        Glo.Response = Resp::Cancelled;
        co_return;
      }
      numbered = true;
      numberedId =
          int32_t(runtime::toInteger(file.get(d.idField).value_or(runtime::Value(int64_t{0}))));
    }
  } else if (request == Req::Delete && !d.deletesInWindow) {
    // Confirmed before any window opens; the form then ends.
    if (ShowWarning(32) == runtime::ButtonOk) {
      // Repeats while the user answers Yes; another answer leaves the response cancelled.
      for (;;) {
        int failed;
        {
          // The inner block ends the wait cursor before a warning can open.
          runtime::WaitCursor wait;
          failed = DeleteRecordCascading(d.file);
        }
        if (failed == 0) {
          response = Resp::Completed;
          if (d.afterDelete) d.afterDelete();
          break;
        }
        if (ShowWarning(18) != runtime::ButtonYes) break;
      }
    }
    ForgetLinkValue(d.file);
    files.reset();
    Glo.Response = response;
    if (d.closingStep) {
      co_await d.closingStep();
      // Set again because procedures run by the closing step may have changed the shared response.
      Glo.Response = response;
    }
    co_return;
  }

  {
    // The enclosing block destroys the window before the files are released.
    runtime::Window w{d.window};
    w.setTitle(request == Req::Insert   ? d.insertMessage
               : request == Req::Change ? d.changeMessage
                                        : d.deleteMessage);
    if (request == Req::Delete && d.prepareDelete) d.prepareDelete(w);
    bool initialized = false;
    bool activated = false;
    auto refresh = [&] {
      if (d.refresh) d.refresh(w);
      w.display();
    };
    auto undoStep = [&] {
      if (d.undoCompanionStep) d.undoCompanionStep();
    };
    // The delete of a form that deletes in its window (OK shows "Delete").
    auto deleteInWindow = [&] {
      if (runtime::Message("You selected to Delete this record. Are you sure?", "Confirm Delete",
                           runtime::IconExclamation, runtime::ButtonYes | runtime::ButtonNo,
                           runtime::ButtonYes) != runtime::ButtonYes) {
        response = Resp::Cancelled;
        w.close();
        return;
      }
      // A companion step that returns false leaves the window open with nothing deleted. It runs
      // once, outside the retry loop, so a failure that is not retried has to undo it.
      if (d.companionStep && !d.companionStep(request)) return;
      for (;;) {
        int failed;
        {
          runtime::WaitCursor wait;
          failed = DeleteRecordCascading(d.file);
        }
        if (failed == 0) {
          response = Resp::Completed;
          saveCompleted = true;
          if (d.afterDelete) d.afterDelete();
          w.close();
          return;
        }
        // Yes tries again, No undoes the companion step and closes, and a further answer undoes it
        // but keeps the window open.
        const int answer = ShowWarning(18);
        if (answer == runtime::ButtonYes) continue;
        undoStep();
        if (answer == runtime::ButtonNo)
          w.close();
        else
          refresh();
        return;
      }
    };
    while (Event e = co_await w.nextEvent()) {
      switch (e.code()) {
        case EventCode::OpenWindow:
          if (!initialized) {
            // When `opened` refuses, the window closes with the response still cancelled, and
            // `initialized` stays false so later events do not refresh it.
            if (d.opened && !d.opened(w)) {
              w.close();
              break;
            }
            refresh();
            initialized = true;
          }
          w.select(d.firstField);
          break;
        case EventCode::GainFocus:
          if (initialized) refresh();
          // The window system makes the window active after it has opened: the first field
          // is given the cursor again then, its text selected for typing over.
          if (!activated) w.select(d.firstField);
          activated = true;
          break;
        case EventCode::Sized:
          if (initialized) refresh();
          break;
        case EventCode::Rejected:
          runtime::Beep(150, 16);
          w.display(e.control());
          break;
        case EventCode::Accepted:
          // OK on an insert or change writes nothing itself: it starts validation, and the
          // Completed case does the saving.
          if (e.control() == d.okButton) {
            if (request == Req::Insert || request == Req::Change)
              w.validateAll();
            else if (request == Req::Delete)
              deleteInWindow();
          } else if (e.control() == d.cancelButton) {
            response = Resp::Cancelled;
            w.close();
          } else if (e.control() == d.helpButton) {
            runtime::OpenHelpTopic(d.helpTopic);
          } else if (d.accepted && d.accepted(w, e.control())) {
            refresh();
          } else {
            // A tab chosen shows the form afresh.
            for (const runtime::ControlDesc& cd : d.window.controls)
              if (cd.number == e.control() && cd.type == runtime::ControlType::Sheet) refresh();
          }
          break;
        case EventCode::Completed: {
          // Every field valid: the computations, then the write.
          if (d.computations) d.computations();
          if (d.companionStep && !d.companionStep(request)) {
            w.select(d.firstField);
            break;
          }
          if (request == Req::Insert) {
            // A numbered insert is already in the file, so it is rewritten; adding it would repeat
            // its own identifier.
            const int rc = numbered ? file.rewrite() : file.add();
            if (rc == 0) {
              saveCompleted = true;
            } else if (rc == runtime::ErrorCode::DuplicateKey) {
              // The message names the game's error: the team is put back after it.
              ShowWarning(24, DuplicatedKey(d.file));
              undoStep();
              w.select(d.firstField);
            } else {
              ShowWarning(14);
              undoStep();
              w.select(d.firstField);
            }
          } else {
            for (;;) {
              int failed;
              {
                runtime::WaitCursor wait;
                // The remembered value is shared and may have changed while the window was open,
                // so this form's own is put back before each try.
                setRememberedLinkValue(d.file, remembered);
                failed = UpdateRecordCascading(d.file);
              }
              if (failed == 0) {
                saveCompleted = true;
                break;
              }
              const int answer = ShowWarning(16);
              if (answer == runtime::ButtonYes) continue;
              undoStep();
              if (answer == runtime::ButtonNo) {
                response = Resp::Cancelled;
                w.close();
              } else {
                w.select(d.firstField);
              }
              break;
            }
          }
          // Failed writes fall through with the window still open, unless the user chose to close
          // it.
          if (saveCompleted) {
            response = Resp::Completed;
            w.close();
          }
          break;
        }
        case EventCode::CloseWindow:
          // A close that follows a successful save or delete needs no question.
          if (saveCompleted) break;
          if (d.confirmsUnsaved && (request == Req::Insert || request == Req::Change) &&
              saved.differs()) {
            const int answer = ShowWarning(33);
            // Yes holds the window open and validates; if the fields pass, Completed saves and
            // closes it. Cancel returns to the first field, and No lets the close go on, dropping
            // the edits.
            if (answer == runtime::ButtonYes) {
              w.keepOpen();
              w.validateAll();
            } else if (answer == runtime::ButtonCancel) {
              w.keepOpen();
              w.select(d.firstField);
            }
          }
          break;
        default: break;
      }
    }
    // Must come before the files are released, since it may still fetch and remove the numbered
    // record.
    end();
  }
  files.reset();
  Glo.Response = response;
  if (d.closingStep) {
    co_await d.closingStep();
    Glo.Response = response;
  }
}

}  // namespace app::forms

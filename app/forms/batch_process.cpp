#include "app/forms/batch_process.h"

#include <cstdio>

#include "app/forms/form_controls.h"
#include "app/shell/data_files.h"
#include "app/shell/globals.h"
#include "app/shell/show_warning.h"
#include "platform/runtime/files/error_texts.h"
#include "platform/ui/window.h"

namespace app::forms {

using runtime::EventCode;

runtime::WindowDesc ProgressWindow() {
  runtime::WindowDesc d = FormWindow("Processing Records", {0, 0, 180, 76});
  runtime::ControlDesc bar =
      Control(Progress::Bar, runtime::ControlType::Progress, "", {8, 8, 164, 12}, "Progress");
  d.controls.push_back(bar);
  d.controls.push_back(
      Control(Progress::Status, runtime::ControlType::Prompt, "", {8, 24, 164, 10}));
  d.controls.push_back(
      Control(Progress::Percent, runtime::ControlType::Prompt, PercentText(0), {8, 36, 164, 10}));
  runtime::ControlDesc cancel =
      Button(Progress::Cancel, "Cancel", {65, 54, 50, 15}, "Cancel the process", "Cancel");
  cancel.cancelButton = true;
  cancel.defaultButton = true;
  d.controls.push_back(cancel);
  // Ticks as often as the timer goes; a tick handles its share of rows.
  d.timer = 1;
  return d;
}

std::string PercentText(int percent) {
  char text[8];
  std::snprintf(text, sizeof text, "%3d", percent);
  return std::string(text) + "% Completed";
}

namespace {

std::chrono::milliseconds gTickShare{20};

// One run's state and its window.
class BatchRun {
 public:
  explicit BatchRun(BatchDefinition& d) : d_(d), w_(ProgressWindow()) {}

  runtime::Procedure run() {
    toProcess_ = d_.start ? d_.start() : 0;
    if (d_.send) d_.send("QUICKSCAN=on");
    while (runtime::Event e = co_await w_.nextEvent()) {
      if (ended_) continue;  // the close is on its way
      switch (e.code()) {
        case EventCode::OpenWindow: opened(); break;
        case EventCode::Timer:
          if (rowsDone_)
            completed();
          else
            tick();
          break;
        case EventCode::Accepted:
          if (e.control() == Progress::Cancel) end(Resp::Cancelled);
          break;
        default: break;
      }
    }
    if (d_.send) d_.send("QUICKSCAN=off");
    Glo.Response = response_ ? response_ : Resp::Cancelled;
  }

 private:
  enum class Read { Row, End, Failed };

  void opened() {
    w_.setTitle(d_.title);
    if (d_.open() != 0) ShowWarning(Msg::ViewOpenError);
    switch (read()) {
      case Read::Row:
        tick();
        break;  // the first share at once, not a timer period later
      // No rows: nothing to walk; what the process does at the end of its rows still holds.
      case Read::End:
        if (!d_.rowsEnded()) ShowWarning(Msg::ProcessError, "Put", "Process:View");
        end(Resp::Cancelled);
        break;
      case Read::Failed: end(Resp::Cancelled); break;
    }
  }

  void tick() {
    const auto began = std::chrono::steady_clock::now(), until = began + gTickShare;
    do {
      for (int cycle = 0; cycle < kRowsPerCycle; ++cycle) {
        if (!d_.step()) {
          ShowWarning(Msg::ProcessError, "Put", "Process:View");
          return end(Resp::Completed);
        }
        switch (read()) {
          case Read::Row: continue;
          // What the process does at the end of its rows comes in a tick of its own.
          // What the process does at the end of its rows: at once while the tick has used
          // little of its share, else in a tick of its own.
          case Read::End:
            if (std::chrono::steady_clock::now() < began + gTickShare / 5) return completed();
            rowsDone_ = true;
            return;
          case Read::Failed: return end(Resp::Completed);
        }
      }
    } while (std::chrono::steady_clock::now() < until);
  }

  // Step 5: the next row, counted; a read error other than the end shows message 35.
  Read read() {
    int rc = d_.next();
    if (rc == runtime::ErrorCode::NoRecord) return Read::End;
    if (rc != 0) {
      ShowWarning(Msg::RecordRetrievalError, d_.fileName);
      return Read::Failed;
    }
    ++processed_;
    if (percent_ < 100 && toProcess_ > 0)
      showPercent(int(std::min<int64_t>(100, int64_t(processed_) * 100 / toProcess_)));
    return Read::Row;
  }

  void showPercent(int percent) {
    if (percent == percent_) return;
    percent_ = percent;
    w_.setProgress(Progress::Bar, percent);
    w_.setText(Progress::Percent, PercentText(percent));
  }

  void completed() {
    if (!d_.rowsEnded()) ShowWarning(Msg::ProcessError, "Put", "Process:View");
    showPercent(100);
    w_.setText(Progress::Percent, "Process Completed");
    end(Resp::Completed);
  }

  void end(int32_t response) {
    ended_ = true;
    response_ = response;
    w_.setTimer(0);
    w_.close();
  }

  BatchDefinition& d_;
  runtime::Window w_;
  int32_t toProcess_ = 0, processed_ = 0;
  int percent_ = 0;
  int32_t response_ = 0;
  bool rowsDone_ = false;
  bool ended_ = false;
};

}  // namespace

std::chrono::milliseconds TickShare() { return gTickShare; }
void SetTickShare(std::chrono::milliseconds share) { gTickShare = share; }

runtime::Procedure RunBatch(BatchDefinition d) {
  FileUse files(d.files);
  BatchRun run(d);
  co_await run.run();
}

}  // namespace app::forms

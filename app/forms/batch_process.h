// The batch process the clearing and totalling processes share: a progress window over a walk
// of rows, a few rows at each tick of its timer, with Cancel.
//
//   Start     the files taken into use, the rows to process counted once, the progress window
//             "Processing Records" opened (its bar, an empty status line, "0% Completed",
//             Cancel) and "QUICKSCAN=on" sent to the walked files. Once the window shows it takes
//             the process's title, the rows are opened (message 36 when they cannot be, and the
//             run goes on) and the first row is read: none ends the run at once, cancelled.
//   Ticks     each tick handles rows in cycles of 25 (the row step, then the next row), and goes
//             on with further cycles while the tick has used less than its share of time, so
//             that a long walk keeps the window answering Cancel and repainting between ticks
//             without taking longer than the plain walk. The bar and the percent text follow
//             the rows handled against the rows to process.
//   End       the end of the rows runs the process's closing step (the write of a recount; in a
//             tick of its own when the tick that reached the end has used its share), shows
//             "Process Completed" and closes the window, completed; a read error shows
//             message 35 naming the file and ends the run (cancelled on the first row, completed
//             later) without the closing step; a row step or closing step that cannot write shows
//             message 31 ("Put", "Process:View") and ends completed. Cancel ends the run at once,
//             cancelled. "QUICKSCAN=off" is sent, the files released, and the response left in
//             Glo:Response.
//
// A process is a BatchDefinition: its title, files, rows, row step and closing step.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/dictionary/dictionary.h"
#include "platform/ui/procedure.h"
#include "platform/ui/window_description.h"

namespace app::forms {

struct BatchDefinition {
  std::string title;          // "Updating Player Stats"
  std::vector<FileId> files;  // taken into use while the run lasts
  std::string fileName;       // named in message 35: "Roster"
  // Driver texts for the walked files ("QUICKSCAN=on", "QUICKSCAN=off").
  std::function<void(std::string_view text)> send;
  // Once the files are in use: opens what the walk needs and gives the rows to process.
  std::function<int32_t()> start;
  std::function<int()> open;  // the rows at their start: 0 or the error
  std::function<int()> next;  // the next row: 0, 33 after the last, or the error
  // The row step on the row just read; false: its record could not be put.
  std::function<bool()> step;
  // At the end of the rows (also when there were none); false: what it writes could not be put.
  std::function<bool()> rowsEnded;
};

// The definition is taken by value: the coroutine keeps its own copy while it waits.
runtime::Procedure RunBatch(BatchDefinition d);

// The progress window as data, and its controls.
runtime::WindowDesc ProgressWindow();
namespace Progress {
enum : int { Bar = 1, Status, Percent, Cancel };
}
// The percent text: the percentage right-aligned in three places and "% Completed".
std::string PercentText(int percent);

// Rows per cycle, and the time a tick may go on with further cycles (20 ms unless set; 0: one
// cycle per tick).
inline constexpr int kRowsPerCycle = 25;
std::chrono::milliseconds TickShare();
void SetTickShare(std::chrono::milliseconds share);

}  // namespace app::forms

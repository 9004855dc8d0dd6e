// browse_bench: what a list window costs on a small and on a large file. The seasons list runs
// its engine over a SEASON file of 100 and of 100,000 records; for a page down, a locate (a
// typed digit) and a gain of focus it counts the records the list reads and times the
// operation, and prints both files side by side with their ratio. A list reads a page and a
// few records whatever the file's size: the ratio of the large file to the small one stays
// near 1.
//
//   QT_QPA_PLATFORM=offscreen build/default/bench/browse_bench [--dir DIR] [--large N] [--ops N]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <QApplication>

#include "app/browse/browse_list.h"
#include "app/browse/view_seasons.h"
#include "app/dictionary/record_buffers.h"
#include "app/shell/data_files.h"
#include "app/shell/globals.h"
#include "bench/bench_support.h"
#include "platform/runtime/files/file_manager.h"
#include "platform/ui/window.h"

namespace {

namespace fs = std::filesystem;
using benchsupport::Clock;
using benchsupport::seconds;

struct Figures {
  double pageDownReads = 0, pageDownMicros = 0;
  double locateReads = 0, locateMicros = 0;
  double focusReads = 0, focusMicros = 0;
  int page = 0;
  int32_t records = 0;
};

// A SEASON file of n seasons in `dir` (years 1000.. by description), added in stream batches.
void Fill(const fs::path& dir, int n) {
  fs::create_directories(dir);
  fs::current_path(dir);
  app::initialiseGlobals();
  app::OpenDataFile(app::FileId::Season);
  runtime::DataFile& f = app::dataFile(app::FileId::Season);
  f.beginStream();
  for (int i = 1; i <= n; ++i) {
    app::SEA.SEASYSID = i;
    app::SEA.YEAR = std::to_string(1000 + i % 9000);
    app::SEA.DESCRIPTION = "Season " + std::to_string(i);
    app::SEA.FULLDESC = app::SEA.YEAR.clipped() + " " + app::SEA.DESCRIPTION.clipped();
    if (f.add() != 0) benchsupport::die("browse_bench", "add failed: " + f.lastError().text);
    if (i % 5000 == 0) {
      f.endStream();
      f.beginStream();
    }
  }
  f.endStream();
  app::resetDataFiles();
}

Figures Measure(const fs::path& dir, int ops) {
  fs::current_path(dir);
  app::initialiseGlobals();
  app::FileUse files{app::FileId::Config, app::FileId::Season};
  app::browse::BrowseDefinition def = app::SeasonsBrowse();
  runtime::Window w{def.window};
  app::browse::WindowState state;
  app::browse::BrowseList list(w, def.lists.front(), state);
  list.RefreshWindow();  // the first page
  const int listControl = def.lists.front().list;
  Figures out;
  out.page = w.visibleRows(def.lists.front().list);
  out.records = app::dataFile(app::FileId::Season).records();
  // Page downs from the top, five at a time (the small file has nine pages), so that no page
  // down meets the end of the records; the scroll back to the top is not counted.
  long pageReads = 0;
  double pageSeconds = 0;
  for (int i = 0; i < ops; ++i) {
    if (i % 5 == 0) list.handle(runtime::Event(runtime::EventCode::ScrollTop, listControl));
    const long before = list.recordsRead();
    auto t = Clock::now();
    list.handle(runtime::Event(runtime::EventCode::PageDown, listControl));
    pageSeconds += seconds(t);
    pageReads += list.recordsRead() - before;
  }
  out.pageDownMicros = pageSeconds * 1e6 / ops;
  out.pageDownReads = double(pageReads) / ops;
  long reads = 0;
  Clock::time_point t0;

  const char digits[] = "1234567891";
  reads = list.recordsRead();
  t0 = Clock::now();
  for (int i = 0; i < ops; ++i)
    list.handle(runtime::Event(runtime::EventCode::AlertKey, listControl)
                    .withKey(runtime::AlertKeyCode::Character, std::string(1, digits[i % 10])));
  out.locateMicros = seconds(t0) * 1e6 / ops;
  out.locateReads = double(list.recordsRead() - reads) / ops;

  reads = list.recordsRead();
  t0 = Clock::now();
  for (int i = 0; i < ops; ++i) {
    state.forceRefresh = true;
    list.RefreshWindow();
  }
  out.focusMicros = seconds(t0) * 1e6 / ops;
  out.focusReads = double(list.recordsRead() - reads) / ops;
  return out;
}

void Row(const char* what, const char* unit, double small, double large) {
  std::printf("%-14s %-16s %12.1f %12.1f %8.2f\n", what, unit, small, large,
              small > 0 ? large / small : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  int qtArgc = 1;
  QApplication app(qtArgc, argv);
  fs::path dir = fs::temp_directory_path() / "browse-bench";
  int large = 100000, ops = 200;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--dir"))
      dir = argv[i + 1];
    else if (!std::strcmp(argv[i], "--large"))
      large = std::atoi(argv[i + 1]);
    else if (!std::strcmp(argv[i], "--ops"))
      ops = std::max(1, std::atoi(argv[i + 1]));
  }
  fs::remove_all(dir);
  const fs::path smallDir = dir / "small", largeDir = dir / "large";
  auto t0 = Clock::now();
  Fill(smallDir, 100);
  Fill(largeDir, large);
  std::printf(
      "browse_bench: seasons list, files of 100 and %d seasons filled in %.1f s, %d operations "
      "each\n",
      large, seconds(t0), ops);
  const Figures s = Measure(smallDir, ops);
  const Figures l = Measure(largeDir, ops);
  std::printf("records in the files: %d and %d; rows per page: %d\n\n", s.records, l.records,
              s.page);
  std::printf("%-14s %-16s %12s %12s %8s\n", "operation", "per operation", "100",
              std::to_string(large).c_str(), "ratio");
  Row("page down", "records read", s.pageDownReads, l.pageDownReads);
  Row("", "microseconds", s.pageDownMicros, l.pageDownMicros);
  Row("locate", "records read", s.locateReads, l.locateReads);
  Row("", "microseconds", s.locateMicros, l.locateMicros);
  Row("gain of focus", "records read", s.focusReads, l.focusReads);
  Row("", "microseconds", s.focusMicros, l.focusMicros);
  fs::current_path(dir.parent_path());
  fs::remove_all(dir);
  return 0;
}

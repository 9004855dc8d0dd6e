// What the benchmarks of the program's windows share: a sample league made in a folder and the
// program's frame started on it offscreen, the event loop turned until something holds, a
// window found by its title, the longest wait of the event loop while something runs, and the
// medians of the runs printed beside their goal.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <QApplication>
#include <QTimer>

#include "app/sample/sample_league.h"
#include "app/shell/data_files.h"
#include "app/shell/frame/main_frame.h"
#include "app/shell/globals.h"
#include "bench/bench_support.h"
#include "platform/ui/message_box.h"
#include "platform/ui/procedure.h"
#include "platform/ui/window.h"

namespace programbench {

using benchsupport::Clock;
using benchsupport::seconds;

inline const char*& benchName() {
  static const char* name = "bench";
  return name;
}

[[noreturn]] inline void Die(const std::string& what) { benchsupport::die(benchName(), what); }

// Turns the event loop until `done` holds; ends the benchmark after `ms` milliseconds.
template <typename Done>
void Turn(const Done& done, int ms = 60000) {
  const auto t0 = Clock::now();
  while (!done()) {
    if (seconds(t0) * 1000 > ms) Die("timed out");
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
}

inline runtime::Window* Titled(const std::string& title) {
  for (runtime::Window* w : runtime::OpenWindows())
    if (w->title() == title) return w;
  return nullptr;
}

inline const char* kFrameTitle = "Plateboard For Windows V2.0";

// The longest time the event loop went without a turn while the object lived: a timer of no
// interval fires at every turn.
class LoopWatch {
 public:
  LoopWatch() : last_(Clock::now()) {
    timer_.setInterval(0);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      const auto now = Clock::now();
      longestMs_ =
          std::max(longestMs_, std::chrono::duration<double, std::milli>(now - last_).count());
      last_ = now;
    });
    timer_.start();
  }
  void restart() { last_ = Clock::now(), longestMs_ = 0; }
  double longestMs() const { return longestMs_; }

 private:
  QTimer timer_;
  Clock::time_point last_;
  double longestMs_ = 0;
};

// The program on a sample league in `dir` (made anew): the league written, the folder the
// current directory, every message box answered with its default, the frame started. Undone
// by the destructor, which also removes the folder.
class ProgramOnLeague {
 public:
  ProgramOnLeague(const std::filesystem::path& dir, const app::LeagueSize& size) : dir_(dir) {
    std::filesystem::remove_all(dir);
    std::string error;
    const auto t0 = Clock::now();
    if (!app::makeSampleLeague(dir, size, &counts, &error)) Die(error);
    made = seconds(t0);
    std::filesystem::current_path(dir);
    app::initialiseGlobals();
    runtime::SetResponder(&responder_);
  }
  void startFrame() {
    runtime::Start([] { return app::Main(); });
    Turn([] { return Titled(kFrameTitle) != nullptr; });
  }
  ~ProgramOnLeague() {
    if (runtime::Window* frame = Titled(kFrameTitle)) frame->close();
    Turn([] { return runtime::StartedProcedures() == 0; });
    runtime::SetResponder(nullptr);
    app::resetDataFiles();
    std::filesystem::current_path(dir_.parent_path());
    std::filesystem::remove_all(dir_);
  }
  ProgramOnLeague(const ProgramOnLeague&) = delete;
  ProgramOnLeague& operator=(const ProgramOnLeague&) = delete;

  app::LeagueCounts counts;
  double made = 0;  // seconds the league took to make

 private:
  std::filesystem::path dir_;
  runtime::Responder responder_;
};

// The figures of the runs: the window's time, the plain loop's, and the longest wait.
struct Medians {
  std::vector<double> window, plain, waits;
  void add(double windowSeconds, double plainSeconds, double waitMs) {
    window.push_back(windowSeconds), plain.push_back(plainSeconds), waits.push_back(waitMs);
  }
  // The medians under `heading`, the window's line named `windowLabel`, the plain one's
  // `plainLabel`, then their ratio and the longest wait against its goal of 50 ms.
  void print(const std::string& heading, const char* windowLabel, const char* plainLabel) const {
    using benchsupport::median;
    std::vector<double> ratios;
    for (size_t i = 0; i < window.size(); ++i) ratios.push_back(plain[i] / window[i]);
    std::printf("\n%s\n", heading.c_str());
    std::printf("%-44s %10.2f ms\n", windowLabel, median(window) * 1000);
    std::printf("%-44s %10.2f ms\n", plainLabel, median(plain) * 1000);
    std::printf("%-44s %10.2f\n", "plain / window", median(ratios));
    std::printf("%-44s %10.1f ms  (goal: under 50 ms; longest of all runs %.1f ms)\n",
                "longest wait of the event loop", median(waits),
                *std::max_element(waits.begin(), waits.end()));
  }
};

}  // namespace programbench

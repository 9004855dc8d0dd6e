// Window procedures are coroutines on the one GUI thread.
//
// The program expects every window to run its own event loop on its own thread. Here each
// procedure is a coroutine: it runs until it waits for its window's next event, and the Qt
// event loop resumes it (from a queued call, so each event starts from the top of the loop)
// when one arrives. A "thread" is a logical number the runtime gives each started procedure;
// the window list and the come-to-front notification use it. Nothing runs in parallel, so
// the program's globals, record buffers and use counts need no locks.
//
//   "calls and waits"          co_await UpdateGames();
//   "starts on a new thread"   Start(TeamHitRpt);     // nobody waits for it
#pragma once
#include <cstdint>
#include <functional>
#include <string_view>

#include <QCoro/QCoroTask>

#include "platform/ui/event.h"

namespace runtime {

using Procedure = QCoro::Task<>;
using ProcedureFunction = std::function<Procedure()>;

// Starts `procedure` on a new thread and returns the thread's number (1, 2, 3, ...). The
// stack size is accepted for the program's sake and has no meaning here. The procedure runs
// until it first waits; the caller does not wait for it.
int32_t Start(ProcedureFunction procedure, int32_t stackSize = 0);

// The number of the thread whose procedure is running now (0 outside every procedure).
int32_t CurrentThread();

// Started procedures that have not returned yet.
int StartedProcedures();

// Posts `event` to the top window of `thread` (the window its procedure is waiting on).
// False when that thread has no open window: the event is lost.
bool PostToThread(int32_t thread, EventCode event);

// Posts the close event to every open window, in the order they were opened, except `except`.
class Window;
void CloseAllWindows(const Window* except = nullptr);

// Runs the application: `main` on thread 1 and the Qt event loop until it returns; then
// every window still open is closed (each running its own closing steps) and, once every
// started procedure has returned, the loop stops. Returns the event loop's exit code.
int RunMain(ProcedureFunction main);

// Ends the application with a final message: the message is shown (an OK box) and written
// to standard error, then the process ends at once with exit status 1, without running any
// further window code.
[[noreturn]] void EndApplication(std::string_view finalMessage);

// A nested event loop (a message box, a popup menu, the wait for a lock another station holds)
// lets other procedures run in the middle of the procedure that opened it. A procedure that has
// lent something shared to one synchronous step of its own (a form's record image in the shared
// record buffer) takes it back while the loop runs: `leaving` is called before every nested loop
// and `back` after it. One pair for the program; a loop inside a loop calls them again.
void SetAroundNestedLoops(std::function<void()> leaving, std::function<void()> back);
// Placed around a nested loop: `leaving` when made, `back` when it goes.
class NestedLoop {
 public:
  NestedLoop();
  ~NestedLoop();
  NestedLoop(const NestedLoop&) = delete;
  NestedLoop& operator=(const NestedLoop&) = delete;
};

// Makes `thread` the running thread while the object lives (the runtime resumes a procedure
// inside one).
class ThreadScope {
 public:
  explicit ThreadScope(int32_t thread);
  ~ThreadScope();
  ThreadScope(const ThreadScope&) = delete;
  ThreadScope& operator=(const ThreadScope&) = delete;

 private:
  int32_t saved_;
};

}  // namespace runtime

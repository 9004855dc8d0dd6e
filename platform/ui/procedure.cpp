#include "platform/ui/procedure.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include <QCoreApplication>
#include <QMetaObject>

#include "platform/ui/message_box.h"
#include "platform/ui/window.h"
#include "platform/windowlist/window_list.h"

namespace runtime {

namespace {

// The procedure state of the process. Procedures are coroutines on the GUI thread and never
// run in parallel, so none of this needs a lock.
int32_t g_current = 0;     // the thread whose procedure is running
int32_t g_lastThread = 0;  // the last number given
int g_live = 0;            // started procedures not yet returned
bool g_mainEnded = false;  // RunMain's procedure has returned

void QuitWhenAllEnded() {
  if (g_mainEnded && g_live == 0)
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
}

// The body of a started thread: the procedure, then the bookkeeping of its end.
QCoro::Task<> RunThread(ProcedureFunction procedure) {
  try {
    co_await procedure();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "A procedure ended with an unexpected error: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "A procedure ended with an unexpected error\n");
  }
  --g_live;
  QuitWhenAllEnded();
}

}  // namespace

ThreadScope::ThreadScope(int32_t thread) : saved_(g_current) { g_current = thread; }
ThreadScope::~ThreadScope() { g_current = saved_; }

namespace {
std::function<void()> g_leaving, g_back;
}  // namespace

void SetAroundNestedLoops(std::function<void()> leaving, std::function<void()> back) {
  g_leaving = std::move(leaving);
  g_back = std::move(back);
}
NestedLoop::NestedLoop() {
  if (g_leaving) g_leaving();
}
NestedLoop::~NestedLoop() {
  if (g_back) g_back();
}

int32_t CurrentThread() { return g_current; }
int StartedProcedures() { return g_live; }

int32_t Start(ProcedureFunction procedure, int32_t /*stackSize*/) {
  static const bool installed =
      (setThreadNumberSource(&CurrentThread), true);  // for the window list
  (void)installed;
  int32_t thread = ++g_lastThread;
  ++g_live;
  ThreadScope scope(thread);
  // Started eagerly; the task may be dropped: its frame frees itself when the procedure ends.
  RunThread(std::move(procedure));
  return thread;
}

bool PostToThread(int32_t thread, EventCode event) {
  Window* w = TopWindow(thread);
  if (!w) return false;
  w->post(event);
  return true;
}

void CloseAllWindows(const Window* except) {
  for (Window* w : OpenWindows())
    if (w != except) w->close();
}

int RunMain(ProcedureFunction main) {
  g_mainEnded = false;
  Start([main = std::move(main)]() -> Procedure {
    co_await main();
    g_mainEnded = true;
    CloseAllWindows();  // each remaining window runs its own closing steps
  });
  QuitWhenAllEnded();
  return QCoreApplication::exec();
}

void EndApplication(std::string_view finalMessage) {
  std::string text(finalMessage);
  std::string caption = QCoreApplication::applicationName().toStdString();
  Message(text, caption, IconExclamation, ButtonOk, ButtonOk);
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(nullptr);
  std::_Exit(1);
}

}  // namespace runtime

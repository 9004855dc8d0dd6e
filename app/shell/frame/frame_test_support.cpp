#include "app/shell/frame/frame_test_support.h"

#include <QApplication>
#include <QDir>

#include "app/shell/data_files.h"
#include "app/shell/frame/startup.h"
#include "app/shell/window_memory.h"
#include "tests/support/offscreen_main.h"

namespace app::testing {

namespace {

// The frame's tests run as the program does: the runtime's services installed, and the program
// ending only when its procedures have.
const bool kRunAsTheProgram = (OffscreenTestSetUp().push_back([] {
  QApplication::setQuitOnLastWindowClosed(false);
  app::installRuntimeServices();
}),
                               true);

}  // namespace

runtime::ProcedureFunction StandIn(std::string procedure, bool enlists) {
  return [procedure, enlists]() -> runtime::Procedure {
    FileUse files{FileId::Season};
    runtime::WindowDesc d;
    d.kind = runtime::WindowKind::MdiChild;
    d.title = procedure;
    d.at = {0, 0, 160, 80};
    runtime::Window w{d};
    ++StandIns()[procedure].opened;
    const auto handle = static_cast<uint32_t>(w.handle());
    while (runtime::Event e = co_await w.nextEvent()) {
      if (HandleComeToFrontOrMinimize(w, e)) continue;
      if (e.is(runtime::EventCode::OpenWindow) && enlists)
        runtime::EnlistWindow(handle, static_cast<uint16_t>(handle), 0, "Mainwindow", procedure,
                              procedure);
      if (e.is(runtime::EventCode::FrontSettled)) ++StandIns()[procedure].settled;
      if (e.is(runtime::EventCode::CloseWindow)) SaveWindowPosition(procedure, "PLATEBOX.INI");
    }
    if (enlists) runtime::DelistWindow(handle);
    ++StandIns()[procedure].closed;
  };
}

void FrameTest::SetUp() {
  ASSERT_TRUE(dir_.isValid());
  saved_ = QDir::currentPath().toStdString();
  ASSERT_TRUE(QDir::setCurrent(dir_.path()));
  initialiseGlobals();  // closes the files a former test left open (CONFIG among them)
  runtime::clearWindowList();
  StandIns().clear();
  runtime::SetResponder(&responder_);
}

void FrameTest::TearDown() {
  if (Frame()) CloseFrame();
  runtime::CloseAllWindows();
  EXPECT_TRUE(RunUntil([] { return runtime::StartedProcedures() == 0; }));
  Settle();
  initialiseGlobals();
  runtime::SetResponder(nullptr);
  QDir::setCurrent(QString::fromStdString(saved_));
}

void FrameTest::StartFrame() {
  runtime::Start([] { return Main(); });
  // The window exists before its OpenWindow event enlists it, so both conditions are awaited.
  ASSERT_TRUE(RunUntil([] { return Frame() != nullptr && Listed("Main") == 1; }));
}

void FrameTest::CloseFrame() {
  QAction* exit = MenuItem("E&xit");
  ASSERT_NE(exit, nullptr);
  exit->trigger();
  ASSERT_TRUE(RunUntil([] { return runtime::StartedProcedures() == 0; }));
  Settle();
}

}  // namespace app::testing

// What the frame's tests share: a scratch data folder as the current directory, the frame
// started and found, its menu items and tool buttons by text, and small window procedures that
// stand in for the listed windows the frame starts.
#pragma once

#include <unistd.h>

#include <map>
#include <string>

#include <gtest/gtest.h>
#include <QAction>
#include <QDir>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QToolBar>

#include "app/shell/frame/main_frame.h"
#include "app/shell/globals.h"
#include "app/shell/procedures.h"
#include "app/shell/window_notices.h"
#include "platform/ui/message_box.h"
#include "platform/ui/procedure.h"
#include "platform/ui/ui_test_support.h"
#include "platform/ui/window.h"
#include "platform/windowlist/window_list.h"

namespace app::testing {

using runtime::testing::RunUntil;
using runtime::testing::Settle;

// The frame's window, or null while no frame is open.
inline runtime::Window* Frame() {
  for (runtime::Window* w : runtime::OpenWindows())
    if (w->description().kind == runtime::WindowKind::Frame) return w;
  return nullptr;
}

// Open windows with that title.
inline std::vector<runtime::Window*> WindowsTitled(const std::string& title) {
  std::vector<runtime::Window*> found;
  for (runtime::Window* w : runtime::OpenWindows())
    if (w->title() == title) found.push_back(w);
  return found;
}

inline int Listed(std::string_view procedure) {
  runtime::WindowListQueue queue;
  return runtime::FindProcedureWindows(queue, {}, {}, procedure);
}

inline void CollectActions(QMenu* menu, std::vector<QAction*>& out) {
  for (QAction* a : menu->actions()) {
    out.push_back(a);
    if (a->menu()) CollectActions(a->menu(), out);
  }
}

// A menu item of the frame by its text ("&Seasons").
inline QAction* MenuItem(const std::string& text) {
  auto* frame = qobject_cast<QMainWindow*>(Frame() ? Frame()->widget() : nullptr);
  if (!frame) return nullptr;
  std::vector<QAction*> all;
  for (QAction* top : frame->menuBar()->actions()) {
    all.push_back(top);
    if (top->menu()) CollectActions(top->menu(), all);
  }
  for (QAction* a : all)
    if (a->text() == QString::fromStdString(text)) return a;
  return nullptr;
}

// A tool bar button of the frame by its text ("Season").
inline QAction* ToolButton(const std::string& text) {
  auto* frame = qobject_cast<QMainWindow*>(Frame() ? Frame()->widget() : nullptr);
  if (!frame) return nullptr;
  for (QToolBar* bar : frame->findChildren<QToolBar*>())
    for (QAction* a : bar->actions())
      if (a->text() == QString::fromStdString(text)) return a;
  return nullptr;
}

// What the stand-in windows went through, by procedure name.
struct StandInLog {
  int opened = 0;
  int closed = 0;
  int settled = 0;  // FrontSettled events after coming to the front
};
inline std::map<std::string, StandInLog>& StandIns() {
  static std::map<std::string, StandInLog> log;
  return log;
}

// A window procedure as the listed windows are: it takes `file` through the file-use
// protocol, enters the window list when `enlists` (with the frame's parent name), obeys the
// notifications, and on closing leaves the list, saves its position and releases its file.
runtime::ProcedureFunction StandIn(std::string procedure, bool enlists);

// A scratch data folder as the current directory; the globals, the window list and the
// message boxes reset; at the end every window closed and every procedure returned.
class FrameTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Starts Main and waits until its window has opened and entered the window list.
  void StartFrame();
  // Closes the frame as "E&xit" does and waits until every procedure has returned.
  void CloseFrame();
  std::string path(const char* name) const {
    return QDir(dir_.path()).filePath(name).toStdString();
  }

  QTemporaryDir dir_;
  std::string saved_;
  runtime::Responder responder_;
};

}  // namespace app::testing

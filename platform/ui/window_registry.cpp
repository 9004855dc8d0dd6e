// The open windows in the order they opened, the frame whose MDI area takes the children, and
// the lookups of the public window API over them.
#include "platform/ui/window_core.h"

#include <QMainWindow>
#include <QPointer>

namespace runtime {

std::vector<WindowCore*> g_open;
WindowCore* g_frame = nullptr;
QPointer<QMainWindow> g_closedFrame;
int32_t g_lastHandle = 0;

void ForgetClosedFrame() {
  if (g_open.empty() && g_closedFrame) {
    g_closedFrame->deleteLater();
    g_closedFrame = nullptr;
  }
}

Window* TopWindow(int32_t thread) {
  for (auto it = g_open.rbegin(); it != g_open.rend(); ++it)
    if ((*it)->thread_ == thread && !(*it)->ended_) return (*it)->owner_;
  return nullptr;
}

std::vector<Window*> OpenWindows() {
  std::vector<Window*> out;
  for (WindowCore* w : g_open) out.push_back(w->owner_);
  return out;
}

}  // namespace runtime

// The window core: opening a window (its earlier sibling on the thread kept from input, the
// open event queued, its timer, its place) and closing it.
#include "platform/ui/window_core.h"

#include <algorithm>

#include <QAccessible>
#include <QGuiApplication>
#include <QLayout>
#include <QMainWindow>
#include <QScreen>
#include <QScrollArea>
#include <QStatusBar>
#include <QTimer>

#include "platform/ui/procedure.h"

namespace runtime {

// Brings a top-level window to the front (the offscreen platform has no stacking to change).
void Raise(QWidget* w) {
  if (QGuiApplication::platformName() != QLatin1String("offscreen")) w->raise();
  w->activateWindow();
}

WindowCore::WindowCore(Window* owner, const WindowDesc& desc)
    : owner_(owner), desc_(desc), thread_(CurrentThread()), handle_(++g_lastHandle) {
  // The thread's earlier window takes no input while this one is open.
  for (auto it = g_open.rbegin(); it != g_open.rend(); ++it)
    if ((*it)->thread_ == thread_ && thread_ != 0) {
      if (!(*it)->frame_ && (*it)->client_) {
        disabledEarlier_ = (*it)->client_;
        disabledEarlier_->setEnabled(false);
      }
      break;
    }

  if (desc_.kind == WindowKind::Frame)
    buildFrame();
  else
    buildClient();

  g_open.push_back(this);
  queue_.push_back(Event(EventCode::OpenWindow));

  top_->installEventFilter(this);
  if (client_ && client_ != top_) client_->installEventFilter(this);
  timer_ = new QTimer(this);
  connect(timer_, &QTimer::timeout, this, [this] { post(Event(EventCode::Timer)); });
  if (desc_.timer > 0) {
    timerHundredths_ = desc_.timer;
    timer_->start(timerHundredths_ * 10);
  }

  top_->show();
  if (sub_) {
    if (sub_->layout()) sub_->layout()->activate();
    QSize extra = frameExtra();
    QRect r = ToPixels(desc_.at);
    sub_->resize(r.width() + extra.width(), r.height() + extra.height());
    if (desc_.at.x != 0 || desc_.at.y != 0) sub_->move(r.topLeft());
    keepInside();
    mdi_->setActiveSubWindow(sub_);
  } else if (frame_) {
    // A frame without a size of its own takes the screen's available area; one with a size
    // keeps it where it fits.
    if (desc_.at.width <= 0 || desc_.at.height <= 0) {
      const QRect area = top_->screen()->availableGeometry();
      const QSize decoration = top_->frameGeometry().size() - top_->size();
      top_->resize(area.size() - decoration);
      top_->move(area.topLeft());
    }
    keepInside();
  } else if (frame_ == nullptr && desc_.centered) {
    QWidget* over = top_->parentWidget() ? top_->parentWidget() : nullptr;
    QRect area = over ? over->geometry() : QRect(QPoint(0, 0), top_->screen()->availableSize());
    top_->move(area.center() - QPoint(top_->width() / 2, top_->height() / 2));
  }
  Raise(top_);
  lastSize_ = client_->size();
  opened_ = true;
  // Screen readers keep a copy of the tree and add to it what they are told was created: a
  // window taken into the MDI area (or opened on its own) is announced as it opens.
  QAccessibleEvent created(top_.data(), QAccessible::ObjectCreated);
  QAccessible::updateAccessibility(&created);
}

WindowCore::~WindowCore() {
  closing_ = true;
  g_open.erase(std::remove(g_open.begin(), g_open.end(), this), g_open.end());
  if (disabledEarlier_) disabledEarlier_->setEnabled(true);
  // A dialog closed under the pointer takes the hint it put on the frame's status line along.
  if (hintShown_ && g_frame && g_frame != this) g_frame->frame_->statusBar()->clearMessage();
  // And a refusal it put there (a form cancelled with a refused field).
  if (g_frame != this) clearRefusal();
  if (top_) top_->removeEventFilter(this);
  if (client_) client_->removeEventFilter(this);
  if (g_frame == this) {
    g_frame = nullptr;
    if (!g_open.empty()) {
      // Windows still open (MDI children, dialogs parented to the frame): their widgets live in
      // this frame until they have closed.
      frame_->hide();
      g_closedFrame = frame_;
      top_ = nullptr;
    }
  }
  if (top_) {
    top_->setAttribute(Qt::WA_DeleteOnClose);
    top_->close();
  }
  ForgetClosedFrame();
}

QSize WindowCore::frameExtra() const {
  if (!sub_ || !scroll_) return {};
  return sub_->size() - scroll_->size();
}

void WindowCore::keepInside() {
  if (!top_ || top_->isMaximized() || top_->isMinimized()) return;
  QRect area;
  QRect at;
  if (sub_) {
    if (!mdi_) return;
    area = mdi_->viewport()->rect();
    at = sub_->geometry();
  } else {
    if (!top_->screen()) return;
    area = top_->screen()->availableGeometry();
    at = top_->frameGeometry();
  }
  if (area.isEmpty()) return;
  // Too large: made as large as the area (an MDI child then scrolls inside).
  const QSize decoration = sub_ ? QSize() : top_->frameGeometry().size() - top_->size();
  QSize size = at.size().boundedTo(area.size());
  if (size != at.size()) {
    top_->resize(size - decoration);
    at.setSize(size);
  }
  const int x = std::clamp(at.x(), area.left(), area.left() + area.width() - at.width());
  const int y = std::clamp(at.y(), area.top(), area.top() + area.height() - at.height());
  if (x != at.x() || y != at.y()) top_->move(x, y);
}

}  // namespace runtime

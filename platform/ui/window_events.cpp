// The event queue of a window and the resume of the procedure that waits on it.
//
// Events reach the procedure only through WindowCore::post: a widget's signal queues its
// event, and the waiting procedure is resumed from a queued call.
#include "platform/ui/window_core.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMetaObject>
#include <QPushButton>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTimer>

#include "platform/ui/procedure.h"

namespace runtime {

void WindowCore::post(const Event& e) {
  if (ended_) return;
  // A tick, a resize, a gain of focus or a close already waiting is not queued twice.
  switch (e.code()) {
    case EventCode::Timer:
    case EventCode::Sized:
    case EventCode::GainFocus:
    case EventCode::CloseWindow:
    case EventCode::Minimize:
      for (const Event& q : queue_)
        if (q.code() == e.code()) return;
      break;
    default: break;
  }
  queue_.push_back(e);
  scheduleResume();
}

void WindowCore::scheduleResume() {
  if (!waiting_ || resumeScheduled_) return;
  resumeScheduled_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        resumeScheduled_ = false;
        if (!waiting_ || !ready()) return;
        std::coroutine_handle<> h = waiting_;
        waiting_ = {};
        ThreadScope scope(thread_);
        h.resume();
      },
      Qt::QueuedConnection);
}

Event WindowCore::take() {
  if (ended_ || closeTaken_) {
    ended_ = true;
    queue_.clear();
    timer_->stop();
    return Event();
  }
  Event e = queue_.front();
  queue_.pop_front();
  if (e.code() == EventCode::CloseWindow) closeTaken_ = true;
  if (e.code() == EventCode::Completed || (e.code() == EventCode::Rejected && validating_))
    validating_ = false;
  return e;
}

bool WindowCore::eventFilter(QObject* watched, QEvent* e) {
  if (closing_) return false;
  if (e->type() == QEvent::Move || e->type() == QEvent::Resize) noteNormalSub();
  switch (e->type()) {
    case QEvent::Close:
      if (watched == top_) {
        e->ignore();
        post(Event(EventCode::CloseWindow));
        return true;
      }
      break;
    case QEvent::WindowActivate:
      if (watched == top_ && !sub_) post(Event(EventCode::GainFocus));
      break;
    case QEvent::WindowStateChange:
      if (watched == top_) {
        bool minimized = top_->isMinimized();
        if (minimized && !wasMinimized_) post(Event(EventCode::Minimize));
        wasMinimized_ = minimized;
      }
      break;
    case QEvent::StatusTip:
      // The hint of a control under the pointer climbs to its window; a dialog of its own (an
      // update form) has no status line, so it shows on the frame's.
      if (watched == top_ && !sub_ && !frame_ && g_frame && g_frame->frame_) {
        const QString tip = static_cast<QStatusTipEvent*>(e)->tip();
        g_frame->frame_->statusBar()->showMessage(tip);
        hintShown_ = !tip.isEmpty();
        return true;
      }
      break;
    case QEvent::KeyPress:
      // An Esc no control took (a drop list's open list takes its own) presses Cancel.
      if (watched == client_ && cancelButton_ &&
          static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape &&
          static_cast<QKeyEvent*>(e)->modifiers() == Qt::NoModifier) {
        if (cancelButton_->isEnabled()) cancelButton_->click();
        return true;
      }
      break;
    case QEvent::Resize:
      if (watched == client_ && opened_ && client_->size() != lastSize_ && !top_->isMinimized()) {
        lastSize_ = client_->size();
        post(Event(EventCode::Sized));
      }
      break;
    default: break;
  }
  return false;
}

bool Window::Awaiter::await_ready() const noexcept { return core->ready(); }
void Window::Awaiter::await_suspend(std::coroutine_handle<> waiting) noexcept {
  core->waiting_ = waiting;
  core->scheduleResume();
}
Event Window::Awaiter::await_resume() { return core->take(); }

}  // namespace runtime

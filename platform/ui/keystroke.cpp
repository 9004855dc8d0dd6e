/*
 * Records the kind of the latest key or mouse press from an event filter on the application
 * object, which sees events before their receivers do. The record is one value shared by all
 * windows, and it stays at None until the watch is installed.
 */
#include "platform/ui/keystroke.h"

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QObject>

namespace runtime {

namespace {

Keystroke g_last = Keystroke::None;

class KeystrokeWatch : public QObject {
 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    switch (e->type()) {
      case QEvent::KeyPress:
      case QEvent::ShortcutOverride:
        g_last = Keystroke::Key;
        break;  // a shortcut takes its key before it is pressed
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
        switch (static_cast<QMouseEvent*>(e)->button()) {
          case Qt::LeftButton: g_last = Keystroke::LeftClick; break;
          case Qt::RightButton: g_last = Keystroke::RightClick; break;
          default: g_last = Keystroke::OtherClick; break;
        }
        break;
      default: break;
    }
    // The event is only observed; returning true would keep it from its receiver.
    return false;
  }
};

}  // namespace

void WatchKeystrokes() {
  static KeystrokeWatch* watch = nullptr;
  // Before the application object exists nothing is installed, and a later call can still do it.
  if (watch || !QCoreApplication::instance()) return;
  watch = new KeystrokeWatch;
  watch->setParent(QCoreApplication::instance());
  QCoreApplication::instance()->installEventFilter(watch);
}

Keystroke LastKeystroke() { return g_last; }

void ForgetRightClick() {
  if (g_last == Keystroke::RightClick) g_last = Keystroke::None;
}

}  // namespace runtime

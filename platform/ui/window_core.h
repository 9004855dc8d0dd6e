// The window core: what stands behind one Window (its widgets, numbered controls, event queue
// and waiting procedure), shared by the files that build and drive it. Not part of the public
// window API (window.h).
#pragma once

#include <coroutine>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>

#include "platform/ui/window.h"

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollArea;
class QTabWidget;
class QTimer;

namespace runtime {

// Dialog units and pixels for a whole rectangle (dialog_units.cpp).
QRect ToPixels(const Rect& r);
Rect ToUnits(const QRect& r);

// A caption as a screen reader says it: without its mnemonic marks and a closing colon
// (window_controls.cpp).
QString SpokenText(const std::string& text);

// Brings a top-level window to the front (window_core.cpp).
void Raise(QWidget* w);

class WindowCore : public QObject {
 public:
  WindowCore(Window* owner, const WindowDesc& desc);
  ~WindowCore() override;

  struct Control {
    ControlDesc d;
    QWidget* widget = nullptr;
    QLineEdit* edit = nullptr;  // entries and spins: where the text is typed
    Value own = std::string();  // the value of a control without a binding
    bool enterTaken = false;    // the Enter of this key press has been handled
    int designedHeight = 0;     // in dialog units, as the description gives it
    // The typed text was refused when it was taken: it stays shown (a redisplay keeps it) until
    // it is typed again, taken, or the program sets the value.
    bool refused = false;
    std::string typingRefusal;  // why the last keystroke was refused
  };

  // The queue and the procedure waiting on it.
  void post(const Event& e);
  bool ready() const { return closeTaken_ || ended_ || !queue_.empty(); }
  Event take();
  void scheduleResume();

  Control* control(int n) {
    auto it = controls_.find(n);
    return it == controls_.end() ? nullptr : &it->second;
  }
  const Control* control(int n) const {
    auto it = controls_.find(n);
    return it == controls_.end() ? nullptr : &it->second;
  }

  Value valueOf(const Control& c) const { return c.d.use.read ? c.d.use.read() : c.own; }
  void store(Control& c, const Value& v) {
    if (c.d.use.write) c.d.use.write(v);
    c.own = v;
  }
  bool inRange(const Control& c, const Value& v) const;
  std::optional<Value> parseField(Control& c, std::string* error);
  bool commit(Control& c);  // the typed text taken: false (Rejected posted) when it does not fit
  // What is typed, keystroke by keystroke: false when the picture cannot hold it.
  bool typingFits(Control& c, QString& input);
  // A refusal: the field's name and the reason on the status line.
  void showRefusal(const Control& c, const std::string& reason);
  void clearRefusal();
  // The typed text refused when taken: kept, selected, the reason shown.
  void keepRefused(Control& c, const std::string& reason);
  void step(Control& c, int steps);
  void show(Control& c);
  void updateVisibility();
  bool effectivelyVisible(const Control& c) const;
  int tabIndex(const Control& tab) const;
  bool takesFocus(const Control& c) const;
  void focusFirstOn(int sheet);
  void turnTab(int by);
  QTabWidget* sheetOf(const Control& tab) const;
  QSize frameExtra() const;
  // Keeps the window inside where it may be: an MDI child inside the frame's MDI area, a frame
  // or dialog inside the screen's available area (made smaller when it does not fit, moved
  // back when it reaches beyond an edge, so that its title bar is always reachable).
  void keepInside();
  void standard(MenuDesc::Standard s);

  Window* owner_;
  WindowDesc desc_;
  int32_t thread_;
  int32_t handle_;
  QPointer<QWidget> top_;     // the top-level widget or the MDI sub-window
  QPointer<QWidget> client_;  // where the controls are; its size is the window's size
  QMainWindow* frame_ = nullptr;
  bool hintShown_ = false;  // a dialog's hint stands on the frame's status line
  QString refusalShown_;    // the refusal this window put on the status line
  QMdiArea* mdi_ = nullptr;
  QMdiSubWindow* sub_ = nullptr;
  // An MDI child's client sits in a scroll area: a window made smaller than its client's
  // minimum (tiled, cascaded, or by the person) scrolls its controls instead of cutting them.
  QScrollArea* scroll_ = nullptr;
  std::vector<QLabel*> zones_;  // zones 2..n of a frame's status line
  QTimer* timer_ = nullptr;
  int timerHundredths_ = 0;
  std::map<int, Control> controls_;
  QPushButton* defaultButton_ = nullptr;
  QPushButton* cancelButton_ = nullptr;  // Esc presses it
  QPointer<QWidget> disabledEarlier_;    // the earlier window of the thread, kept from input
  std::vector<QAction*> windowListActions_;
  std::multimap<int, QAction*> actions_;  // a frame's menu items and tool buttons by number

  std::deque<Event> queue_;
  std::coroutine_handle<> waiting_;
  bool resumeScheduled_ = false;
  bool closeTaken_ = false;  // the close event was taken; the loop ends unless kept open
  bool ended_ = false;
  bool opened_ = false;
  bool validating_ = false;
  bool closing_ = false;       // the runtime itself closes the widgets
  bool programmatic_ = false;  // a change made by the program raises no event
  bool wasMinimized_ = false;
  QSize lastSize_;
  // An MDI child's position and client size while it was last neither maximized nor minimized
  // (the toolkit keeps no normal geometry for child widgets).
  QRect normalSub_;
  void noteNormalSub() {
    if (sub_ && client_ && !sub_->isMaximized() && !sub_->isMinimized())
      normalSub_ = QRect(sub_->pos(), client_->size());
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void buildFrame();
  void buildClient();
  void buildControl(ControlDesc d);
  void buildMenu(QMenu* menu, const MenuDesc& m);
  void hintMenu(QMenu* menu);
  void NameControls();
  QAction* addMenuItem(QMenu* menu, const MenuDesc& m);
  void connectAction(QAction* a, int number, MenuDesc::Standard s);
};

// The open-window registry (window_registry.cpp). Nothing runs in parallel: the windows are
// made, driven and closed on the one GUI thread.
extern std::vector<WindowCore*> g_open;      // in the order the windows opened
extern WindowCore* g_frame;                  // the open frame, whose MDI area takes the children
extern QPointer<QMainWindow> g_closedFrame;  // a frame whose window closed while children lived
extern int32_t g_lastHandle;
// Deletes a frame kept for its children once no window is open.
void ForgetClosedFrame();

}  // namespace runtime

// A window built from its description, with the event loop of the procedure that opened it.
//
//   Window w{ViewSeasonsWindow};                   // built and opened
//   while (Event e = co_await w.nextEvent()) {     // one event at a time
//     if (e.accepted(BUTTON_CLOSE)) w.close();
//   }
//
// The window belongs to the thread of the procedure that built it; PostToThread reaches it
// while it is that thread's top window. While a thread's later window is open, its earlier
// windows take no input (the procedure is waiting for the later one to close).
//
// Every event arrives through the queue: a widget's signal only queues its event, and the
// waiting procedure is resumed from a queued call. The close event ends the loop: the next
// nextEvent() after it returns the empty event, unless keepOpen() was called.
#pragma once
#include <coroutine>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/event.h"
#include "platform/ui/window_description.h"

class QWidget;

namespace runtime {

class WindowCore;

class Window {
 public:
  explicit Window(const WindowDesc& description);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  struct Awaiter {
    WindowCore* core;
    bool await_ready() const noexcept;
    void await_suspend(std::coroutine_handle<> waiting) noexcept;
    Event await_resume();
  };
  // The next event; the empty event once the window's loop has ended.
  Awaiter nextEvent();

  void post(const Event& event);
  void post(EventCode code, int control = 0) { post(Event(code, control)); }
  void close() { post(EventCode::CloseWindow); }  // the loop ends after the close event
  void keepOpen();                                // called on the close event: the loop goes on

  int32_t thread() const;
  int32_t handle() const;  // unique among the windows of the process
  const WindowDesc& description() const;

  // The window.
  std::string title() const;
  void setTitle(std::string_view title);
  Rect position() const;    // of the normal (not maximized) window, in dialog units
  Rect clientArea() const;  // the client area as it is now (maximized too): 0, 0, width, height
  void setPosition(const Rect& r);
  bool resizable() const;
  bool isMaximized() const;
  void setMaximized(bool maximized);
  bool isMinimized() const;
  void minimize();
  void restore();  // from minimized, back to normal or maximized
  bool isActive() const;
  void activate();    // brings the window to the front and makes it active
  int timer() const;  // hundredths of a second; 0 = none
  void setTimer(int hundredths);
  std::string statusText(int zone) const;  // zones from 1
  void setStatusText(int zone, std::string_view text);
  void setIcon(std::string_view icon);
  void setMinimumSize(int width, int height);

  // Controls, by number.
  int controlCount() const;
  std::string text(int control) const;
  void setText(int control, std::string_view text);
  Rect controlPosition(int control) const;  // relative to the window's client area
  void setControlPosition(int control, const Rect& r);
  // A frame's menu items and tool bar buttons are enabled by their number too (a number
  // that is no control's); every item and button with that number follows.
  bool enabled(int control) const;
  void setEnabled(int control, bool enabled);
  bool hidden(int control) const;
  void setHidden(int control, bool hidden);
  void setTip(int control, std::string_view tip);
  void setControlIcon(int control, std::string_view icon);
  void select(int control);        // gives the control the focus
  int focus() const;               // the control with the focus, 0 when none
  void display(int control = 0);   // shows the bound values again (0: every control)
  Value value(int control) const;  // an entry's, spin's, display's, check's or drop list's value
  void setValue(int control, const Value& v);

  // Checks every entry and spin box against its picture and range, in number order. The
  // first that fails gets the focus and a Rejected event is posted for it; when all pass
  // their values are stored and Completed is posted. validating() holds until that event
  // has been taken.
  void validateAll();
  bool validating() const;

  // Lists: the page of rows (the display fields of each row, in column order), the
  // selected row (1-based, 0 when none), the rows that fit the present size, the vertical
  // scroll bar and its thumb (0..100). Drop lists: their entries and selected entry.
  void setRows(int control, std::vector<std::vector<Value>> rows);
  int rowCount(int control) const;
  std::string cellText(int control, int row, int column) const;  // as shown
  int selection(int control) const;
  void setSelection(int control, int row);
  int visibleRows(int control) const;
  void setScrollBarVisible(int control, bool visible);
  bool scrollBarVisible(int control) const;
  void setThumb(int control, int position);
  int thumb(int control) const;
  // The alert keys a list reports (typed characters are always reported); unarmed, a double
  // click accepts the row.
  void armAlertKeys(int control, std::vector<AlertKeyCode> keys);
  void setItems(int control, std::vector<std::string> items);
  std::vector<std::string> items(int control) const;
  // Progress bars.
  void setProgress(int control, int value);
  int progress(int control) const;

  // The widgets, for tests (to press, type and click as a person would) and screenshots.
  QWidget* widget() const;
  QWidget* controlWidget(int control) const;

 private:
  std::unique_ptr<WindowCore> core_;
};

// The top window of a thread (the one its procedure waits on), or null.
Window* TopWindow(int32_t thread);
// Every open window, in the order they were opened.
std::vector<Window*> OpenWindows();

// Dialog units to pixels and back (a quarter of the average character width across, an
// eighth of the character height down).
int DialogToPixelsX(int units);
int DialogToPixelsY(int units);
int PixelsToDialogX(int pixels);
int PixelsToDialogY(int pixels);

}  // namespace runtime

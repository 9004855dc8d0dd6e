// The public window API (window.h) over the window core.
#include "platform/ui/window.h"

#include <algorithm>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>

#include "platform/ui/icons.h"
#include "platform/ui/keystroke.h"
#include "platform/ui/list_control.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/window_core.h"

namespace runtime {

// ---- Window ----------------------------------------------------------------------------

Window::Window(const WindowDesc& description)
    : core_((WatchKeystrokes(), std::make_unique<WindowCore>(this, description))) {}
// Destroying core_ through its unique_ptr needs WindowCore to be a complete type, which
// window_core.h makes it here.
Window::~Window() = default;

// The awaiter gets a bare pointer to the core and no share in owning it, so it must not be used
// once this window is gone.
Window::Awaiter Window::nextEvent() { return Awaiter{core_.get()}; }

void Window::post(const Event& event) { core_->post(event); }
void Window::keepOpen() { core_->closeTaken_ = false; }
int32_t Window::thread() const { return core_->thread_; }
int32_t Window::handle() const { return core_->handle_; }
const WindowDesc& Window::description() const { return core_->desc_; }

std::string Window::title() const { return fromQ(core_->top_->windowTitle()); }
void Window::setTitle(std::string_view title) {
  core_->top_->setWindowTitle(toQ(title));
  // title() reads back top_ alone, so the client and the scroll area, where they exist, are given
  // the same text here to keep the three in step.
  if (core_->client_) core_->client_->setWindowTitle(toQ(title));
  if (core_->scroll_) core_->scroll_->setWindowTitle(toQ(title));
}

// The place in dialog units, without the window's frame: an MDI window combines the subwindow's
// corner with the client's size, and setPosition adds the frame back. A maximized or minimized
// window reports the place it would return to, so a caller that remembers the result does not
// remember the full-screen or icon size.
Rect Window::position() const {
  QWidget* top = core_->top_;
  if (core_->sub_) {
    QRect r(core_->sub_->pos(), core_->client_->size());
    if ((core_->sub_->isMaximized() || core_->sub_->isMinimized()) && core_->normalSub_.isValid())
      r = core_->normalSub_;
    return ToUnits(r);
  }
  QRect r = top->isMaximized() || top->isMinimized() ? top->normalGeometry() : top->geometry();
  // Qt may have no normal geometry to give for a window; the current one then serves.
  if (!r.isValid()) r = top->geometry();
  return ToUnits(r);
}

// The origin is 0,0 whatever the window's place; a window without a client widget gives the size
// of the top widget itself.
Rect Window::clientArea() const {
  QWidget* client = core_->client_ ? core_->client_.data() : core_->top_.data();
  return ToUnits(QRect(QPoint(0, 0), client->size()));
}

void Window::setPosition(const Rect& r) {
  QRect px = ToPixels(r);
  if (core_->sub_) {
    // setGeometry on a subwindow counts its border and title bar, while `r` is the room for the
    // client. With an extra of 8 by 30 pixels, a client of 400 by 300 needs a subwindow of 408 by
    // 330.
    QSize extra = core_->frameExtra();
    core_->sub_->setGeometry(px.x(), px.y(), px.width() + extra.width(),
                             px.height() + extra.height());
  } else {
    core_->top_->setGeometry(px);
  }
  // A remembered place beyond the area (a smaller screen, a frame made smaller since) is
  // brought back inside.
  core_->keepInside();
}

bool Window::resizable() const { return core_->desc_.resizable; }
bool Window::isMaximized() const { return core_->top_->isMaximized(); }
void Window::setMaximized(bool maximized) {
  if (maximized == isMaximized()) return;
  if (maximized)
    core_->top_->showMaximized();
  else
    core_->top_->showNormal();
}
bool Window::isMinimized() const { return core_->top_->isMinimized(); }
void Window::minimize() {
  if (!isMinimized()) core_->top_->showMinimized();
}
void Window::restore() {
  QWidget* top = core_->top_;
  if (!top->isMinimized()) return;
  // Clearing this one bit leaves the maximized bit alone, so a window minimized while maximized
  // comes back maximized; showNormal() would drop both. For a window that is not visible, Qt
  // applies the new state when it is shown, hence the show() after it.
  top->setWindowState(top->windowState() & ~Qt::WindowMinimized);
  top->show();
}
bool Window::isActive() const {
  // A child of an MDI area is compared with the area's active subwindow, because isActiveWindow()
  // speaks of the whole frame and would not tell one child from another.
  if (core_->sub_) return core_->mdi_->activeSubWindow() == core_->sub_;
  return core_->top_->isActiveWindow();
}
void Window::activate() {
  if (core_->sub_) {
    // Both steps are needed: raising the frame alone would leave whichever child was active before
    // in front.
    core_->mdi_->setActiveSubWindow(core_->sub_);
    if (QWidget* frame = core_->mdi_->window()) Raise(frame);
  } else {
    Raise(core_->top_);
  }
}

int Window::timer() const { return core_->timerHundredths_; }
void Window::setTimer(int hundredths) {
  // Zero and negative values both switch the timer off and read back as 0 from timer(). QTimer
  // counts milliseconds, so 150 hundredths become 1500; starting a running timer begins its
  // interval afresh, even with the same value.
  core_->timerHundredths_ = std::max(0, hundredths);
  if (core_->timerHundredths_ > 0)
    core_->timer_->start(core_->timerHundredths_ * 10);
  else
    core_->timer_->stop();
}

std::string Window::statusText(int zone) const {
  // Zones count from 1. Zone 1 is the status bar's own message and the later ones are labels, so
  // zone 3 is zones_[1]. A window without a frame, or a zone past the last label, gives an empty
  // string here and is ignored by setStatusText.
  if (!core_->frame_ || zone < 1) return {};
  if (zone == 1) return fromQ(core_->frame_->statusBar()->currentMessage());
  size_t i = static_cast<size_t>(zone - 2);
  return i < core_->zones_.size() ? fromQ(core_->zones_[i]->text()) : std::string();
}
void Window::setStatusText(int zone, std::string_view text) {
  if (!core_->frame_ || zone < 1) return;
  if (zone == 1) {
    core_->frame_->statusBar()->showMessage(toQ(text));
    return;
  }
  size_t i = static_cast<size_t>(zone - 2);
  if (i < core_->zones_.size()) core_->zones_[i]->setText(toQ(text));
}

void Window::setIcon(std::string_view icon) { core_->top_->setWindowIcon(RuntimeIcon(icon)); }

void Window::setMinimumSize(int width, int height) {
  QSize px(DialogToPixelsX(width), DialogToPixelsY(height));
  // The controls never get less room than this; a window made smaller scrolls them.
  core_->client_->setMinimumSize(px);
}

int Window::controlCount() const { return static_cast<int>(core_->controls_.size()); }

std::string Window::text(int n) const {
  const WindowCore::Control* c = core_->control(n);
  if (!c) return {};
  // The casts rely on each control type being built with the matching widget class, so a type
  // whose widget changes must change here and in setText too. Types without a case answer with the
  // text kept in their description.
  switch (c->d.type) {
    case ControlType::Prompt:
    case ControlType::Display: return fromQ(static_cast<QLabel*>(c->widget)->text());
    case ControlType::Button: return fromQ(static_cast<QPushButton*>(c->widget)->text());
    case ControlType::Check: return fromQ(static_cast<QCheckBox*>(c->widget)->text());
    case ControlType::Group: return fromQ(static_cast<QGroupBox*>(c->widget)->title());
    case ControlType::Entry:
    case ControlType::Spin: return fromQ(c->edit->text());
    case ControlType::DropList: return fromQ(static_cast<QComboBox*>(c->widget)->currentText());
    case ControlType::Tab:
      // A tab's caption lives in the tab bar of the sheet it belongs to, so it is reached through
      // the sheet and the tab's index there.
      if (QTabWidget* sheet = core_->sheetOf(*c)) return fromQ(sheet->tabText(core_->tabIndex(*c)));
      return {};
    default: return c->d.text;
  }
}

void Window::setText(int n, std::string_view text) {
  WindowCore::Control* c = core_->control(n);
  if (!c) return;
  QString t = toQ(text);
  switch (c->d.type) {
    case ControlType::Prompt:
    case ControlType::Display: static_cast<QLabel*>(c->widget)->setText(t); break;
    case ControlType::Button:
      static_cast<QPushButton*>(c->widget)->setText(t);
      c->widget->setAccessibleName(SpokenText(std::string(text)));  // screen readers say it too
      break;
    case ControlType::Check: static_cast<QCheckBox*>(c->widget)->setText(t); break;
    case ControlType::Group: static_cast<QGroupBox*>(c->widget)->setTitle(t); break;
    case ControlType::Entry:
    case ControlType::Spin:
      c->edit->setText(t);
      // QLineEdit::setText() clears the modified flag, so it has to be set after the text. With it
      // set, validateAll() parses and stores this text as if the user had typed it.
      c->edit->setModified(true);
      break;
    case ControlType::Tab:
      if (QTabWidget* sheet = core_->sheetOf(*c)) sheet->setTabText(core_->tabIndex(*c), t);
      break;
    default: break;
  }
  // Kept for every type, since text() falls back on it for controls whose widget has no caption to
  // read.
  c->d.text = std::string(text);
}

Rect Window::controlPosition(int n) const {
  const WindowCore::Control* c = core_->control(n);
  if (!c) return {};
  // A tab page takes its room from its sheet, so the designed place is reported, and
  // setControlPosition leaves tabs alone.
  if (c->d.type == ControlType::Tab) return c->d.at;
  return ToUnits(c->widget->geometry());
}

void Window::setControlPosition(int n, const Rect& r) {
  WindowCore::Control* c = core_->control(n);
  if (!c || c->d.type == ControlType::Tab) return;
  // A one-line control (a button, a field, a drop list, a prompt) keeps the height it was
  // designed with and sits in the middle of a taller place; lists, sheets, groups and pictures
  // take the room they are given.
  Rect at = r;
  switch (c->d.type) {
    case ControlType::Prompt:
    case ControlType::Button:
    case ControlType::Entry:
    case ControlType::Spin:
    case ControlType::DropList:
    case ControlType::Display:
    case ControlType::Check:
    case ControlType::Progress:
      // Worked out in dialog units before the change to pixels. A field designed 12 high and given
      // y 20 and height 20 lands at y 24 with height 12; an odd surplus leaves its extra unit
      // below. A place no taller than the design is used as it is.
      if (c->designedHeight > 0 && at.height > c->designedHeight) {
        at.y += (at.height - c->designedHeight) / 2;
        at.height = c->designedHeight;
      }
      break;
    default: break;
  }
  c->widget->setGeometry(ToPixels(at));
  // The description keeps the place as it was asked for, not the centred one; controlPosition()
  // reads the widget and so returns the centred one.
  c->d.at = r;
}

bool Window::enabled(int n) const {
  const WindowCore::Control* c = core_->control(n);
  // A number that is no control is looked up among the actions, so a control wins where both use
  // the number. Several actions can share one number; a single entry answers here, while
  // setEnabled switches them all.
  if (!c) {
    auto it = core_->actions_.find(n);
    return it != core_->actions_.end() && it->second->isEnabled();
  }
  // Taken from the control's own flag, because Qt's isEnabled() would also be false when just a
  // parent is disabled.
  return !c->d.disabled;
}
void Window::setEnabled(int n, bool on) {
  WindowCore::Control* c = core_->control(n);
  if (!c) {
    auto [from, to] = core_->actions_.equal_range(n);
    for (auto it = from; it != to; ++it) it->second->setEnabled(on);
    return;
  }
  c->d.disabled = !on;
  if (c->d.type == ControlType::Tab) {
    // Disabling goes through the sheet, which greys the tab in its bar and stops it from being
    // chosen.
    if (QTabWidget* sheet = core_->sheetOf(*c)) sheet->setTabEnabled(core_->tabIndex(*c), on);
  } else {
    c->widget->setEnabled(on);
  }
}
bool Window::hidden(int n) const {
  const WindowCore::Control* c = core_->control(n);
  // An unknown number counts as hidden. Otherwise this is the control's own flag, not whether its
  // widget can be seen at the moment.
  return !c || c->d.hidden;
}
void Window::setHidden(int n, bool hide) {
  WindowCore::Control* c = core_->control(n);
  if (!c) return;
  // The flag must be set first: updateVisibility() takes no argument and works from the state it
  // finds.
  c->d.hidden = hide;
  core_->updateVisibility();
}
void Window::setTip(int n, std::string_view tip) {
  WindowCore::Control* c = core_->control(n);
  if (!c || c->d.type == ControlType::Tab) return;
  c->d.tip = std::string(tip);
  c->widget->setToolTip(toQ(tip));
}
void Window::setControlIcon(int n, std::string_view icon) {
  WindowCore::Control* c = core_->control(n);
  if (!c) return;
  c->d.icon = std::string(icon);
  // Push buttons show the icon; for another control the name is just kept in its description.
  if (auto* b = qobject_cast<QPushButton*>(c->widget)) b->setIcon(RuntimeIcon(icon));
}

void Window::select(int n) {
  WindowCore::Control* c = core_->control(n);
  if (!c) return;
  if (c->d.type == ControlType::Tab) {
    if (QTabWidget* sheet = core_->sheetOf(*c)) {
      // setCurrentIndex() emits its change signal before it returns, so the flag has to stand
      // around the call for slots to tell this change from one by the user. setValue, setSelection
      // and setItems do the same. The flag drops to false rather than to its earlier value, so
      // these stretches must not be nested.
      core_->programmatic_ = true;
      sheet->setCurrentIndex(core_->tabIndex(*c));
      core_->programmatic_ = false;
    }
    return;
  }
  // A control that is disabled (a form showing a record to delete) passes the cursor to the
  // first one after it that takes it.
  if (!core_->takesFocus(*c) && c->d.disabled) {
    // controls_ is ordered by number, so this starts just after `n` and does not wrap round. With
    // 5 disabled, 6 a prompt that takes no focus and 7 a field that does, the cursor goes to 7;
    // with none left, the focus stays where it was.
    auto next = core_->controls_.upper_bound(n);
    for (; next != core_->controls_.end(); ++next)
      if (core_->takesFocus(next->second)) break;
    if (next == core_->controls_.end()) return;
    c = &next->second;
  }
  c->widget->setFocus(Qt::OtherFocusReason);
  // Selecting the whole text lets the first key typed replace it.
  if (c->edit) c->edit->selectAll();
}

int Window::focus() const {
  QWidget* f = QApplication::focusWidget();
  // The widget with the focus may be an inner part of a control, so the search climbs through its
  // parents until one is a control's widget. Focus in another window, or nowhere, ends in 0.
  for (; f; f = f->parentWidget())
    for (const auto& [n, c] : core_->controls_)
      if (c.widget == f) return n;
  return 0;
}

void Window::display(int n) {
  // 0 stands for all the controls of the window.
  if (n == 0) {
    for (auto& [number, c] : core_->controls_) core_->show(c);
    return;
  }
  if (WindowCore::Control* c = core_->control(n)) core_->show(*c);
}

Value Window::value(int n) const {
  const WindowCore::Control* c = core_->control(n);
  if (!c) return Value(std::string());
  // Without `use.read` the chosen entry's text is itself the value; setValue() takes the same
  // branch in reverse by finding the entry with that text.
  if (c->d.type == ControlType::DropList && !c->d.use.read)
    return Value(fromQ(static_cast<QComboBox*>(c->widget)->currentText()));
  return core_->valueOf(*c);
}

void Window::setValue(int n, const Value& v) {
  WindowCore::Control* c = core_->control(n);
  if (!c) return;
  core_->store(*c, v);
  if (c->d.type == ControlType::DropList && !c->d.use.read) {
    auto* box = static_cast<QComboBox*>(c->widget);
    core_->programmatic_ = true;
    // findText() gives -1 for a value that is not in the list, and that index leaves the box with
    // nothing chosen.
    box->setCurrentIndex(box->findText(toQ(clip(toText(v)))));
    core_->programmatic_ = false;
    return;
  }
  if (c->d.type == ControlType::Progress) {
    static_cast<QProgressBar*>(c->widget)->setValue(static_cast<int>(toInteger(v)));
    return;
  }
  // The value came from the program, so the field no longer counts as edited and an earlier
  // refusal is void; validateAll() will still check it but not store it again.
  if (c->edit) c->edit->setModified(false);
  c->refused = false;
  core_->show(*c);
}

// Checks first and stores afterwards, so one bad field keeps all the edits from being stored here.
// If field 3 parses and field 5 does not, neither is stored, Rejected is posted for 5 and the
// cursor goes there. The outcome is told through the posted event, and validating_ is raised here
// but not lowered.
void Window::validateAll() {
  core_->validating_ = true;
  for (auto& [n, c] : core_->controls_) {
    if (!c.edit || c.d.disabled) continue;
    std::string error;
    if (!core_->parseField(c, &error)) {
      core_->post(Event(EventCode::Rejected, n));
      c.widget->setFocus(Qt::OtherFocusReason);
      core_->keepRefused(c, error);
      return;
    }
  }
  // Reached when each enabled field has parsed, whether it was edited or not.
  core_->clearRefusal();
  for (auto& [n, c] : core_->controls_)
    if (c.edit && !c.d.disabled && c.edit->isModified()) {
      std::string error;
      // Parsed a second time because the first pass kept no values. Fields that were not modified
      // are left out, so their stored values stay as they are.
      if (std::optional<Value> v = core_->parseField(c, &error)) {
        c.refused = false;
        core_->store(c, *v);
        core_->show(c);
      }
    }
  // Posted even when there was nothing to store, so the caller hears of each successful check.
  core_->post(Event(EventCode::Completed));
}

bool Window::validating() const { return core_->validating_; }

namespace {
// Null for an unknown number or another type, which lets the list methods below do nothing or
// return an empty result. The widget can be changed even through a const Control, as const does
// not reach through the pointer.
ListControl* AsList(const WindowCore::Control* c) {
  return c && c->d.type == ControlType::List ? static_cast<ListControl*>(c->widget) : nullptr;
}
QComboBox* AsDrop(const WindowCore::Control* c) {
  return c && c->d.type == ControlType::DropList ? static_cast<QComboBox*>(c->widget) : nullptr;
}
}  // namespace

void Window::setRows(int n, std::vector<std::vector<Value>> rows) {
  if (ListControl* list = AsList(core_->control(n))) list->setRows(std::move(rows));
}
int Window::rowCount(int n) const {
  const WindowCore::Control* c = core_->control(n);
  if (ListControl* list = AsList(c)) return list->rowCount();
  if (QComboBox* box = AsDrop(c)) return box->count();
  return 0;
}
std::string Window::cellText(int n, int row, int column) const {
  if (ListControl* list = AsList(core_->control(n))) return fromQ(list->cellText(row, column));
  return {};
}
int Window::selection(int n) const {
  const WindowCore::Control* c = core_->control(n);
  if (ListControl* list = AsList(c)) return list->selection();
  // Rows and tabs count from 1 here and from 0 in Qt, so Qt's -1 for no choice becomes 0. In
  // setSelection, row 0 likewise becomes index -1 and clears a drop list.
  if (QComboBox* box = AsDrop(c)) return box->currentIndex() + 1;
  if (c && c->d.type == ControlType::Sheet)
    return static_cast<QTabWidget*>(c->widget)->currentIndex() + 1;
  return 0;
}
void Window::setSelection(int n, int row) {
  WindowCore::Control* c = core_->control(n);
  core_->programmatic_ = true;
  if (ListControl* list = AsList(c))
    list->setSelection(row);
  else if (QComboBox* box = AsDrop(c))
    box->setCurrentIndex(row - 1);
  else if (c && c->d.type == ControlType::Sheet)
    static_cast<QTabWidget*>(c->widget)->setCurrentIndex(row - 1);
  core_->programmatic_ = false;
}
int Window::visibleRows(int n) const {
  if (ListControl* list = AsList(core_->control(n))) return list->visibleRows();
  return 0;
}
void Window::setScrollBarVisible(int n, bool visible) {
  if (ListControl* list = AsList(core_->control(n))) list->setScrollBarVisible(visible);
}
bool Window::scrollBarVisible(int n) const {
  ListControl* list = AsList(core_->control(n));
  return list && list->scrollBarVisible();
}
void Window::setThumb(int n, int position) {
  if (ListControl* list = AsList(core_->control(n))) list->setThumb(position);
}
int Window::thumb(int n) const {
  ListControl* list = AsList(core_->control(n));
  return list ? list->thumb() : 0;
}
// The set drops duplicate keys and the order they were given in.
void Window::armAlertKeys(int n, std::vector<AlertKeyCode> keys) {
  if (ListControl* list = AsList(core_->control(n)))
    list->armAlertKeys(std::set<AlertKeyCode>(keys.begin(), keys.end()));
}
void Window::setItems(int n, std::vector<std::string> items) {
  QComboBox* box = AsDrop(core_->control(n));
  if (!box) return;
  core_->programmatic_ = true;
  box->clear();
  for (const std::string& item : items) box->addItem(toQ(item));
  // Qt chooses the first entry by itself when items are added to an empty box, so the choice is
  // cleared after filling. A caller who wants the earlier choice back must set it again.
  box->setCurrentIndex(-1);
  core_->programmatic_ = false;
}
std::vector<std::string> Window::items(int n) const {
  std::vector<std::string> out;
  if (QComboBox* box = AsDrop(core_->control(n)))
    for (int i = 0; i < box->count(); ++i) out.push_back(fromQ(box->itemText(i)));
  return out;
}
// QProgressBar ignores a value outside its range and keeps the one it had.
void Window::setProgress(int n, int value) {
  const WindowCore::Control* c = core_->control(n);
  if (c && c->d.type == ControlType::Progress)
    static_cast<QProgressBar*>(c->widget)->setValue(value);
}
int Window::progress(int n) const {
  const WindowCore::Control* c = core_->control(n);
  return c && c->d.type == ControlType::Progress ? static_cast<QProgressBar*>(c->widget)->value()
                                                 : 0;
}

QWidget* Window::widget() const { return core_->top_; }
// Null for an unknown number; the widget still belongs to the window, so the caller must not
// delete it.
QWidget* Window::controlWidget(int n) const {
  const WindowCore::Control* c = core_->control(n);
  return c ? c->widget : nullptr;
}

}  // namespace runtime

// Windows from descriptions.
//
// Every control of a window is a child of the window's client widget and is placed there at
// its own position, also when it sits on a tab or in a group: a tab only decides whether its
// controls are shown. So a control's position is always relative to the client area, which
// is what the layout memory of the list windows measures and restores.
//
// Events reach the procedure only through WindowCore::post: a widget's signal queues its
// event, and the waiting procedure is resumed from a queued call.
#include "platform/ui/window.h"

#include <algorithm>
#include <deque>
#include <map>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMetaObject>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "platform/runtime/picture.h"
#include "platform/ui/help.h"
#include "platform/ui/icons.h"
#include "platform/ui/keystroke.h"
#include "platform/ui/list_control.h"
#include "platform/ui/procedure.h"
#include "platform/ui/qt_text.h"

namespace runtime {

// ---- Dialog units ----------------------------------------------------------------------

namespace {

double UnitX() {
  static const double x = QFontMetrics(QApplication::font()).averageCharWidth() / 4.0;
  return x > 0 ? x : 1.5;
}
double UnitY() {
  static const double y = QFontMetrics(QApplication::font()).height() / 8.0;
  return y > 0 ? y : 1.625;
}

}  // namespace

int DialogToPixelsX(int units) { return static_cast<int>(units * UnitX() + 0.5); }
int DialogToPixelsY(int units) { return static_cast<int>(units * UnitY() + 0.5); }
int PixelsToDialogX(int pixels) { return static_cast<int>(pixels / UnitX() + 0.5); }
int PixelsToDialogY(int pixels) { return static_cast<int>(pixels / UnitY() + 0.5); }

namespace {

QRect ToPixels(const Rect& r) {
  return QRect(DialogToPixelsX(r.x), DialogToPixelsY(r.y), DialogToPixelsX(r.width), DialogToPixelsY(r.height));
}
Rect ToUnits(const QRect& r) {
  return Rect{PixelsToDialogX(r.x()), PixelsToDialogY(r.y()), PixelsToDialogX(r.width()), PixelsToDialogY(r.height())};
}

// Numbers are shown right-aligned in their fields; text, dates and templates left-aligned.
bool IsNumberPicture(std::string_view picture) {
  if (!picture.empty() && picture.front() == '@') picture.remove_prefix(1);
  return !picture.empty() && (picture.front() == 'n' || picture.front() == 'N');
}

// An entry with up and down arrows; the window does the stepping (numbers, dates, and texts
// that hold a number, such as a year).
class PictureSpin : public QAbstractSpinBox {
 public:
  using QAbstractSpinBox::QAbstractSpinBox;
  std::function<void(int)> stepped;
  QLineEdit* edit() const { return lineEdit(); }
  void stepBy(int steps) override {
    if (stepped) stepped(steps);
  }

 protected:
  StepEnabled stepEnabled() const override { return StepUpEnabled | StepDownEnabled; }
};

// Brings a top-level window to the front (the offscreen platform has no stacking to change).
void Raise(QWidget* w) {
  if (QGuiApplication::platformName() != QLatin1String("offscreen")) w->raise();
  w->activateWindow();
}

}  // namespace

// ---- The window ------------------------------------------------------------------------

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
  void step(Control& c, int steps);
  void show(Control& c);
  void updateVisibility();
  bool effectivelyVisible(const Control& c) const;
  int tabIndex(const Control& tab) const;
  QTabWidget* sheetOf(const Control& tab) const;
  QSize frameExtra() const;
  void standard(MenuDesc::Standard s);

  Window* owner_;
  WindowDesc desc_;
  int32_t thread_;
  int32_t handle_;
  QPointer<QWidget> top_;        // the top-level widget or the MDI sub-window
  QPointer<QWidget> client_;     // where the controls are; its size is the window's size
  QMainWindow* frame_ = nullptr;
  QMdiArea* mdi_ = nullptr;
  QMdiSubWindow* sub_ = nullptr;
  std::vector<QLabel*> zones_;   // zones 2..n of a frame's status line
  QTimer* timer_ = nullptr;
  int timerHundredths_ = 0;
  std::map<int, Control> controls_;
  QPushButton* defaultButton_ = nullptr;
  QPointer<QWidget> disabledEarlier_;  // the earlier window of the thread, kept from input
  std::vector<QAction*> windowListActions_;
  std::multimap<int, QAction*> actions_;  // a frame's menu items and tool buttons by number

  std::deque<Event> queue_;
  std::coroutine_handle<> waiting_;
  bool resumeScheduled_ = false;
  bool closeTaken_ = false;     // the close event was taken; the loop ends unless kept open
  bool ended_ = false;
  bool opened_ = false;
  bool validating_ = false;
  bool closing_ = false;        // the runtime itself closes the widgets
  bool programmatic_ = false;   // a change made by the program raises no event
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
  void NameControls();
  QAction* addMenuItem(QMenu* menu, const MenuDesc& m);
  void connectAction(QAction* a, int number, MenuDesc::Standard s);
};

namespace {

std::vector<WindowCore*> g_open;        // in the order the windows opened
WindowCore* g_frame = nullptr;          // the open frame, whose MDI area takes the children
QPointer<QMainWindow> g_closedFrame;    // a frame whose window closed while children lived
int32_t g_lastHandle = 0;

void ForgetClosedFrame() {
  if (g_open.empty() && g_closedFrame) {
    g_closedFrame->deleteLater();
    g_closedFrame = nullptr;
  }
}

}  // namespace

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
    mdi_->setActiveSubWindow(sub_);
  } else if (frame_ == nullptr && desc_.centered) {
    QWidget* over = top_->parentWidget() ? top_->parentWidget() : nullptr;
    QRect area = over ? over->geometry() : QRect(QPoint(0, 0), top_->screen()->availableSize());
    top_->move(area.center() - QPoint(top_->width() / 2, top_->height() / 2));
  }
  Raise(top_);
  lastSize_ = client_->size();
  opened_ = true;
}

WindowCore::~WindowCore() {
  closing_ = true;
  g_open.erase(std::remove(g_open.begin(), g_open.end(), this), g_open.end());
  if (disabledEarlier_) disabledEarlier_->setEnabled(true);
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
  if (!sub_ || !client_) return {};
  return sub_->size() - client_->size();
}

void WindowCore::buildFrame() {
  frame_ = new QMainWindow;
  frame_->setWindowTitle(toQ(desc_.title));
  frame_->setWindowIcon(RuntimeIcon(desc_.icon));
  mdi_ = new QMdiArea(frame_);
  mdi_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  mdi_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  frame_->setCentralWidget(mdi_);
  for (const MenuDesc& m : desc_.menu) {
    QMenu* menu = frame_->menuBar()->addMenu(toQ(m.text));
    menu->menuAction()->setStatusTip(toQ(m.hint));
    buildMenu(menu, m);
  }
  if (!desc_.toolbar.empty()) {
    QToolBar* bar = frame_->addToolBar(QStringLiteral("Tools"));
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    for (const ToolDesc& t : desc_.toolbar) {
      QAction* a = bar->addAction(RuntimeIcon(t.icon), toQ(t.text));
      a->setToolTip(toQ(t.tip));
      a->setStatusTip(toQ(t.tip));
      connectAction(a, t.number, t.standard);
    }
  }
  if (!desc_.statusZones.empty()) {
    QStatusBar* bar = frame_->statusBar();
    for (size_t i = 1; i < desc_.statusZones.size(); ++i) {
      auto* zone = new QLabel(bar);
      zone->setFrameStyle(QFrame::Panel | QFrame::Sunken);
      int width = desc_.statusZones[i];
      if (width > 0) zone->setMinimumWidth(DialogToPixelsX(width));
      bar->addPermanentWidget(zone, width < 0 ? 1 : 0);
      zones_.push_back(zone);
    }
  }
  QRect r = ToPixels(desc_.at);
  frame_->resize(r.width() > 0 ? r.width() : 800, r.height() > 0 ? r.height() : 600);
  if (desc_.at.x != 0 || desc_.at.y != 0) frame_->move(r.topLeft());
  top_ = frame_;
  client_ = frame_;
  connect(mdi_, &QMdiArea::subWindowActivated, this, [](QMdiSubWindow* sub) {
    for (WindowCore* w : g_open)
      if (w->sub_ && w->sub_ == sub && !w->closing_) w->post(Event(EventCode::GainFocus));
  });
  g_frame = this;
}

void WindowCore::buildMenu(QMenu* menu, const MenuDesc& m) {
  for (const MenuDesc& item : m.items) {
    if (item.separator()) {
      menu->addSeparator();
    } else if (!item.items.empty()) {
      QMenu* sub = menu->addMenu(toQ(item.text));
      sub->menuAction()->setStatusTip(toQ(item.hint));
      buildMenu(sub, item);
    } else if (item.standard == MenuDesc::Standard::WindowList) {
      // The open MDI windows, listed afresh each time the menu opens.
      connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        for (QAction* a : windowListActions_) {
          menu->removeAction(a);
          a->deleteLater();
        }
        windowListActions_.clear();
        const auto subs = mdi_->subWindowList();
        if (!subs.isEmpty()) windowListActions_.push_back(menu->addSeparator());
        int n = 0;
        for (QMdiSubWindow* sub : subs) {
          QAction* a = menu->addAction(QStringLiteral("&%1 %2").arg(++n).arg(sub->windowTitle()));
          a->setCheckable(true);
          a->setChecked(sub == mdi_->activeSubWindow());
          connect(a, &QAction::triggered, this, [this, sub] { mdi_->setActiveSubWindow(sub); });
          windowListActions_.push_back(a);
        }
      });
    } else {
      addMenuItem(menu, item);
    }
  }
}

// A menu item or tool button: a standard action the runtime carries out, else an event.
void WindowCore::connectAction(QAction* a, int number, MenuDesc::Standard s) {
  if (s == MenuDesc::Standard::None && number != 0) actions_.emplace(number, a);
  connect(a, &QAction::triggered, this, [this, number, s] {
    if (s != MenuDesc::Standard::None)
      standard(s);
    else
      post(Event(EventCode::Accepted, number));
  });
}

QAction* WindowCore::addMenuItem(QMenu* menu, const MenuDesc& m) {
  QAction* a = menu->addAction(toQ(m.text));
  a->setStatusTip(toQ(m.hint));
  connectAction(a, m.number, m.standard);
  return a;
}

void WindowCore::standard(MenuDesc::Standard s) {
  auto edit = [](const char* slot) {
    QWidget* focus = QApplication::focusWidget();
    if (!focus) return;
    if (!qobject_cast<QLineEdit*>(focus)) {
      if (auto* inner = focus->findChild<QLineEdit*>()) focus = inner;
    }
    QMetaObject::invokeMethod(focus, slot);
  };
  switch (s) {
    case MenuDesc::Standard::None:
    case MenuDesc::Standard::WindowList: break;
    case MenuDesc::Standard::Exit: post(Event(EventCode::CloseWindow)); break;
    case MenuDesc::Standard::Cut: edit("cut"); break;
    case MenuDesc::Standard::Copy: edit("copy"); break;
    case MenuDesc::Standard::Paste: edit("paste"); break;
    case MenuDesc::Standard::Tile: if (mdi_) mdi_->tileSubWindows(); break;
    case MenuDesc::Standard::Cascade: if (mdi_) mdi_->cascadeSubWindows(); break;
    case MenuDesc::Standard::ArrangeIcons:
      if (mdi_) {
        int x = 0;
        int bottom = mdi_->viewport()->height();
        for (QMdiSubWindow* sub : mdi_->subWindowList())
          if (sub->isMinimized()) {
            sub->move(x, bottom - sub->height());
            x += sub->width();
          }
      }
      break;
    case MenuDesc::Standard::HelpContents: OpenHelpContents(); break;
    case MenuDesc::Standard::HelpSearch: OpenHelpSearch(); break;
    case MenuDesc::Standard::HelpOnHelp: OpenHelpOnHelp(); break;
  }
}

void WindowCore::buildClient() {
  client_ = new QWidget;
  client_->setWindowTitle(toQ(desc_.title));
  client_->setWindowIcon(RuntimeIcon(desc_.icon));
  QRect r = ToPixels(desc_.at);
  client_->resize(r.width(), r.height());
  if (!desc_.resizable) client_->setFixedSize(r.width(), r.height());

  if (desc_.kind == WindowKind::MdiChild && g_frame) {
    mdi_ = g_frame->mdi_;
    sub_ = mdi_->addSubWindow(client_);
    // A child without an icon of its own shows the program's (the frame's), never the toolkit's.
    QIcon icon = desc_.icon.empty() ? g_frame->frame_->windowIcon() : client_->windowIcon();
    sub_->setWindowIcon(icon.isNull() ? RuntimeIcon("Application") : icon);
    if (!desc_.resizable) sub_->setWindowFlags(sub_->windowFlags() & ~Qt::WindowMaximizeButtonHint);
    top_ = sub_;
  } else {
    if (desc_.kind == WindowKind::Dialog && g_frame) {
      client_->setParent(g_frame->frame_, Qt::Dialog);
    } else if (desc_.kind == WindowKind::Dialog) {
      client_->setWindowFlags(Qt::Dialog);
    }
    if (!desc_.resizable) client_->setWindowFlags(client_->windowFlags() | Qt::MSWindowsFixedSizeDialogHint);
    if (desc_.modal) client_->setWindowModality(Qt::ApplicationModal);
    client_->resize(r.width(), r.height());
    if (desc_.at.x != 0 || desc_.at.y != 0) client_->move(r.topLeft());
    top_ = client_;
  }

  std::vector<ControlDesc> ordered = desc_.controls;
  for (ControlDesc& d : ordered) buildControl(std::move(d));
  // Controls on tabs and in groups lie above their sheet or box; a prompt's mnemonic gives
  // the focus to the control after it.
  for (auto& [n, c] : controls_) {
    if (c.d.parent != 0 && c.widget && c.d.type != ControlType::Tab) c.widget->raise();
    if (c.d.type == ControlType::Prompt) {
      auto next = controls_.upper_bound(n);
      if (next != controls_.end() && next->second.widget)
        static_cast<QLabel*>(c.widget)->setBuddy(next->second.widget);
    }
  }
  NameControls();
  for (auto& [n, c] : controls_) {
    if (c.d.type == ControlType::Sheet) {
      auto* sheet = static_cast<QTabWidget*>(c.widget);
      connect(sheet, &QTabWidget::currentChanged, this, [this, n = n] {
        updateVisibility();
        if (!programmatic_) post(Event(EventCode::Accepted, n));
      });
    }
  }
  updateVisibility();
  for (auto& [n, c] : controls_) show(c);
}

namespace {

// A caption as a screen reader says it: without its mnemonic marks and a closing colon.
QString SpokenText(const std::string& text) {
  QString out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && i + 1 < text.size() && text[i + 1] != '&') continue;
    if (text[i] == '&') ++i;
    out += QChar(uchar(text[i]));
  }
  out = out.trimmed();
  if (out.endsWith(':')) out.chop(1);
  return out.trimmed();
}

}  // namespace

// Every control a person can use has an accessible name: a prompt's text names the control
// after it; buttons, check boxes and groups are named by their own text; a list or field without
// a prompt by its tip.
void WindowCore::NameControls() {
  QString prompt;
  for (auto& [n, c] : controls_) {
    if (!c.widget) continue;
    QString name;
    switch (c.d.type) {
      case ControlType::Prompt:
        prompt = SpokenText(c.d.text);
        c.widget->setAccessibleName(prompt);
        continue;
      case ControlType::Button:
      case ControlType::Check:
      case ControlType::Group:
      case ControlType::Tab:
        name = SpokenText(c.d.text);
        break;
      default:
        name = !prompt.isEmpty() ? prompt : SpokenText(c.d.tip);
        break;
    }
    if (name.isEmpty()) name = SpokenText(c.d.tip);
    c.widget->setAccessibleName(name);
    if (!c.d.tip.empty()) c.widget->setAccessibleDescription(toQ(c.d.tip));
    if (c.edit && c.edit != c.widget) c.edit->setAccessibleName(name);
    prompt.clear();
  }
}

void WindowCore::buildControl(ControlDesc d) {
  Control c;
  c.d = std::move(d);
  const int n = c.d.number;
  QWidget* w = nullptr;
  switch (c.d.type) {
    case ControlType::Prompt: {
      w = new QLabel(toQ(c.d.text), client_);
      break;
    }
    case ControlType::Button: {
      auto* b = new QPushButton(RuntimeIcon(c.d.icon), toQ(c.d.text), client_);
      b->setAutoDefault(false);
      if (c.d.defaultButton) {
        b->setDefault(true);
        defaultButton_ = b;
      }
      connect(b, &QPushButton::clicked, this, [this, n] { post(Event(EventCode::Accepted, n)); });
      if (c.d.cancelButton) {
        auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), client_, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
        connect(esc, &QShortcut::activated, b, [b] {
          if (b->isEnabled()) b->click();
        });
      }
      w = b;
      break;
    }
    case ControlType::Entry: {
      auto* e = new QLineEdit(client_);
      if (c.d.masked) e->setEchoMode(QLineEdit::Password);
      if (IsNumberPicture(c.d.picture)) e->setAlignment(Qt::AlignRight);
      if (!c.d.picture.empty()) e->setMaxLength(std::max(1, pictureWidth(c.d.picture)));
      c.edit = e;
      w = e;
      break;
    }
    case ControlType::Spin: {
      auto* s = new PictureSpin(client_);
      s->setAccelerated(true);
      if (IsNumberPicture(c.d.picture)) s->setAlignment(Qt::AlignRight);
      s->stepped = [this, n](int steps) {
        if (Control* ctl = control(n)) step(*ctl, steps);
      };
      c.edit = s->edit();
      w = s;
      break;
    }
    case ControlType::DropList: {
      auto* box = new QComboBox(client_);
      for (const std::string& item : c.d.choices) box->addItem(toQ(item));
      connect(box, &QComboBox::activated, this, [this, n](int index) {
        Control* ctl = control(n);
        if (!ctl || index < 0) return;
        store(*ctl, fromQ(static_cast<QComboBox*>(ctl->widget)->itemText(index)));
        post(Event(EventCode::Accepted, n));
      });
      connect(box, &QComboBox::highlighted, this, [this, n] {
        if (!programmatic_) post(Event(EventCode::NewSelection, n));
      });
      w = box;
      break;
    }
    case ControlType::List: {
      std::string error;
      std::optional<ListFormat> format = ParseListFormat(c.d.format, &error);
      if (!format) {
        // A description with a broken format still opens: the list shows the fault.
        format = ParseListFormat("100L@s80@", nullptr);
        auto* list = new ListControl(*format, client_);
        list->setRows({{Value(error)}});
        w = list;
      } else {
        w = new ListControl(*format, client_);
      }
      static_cast<ListControl*>(w)->post = [this, n](const Event& e) { post(Event(e).withControl(n)); };
      break;
    }
    case ControlType::Sheet: {
      w = new QTabWidget(client_);
      break;
    }
    case ControlType::Tab: {
      Control* sheet = control(c.d.parent);
      if (sheet && sheet->d.type == ControlType::Sheet) {
        auto* page = new QWidget;
        auto* tabs = static_cast<QTabWidget*>(sheet->widget);
        programmatic_ = true;
        tabs->addTab(page, toQ(c.d.text));
        programmatic_ = false;
        w = page;
      }
      break;
    }
    case ControlType::Display: {
      auto* label = new QLabel(client_);
      label->setAlignment((IsNumberPicture(c.d.picture) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
      w = label;
      break;
    }
    case ControlType::Group: {
      w = new QGroupBox(toQ(c.d.text), client_);
      break;
    }
    case ControlType::Progress: {
      auto* bar = new QProgressBar(client_);
      bar->setRange(c.d.low ? static_cast<int>(c.d.low->truncated()) : 0,
                    c.d.high ? static_cast<int>(c.d.high->truncated()) : 100);
      bar->setValue(bar->minimum());
      w = bar;
      break;
    }
    case ControlType::Image: {
      auto* label = new QLabel(client_);
      QIcon icon = RuntimeIcon(c.d.icon.empty() ? c.d.text : c.d.icon);
      QRect r = ToPixels(c.d.at);
      if (!icon.isNull()) label->setPixmap(icon.pixmap(std::max(16, std::min(r.width(), r.height()))));
      label->setAlignment(Qt::AlignCenter);
      w = label;
      break;
    }
    case ControlType::Check: {
      auto* box = new QCheckBox(toQ(c.d.text), client_);
      connect(box, &QCheckBox::clicked, this, [this, n](bool checked) {
        if (Control* ctl = control(n)) store(*ctl, Value(int64_t{checked ? 1 : 0}));
        post(Event(EventCode::Accepted, n));
      });
      c.own = int64_t{0};
      w = box;
      break;
    }
  }
  if (!w) return;
  c.widget = w;
  if (c.d.type != ControlType::Tab) {
    w->setGeometry(ToPixels(c.d.at));
    if (!c.d.tip.empty()) w->setToolTip(toQ(c.d.tip));
    if (!c.d.hint.empty()) w->setStatusTip(toQ(c.d.hint));
    else if (!c.d.tip.empty() && c.d.type == ControlType::Button) w->setStatusTip(toQ(c.d.tip));
  }
  if (c.d.disabled) w->setEnabled(false);
  if (c.edit) {
    QLineEdit* e = c.edit;
    connect(e, &QLineEdit::returnPressed, this, [this, n] {
      Control* ctl = control(n);
      // A spin box passes one Enter on twice: the second of the same key press is ignored.
      if (!ctl || ctl->enterTaken) return;
      ctl->enterTaken = true;
      QTimer::singleShot(0, this, [this, n] {
        if (Control* again = control(n)) again->enterTaken = false;
      });
      if (commit(*ctl) && defaultButton_ && defaultButton_->isEnabled()) defaultButton_->click();
    });
    connect(e, &QLineEdit::editingFinished, this, [this, n] {
      Control* ctl = control(n);
      if (ctl && ctl->edit->isModified()) commit(*ctl);
    });
  }
  controls_.emplace(n, std::move(c));
}

bool WindowCore::inRange(const Control& c, const Value& v) const {
  if (!std::holds_alternative<int64_t>(v) && !std::holds_alternative<Decimal>(v)) return true;
  if (c.d.low && compareValues(v, Value(*c.d.low)) < 0) return false;
  if (c.d.high && compareValues(v, Value(*c.d.high)) > 0) return false;
  return true;
}

std::optional<Value> WindowCore::parseField(Control& c, std::string* error) {
  std::string typed = fromQ(c.edit->text());
  if (c.d.picture.empty()) return Value(typed);
  std::optional<Value> v = parseInput(c.d.picture, typed, error);
  if (v && !inRange(c, *v)) {
    if (error) *error = "Value out of range";
    return std::nullopt;
  }
  return v;
}

bool WindowCore::commit(Control& c) {
  std::string error;
  std::optional<Value> v = parseField(c, &error);
  if (!v) {
    // The field keeps its value; the procedure beeps and shows it again.
    c.edit->setModified(false);
    post(Event(EventCode::Rejected, c.d.number));
    QPointer<QWidget> w = c.widget;
    QTimer::singleShot(0, this, [w] {
      if (w) w->setFocus(Qt::OtherFocusReason);
    });
    return false;
  }
  store(c, *v);
  show(c);
  post(Event(EventCode::Accepted, c.d.number));
  return true;
}

void WindowCore::step(Control& c, int steps) {
  std::string error;
  std::optional<Value> typed = parseField(c, &error);
  Value v = typed ? *typed : valueOf(c);
  Decimal by = c.d.step * Decimal(static_cast<int64_t>(steps));
  Value next;
  if (std::holds_alternative<std::string>(v)) {
    std::string text = clip(std::get<std::string>(v));
    std::optional<Decimal> number = Decimal::parse(text.empty() ? "0" : text);
    if (!number) return;  // a text that is no number does not step
    next = std::to_string((*number + by).truncated());
  } else if (std::holds_alternative<Decimal>(v)) {
    next = std::get<Decimal>(v) + by;
  } else {
    next = std::get<int64_t>(v) + by.truncated();
  }
  Decimal n = toDecimal(next);
  if (c.d.low && n < *c.d.low) n = *c.d.low;
  if (c.d.high && n > *c.d.high) n = *c.d.high;
  if (std::holds_alternative<std::string>(next))
    next = std::to_string(n.truncated());
  else if (std::holds_alternative<Decimal>(next))
    next = n;
  else
    next = n.truncated();
  store(c, next);
  show(c);
  post(Event(EventCode::Accepted, c.d.number));
}

void WindowCore::show(Control& c) {
  switch (c.d.type) {
    case ControlType::Entry:
    case ControlType::Spin: {
      if (!c.d.use.read && !c.edit->isModified() && std::holds_alternative<std::string>(c.own) &&
          std::get<std::string>(c.own).empty() && c.d.picture.empty())
        return;  // a plain entry nobody has set keeps what is typed
      Value v = valueOf(c);
      std::string text = c.d.picture.empty() ? toText(v) : formatValue(c.d.picture, v);
      c.edit->setText(toQ(text).trimmed());
      c.edit->setModified(false);
      break;
    }
    case ControlType::Display:
      static_cast<QLabel*>(c.widget)->setText(toQ(c.d.picture.empty() ? toText(valueOf(c)) : formatValue(c.d.picture, valueOf(c))));
      break;
    case ControlType::Check:
      static_cast<QCheckBox*>(c.widget)->setChecked(toInteger(valueOf(c)) != 0);
      break;
    case ControlType::DropList: {
      if (!c.d.use.read) break;
      auto* box = static_cast<QComboBox*>(c.widget);
      std::string want = clip(toText(valueOf(c)));
      int index = -1;
      for (int i = 0; i < box->count(); ++i)
        if (clip(fromQ(box->itemText(i))) == want) {
          index = i;
          break;
        }
      programmatic_ = true;
      box->setCurrentIndex(index);
      programmatic_ = false;
      break;
    }
    case ControlType::Progress:
      if (c.d.use.read) static_cast<QProgressBar*>(c.widget)->setValue(static_cast<int>(toInteger(valueOf(c))));
      break;
    default: break;
  }
}

int WindowCore::tabIndex(const Control& tab) const {
  int index = 0;
  for (const auto& [n, c] : controls_) {
    if (&c == &tab) return index;
    if (c.d.type == ControlType::Tab && c.d.parent == tab.d.parent) ++index;
  }
  return -1;
}

QTabWidget* WindowCore::sheetOf(const Control& tab) const {
  const Control* sheet = control(tab.d.parent);
  return sheet && sheet->d.type == ControlType::Sheet ? static_cast<QTabWidget*>(sheet->widget) : nullptr;
}

bool WindowCore::effectivelyVisible(const Control& c) const {
  if (c.d.hidden) return false;
  const Control* at = &c;
  for (int depth = 0; depth < 16 && at->d.parent != 0; ++depth) {
    const Control* parent = control(at->d.parent);
    if (!parent) return true;
    if (parent->d.hidden) return false;
    if (parent->d.type == ControlType::Tab && at->d.type != ControlType::Tab) {
      QTabWidget* sheet = sheetOf(*parent);
      if (sheet && sheet->currentIndex() != tabIndex(*parent)) return false;
    }
    at = parent;
  }
  return true;
}

void WindowCore::updateVisibility() {
  for (auto& [n, c] : controls_) {
    if (c.d.type == ControlType::Tab) {
      if (QTabWidget* sheet = sheetOf(c)) sheet->setTabVisible(tabIndex(c), !c.d.hidden);
      continue;
    }
    c.widget->setVisible(effectivelyVisible(c));
  }
}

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
  if (e.code() == EventCode::Completed || (e.code() == EventCode::Rejected && validating_)) validating_ = false;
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

// ---- Window ----------------------------------------------------------------------------

Window::Window(const WindowDesc& description) : core_((WatchKeystrokes(), std::make_unique<WindowCore>(this, description))) {}
Window::~Window() = default;

bool Window::Awaiter::await_ready() const noexcept { return core->ready(); }
void Window::Awaiter::await_suspend(std::coroutine_handle<> waiting) noexcept {
  core->waiting_ = waiting;
  core->scheduleResume();
}
Event Window::Awaiter::await_resume() { return core->take(); }

Window::Awaiter Window::nextEvent() { return Awaiter{core_.get()}; }

void Window::post(const Event& event) { core_->post(event); }
void Window::keepOpen() { core_->closeTaken_ = false; }
int32_t Window::thread() const { return core_->thread_; }
int32_t Window::handle() const { return core_->handle_; }
const WindowDesc& Window::description() const { return core_->desc_; }

std::string Window::title() const { return fromQ(core_->top_->windowTitle()); }
void Window::setTitle(std::string_view title) {
  core_->top_->setWindowTitle(toQ(title));
  if (core_->client_) core_->client_->setWindowTitle(toQ(title));
}

Rect Window::position() const {
  QWidget* top = core_->top_;
  if (core_->sub_) {
    QRect r(core_->sub_->pos(), core_->client_->size());
    if ((core_->sub_->isMaximized() || core_->sub_->isMinimized()) && core_->normalSub_.isValid())
      r = core_->normalSub_;
    return ToUnits(r);
  }
  QRect r = top->isMaximized() || top->isMinimized() ? top->normalGeometry() : top->geometry();
  if (!r.isValid()) r = top->geometry();
  return ToUnits(r);
}

void Window::setPosition(const Rect& r) {
  QRect px = ToPixels(r);
  if (core_->sub_) {
    QSize extra = core_->frameExtra();
    core_->sub_->setGeometry(px.x(), px.y(), px.width() + extra.width(), px.height() + extra.height());
  } else {
    core_->top_->setGeometry(px);
  }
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
  top->setWindowState(top->windowState() & ~Qt::WindowMinimized);
  top->show();
}
bool Window::isActive() const {
  if (core_->sub_) return core_->mdi_->activeSubWindow() == core_->sub_;
  return core_->top_->isActiveWindow();
}
void Window::activate() {
  if (core_->sub_) {
    core_->mdi_->setActiveSubWindow(core_->sub_);
    if (QWidget* frame = core_->mdi_->window()) Raise(frame);
  } else {
    Raise(core_->top_);
  }
}

int Window::timer() const { return core_->timerHundredths_; }
void Window::setTimer(int hundredths) {
  core_->timerHundredths_ = std::max(0, hundredths);
  if (core_->timerHundredths_ > 0)
    core_->timer_->start(core_->timerHundredths_ * 10);
  else
    core_->timer_->stop();
}

std::string Window::statusText(int zone) const {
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
  QSize extra = core_->frameExtra();
  QSize px(DialogToPixelsX(width), DialogToPixelsY(height));
  core_->client_->setMinimumSize(px);
  if (core_->sub_) core_->sub_->setMinimumSize(px + extra);
}

int Window::controlCount() const { return static_cast<int>(core_->controls_.size()); }

std::string Window::text(int n) const {
  const WindowCore::Control* c = core_->control(n);
  if (!c) return {};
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
    case ControlType::Button: static_cast<QPushButton*>(c->widget)->setText(t); break;
    case ControlType::Check: static_cast<QCheckBox*>(c->widget)->setText(t); break;
    case ControlType::Group: static_cast<QGroupBox*>(c->widget)->setTitle(t); break;
    case ControlType::Entry:
    case ControlType::Spin: c->edit->setText(t); c->edit->setModified(true); break;
    case ControlType::Tab:
      if (QTabWidget* sheet = core_->sheetOf(*c)) sheet->setTabText(core_->tabIndex(*c), t);
      break;
    default: break;
  }
  c->d.text = std::string(text);
}

Rect Window::controlPosition(int n) const {
  const WindowCore::Control* c = core_->control(n);
  if (!c) return {};
  if (c->d.type == ControlType::Tab) return c->d.at;
  return ToUnits(c->widget->geometry());
}

void Window::setControlPosition(int n, const Rect& r) {
  WindowCore::Control* c = core_->control(n);
  if (!c || c->d.type == ControlType::Tab) return;
  c->widget->setGeometry(ToPixels(r));
  c->d.at = r;
}

bool Window::enabled(int n) const {
  const WindowCore::Control* c = core_->control(n);
  if (!c) {
    auto it = core_->actions_.find(n);
    return it != core_->actions_.end() && it->second->isEnabled();
  }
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
    if (QTabWidget* sheet = core_->sheetOf(*c)) sheet->setTabEnabled(core_->tabIndex(*c), on);
  } else {
    c->widget->setEnabled(on);
  }
}
bool Window::hidden(int n) const {
  const WindowCore::Control* c = core_->control(n);
  return !c || c->d.hidden;
}
void Window::setHidden(int n, bool hide) {
  WindowCore::Control* c = core_->control(n);
  if (!c) return;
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
  if (auto* b = qobject_cast<QPushButton*>(c->widget)) b->setIcon(RuntimeIcon(icon));
}

void Window::select(int n) {
  WindowCore::Control* c = core_->control(n);
  if (!c) return;
  if (c->d.type == ControlType::Tab) {
    if (QTabWidget* sheet = core_->sheetOf(*c)) {
      core_->programmatic_ = true;
      sheet->setCurrentIndex(core_->tabIndex(*c));
      core_->programmatic_ = false;
    }
    return;
  }
  c->widget->setFocus(Qt::OtherFocusReason);
  if (c->edit) c->edit->selectAll();
}

int Window::focus() const {
  QWidget* f = QApplication::focusWidget();
  for (; f; f = f->parentWidget())
    for (const auto& [n, c] : core_->controls_)
      if (c.widget == f) return n;
  return 0;
}

void Window::display(int n) {
  if (n == 0) {
    for (auto& [number, c] : core_->controls_) core_->show(c);
    return;
  }
  if (WindowCore::Control* c = core_->control(n)) core_->show(*c);
}

Value Window::value(int n) const {
  const WindowCore::Control* c = core_->control(n);
  if (!c) return Value(std::string());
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
    box->setCurrentIndex(box->findText(toQ(clip(toText(v)))));
    core_->programmatic_ = false;
    return;
  }
  if (c->d.type == ControlType::Progress) {
    static_cast<QProgressBar*>(c->widget)->setValue(static_cast<int>(toInteger(v)));
    return;
  }
  if (c->edit) c->edit->setModified(false);
  core_->show(*c);
}

void Window::validateAll() {
  core_->validating_ = true;
  for (auto& [n, c] : core_->controls_) {
    if (!c.edit || c.d.disabled) continue;
    std::string error;
    if (!core_->parseField(c, &error)) {
      core_->post(Event(EventCode::Rejected, n));
      c.widget->setFocus(Qt::OtherFocusReason);
      c.edit->selectAll();
      return;
    }
  }
  for (auto& [n, c] : core_->controls_)
    if (c.edit && !c.d.disabled && c.edit->isModified()) {
      std::string error;
      if (std::optional<Value> v = core_->parseField(c, &error)) {
        core_->store(c, *v);
        core_->show(c);
      }
    }
  core_->post(Event(EventCode::Completed));
}

bool Window::validating() const { return core_->validating_; }

namespace {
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
  if (QComboBox* box = AsDrop(c)) return box->currentIndex() + 1;
  if (c && c->d.type == ControlType::Sheet) return static_cast<QTabWidget*>(c->widget)->currentIndex() + 1;
  return 0;
}
void Window::setSelection(int n, int row) {
  WindowCore::Control* c = core_->control(n);
  core_->programmatic_ = true;
  if (ListControl* list = AsList(c)) list->setSelection(row);
  else if (QComboBox* box = AsDrop(c)) box->setCurrentIndex(row - 1);
  else if (c && c->d.type == ControlType::Sheet) static_cast<QTabWidget*>(c->widget)->setCurrentIndex(row - 1);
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
void Window::armAlertKeys(int n, std::vector<AlertKeyCode> keys) {
  if (ListControl* list = AsList(core_->control(n))) list->armAlertKeys(std::set<AlertKeyCode>(keys.begin(), keys.end()));
}
void Window::setItems(int n, std::vector<std::string> items) {
  QComboBox* box = AsDrop(core_->control(n));
  if (!box) return;
  core_->programmatic_ = true;
  box->clear();
  for (const std::string& item : items) box->addItem(toQ(item));
  box->setCurrentIndex(-1);
  core_->programmatic_ = false;
}
std::vector<std::string> Window::items(int n) const {
  std::vector<std::string> out;
  if (QComboBox* box = AsDrop(core_->control(n)))
    for (int i = 0; i < box->count(); ++i) out.push_back(fromQ(box->itemText(i)));
  return out;
}
void Window::setProgress(int n, int value) {
  const WindowCore::Control* c = core_->control(n);
  if (c && c->d.type == ControlType::Progress) static_cast<QProgressBar*>(c->widget)->setValue(value);
}
int Window::progress(int n) const {
  const WindowCore::Control* c = core_->control(n);
  return c && c->d.type == ControlType::Progress ? static_cast<QProgressBar*>(c->widget)->value() : 0;
}

QWidget* Window::widget() const { return core_->top_; }
QWidget* Window::controlWidget(int n) const {
  const WindowCore::Control* c = core_->control(n);
  return c ? c->widget : nullptr;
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

// A window's client area and its numbered controls: building them from their descriptions,
// naming them for screen readers, taking typed text through the picture, stepping spins,
// showing values, and which controls are visible on tabs and in groups.
//
// Every control of a window is a child of the window's client widget and is placed there at
// its own position, also when it sits on a tab or in a group: a tab only decides whether its
// controls are shown. So a control's position is always relative to the client area, which
// is what the layout memory of the list windows measures and restores.
#include "platform/ui/window_core.h"

#include <algorithm>

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>

#include "platform/runtime/fixed_string.h"
#include "platform/runtime/picture.h"
#include "platform/ui/font_family.h"
#include "platform/ui/icons.h"
#include "platform/ui/list_control.h"
#include "platform/ui/message_box.h"
#include "platform/ui/picture_spin.h"
#include "platform/ui/qt_text.h"

namespace runtime {

namespace {

// Numbers are shown right-aligned in their fields; text, dates and templates left-aligned.
bool IsNumberPicture(std::string_view picture) {
  if (!picture.empty() && picture.front() == '@') picture.remove_prefix(1);
  return !picture.empty() && (picture.front() == 'n' || picture.front() == 'N');
}

}  // namespace

namespace {

// The scroll area an MDI child's controls sit in. Its size hint (what Cascade gives each
// window) is the window's designed size, or the least its controls need when that is more.
class WindowScroll : public QScrollArea {
 public:
  explicit WindowScroll(QSize designed) : designed_(designed) {}
  QSize sizeHint() const override {
    QSize hint = designed_;
    if (widget()) hint = hint.expandedTo(widget()->minimumSize());
    return hint + QSize(2 * frameWidth(), 2 * frameWidth());
  }

 private:
  QSize designed_;
};

// A dialog of the runtime is a plain widget with the dialog's window flags: screen readers are
// told it is a dialog (named by its title), not an unnamed pane.
// A window in the frame's MDI area: the area itself is its parent for screen readers (the
// toolkit's own answer is the area's unlisted viewport, so a reader told of the new window
// would look for it under an object its tree does not hold).
class SubWindowAccessible : public QAccessibleWidget {
 public:
  explicit SubWindowAccessible(QMdiSubWindow* sub) : QAccessibleWidget(sub, QAccessible::Window) {}
  QAccessibleInterface* parent() const override {
    auto* sub = static_cast<QMdiSubWindow*>(widget());
    if (QMdiArea* area = sub->mdiArea()) return QAccessible::queryAccessibleInterface(area);
    return QAccessibleWidget::parent();
  }
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) return widget()->windowTitle();
    return QAccessibleWidget::text(t);
  }
};

// A drop list is heard by its name (its prompt, else its tip), the entry shown being its value.
// The toolkit's own answer on Unix names a drop list by its entry and leaves the prompt to a
// label relation, so a reader that speaks names heard "Hawks", never "Team".
class DropListAccessible : public QAccessibleWidget {
 public:
  explicit DropListAccessible(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value || (t == QAccessible::Name && widget()->accessibleName().isEmpty()))
      return box()->currentText();
    return QAccessibleWidget::text(t);
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.expandable = true;
    s.expanded = box()->view()->isVisible();
    s.collapsed = !s.expanded;
    return s;
  }
  QStringList actionNames() const override {
    return QAccessibleWidget::actionNames() << showMenuAction();
  }
  void doAction(const QString& action) override {
    if (action == showMenuAction())
      box()->showPopup();
    else
      QAccessibleWidget::doAction(action);
  }

 private:
  QComboBox* box() const { return static_cast<QComboBox*>(widget()); }
};

QAccessibleInterface* DialogAccessible(const QString& key, QObject* object) {
  if (key == QLatin1String("QComboBox") && object->property("runtimeDropList").toBool())
    return new DropListAccessible(static_cast<QComboBox*>(object));
  if (key == QLatin1String("QMdiSubWindow"))
    if (auto* sub = qobject_cast<QMdiSubWindow*>(object)) return new SubWindowAccessible(sub);
  auto* w = qobject_cast<QWidget*>(object);
  if (key != QLatin1String("QWidget") || !w || !w->property("runtimeDialog").toBool())
    return nullptr;
  return new QAccessibleWidget(w, QAccessible::Dialog);
}

}  // namespace

void WindowCore::buildClient() {
  static const bool factory = (QAccessible::installFactory(DialogAccessible), true);
  (void)factory;
  client_ = new QWidget;
  client_->setWindowTitle(toQ(desc_.title));
  client_->setWindowIcon(RuntimeIcon(desc_.icon));
  if (!desc_.font.empty()) client_->setFont(mappedFont(desc_.font, desc_.fontPoints));
  QRect r = ToPixels(desc_.at);
  client_->resize(r.width(), r.height());
  if (!desc_.resizable) client_->setFixedSize(r.width(), r.height());

  if (desc_.kind == WindowKind::MdiChild && g_frame) {
    mdi_ = g_frame->mdi_;
    scroll_ = new WindowScroll(ToPixels(desc_.at).size());
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setWidget(client_);
    scroll_->setWindowTitle(client_->windowTitle());
    sub_ = mdi_->addSubWindow(scroll_);
    // A child without an icon of its own shows the program's (the frame's), never the toolkit's.
    QIcon icon = desc_.icon.empty() ? g_frame->frame_->windowIcon() : client_->windowIcon();
    sub_->setWindowIcon(icon.isNull() ? RuntimeIcon("Application") : icon);
    if (!desc_.resizable) sub_->setWindowFlags(sub_->windowFlags() & ~Qt::WindowMaximizeButtonHint);
    // Ctrl+F4 is the frame's (it closes the active window); one of its own in each window would
    // make the key ambiguous as soon as two are open. The system menu still names the key.
    if (QMenu* system = sub_->systemMenu())
      for (QAction* a : system->actions())
        if (a->shortcut() == QKeySequence(Qt::CTRL | Qt::Key_F4)) {
          a->setShortcut(QKeySequence());
          a->setText(a->text() + QStringLiteral("\tCtrl+F4"));
        }
    top_ = sub_;
  } else {
    if (desc_.kind == WindowKind::Dialog) client_->setProperty("runtimeDialog", true);
    if (desc_.kind == WindowKind::Dialog && g_frame) {
      client_->setParent(g_frame->frame_, Qt::Dialog);
    } else if (desc_.kind == WindowKind::Dialog) {
      client_->setWindowFlags(Qt::Dialog);
    }
    if (!desc_.resizable)
      client_->setWindowFlags(client_->windowFlags() | Qt::MSWindowsFixedSizeDialogHint);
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
      auto next = c.d.labels ? controls_.find(c.d.labels) : controls_.upper_bound(n);
      if (next != controls_.end() && next->second.widget)
        static_cast<QLabel*>(c.widget)->setBuddy(next->second.widget);
    }
  }
  NameControls();
  for (auto& [n, c] : controls_) {
    if (c.d.type == ControlType::Sheet) {
      auto* sheet = static_cast<QTabWidget*>(c.widget);
      // Tab goes from field to field: a tab strip is reached with Ctrl+PgDn, Ctrl+PgUp (and
      // Ctrl+Tab in a dialog), its mnemonics and the mouse, never by Tab.
      sheet->setFocusPolicy(Qt::NoFocus);
      sheet->tabBar()->setFocusPolicy(Qt::NoFocus);
      connect(sheet, &QTabWidget::currentChanged, this, [this, n = n] {
        QPointer<QWidget> f = QApplication::focusWidget();
        updateVisibility();
        if (programmatic_) return;
        // The person chose the tab: the cursor goes to its first field unless it stays shown
        // (on no tab of this sheet).
        if (!f || !f->isVisible() || !client_->isAncestorOf(f)) focusFirstOn(n);
        post(Event(EventCode::Accepted, n));
      });
    }
  }
  auto tabShortcut = [this](const QKeySequence& keys, int by) {
    auto* s = new QShortcut(keys, client_, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(s, &QShortcut::activated, this, [this, by] { turnTab(by); });
  };
  tabShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageDown), +1);
  tabShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageUp), -1);
  if (!sub_) {  // in the frame, Ctrl+Tab goes from window to window
    tabShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab), +1);
    tabShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), -1);
    tabShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), -1);
  }
  updateVisibility();
  for (auto& [n, c] : controls_) show(c);
}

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

// Every control a person can use has an accessible name: a prompt's text names the control
// after it; buttons, check boxes and groups are named by their own text; a list or field without
// a prompt by its tip.
void WindowCore::NameControls() {
  // A prompt names the control after it, or the one it says it labels.
  std::map<int, QString> labelled;
  for (auto& [n, c] : controls_)
    if (c.d.type == ControlType::Prompt && c.d.labels) labelled[c.d.labels] = SpokenText(c.d.text);
  QString prompt;
  for (auto& [n, c] : controls_) {
    if (!c.widget) continue;
    QString name;
    if (auto it = labelled.find(n); it != labelled.end()) prompt = it->second;
    switch (c.d.type) {
      case ControlType::Prompt:
        c.widget->setAccessibleName(SpokenText(c.d.text));
        if (!c.d.labels) prompt = SpokenText(c.d.text);
        continue;
      case ControlType::Button:
      case ControlType::Check:
      case ControlType::Group:
      case ControlType::Tab: name = SpokenText(c.d.text); break;
      default: name = !prompt.isEmpty() ? prompt : SpokenText(c.d.tip); break;
    }
    if (name.isEmpty()) name = SpokenText(c.d.tip);
    c.widget->setAccessibleName(name);
    // A list is met by a reader in the views that show its columns.
    if (c.d.type == ControlType::List)
      for (QTreeView* part : c.widget->findChildren<QTreeView*>()) part->setAccessibleName(name);
    if (!c.d.tip.empty()) c.widget->setAccessibleDescription(toQ(c.d.tip));
    if (c.edit && c.edit != c.widget) c.edit->setAccessibleName(name);
    prompt.clear();
  }
}

namespace {

// Presses the window's default button for Enter on a drop list whose popup is closed.
class EnterPressesDefault : public QObject {
 public:
  EnterPressesDefault(QComboBox* box, std::function<void()> press)
      : QObject(box), press_(std::move(press)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(e);
    auto* box = static_cast<QComboBox*>(watched);
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
        !box->view()->isVisible()) {
      press_();
      return true;
    }
    return false;
  }

 private:
  std::function<void()> press_;
};

// Enter presses the button that has the focus, as Space does, in every kind of window: a
// person who tabbed to Cancel and pressed Enter meant Cancel, not the window's default button.
class EnterPressesFocusedButton : public QObject {
 public:
  explicit EnterPressesFocusedButton(QPushButton* b) : QObject(b) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(e);
    if (key->modifiers() & ~Qt::KeypadModifier) return false;
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
    auto* button = static_cast<QPushButton*>(watched);
    if (button->isEnabled()) button->click();
    return true;
  }
};

}  // namespace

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
      b->installEventFilter(new EnterPressesFocusedButton(b));
      // Esc presses it when no control takes the key itself (an open drop list closes its
      // list with it and the window stays): the key reaches the window unhandled
      // (WindowCore::eventFilter).
      if (c.d.cancelButton) cancelButton_ = b;
      w = b;
      break;
    }
    case ControlType::Entry: {
      auto* e = new QLineEdit(client_);
      if (c.d.masked) e->setEchoMode(QLineEdit::Password);
      if (IsNumberPicture(c.d.picture)) e->setAlignment(Qt::AlignRight);
      e->setValidator(new TypingCheck(
          [this, n](QString& input) {
            Control* ctl = control(n);
            return !ctl || typingFits(*ctl, input);
          },
          e));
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
      s->typing = [this, n](QString& input) {
        Control* ctl = control(n);
        return !ctl || typingFits(*ctl, input);
      };
      c.edit = s->edit();
      w = s;
      break;
    }
    case ControlType::DropList: {
      auto* box = new QComboBox(client_);
      box->setProperty("runtimeDropList", true);
      for (const std::string& item : c.d.choices) box->addItem(toQ(item));
      connect(box, &QComboBox::activated, this, [this, n](int index) {
        Control* ctl = control(n);
        if (!ctl || index < 0) return;
        const std::string chosen = fromQ(static_cast<QComboBox*>(ctl->widget)->itemText(index));
        store(*ctl, chosen);
        post(Event(EventCode::Accepted, n).withChosen(chosen));
      });
      connect(box, &QComboBox::highlighted, this, [this, n] {
        if (!programmatic_) post(Event(EventCode::NewSelection, n));
      });
      // Enter on a closed drop list presses the default button, as in an entry.
      box->installEventFilter(new EnterPressesDefault(box, [this] {
        if (defaultButton_ && defaultButton_->isEnabled()) defaultButton_->click();
      }));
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
      static_cast<ListControl*>(w)->post = [this, n](const Event& e) {
        post(Event(e).withControl(n));
      };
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
      label->setAlignment((IsNumberPicture(c.d.picture) ? Qt::AlignRight : Qt::AlignLeft) |
                          Qt::AlignVCenter);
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
      // The windows that show a bar say how far it has got in their own words ("40% Completed").
      bar->setTextVisible(false);
      w = bar;
      break;
    }
    case ControlType::Image: {
      auto* label = new QLabel(client_);
      QIcon icon = RuntimeIcon(c.d.icon.empty() ? c.d.text : c.d.icon);
      QRect r = ToPixels(c.d.at);
      if (!icon.isNull())
        label->setPixmap(icon.pixmap(std::max(16, std::min(r.width(), r.height()))));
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
  c.designedHeight = c.d.at.height;
  if (c.d.type != ControlType::Tab) {
    w->setGeometry(ToPixels(c.d.at));
    if (!c.d.tip.empty()) w->setToolTip(toQ(c.d.tip));
    if (!c.d.hint.empty())
      w->setStatusTip(toQ(c.d.hint));
    else if (!c.d.tip.empty() && c.d.type == ControlType::Button)
      w->setStatusTip(toQ(c.d.tip));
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
    // A keystroke the picture cannot hold is undone: the field beeps and says why.
    connect(e, &QLineEdit::inputRejected, this, [this, n] {
      Control* ctl = control(n);
      if (!ctl) return;
      Beep(150, 16);
      showRefusal(*ctl, ctl->typingRefusal);
    });
    connect(e, &QLineEdit::textEdited, this, [this, n] {
      Control* ctl = control(n);
      if (!ctl) return;
      ctl->refused = false;
      ctl->edit->setModified(true);  // also when the check changed the text (capitals)
    });
  }
  controls_.emplace(n, std::move(c));
}

bool WindowCore::inRange(const Control& c, const Value& v) const {
  if (std::holds_alternative<std::string>(v)) {
    // A text field with a range holds a whole number in it (a year of four digits).
    if (!c.d.low && !c.d.high) return true;
    std::optional<Decimal> n = Decimal::parse(clip(std::get<std::string>(v)));
    if (!n || *n != Decimal(n->truncated())) return false;
    return inRange(c, Value(*n));
  }
  if (c.d.low && compareValues(v, Value(*c.d.low)) < 0) return false;
  if (c.d.high && compareValues(v, Value(*c.d.high)) > 0) return false;
  return true;
}

std::optional<Value> WindowCore::parseField(Control& c, std::string* error) {
  std::string typed = fromQ(c.edit->text());
  if (c.d.picture.empty()) return Value(typed);
  std::optional<Value> v = parseInput(c.d.picture, typed, error);
  if (v && !inRange(c, *v)) {
    if (error) {
      auto bound = [](const std::optional<Decimal>& d) {
        return d ? d->toString() : std::string();
      };
      *error = c.d.low && c.d.high
                   ? "Only " + bound(c.d.low) + " to " + bound(c.d.high) + " fits here"
               : c.d.low ? "Only " + bound(c.d.low) + " or more fits here"
                         : "Only " + bound(c.d.high) + " or less fits here";
    }
    return std::nullopt;
  }
  return v;
}

bool WindowCore::typingFits(Control& c, QString& input) {
  if (c.d.upper) input = input.toUpper();
  std::string typed = fromQ(input);
  std::string refusal = typingRefusal(c.d.picture, typed);
  // A text that holds a number in a range (a year) takes digits only.
  if (refusal.empty() && (c.d.low || c.d.high) && !IsNumberPicture(c.d.picture)) {
    std::string s = clip(leftTrim(typed));
    for (size_t i = 0; i < s.size(); ++i)
      if (!(s[i] >= '0' && s[i] <= '9') &&
          !(i == 0 && s[i] == '-' && c.d.low && c.d.low->isNegative()))
        refusal = "Only digits can be typed here";
  }
  c.typingRefusal = refusal;
  return refusal.empty();
}

// The reason stands on the window's status line, or on the frame's for a window without one.
void WindowCore::showRefusal(const Control& c, const std::string& reason) {
  WindowCore* on = frame_ ? this : g_frame;
  if (!on || !on->frame_) return;
  QString name = c.widget->accessibleName();
  QString text = name.isEmpty() ? toQ(reason) : name + QStringLiteral(": ") + toQ(reason);
  on->frame_->statusBar()->showMessage(text);
  refusalShown_ = text;
}

void WindowCore::clearRefusal() {
  if (refusalShown_.isEmpty()) return;
  WindowCore* on = frame_ ? this : g_frame;
  if (on && on->frame_ && on->frame_->statusBar()->currentMessage() == refusalShown_)
    on->frame_->statusBar()->clearMessage();
  refusalShown_.clear();
}

void WindowCore::keepRefused(Control& c, const std::string& reason) {
  c.refused = true;
  c.edit->setModified(true);  // still to be taken
  c.edit->selectAll();
  const std::string typed = clip(leftTrim(fromQ(c.edit->text())));
  showRefusal(c, typed.empty() ? reason : "\"" + typed + "\" is refused: " + reason);
}

bool WindowCore::commit(Control& c) {
  std::string error;
  std::optional<Value> v = parseField(c, &error);
  if (!v) {
    // The typed text stays where it was typed, selected, the reason on the status line; the
    // focus goes where the person sent it, so what is typed next lands there. The procedure
    // beeps; showing the field again keeps the refused text.
    keepRefused(c, error);
    post(Event(EventCode::Rejected, c.d.number));
    return false;
  }
  c.refused = false;
  clearRefusal();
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
  c.refused = false;
  store(c, next);
  show(c);
  post(Event(EventCode::Accepted, c.d.number));
}

void WindowCore::show(Control& c) {
  switch (c.d.type) {
    case ControlType::Entry:
    case ControlType::Spin: {
      if (c.refused) return;  // the refused text stays until it is typed again or taken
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
      static_cast<QLabel*>(c.widget)->setText(
          toQ(c.d.picture.empty() ? toText(valueOf(c)) : formatValue(c.d.picture, valueOf(c))));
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
      if (c.d.use.read)
        static_cast<QProgressBar*>(c.widget)->setValue(static_cast<int>(toInteger(valueOf(c))));
      break;
    default: break;
  }
}

// Whether a control is one a person puts the cursor in (and can now).
bool WindowCore::takesFocus(const Control& c) const {
  switch (c.d.type) {
    case ControlType::Button:
    case ControlType::Entry:
    case ControlType::Spin:
    case ControlType::DropList:
    case ControlType::List:
    case ControlType::Check: break;
    default: return false;
  }
  return !c.d.disabled && effectivelyVisible(c);
}

// The cursor to the first control on the sheet's current tab (or in it, at any depth).
void WindowCore::focusFirstOn(int sheet) {
  for (auto& [n, c] : controls_) {
    if (!takesFocus(c)) continue;
    for (const Control* at = &c; at && at->d.parent != 0; at = control(at->d.parent))
      if (at->d.parent == sheet) {
        c.widget->setFocus(Qt::TabFocusReason);
        if (c.edit) c.edit->selectAll();
        return;
      }
  }
}

// The next (+1) or previous (-1) tab of the sheet the cursor is on; where the cursor is on no
// sheet of several tabs, of the window's first such sheet.
void WindowCore::turnTab(int by) {
  auto tabsShown = [this](const Control& sheet) {
    int shown = 0;
    auto* tabs = static_cast<QTabWidget*>(sheet.widget);
    for (int i = 0; i < tabs->count(); ++i) shown += tabs->isTabVisible(i) && tabs->isTabEnabled(i);
    return shown;
  };
  const Control* sheet = nullptr;
  QWidget* f = QApplication::focusWidget();
  for (const auto& [n, c] : controls_)
    if (f && (c.widget == f || c.widget->isAncestorOf(f))) {
      for (const Control* at = control(c.d.parent); at; at = control(at->d.parent))
        if (at->d.type == ControlType::Sheet && tabsShown(*at) > 1) {
          sheet = at;
          break;
        }
      break;
    }
  if (!sheet)
    for (const auto& [n, c] : controls_)
      if (c.d.type == ControlType::Sheet && effectivelyVisible(c) && tabsShown(c) > 1) {
        sheet = &c;
        break;
      }
  if (!sheet) return;
  auto* tabs = static_cast<QTabWidget*>(sheet->widget);
  const int count = tabs->count();
  int i = tabs->currentIndex();
  for (int tries = 0; tries < count; ++tries) {
    i = ((i + by) % count + count) % count;
    if (tabs->isTabVisible(i) && tabs->isTabEnabled(i)) break;
  }
  tabs->setCurrentIndex(i);  // the tab's own event, as when it is clicked
  focusFirstOn(sheet->d.number);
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
  return sheet && sheet->d.type == ControlType::Sheet ? static_cast<QTabWidget*>(sheet->widget)
                                                      : nullptr;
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

}  // namespace runtime

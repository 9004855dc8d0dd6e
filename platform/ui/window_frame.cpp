// The frame: its MDI area, menus, tool bar and status line zones, and the standard actions the
// runtime carries out for menu items (edit, window arrangement, help).
#include "platform/ui/window_core.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMetaObject>
#include <QProxyStyle>
#include <QShortcut>
#include <QStatusBar>
#include <QToolBar>

#include "platform/ui/help.h"
#include "platform/ui/icons.h"
#include "platform/ui/qt_text.h"

namespace runtime {

namespace {

// Zone 1 of the status line shows the hint of the menu item or button under the pointer. The
// toolkit shows a widget's hint on entering it and clears it on leaving; a menu item's hint
// shows while the item is highlighted. A disabled item shows its hint too: the frame's menus
// let the pointer and the arrow keys highlight it (choosing it still does nothing).
class MenuHintStyle final : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* data) const override {
    if (hint == SH_Menu_AllowActiveAndDisabled) return 1;
    return QProxyStyle::styleHint(hint, option, widget, data);
  }
};

// One style for every frame menu, kept for the whole run (a menu may outlive its frame for a
// moment while the frame's widgets are taken down).
QStyle* MenuStyle() {
  static QStyle* style = new MenuHintStyle;
  return style;
}

}  // namespace

// A menu of the frame: its disabled items show their hints.
void WindowCore::hintMenu(QMenu* menu) { menu->setStyle(MenuStyle()); }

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
    hintMenu(menu);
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
  // The keys of the windows in the frame: Ctrl+F4 and Ctrl+W close the active one (through its
  // own closing steps), Ctrl+Tab and Ctrl+Shift+Tab go to the next and the previous.
  auto key = [this](QKeySequence keys, auto act) {
    auto* s = new QShortcut(keys, frame_, nullptr, nullptr, Qt::WindowShortcut);
    connect(s, &QShortcut::activated, this, act);
  };
  auto closeActive = [this] {
    if (QMdiSubWindow* sub = mdi_->activeSubWindow()) sub->close();
  };
  key(QKeySequence(Qt::CTRL | Qt::Key_F4), closeActive);
  key(QKeySequence(Qt::CTRL | Qt::Key_W), closeActive);
  key(QKeySequence(Qt::CTRL | Qt::Key_Tab), [this] { mdi_->activateNextSubWindow(); });
  key(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab),
      [this] { mdi_->activatePreviousSubWindow(); });
  key(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab),
      [this] { mdi_->activatePreviousSubWindow(); });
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
      hintMenu(sub);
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
    case MenuDesc::Standard::Tile:
      if (mdi_) mdi_->tileSubWindows();
      break;
    case MenuDesc::Standard::Cascade:
      if (mdi_) mdi_->cascadeSubWindows();
      // Each window at its designed size, none beyond the area.
      for (WindowCore* w : g_open)
        if (w->sub_ && w->mdi_ == mdi_) w->keepInside();
      break;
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

}  // namespace runtime

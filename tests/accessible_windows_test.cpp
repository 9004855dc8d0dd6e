// Every window a person can open, opened through the program's frame (offscreen) on a small
// sample league, each read as a screen reader reads it: through Qt's accessibility interface.
// Every control a person can use (buttons, entries, spin boxes, drop lists, lists, check boxes,
// tabs) must be heard by a name, and by the right one: a button, check box or tab by its own
// text, a field by the prompt before it, a control without a prompt by its tip.
//
// A window is read as it is shown, so the progress windows of the recount and of a report, which
// close by themselves, are read too. Each window is read twice: control by control from its
// description, and as the tree of interfaces a reader walks, which also finds a control that
// the description does not list (a part of a list, a button of a window built by hand).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>

#include "app/browse/roster_import_window.h"
#include "app/browse/view_games.h"
#include "app/browse/view_leaders.h"
#include "app/browse/view_seasons.h"
#include "app/browse/view_team_stats.h"
#include "app/browse/view_teams.h"
#include "app/forms/form_test_support.h"
#include "app/records/game_forms.h"
#include "app/records/season_forms.h"
#include "app/records/team_forms.h"
#include "app/reports/league_reports.h"
#include "app/reports/select_team.h"
#include "app/reports/team_reports.h"
#include "app/sample/sample_league.h"
#include "platform/ui/list_control.h"

namespace app {
namespace {

using runtime::ControlType;
using testing::MenuItem;
using testing::RunUntil;
using testing::Settle;
using testing::Titled;

// A caption as it is spoken: without its mnemonic marks ("&&" is a "&") and a closing colon.
QString Spoken(const QString& caption) {
  QString out;
  for (qsizetype i = 0; i < caption.size(); ++i) {
    if (caption[i] == '&') {
      if (i + 1 >= caption.size()) break;
      ++i;
    }
    out += caption[i];
  }
  out = out.trimmed();
  if (out.endsWith(':')) out.chop(1);
  return out.trimmed();
}
QString Spoken(const std::string& caption) { return Spoken(QString::fromStdString(caption)); }

// The roles of the controls a person uses; every other role is a prompt, a group, a display or
// a container, whose parts are looked at in turn.
bool Usable(const QAccessibleInterface* a) {
  switch (a->role()) {
    case QAccessible::PushButton:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::SpinBox:
    case QAccessible::List:
    case QAccessible::Table:
    case QAccessible::Tree:
    case QAccessible::PageTab:
    case QAccessible::MenuItem: return true;
    case QAccessible::EditableText: return !a->state().readOnly;  // read-only text is a display
    default: return false;
  }
}

bool UsableType(ControlType t) {
  switch (t) {
    case ControlType::Button:
    case ControlType::Entry:
    case ControlType::Spin:
    case ControlType::DropList:
    case ControlType::List:
    case ControlType::Check:
    case ControlType::Tab: return true;
    default: return false;
  }
}

const char* TypeName(ControlType t) {
  switch (t) {
    case ControlType::Button: return "button";
    case ControlType::Entry: return "entry";
    case ControlType::Spin: return "spin box";
    case ControlType::DropList: return "drop list";
    case ControlType::List: return "list";
    case ControlType::Check: return "check box";
    case ControlType::Tab: return "tab";
    default: return "control";
  }
}

// The name a reader should hear for control i of a description: a button, check box or tab by
// its text, a field by the prompt that names it (or the prompt just before it), else its tip.
QString ExpectedName(const runtime::Window& w, size_t i) {
  const runtime::WindowDesc& d = w.description();
  const runtime::ControlDesc& c = d.controls[i];
  QString own;
  if (c.type == ControlType::Button || c.type == ControlType::Check || c.type == ControlType::Tab) {
    own = Spoken(w.text(c.number));  // as shown now (a tab may take the team's name)
  } else {
    for (const runtime::ControlDesc& p : d.controls)
      if (p.type == ControlType::Prompt && p.labels == c.number) own = Spoken(p.text);
    if (own.isEmpty() && i > 0 && d.controls[i - 1].type == ControlType::Prompt &&
        d.controls[i - 1].labels == 0)
      own = Spoken(d.controls[i - 1].text);
  }
  return own.isEmpty() ? Spoken(c.tip) : own;
}

// A tab as a reader meets it: the tab of the sheet's tab bar that shows `page`.
QAccessibleInterface* TabInterface(QWidget* page) {
  for (QWidget* up = page ? page->parentWidget() : nullptr; up; up = up->parentWidget())
    if (auto* sheet = qobject_cast<QTabWidget*>(up)) {
      const int index = sheet->indexOf(page);
      QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(sheet->tabBar());
      return bar && index >= 0 ? bar->child(index) : nullptr;
    }
  return nullptr;
}

// Reads one shown window and says what a reader would miss, one line a control.
class Reader {
 public:
  int heard = 0;  // the controls a person uses that were listened to

  std::vector<std::string> read(QWidget* top) {
    faults_.clear();
    heard = 0;
    expected_.clear();
    for (runtime::Window* w : runtime::OpenWindows())
      if (w->widget() == top) readDescription(*w);
    if (QAccessibleInterface* a = QAccessible::queryAccessibleInterface(top))
      walk(a, 0);
    else
      faults_.push_back("the window has no accessible interface");
    return faults_;
  }

 private:
  void fault(const QString& control, const QString& name, const QString& expected) {
    faults_.push_back(QStringLiteral("%1 is heard as \"%2\", not \"%3\"")
                          .arg(control, name, expected)
                          .toStdString());
  }

  // Control by control, as the window's description lists them.
  void readDescription(const runtime::Window& w) {
    const runtime::WindowDesc& d = w.description();
    for (size_t i = 0; i < d.controls.size(); ++i) {
      const runtime::ControlDesc& c = d.controls[i];
      if (c.type == ControlType::Prompt) {
        // A prompt names the control it labels, else the next one; a sheet, a tab or a group
        // cannot carry its name, and a reader would never hear it (a prompt before a prompt is
        // a line of text).
        const runtime::ControlDesc* named = nullptr;
        for (const runtime::ControlDesc& o : d.controls)
          if (c.labels ? o.number == c.labels
                       : o.number > c.number && (!named || o.number < named->number))
            named = &o;
        if (named && (named->type == ControlType::Sheet || named->type == ControlType::Tab ||
                      named->type == ControlType::Group))
          faults_.push_back(
              QStringLiteral("prompt %1 (\"%2\") names %3 %4, which a reader does not hear by it")
                  .arg(c.number)
                  .arg(QString::fromStdString(c.text))
                  .arg(named->type == ControlType::Sheet ? QStringLiteral("the sheet")
                                                         : QStringLiteral("control"))
                  .arg(named->number)
                  .toStdString());
        continue;
      }
      if (!UsableType(c.type)) continue;
      const QString expected = ExpectedName(w, i);
      const QString what = QStringLiteral("%1 %2 (\"%3\")")
                               .arg(QString::fromLatin1(TypeName(c.type)))
                               .arg(c.number)
                               .arg(QString::fromStdString(c.text.empty() ? c.tip : c.text));
      QWidget* widget = w.controlWidget(c.number);
      if (!widget) {
        faults_.push_back(what.toStdString() + " has no widget");
        continue;
      }
      QAccessibleInterface* a = c.type == ControlType::Tab
                                    ? TabInterface(widget)
                                    : QAccessible::queryAccessibleInterface(widget);
      if (!a) {
        faults_.push_back(what.toStdString() + " has no accessible interface");
        continue;
      }
      const QString name = a->text(QAccessible::Name);
      ++heard;
      if (expected.isEmpty())
        faults_.push_back(what.toStdString() + " has neither a text, a prompt nor a tip");
      else if (name != expected)
        fault(what, name, expected);
      if (c.type != ControlType::Tab) expected_[widget] = expected;
    }
  }

  // What a control that the description does not list should be heard as.
  QString expectedFor(QAccessibleInterface* a) const {
    QObject* o = a->object();
    if (a->role() == QAccessible::PageTab) {
      QAccessibleInterface* bar = a->parent();
      auto* tabs = bar ? qobject_cast<QTabBar*>(bar->object()) : nullptr;
      return tabs ? Spoken(tabs->tabText(bar->indexOfChild(a))) : QString();
    }
    if (auto* action = qobject_cast<QAction*>(o)) return Spoken(action->text());
    auto* widget = qobject_cast<QWidget*>(o);
    if (!widget) return {};
    // A part of a listed control (the rows of a list) is heard as the control.
    for (QWidget* up = widget; up; up = up->parentWidget())
      if (auto it = expected_.find(up); it != expected_.end()) return it->second;
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
      if (!Spoken(button->text()).isEmpty()) return Spoken(button->text());
    for (QLabel* label : widget->window()->findChildren<QLabel*>())
      if (label->buddy() == widget) return Spoken(label->text());
    return Spoken(widget->toolTip());
  }

  // The interfaces as a reader walks them; a window inside this one is read on its own.
  void walk(QAccessibleInterface* a, int depth) {
    if (depth > 40) return;
    for (int i = 0; i < a->childCount(); ++i) {
      QAccessibleInterface* c = a->child(i);
      if (!c || c->state().invisible) continue;
      if (qobject_cast<QMdiSubWindow*>(c->object())) continue;
      if (!Usable(c)) {
        walk(c, depth + 1);
        continue;
      }
      const QString name = c->text(QAccessible::Name);
      const QString expected = expectedFor(c);
      ++heard;
      QString what = QStringLiteral("%1 \"%2\"").arg(RoleName(c->role()), name);
      if (auto* o = c->object(); o && !o->objectName().isEmpty())
        what += QStringLiteral(" (%1)").arg(o->objectName());
      if (name.isEmpty())
        faults_.push_back(QStringLiteral("%1 of %2 has no name")
                              .arg(RoleName(c->role()),
                                   QString::fromLatin1(
                                       c->object() ? c->object()->metaObject()->className() : "?"))
                              .toStdString() +
                          (expected.isEmpty() ? "" : ", not \"" + expected.toStdString() + "\""));
      else if (name != expected)
        fault(what, name, expected);
      // A control's parts are its own (a drop list's list, a spin box's text); a tab bar's tabs
      // are met as tabs.
    }
  }

  static QString RoleName(QAccessible::Role r) {
    switch (r) {
      case QAccessible::PushButton: return QStringLiteral("button");
      case QAccessible::CheckBox: return QStringLiteral("check box");
      case QAccessible::RadioButton: return QStringLiteral("radio button");
      case QAccessible::ComboBox: return QStringLiteral("drop list");
      case QAccessible::SpinBox: return QStringLiteral("spin box");
      case QAccessible::EditableText: return QStringLiteral("entry");
      case QAccessible::List:
      case QAccessible::Table:
      case QAccessible::Tree: return QStringLiteral("list");
      case QAccessible::PageTab: return QStringLiteral("tab");
      case QAccessible::MenuItem: return QStringLiteral("menu item");
      default: return QStringLiteral("control (role %1)").arg(int(r));
    }
  }

  std::map<QWidget*, QString> expected_;
  std::vector<std::string> faults_;
};

// Reads every window as it is shown, and keeps what each was heard to lack beside the titles it
// took.
class ShownWindows : public QObject {
 public:
  ShownWindows() { QApplication::instance()->installEventFilter(this); }
  ~ShownWindows() override { QApplication::instance()->removeEventFilter(this); }

  struct Read {
    std::vector<std::string> titles;
    std::vector<std::string> lacks;
    int heard = 0;
    bool done = false;
  };
  std::vector<Read> windows;  // in the order they were shown

  // Whether a window shown as the `from`th or later took that title.
  bool seen(const std::string& title, size_t from = 0) const {
    for (size_t i = from; i < windows.size(); ++i)
      for (const std::string& t : windows[i].titles)
        if (t == title || t.ends_with(" - " + title)) return true;  // the help viewer's page
    return false;
  }

 protected:
  // A window is read once it is built whole: the runtime shows a window before it returns it,
  // so the read waits for the next turn of the event loop, or for the first title the window
  // takes after it showed (a progress window may do its work and close within one turn).
  bool eventFilter(QObject* o, QEvent* e) override {
    auto* w = qobject_cast<QWidget*>(o);
    if (!w || !(w->isWindow() || qobject_cast<QMdiSubWindow*>(w))) return false;
    if (qobject_cast<QMenu*>(w) || w->inherits("QTipLabel")) return false;
    const std::string title = w->windowTitle().toStdString();
    if (e->type() == QEvent::Show && !at_.count(w)) {
      at_[w] = windows.size();
      windows.push_back({{title}, {}});
      connect(w, &QObject::destroyed, this, [this, w] { at_.erase(w); });
      QMetaObject::invokeMethod(
          this, [this, at = at_[w], shown = QPointer<QWidget>(w)] { read(at, shown); },
          Qt::QueuedConnection);
    } else if (e->type() == QEvent::WindowTitleChange && at_.count(w)) {
      std::vector<std::string>& titles = windows[at_[w]].titles;
      if (titles.back() != title) titles.push_back(title);
      read(at_[w], w);
    }
    return false;
  }

 private:
  void read(size_t at, QWidget* w) {
    Read& r = windows[at];
    if (r.done) return;
    r.done = true;
    if (!w) {
      r.lacks = {"closed before it could be read"};
      return;
    }
    Reader reader;
    r.lacks = reader.read(w);
    r.heard = reader.heard;
  }

  std::map<QObject*, size_t> at_;
};

class AccessibleWindows : public testing::FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    registerSeasonWindows();
    registerTeamWindows();
    registerGameWindows();
    registerStatsWindows();
    registerReports();
    registerSelectionWindows();
    registerLeadersWindow();
    registerLeagueReports();
    responder_.answerMessage = [](const runtime::MessageShown& m) -> int32_t {
      return m.defaultButton ? m.defaultButton : runtime::ButtonOk;
    };
  }
  QStringList pdfs() const {
    return QDir(QDir(dir_.path()).filePath("Reports")).entryList({"*.pdf"}, QDir::Files);
  }
};

// A top-level window that is none of the runtime's (the help viewer, Print Setup).
QWidget* TopLevelTitled(const QString& title) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && (w->windowTitle() == title || w->windowTitle().endsWith(title))) return w;
  return nullptr;
}

TEST_F(AccessibleWindows, EveryControlOfEveryWindowIsHeardByItsTextPromptOrTip) {
  std::string error;
  LeagueCounts counts;
  ASSERT_TRUE(makeSampleLeague(dir_.path().toStdString(),
                               {.seasons = 1, .teams = 3, .players = 10, .games = 3, .seed = 7},
                               &counts, &error))
      << error;
  ShownWindows shown;
  StartFrame();

  auto menu = [](const char* item) {
    QAction* a = MenuItem(item);
    ASSERT_NE(a, nullptr) << item;
    a->trigger();
  };
  auto press = [](const char* window, int control) {
    runtime::Window* w = Titled(window);
    ASSERT_NE(w, nullptr) << window;
    testing::Click(w, control);
  };
  auto close = [](const char* window) {
    if (runtime::Window* w = Titled(window)) w->close();
  };
  auto closeTopLevel = [](const char* title) {
    if (QWidget* w = TopLevelTitled(QString::fromUtf8(title))) w->close();
  };
  int reportsBefore = 0;

  struct Step {
    const char* title;  // the window the step opens
    std::function<void()> open;
    std::function<void()> closing;
    int ms = 20000;
  };
  const Step steps[] = {
      {"Plateboard For Windows V2.0", nullptr, nullptr},  // started above
      {"Season Information", [&] { menu("&Seasons"); }, nullptr},
      {"Adding New Season", [&] { press("Season Information", SeasonsList::Add); },
       [&] {
         close("Adding New Season");
         close("Season Information");
       }},
      {"Set Active Season", [&] { menu("Set &Active Season"); },
       [&] { close("Set Active Season"); }},
      {"Teams", [&] { menu("&Teams"); }, nullptr},
      {"Adding New Team", [&] { press("Teams", TeamsList::Add); },
       [&] {
         close("Adding New Team");
         close("Teams");
       }},
      {"Team Roster", [&] { menu("Team &Roster"); }, nullptr},
      {"Import Roster",
       [&] {
         const std::string csv = QDir(dir_.path()).filePath("roster.csv").toStdString();
         std::ofstream(csv) << "Last Name,First Name\nBaker,Ann\n,Nobody\n";
         setRosterFileChooser([csv](QWidget*) { return csv; });
         press("Team Roster", RosterWindow::Import);
       },
       [&] {
         close("Import Roster");
         setRosterFileChooser({});
       }},
      {"Adding New Player", [&] { press("Team Roster", RosterWindow::Add); },
       [&] {
         close("Adding New Player");
         close("Team Roster");
       }},
      {"Game Information", [&] { menu("&Games"); }, nullptr},
      {"Adding New Game", [&] { press("Game Information", GamesWindow::GameAdd); },
       [&] { close("Adding New Game"); }},
      {"Adding Player Stats",
       [&] {
         runtime::Window* games = Titled("Game Information");
         ASSERT_NE(games, nullptr);
         QTest::keyClick(games->controlWidget(GamesWindow::Sheet), Qt::Key_PageDown,
                         Qt::ControlModifier);
         Settle(20);
         ASSERT_GT(games->rowCount(GamesWindow::Stats), 0) << "the game's lines";
         press("Game Information", GamesWindow::StatsAdd);
       },
       [&] {
         close("Adding Player Stats");
         close("Game Information");
       }},
      // The recount's progress windows come and go before the window opens.
      {"Clearing Player Stats", [&] { menu("Team S&tatistics"); }, nullptr, 60000},
      {"Updating Player Stats", nullptr, nullptr, 60000},
      {"Clearing Team Stats", nullptr, nullptr, 60000},
      {"Updating Team Stats", nullptr, nullptr, 60000},
      {"Team Stats", nullptr, nullptr, 60000},
      {"Player Stats",
       [&] {
         runtime::Window* stats = Titled("Team Stats");
         ASSERT_NE(stats, nullptr);
         testing::Click(stats, TeamStatsControl("Player Stats"));
       },
       [&] {
         close("Player Stats");
         ASSERT_TRUE(RunUntil([] { return Titled("Player Stats") == nullptr; }));
         close("Team Stats");
       }},
      // The six team selection windows (SelectTeam, SelectTeam2 ... SelectTeam6).
      {reports::Selection(1).title, [&] { menu("Team &Roster Report"); },
       [&] { close(reports::Selection(1).title); }},
      {reports::Selection(2).title, [&] { menu("&Game Statistics Report"); },
       [&] { close(reports::Selection(2).title); }},
      {reports::Selection(4).title, [&] { menu("Team &Pitching Stats Report"); },
       [&] { close(reports::Selection(4).title); }},
      {reports::Selection(5).title, [&] { menu("Team &Fielding Stats Report"); },
       [&] { close(reports::Selection(5).title); }},
      {reports::Selection(6).title, [&] { menu("Team &Base Running Report"); },
       [&] { close(reports::Selection(6).title); }},
      {reports::Selection(3).title, [&] { menu("Team &Hitting Stats Report"); }, nullptr},
      // The report prints with its progress window while the person looks on.
      {"Printing Report",
       [&] {
         reportsBefore = pdfs().size();
         press(reports::Selection(3).title, reports::SelectWindow::Print);
       },
       [&] { ASSERT_TRUE(RunUntil([&] { return pdfs().size() > reportsBefore; }, 30000)); }},
      {"League Leaders", [&] { menu("League &Leaders"); }, [&] { close("League Leaders"); }},
      // The league reports print at once from the Reports menu, each with its progress window.
      {"Printing Report",
       [&] {
         reportsBefore = pdfs().size();
         menu("League &Standings Report");
       },
       [&] { ASSERT_TRUE(RunUntil([&] { return pdfs().size() > reportsBefore; }, 30000)); }},
      {"Printing Report",
       [&] {
         reportsBefore = pdfs().size();
         menu("League &Leaders Report");
       },
       [&] { ASSERT_TRUE(RunUntil([&] { return pdfs().size() > reportsBefore; }, 30000)); }},
      {"About Plateboard V2.0", [&] { menu("&About Plateboard V2.0"); },
       [&] { close("About Plateboard V2.0"); }},
      {"Help", [&] { menu("&Contents"); }, [&] { closeTopLevel("Help"); }},
      {"Print Setup", [&] { menu("P&rint Setup..."); }, [&] { closeTopLevel("Print Setup"); }},
  };

  size_t from = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.title);
    // A window shown since the step's command: one that an earlier command showed does not
    // count. A step without a command waits for the next window of the one before.
    if (step.open) {
      from = shown.windows.size();
      step.open();
    }
    const std::string title = step.title;
    EXPECT_TRUE(RunUntil([&] { return shown.seen(title, from); }, step.ms))
        << "no window \"" << title << "\" was shown";
    Settle(20);
    if (step.closing) step.closing();
    Settle(20);
  }

  // What a reader would miss, by window.
  for (const ShownWindows::Read& r : shown.windows) {
    std::string names;
    for (const std::string& t : r.titles) names += (names.empty() ? "\"" : " / \"") + t + "\"";
    for (const std::string& lack : r.lacks) ADD_FAILURE() << "window " << names << ": " << lack;
    EXPECT_GT(r.heard, 0) << "window " << names << " held no control a reader could find";
    std::printf("%3d controls heard in %s\n", r.heard, names.c_str());
  }
}

}  // namespace
}  // namespace app

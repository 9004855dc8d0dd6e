// The list control: one page of rows laid out by a format string, with headings (and group
// headings above them), a vertical scroll bar whose thumb the program sets (0..100), and the
// scroll, selection and alert-key events a person causes.
//
// The list never scrolls by itself: it holds only the page it is given, and every key or
// scroll-bar action that would move past it is reported as an event (one row, a page, the
// top, the bottom, the thumb let go at a position) for the program to fill the next page.
//
// A group that scrolls sideways ("S(n)") splits the list into parts side by side: the
// columns before the group and those after it stay in place, the group's columns show in a
// viewport n dialog units wide with a horizontal scroll bar of its own, and its heading stays
// above that viewport. The parts share the page, the row height and the one selected row; a
// click or a key in any of them gives the same events. Left and Right move the group by a
// column. Only the first such group scrolls; a later "S(n)" is laid out as an ordinary group.
#pragma once
#include <functional>
#include <set>
#include <vector>

#include <QFont>
#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QWidget>

#include "platform/runtime/value.h"
#include "platform/ui/event.h"
#include "platform/ui/list_format.h"

class QScrollBar;

namespace runtime {

// A heading as drawn in a box `width` pixels wide: in `font` when it fits; otherwise in a
// smaller size of it, down to seven tenths; and what still does not fit at that size is cut
// short with an ellipsis. A heading written for a narrow column of a narrower font stays
// readable instead of running over its neighbours' borders.
struct FittedText {
  QFont font;
  QString text;
};
FittedText FitText(const QFont& font, const QString& text, int width);

}  // namespace runtime

namespace runtime {

class PageModel;

class ListControl : public QWidget {
  Q_OBJECT
 public:
  ListControl(ListFormat format, QWidget* parent);
  ~ListControl() override;

  // How the list reports what the user does.
  std::function<void(const Event&)> post;

  void setRows(std::vector<std::vector<Value>> rows);
  int rowCount() const;
  QString cellText(int row, int column) const;  // 1-based row, 0-based column
  int selection() const;                        // 1-based; 0 when none
  void setSelection(int row);
  int visibleRows() const;
  void setScrollBarVisible(bool visible);
  bool scrollBarVisible() const;
  void setThumb(int position);
  int thumb() const { return thumb_; }
  void armAlertKeys(std::set<AlertKeyCode> keys) { armed_ = std::move(keys); }
  bool armed(AlertKeyCode key) const { return armed_.count(key) != 0; }

  const ListFormat& format() const { return format_; }
  // The view that shows `column`: the list's only view unless a group scrolls sideways.
  QTreeView* view(int column = 0) const;
  QScrollBar* scrollBar() const { return bar_; }
  // The sideways group's own horizontal scroll bar; null when no group scrolls sideways.
  QScrollBar* sidewaysBar() const;
  // Moves the sideways group by whole columns (negative: towards its first column).
  void scrollSideways(int columns);

 private:
  void scrollAction(int action);
  QTreeView* addPart(int first, int last);
  int visibleRowsOf(const QTreeView* part) const;

  ListFormat format_;
  PageModel* model_;
  QTreeView* view_;                // the first part; it takes the focus
  std::vector<QTreeView*> parts_;  // left to right
  int sidewaysGroup_ = -1;         // the first group with "S(n)"; it scrolls sideways
  QTreeView* sideways_ = nullptr;  // its part
  QScrollBar* bar_;
  int thumb_ = 0;
  std::set<AlertKeyCode> armed_;
};

}  // namespace runtime

#include "platform/ui/list_control.h"

#include <algorithm>

#include <QAbstractTableModel>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include "platform/runtime/picture.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/window.h"

namespace runtime {

namespace {

// Decimal alignment is drawn as right alignment; there is no lining up on the decimal point
// itself.
Qt::Alignment QtAlign(Align a) {
  switch (a) {
    case Align::Left: return Qt::AlignLeft;
    case Align::Center: return Qt::AlignHCenter;
    case Align::Right:
    case Align::Decimal: return Qt::AlignRight;
  }
  return Qt::AlignLeft;
}

// The rectangle of a text aligned `a` with an indent from the aligned edge.
QRect Indented(QRect r, Align a, int indentUnits) {
  // Indents are given in dialog units and turned into pixels here. A centred text has no edge to
  // indent from, so its whole rectangle moves right instead.
  int px = DialogToPixelsX(indentUnits);
  switch (a) {
    case Align::Left: return r.adjusted(px, 0, 0, 0);
    case Align::Right:
    case Align::Decimal: return r.adjusted(0, 0, -px, 0);
    case Align::Center: return r.translated(px, 0);
  }
  return r;
}

}  // namespace

// Shrinks the font to make the text fit, but not below 0.7 of its size, and then cuts the rest
// with an ellipsis. A text 100 wide in a space of 80 starts at scale 0.8; in a space of 50 it
// would need 0.5, so it is held at 0.7 and elided.
FittedText FitText(const QFont& font, const QString& text, int width) {
  // Text that fits keeps its font. Leaving here on an empty text also keeps its zero advance out
  // of the division below.
  if (text.isEmpty() || QFontMetricsF(font).horizontalAdvance(text) <= width) return {font, text};
  constexpr double kSmallest = 0.7;
  QFont smaller = font;
  auto scaleTo = [&](double s) {
    // A font set in pixels reports a point size of -1, so it has to be scaled by its pixel size,
    // which is kept at 1 or more.
    if (font.pointSizeF() > 0)
      smaller.setPointSizeF(font.pointSizeF() * s);
    else
      smaller.setPixelSize(std::max(1, static_cast<int>(font.pixelSize() * s)));
  };
  double s = std::max(kSmallest, width / QFontMetricsF(font).horizontalAdvance(text));
  for (;;) {
    scaleTo(s);
    // The loop ends because the scale steps down to exactly the smallest value, for example 0.8,
    // 0.75, 0.7.
    if (QFontMetricsF(smaller).horizontalAdvance(text) <= width || s <= kSmallest) break;
    s = std::max(kSmallest, s - 0.05);  // sizes are rounded: step down until it fits
  }
  return {smaller, QFontMetrics(smaller).elidedText(text, Qt::ElideRight, std::max(0, width))};
}

// The page: the rows' texts as the columns' pictures show them.
class PageModel : public QAbstractTableModel {
 public:
  // The format is held by reference, so its owner must outlive the model.
  explicit PageModel(const ListFormat& f) : format_(f) {}

  // Values are formatted once, as they arrive, and painting then reads finished strings. A row
  // shorter than the format gets blank cells, and extra values are dropped. The model reset makes
  // the views lose their current row, which ListControl::setRows restores.
  void setRows(std::vector<std::vector<Value>> rows) {
    beginResetModel();
    texts_.clear();
    for (const auto& row : rows) {
      std::vector<QString> line;
      for (size_t c = 0; c < format_.columns.size(); ++c)
        line.push_back(c < row.size() ? toQ(formatValue(format_.columns[c].picture, row[c]))
                                      : QString());
      texts_.push_back(std::move(line));
    }
    endResetModel();
  }

  int rowCount(const QModelIndex& parent = {}) const override {
    // A row has no children, so the tree view behaves as a flat list.
    return parent.isValid() ? 0 : static_cast<int>(texts_.size());
  }
  int columnCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : static_cast<int>(format_.columns.size());
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid()) return {};
    if (role == Qt::DisplayRole) return texts_[index.row()][index.column()];
    return {};
  }
  QVariant headerData(int section, Qt::Orientation o, int role) const override {
    if (o == Qt::Horizontal && role == Qt::DisplayRole && section < columnCount())
      return toQ(format_.columns[section].heading);
    return {};
  }
  // Counts from zero and checks nothing; cellText checks the range before calling it.
  QString text(int row, int column) const { return texts_[row][column]; }

 private:
  const ListFormat& format_;
  std::vector<std::vector<QString>> texts_;
};

namespace {

// Cells: aligned and indented as the format says, with the column's right border.
class ColumnDelegate : public QStyledItemDelegate {
 public:
  ColumnDelegate(const ListFormat& f, QObject* parent) : QStyledItemDelegate(parent), format_(f) {}

  void paint(QPainter* p, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    QStyleOptionViewItem o(option);
    initStyleOption(&o, index);
    const ListColumn& c = format_.columns[index.column()];
    QString text = o.text;
    // The style draws the background and the selection with no text, because the text is drawn
    // separately below with the column's own alignment and indent.
    o.text.clear();
    const QWidget* w = o.widget;
    w->style()->drawControl(QStyle::CE_ItemViewItem, &o, p, w);
    p->save();
    bool selected = o.state & QStyle::State_Selected;
    p->setPen(o.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    QRect r = Indented(o.rect.adjusted(2, 0, -2, 0), c.align, c.indent);
    p->drawText(r, QtAlign(c.align) | Qt::AlignVCenter | Qt::TextSingleLine, text);
    // The line is drawn for a column with its own border, or for the last column of a bordered
    // group. A negative group number means the column is in no group.
    if (c.rightBorder || (c.group >= 0 && format_.groups[c.group].last == index.column() &&
                          format_.groups[c.group].rightBorder)) {
      p->setPen(o.palette.color(QPalette::Mid));
      p->drawLine(o.rect.topRight(), o.rect.bottomRight());
    }
    p->restore();
  }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    return {s.width(), RowHeight(option.fontMetrics)};
  }

  // Used both to size the rows and to count how many fit, so the two agree: a font 16 high gives
  // rows of 20.
  static int RowHeight(const QFontMetrics& fm) { return fm.height() + 4; }

 private:
  const ListFormat& format_;
};

// Headings: a group's heading spans its columns above their own headings; the heading of a
// group that scrolls sideways stays over the group's viewport while its columns move under it.
class ListHeader : public QHeaderView {
 public:
  ListHeader(const ListFormat& f, QWidget* parent)
      : QHeaderView(Qt::Horizontal, parent), format_(f) {
    // Columns keep the order and width of the format. Painting a group from its first to its last
    // column relies on that order.
    setSectionsClickable(false);
    setSectionsMovable(false);
    setSectionResizeMode(QHeaderView::Fixed);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  }

  QSize sizeHint() const override {
    QSize s = QHeaderView::sizeHint();
    // With group headings there are two such lines: a font 16 high gives 22 for one and 44 for
    // both.
    int line = fontMetrics().height() + 6;
    return {s.width(), format_.hasGroupHeadings() ? 2 * line : line};
  }

 protected:
  void paintSection(QPainter* p, const QRect& rect, int logical) const override {
    if (logical < 0 || logical >= static_cast<int>(format_.columns.size())) return;
    const ListColumn& c = format_.columns[logical];
    p->save();
    // Each column of a group paints the whole group heading, and the clip keeps only the slice
    // above that column. Side by side the slices make one heading, so without the clip the columns
    // would paint over each other.
    p->setClipRect(rect);
    QRect own = rect;
    if (c.group >= 0 && !format_.groups[c.group].heading.empty()) {
      const ListGroup& g = format_.groups[c.group];
      int left = sectionViewportPosition(g.first);
      int right = sectionViewportPosition(g.last) + sectionSize(g.last);
      // The band is limited to the visible part, so the heading stays in view while the columns
      // move. Columns that reach from -40 to 260 in a viewport 150 wide give a band from 0 to 150.
      if (g.scrollWidth > 0) {
        left = std::max(left, 0);
        right = std::min(right, viewport()->width());
      }
      QRect band(left, rect.top(), right - left, rect.height() / 2);
      paintBox(p, band, toQ(g.heading), g.headingAlign, 0);
      // The column's own heading gets what is left below the band; without a group heading it
      // takes the full height.
      own.setTop(band.bottom() + 1);
    }
    paintBox(p, own, toQ(c.heading), c.headingAlign, c.headingIndent);
    p->restore();
  }

 private:
  // As with the cells, the style draws an empty section and the text follows separately, shrunk or
  // elided by FitText to the width left after the margins and the indent.
  void paintBox(QPainter* p, const QRect& r, const QString& text, Align a, int indent) const {
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    opt.rect = r;
    opt.section = 0;
    opt.position = QStyleOptionHeader::Middle;
    opt.text.clear();
    style()->drawControl(QStyle::CE_HeaderSection, &opt, p, this);
    p->setPen(palette().color(QPalette::ButtonText));
    QRect box = Indented(r.adjusted(3, 0, -3, 0), a, indent);
    FittedText fit = FitText(font(), text, box.width());
    p->setFont(fit.font);
    p->drawText(box, QtAlign(a) | Qt::AlignVCenter | Qt::TextSingleLine, fit.text);
  }

  const ListFormat& format_;
};

// The view (or one part of a list whose group scrolls sideways): a person's keys and clicks
// become the list's events; it moves nothing itself.
class ListView : public QTreeView {
 public:
  ListView(ListControl* list, QWidget* parent) : QTreeView(parent), list_(list) {}

  bool edgeBorder = false;  // a line down the viewport's right edge (a sideways group's border)

 protected:
  // The navigation keys return without reaching QTreeView, which would otherwise move the current
  // row on its own and get out of step with the program.
  void keyPressEvent(QKeyEvent* e) override {
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    auto send = [&](EventCode code) {
      if (list_->post) list_->post(Event(code));
    };
    auto alert = [&](AlertKeyCode key, std::string ch = {}) {
      if (list_->post) list_->post(Event(EventCode::AlertKey).withKey(key, std::move(ch)));
    };
    switch (e->key()) {
      case Qt::Key_Up: send(EventCode::ScrollUp); return;
      case Qt::Key_Down: send(EventCode::ScrollDown); return;
      case Qt::Key_PageUp: send(EventCode::PageUp); return;
      case Qt::Key_PageDown: send(EventCode::PageDown); return;
      case Qt::Key_Home: send(EventCode::ScrollTop); return;
      case Qt::Key_End: send(EventCode::ScrollBottom); return;
      case Qt::Key_Left:
      case Qt::Key_Right:
        // Without a sideways group these keys carry no text, so they fall through to the window.
        if (list_->sidewaysBar()) {
          list_->scrollSideways(e->key() == Qt::Key_Right ? 1 : -1);
          return;
        }
        break;
      case Qt::Key_Insert:
        // The key is consumed even when it is not armed.
        if (list_->armed(AlertKeyCode::Insert)) alert(AlertKeyCode::Insert);
        return;
      case Qt::Key_Delete:
        if (list_->armed(AlertKeyCode::Delete)) alert(AlertKeyCode::Delete);
        return;
      case Qt::Key_Return:
      case Qt::Key_Enter:
        if (ctrl) {
          if (list_->armed(AlertKeyCode::CtrlEnter)) alert(AlertKeyCode::CtrlEnter);
        } else {
          send(EventCode::Accepted);
        }
        return;
      default: break;
    }
    QString text = e->text();
    // Posts a single printable character with a code below 256, whether armed or not. Ctrl
    // combinations are left out so that they can reach the window.
    if (!ctrl && text.size() == 1 && text[0].isPrint() && text[0].unicode() < 256) {
      alert(AlertKeyCode::Character, fromQ(text));
      return;
    }
    // QTreeView's handler is bypassed on purpose, since it would search and move through the rows
    // itself.
    QWidget::keyPressEvent(e);  // Tab and the rest go to the window
  }

  void mousePressEvent(QMouseEvent* e) override {
    QModelIndex at = indexAt(e->position().toPoint());
    setFocus(Qt::MouseFocusReason);
    // Off the rows the selection stays as it was, and a left click posts nothing.
    if (!at.isValid()) {
      // A right click below the rows (an empty list too) still asks for the list's menu.
      if (e->button() == Qt::RightButton && list_->post)
        list_->post(Event(EventCode::NewSelection).withRightButton(true));
      return;
    }
    // The row is made current before the event is posted, so a handler that asks for the selection
    // gets the clicked row.
    setCurrentIndex(at);
    if (list_->post)
      list_->post(Event(EventCode::NewSelection).withRightButton(e->button() == Qt::RightButton));
  }

  void mouseDoubleClickEvent(QMouseEvent* e) override {
    if (e->button() != Qt::LeftButton || !indexAt(e->position().toPoint()).isValid()) return;
    if (!list_->post) return;
    // The program chooses the meaning: an armed double click arrives as an alert key, an unarmed
    // one accepts the row as Enter does.
    if (list_->armed(AlertKeyCode::DoubleClick))
      list_->post(Event(EventCode::AlertKey).withKey(AlertKeyCode::DoubleClick));
    else
      list_->post(Event(EventCode::Accepted));
  }

  void mouseMoveEvent(QMouseEvent*) override {}  // no drag-selection: rows move only by events

  void wheelEvent(QWheelEvent* e) override {
    if (list_->sidewaysBar()) {
      // Qt reports 120 for one wheel notch, and finer devices send less at a time, so the
      // remainder is kept. Three vertical moves of 50 add up to 150, which posts one ScrollUp and
      // leaves 30.
      wheelX_ += e->angleDelta().x();
      for (; wheelX_ >= 120; wheelX_ -= 120) list_->scrollSideways(-1);
      for (; wheelX_ <= -120; wheelX_ += 120) list_->scrollSideways(1);
    }
    wheel_ += e->angleDelta().y();
    while (wheel_ >= 120) {
      wheel_ -= 120;
      if (list_->post) list_->post(Event(EventCode::ScrollUp));
    }
    while (wheel_ <= -120) {
      wheel_ += 120;
      if (list_->post) list_->post(Event(EventCode::ScrollDown));
    }
    // Accepted even when no full notch was reached, so that the event does not go on to a parent
    // and scroll that.
    e->accept();
  }

  void paintEvent(QPaintEvent* e) override {
    QTreeView::paintEvent(e);
    // An empty page gets no border line.
    if (!edgeBorder || model()->rowCount() == 0) return;
    QPainter p(viewport());
    p.setPen(palette().color(QPalette::Mid));
    int x = viewport()->width() - 1;
    QRect last = visualRect(model()->index(model()->rowCount() - 1, 0));
    p.drawLine(x, 0, x, last.bottom());
  }

 private:
  ListControl* list_;
  int wheel_ = 0;
  int wheelX_ = 0;
};

}  // namespace

ListControl::ListControl(ListFormat format, QWidget* parent)
    : QWidget(parent), format_(std::move(format)) {
  // A group given a width wider than its columns widens its last column to fill it.
  for (const ListGroup& g : format_.groups) {
    int sum = 0;
    for (int c = g.first; c <= g.last; ++c) sum += format_.columns[c].width;
    if (g.width > sum) format_.columns[g.last].width += g.width - sum;
  }
  for (size_t g = 0; g < format_.groups.size() && sidewaysGroup_ < 0; ++g)
    if (format_.groups[g].scrollWidth > 0) sidewaysGroup_ = static_cast<int>(g);
  model_ = new PageModel(format_);
  model_->setParent(this);
  const int columns = static_cast<int>(format_.columns.size());

  bar_ = new QScrollBar(Qt::Vertical, this);
  bar_->setRange(0, 100);
  bar_->setPageStep(10);
  bar_->setSingleStep(1);
  bar_->setTracking(false);
  connect(bar_, &QScrollBar::actionTriggered, this, &ListControl::scrollAction);
  connect(bar_, &QScrollBar::sliderReleased, this, [this] {
    if (post) post(Event(EventCode::ScrollDrag).withPosition(bar_->sliderPosition()));
  });

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  if (sidewaysGroup_ < 0) {
    view_ = addPart(0, columns - 1);
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    view_->header()->setStretchLastSection(true);
    layout->addWidget(view_, 1);
  } else {
    // One frame around the parts, so that they read as one list.
    auto* frame = new QFrame(this);
    frame->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    frame->setBackgroundRole(QPalette::Base);
    frame->setAutoFillBackground(true);
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    const ListGroup& g = format_.groups[sidewaysGroup_];
    auto fixedWidth = [this](int first, int last) {
      int px = 0;
      for (int c = first; c <= last; ++c) px += DialogToPixelsX(format_.columns[c].width);
      return px;
    };
    if (g.first > 0) {
      QTreeView* before = addPart(0, g.first - 1);
      before->setFixedWidth(fixedWidth(0, g.first - 1));
      row->addWidget(before);
    }
    // The group shows at least its scrolling width and takes whatever width the list has to
    // spare: it scrolls only while its columns do not fit; with room beyond them (and no
    // columns after it) its last column takes the rest. With columns after it, it takes no
    // more than its own columns need.
    const bool last = g.last + 1 >= columns;
    sideways_ = addPart(g.first, g.last);
    sideways_->setMinimumWidth(DialogToPixelsX(g.scrollWidth));
    if (!last)
      sideways_->setMaximumWidth(
          std::max(DialogToPixelsX(g.scrollWidth), fixedWidth(g.first, g.last)));
    sideways_->header()->setStretchLastSection(last);
    sideways_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    sideways_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    static_cast<ListView*>(sideways_)->edgeBorder = g.rightBorder;
    // The heading band is drawn over the viewport, not with the columns: redraw it whole.
    connect(sideways_->horizontalScrollBar(), &QScrollBar::valueChanged,
            sideways_->header()->viewport(), qOverload<>(&QWidget::update));
    row->addWidget(sideways_, 1);
    // The columns after the group take the rest of the width (an empty part when there are none).
    QTreeView* after = addPart(g.last + 1, columns - 1);
    after->header()->setStretchLastSection(true);
    after->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
    row->addWidget(after, last ? 0 : 1);
    view_ = parts_.front();
    for (QTreeView* part : parts_) {
      part->setFrameShape(QFrame::NoFrame);
      part->setAutoScroll(false);  // the list scrolls only as the program says, and never sideways
      if (part != view_) {
        part->setSelectionModel(view_->selectionModel());
        part->setFocusPolicy(Qt::ClickFocus);  // Tab leaves the list as a whole
      }
      // One vertical position for every part (the page always fits; this keeps rows in line
      // should it not).
      for (QTreeView* other : parts_)
        if (other != part)
          connect(part->verticalScrollBar(), &QScrollBar::valueChanged, other->verticalScrollBar(),
                  &QScrollBar::setValue);
    }
    layout->addWidget(frame, 1);
  }
  layout->addWidget(bar_);
  setFocusProxy(view_);
}

// A view over the page that shows the columns first..last (none when last < first).
QTreeView* ListControl::addPart(int first, int last) {
  // Every part holds all the columns and hides those outside its range, so a column number means
  // the same in each part and in the format.
  auto* part = new ListView(this, this);
  part->setModel(model_);
  part->setHeader(new ListHeader(format_, part));
  part->setHeaderHidden(!format_.hasHeadings());
  part->setItemDelegate(new ColumnDelegate(format_, part));
  part->setRootIsDecorated(false);
  part->setItemsExpandable(false);
  part->setUniformRowHeights(true);
  part->setAllColumnsShowFocus(true);
  part->setSelectionMode(QAbstractItemView::SingleSelection);
  part->setSelectionBehavior(QAbstractItemView::SelectRows);
  part->setEditTriggers(QAbstractItemView::NoEditTriggers);
  part->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  part->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  part->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  // Off by default so that widths stay as given; the constructor turns it on for the part that
  // reaches the right edge.
  part->header()->setStretchLastSection(false);
  for (int c = 0; c < static_cast<int>(format_.columns.size()); ++c) {
    part->header()->resizeSection(c, DialogToPixelsX(format_.columns[c].width));
    part->setColumnHidden(c, c < first || c > last);
  }
  parts_.push_back(part);
  return part;
}

ListControl::~ListControl() {
  // The parts and their headers read format_ (a hide while closing asks for their size): destroy
  // them while it still lives, not in QWidget's destructor after the members are gone.
  const auto children = findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  for (QWidget* child : children) delete child;
  // The pointers are stale by now: the parts went either directly or with the frame that holds
  // them.
  parts_.clear();
}

// Qt calls this after proposing a new slider position but before taking it as the value, which is
// why the position can still be put back. With the thumb at 40, a page step proposes 50; it
// returns to 40 and PageDown is posted.
void ListControl::scrollAction(int action) {
  EventCode code = EventCode::None;
  switch (action) {
    case QAbstractSlider::SliderSingleStepSub: code = EventCode::ScrollUp; break;
    case QAbstractSlider::SliderSingleStepAdd: code = EventCode::ScrollDown; break;
    case QAbstractSlider::SliderPageStepSub: code = EventCode::PageUp; break;
    case QAbstractSlider::SliderPageStepAdd: code = EventCode::PageDown; break;
    case QAbstractSlider::SliderToMinimum: code = EventCode::ScrollTop; break;
    case QAbstractSlider::SliderToMaximum: code = EventCode::ScrollBottom; break;
    default: return;  // a drag is reported when the thumb is let go
  }
  bar_->setSliderPosition(thumb_);  // the program places the thumb after it has scrolled
  if (post) post(Event(code));
}

void ListControl::setRows(std::vector<std::vector<Value>> rows) {
  // Read before the model is reset, which loses it. The selection is kept by row number, not by
  // content: with row 8 selected and 5 new rows, row 5 is selected, and with no rows the selection
  // is cleared.
  int keep = selection();
  model_->setRows(std::move(rows));
  setSelection(std::min(keep, rowCount()));
}

int ListControl::rowCount() const { return model_->rowCount(); }

// The row counts from 1 and the column from 0; anything outside the page gives an empty text.
QString ListControl::cellText(int row, int column) const {
  if (row < 1 || row > rowCount() || column < 0 || column >= model_->columnCount()) return {};
  return model_->text(row - 1, column);
}

int ListControl::selection() const {
  QModelIndex i = view_->currentIndex();
  return i.isValid() ? i.row() + 1 : 0;
}

// A row outside the page, 0 included, clears the selection. No event is posted, so the program can
// call this while handling one.
void ListControl::setSelection(int row) {
  if (row < 1 || row > rowCount()) {
    view_->selectionModel()->clear();
    view_->setCurrentIndex(QModelIndex());
    return;
  }
  QModelIndex i = model_->index(row - 1, 0);
  view_->selectionModel()->setCurrentIndex(
      i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  if (!sideways_) {
    view_->scrollTo(i);
    return;
  }
  // Every part brings the row into view; the sideways group stays where the user put it.
  for (QTreeView* part : parts_) {
    QScrollBar* across = part->horizontalScrollBar();
    // scrollTo may also move a view sideways, so the horizontal position is saved and put back for
    // each part.
    int keep = across->value();
    part->scrollTo(i);
    across->setValue(keep);
  }
}

// Counts whole rows only: a viewport 210 high with rows of 20 gives 10.
int ListControl::visibleRowsOf(const QTreeView* part) const {
  int height = part->viewport()->height();
  if (!part->isVisible()) {
    // Before the first show the viewport has no size yet: take it from the control's own.
    auto* frame = qobject_cast<const QFrame*>(part->parentWidget());
    // Heading and frame are taken off by hand: a control 300 high, with a heading of 22 and a
    // frame of 1 on each side, leaves 276.
    height = this->height() - (part->isHeaderHidden() ? 0 : part->header()->sizeHint().height()) -
             2 * (frame ? frame->frameWidth() : part->frameWidth());
    if (part->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOn)
      height -= part->horizontalScrollBar()->sizeHint().height();
  }
  int row = ColumnDelegate::RowHeight(part->fontMetrics());
  // A control not yet laid out can give a negative height, which counts as no rows.
  return std::max(0, height / row);
}

int ListControl::visibleRows() const {
  // The sideways group's own scroll bar makes its part the lowest.
  return visibleRowsOf(sideways_ ? sideways_ : view_);
}

void ListControl::setScrollBarVisible(bool visible) { bar_->setVisible(visible); }
// Asks whether the bar was hidden, not whether it is on screen, so the answer also holds before
// the window is shown.
bool ListControl::scrollBarVisible() const { return !bar_->isHidden(); }

void ListControl::setThumb(int position) {
  // Remembered so that scrollAction can put the thumb back; 250 is stored as 100.
  thumb_ = std::clamp(position, 0, 100);
  bar_->setSliderPosition(thumb_);
  // With tracking off, moving the slider position alone would leave the bar's value behind.
  bar_->setValue(thumb_);
}

// Finds the part that shows the column, and falls back to the first part when none does.
QTreeView* ListControl::view(int column) const {
  for (QTreeView* part : parts_)
    if (!part->isColumnHidden(column)) return part;
  return view_;
}

QScrollBar* ListControl::sidewaysBar() const {
  // Null means there is no sideways group; the key and wheel handlers use this as their test.
  return sideways_ ? sideways_->horizontalScrollBar() : nullptr;
}

// Moves by whole columns to the right for a positive count and to the left for a negative one.
// With columns starting at 0, 50 and 120 and a maximum of 90, two steps right from 0 stop at 50
// and then at 90, and a step left from 90 returns to 50.
void ListControl::scrollSideways(int columns) {
  if (!sideways_) return;
  const ListGroup& g = format_.groups[sidewaysGroup_];
  QHeaderView* header = sideways_->header();
  QScrollBar* across = sideways_->horizontalScrollBar();
  int at = across->value();
  for (; columns > 0; --columns) {
    // Used when no column starts further right, so the last step goes to the end.
    int next = across->maximum();
    for (int c = g.first; c <= g.last; ++c)
      if (header->sectionPosition(c) > at) {
        next = header->sectionPosition(c);
        break;
      }
    at = std::min(next, across->maximum());
  }
  for (; columns < 0; ++columns) {
    int previous = 0;
    // Starts ascend, so the last match is the nearest one to the left. From the middle of a column
    // this is that column's own start.
    for (int c = g.first; c <= g.last; ++c)
      if (header->sectionPosition(c) < at) previous = header->sectionPosition(c);
    at = previous;
  }
  across->setValue(at);
}

}  // namespace runtime

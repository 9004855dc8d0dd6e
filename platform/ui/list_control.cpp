#include "platform/ui/list_control.h"

#include <QAbstractTableModel>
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

// The page: the rows' texts as the columns' pictures show them.
class PageModel : public QAbstractTableModel {
 public:
  explicit PageModel(const ListFormat& f) : format_(f) {}

  void setRows(std::vector<std::vector<Value>> rows) {
    beginResetModel();
    texts_.clear();
    for (const auto& row : rows) {
      std::vector<QString> line;
      for (size_t c = 0; c < format_.columns.size(); ++c)
        line.push_back(c < row.size() ? toQ(formatValue(format_.columns[c].picture, row[c])) : QString());
      texts_.push_back(std::move(line));
    }
    endResetModel();
  }

  int rowCount(const QModelIndex& parent = {}) const override {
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

  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem o(option);
    initStyleOption(&o, index);
    const ListColumn& c = format_.columns[index.column()];
    QString text = o.text;
    o.text.clear();
    const QWidget* w = o.widget;
    w->style()->drawControl(QStyle::CE_ItemViewItem, &o, p, w);
    p->save();
    bool selected = o.state & QStyle::State_Selected;
    p->setPen(o.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    QRect r = Indented(o.rect.adjusted(2, 0, -2, 0), c.align, c.indent);
    p->drawText(r, QtAlign(c.align) | Qt::AlignVCenter | Qt::TextSingleLine, text);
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

  static int RowHeight(const QFontMetrics& fm) { return fm.height() + 4; }

 private:
  const ListFormat& format_;
};

// Headings: a group's heading spans its columns above their own headings.
class ListHeader : public QHeaderView {
 public:
  ListHeader(const ListFormat& f, QWidget* parent) : QHeaderView(Qt::Horizontal, parent), format_(f) {
    setSectionsClickable(false);
    setSectionsMovable(false);
    setSectionResizeMode(QHeaderView::Fixed);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  }

  QSize sizeHint() const override {
    QSize s = QHeaderView::sizeHint();
    int line = fontMetrics().height() + 6;
    return {s.width(), format_.hasGroupHeadings() ? 2 * line : line};
  }

 protected:
  void paintSection(QPainter* p, const QRect& rect, int logical) const override {
    if (logical < 0 || logical >= static_cast<int>(format_.columns.size())) return;
    const ListColumn& c = format_.columns[logical];
    p->save();
    p->setClipRect(rect);
    QRect own = rect;
    if (c.group >= 0 && !format_.groups[c.group].heading.empty()) {
      const ListGroup& g = format_.groups[c.group];
      int left = sectionViewportPosition(g.first);
      int right = sectionViewportPosition(g.last) + sectionSize(g.last);
      QRect band(left, rect.top(), right - left, rect.height() / 2);
      paintBox(p, band, toQ(g.heading), g.headingAlign, 0);
      own.setTop(band.bottom() + 1);
    }
    paintBox(p, own, toQ(c.heading), c.headingAlign, c.headingIndent);
    p->restore();
  }

 private:
  void paintBox(QPainter* p, const QRect& r, const QString& text, Align a, int indent) const {
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    opt.rect = r;
    opt.section = 0;
    opt.position = QStyleOptionHeader::Middle;
    opt.text.clear();
    style()->drawControl(QStyle::CE_HeaderSection, &opt, p, this);
    p->setPen(palette().color(QPalette::ButtonText));
    p->drawText(Indented(r.adjusted(3, 0, -3, 0), a, indent), QtAlign(a) | Qt::AlignVCenter, text);
  }

  const ListFormat& format_;
};

// The view: a person's keys and clicks become the list's events; it moves nothing itself.
class ListView : public QTreeView {
 public:
  explicit ListView(ListControl* list) : QTreeView(list), list_(list) {}

 protected:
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
      case Qt::Key_Insert:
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
    if (!ctrl && text.size() == 1 && text[0].isPrint() && text[0].unicode() < 256) {
      alert(AlertKeyCode::Character, fromQ(text));
      return;
    }
    QWidget::keyPressEvent(e);  // Tab and the rest go to the window
  }

  void mousePressEvent(QMouseEvent* e) override {
    QModelIndex at = indexAt(e->position().toPoint());
    setFocus(Qt::MouseFocusReason);
    if (!at.isValid()) return;
    setCurrentIndex(at);
    if (list_->post)
      list_->post(Event(EventCode::NewSelection).withRightButton(e->button() == Qt::RightButton));
  }

  void mouseDoubleClickEvent(QMouseEvent* e) override {
    if (e->button() != Qt::LeftButton || !indexAt(e->position().toPoint()).isValid()) return;
    if (!list_->post) return;
    if (list_->armed(AlertKeyCode::DoubleClick))
      list_->post(Event(EventCode::AlertKey).withKey(AlertKeyCode::DoubleClick));
    else
      list_->post(Event(EventCode::Accepted));
  }

  void mouseMoveEvent(QMouseEvent*) override {}  // no drag-selection: rows move only by events

  void wheelEvent(QWheelEvent* e) override {
    wheel_ += e->angleDelta().y();
    while (wheel_ >= 120) {
      wheel_ -= 120;
      if (list_->post) list_->post(Event(EventCode::ScrollUp));
    }
    while (wheel_ <= -120) {
      wheel_ += 120;
      if (list_->post) list_->post(Event(EventCode::ScrollDown));
    }
    e->accept();
  }

 private:
  ListControl* list_;
  int wheel_ = 0;
};

}  // namespace

ListControl::ListControl(ListFormat format, QWidget* parent) : QWidget(parent), format_(std::move(format)) {
  // A group given a width wider than its columns widens its last column to fill it.
  for (const ListGroup& g : format_.groups) {
    int sum = 0;
    for (int c = g.first; c <= g.last; ++c) sum += format_.columns[c].width;
    if (g.width > sum) format_.columns[g.last].width += g.width - sum;
  }
  model_ = new PageModel(format_);
  model_->setParent(this);
  view_ = new ListView(this);
  view_->setModel(model_);
  view_->setHeader(new ListHeader(format_, view_));
  view_->setHeaderHidden(!format_.hasHeadings());
  view_->setItemDelegate(new ColumnDelegate(format_, view_));
  view_->setRootIsDecorated(false);
  view_->setItemsExpandable(false);
  view_->setUniformRowHeights(true);
  view_->setAllColumnsShowFocus(true);
  view_->setSelectionMode(QAbstractItemView::SingleSelection);
  view_->setSelectionBehavior(QAbstractItemView::SelectRows);
  view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  view_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  view_->header()->setStretchLastSection(true);
  for (size_t c = 0; c < format_.columns.size(); ++c)
    view_->header()->resizeSection(static_cast<int>(c), DialogToPixelsX(format_.columns[c].width));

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
  layout->addWidget(view_, 1);
  layout->addWidget(bar_);
  setFocusProxy(view_);
}

ListControl::~ListControl() = default;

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
  int keep = selection();
  model_->setRows(std::move(rows));
  setSelection(std::min(keep, rowCount()));
}

int ListControl::rowCount() const { return model_->rowCount(); }

QString ListControl::cellText(int row, int column) const {
  if (row < 1 || row > rowCount() || column < 0 || column >= model_->columnCount()) return {};
  return model_->text(row - 1, column);
}

int ListControl::selection() const {
  QModelIndex i = view_->currentIndex();
  return i.isValid() ? i.row() + 1 : 0;
}

void ListControl::setSelection(int row) {
  if (row < 1 || row > rowCount()) {
    view_->selectionModel()->clear();
    view_->setCurrentIndex(QModelIndex());
    return;
  }
  QModelIndex i = model_->index(row - 1, 0);
  view_->selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  view_->scrollTo(i);
}

int ListControl::visibleRows() const {
  int height = view_->viewport()->height();
  if (!view_->isVisible()) {
    // Before the first show the viewport has no size yet: take it from the control's own.
    height = this->height() - (view_->isHeaderHidden() ? 0 : view_->header()->sizeHint().height()) -
             2 * view_->frameWidth();
  }
  int row = ColumnDelegate::RowHeight(view_->fontMetrics());
  return std::max(0, height / row);
}

void ListControl::setScrollBarVisible(bool visible) { bar_->setVisible(visible); }
bool ListControl::scrollBarVisible() const { return !bar_->isHidden(); }

void ListControl::setThumb(int position) {
  thumb_ = std::clamp(position, 0, 100);
  bar_->setSliderPosition(thumb_);
  bar_->setValue(thumb_);
}

QTreeView* ListControl::view() const { return view_; }

}  // namespace runtime

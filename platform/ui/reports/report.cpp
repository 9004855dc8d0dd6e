/*
 * Turns a ReportLayout into painted pages: open() starts a job, print() runs once per detail, and
 * close() prints the last footers and ends the job. Bands in the report area go through placeBand,
 * which gets space from makeRoom, draws at cursor_ and moves it down; startPage resets cursor_
 * after a page's own bands. print() saves group values, footer texts and totals after each detail,
 * because a group's end shows only once the next line has been read.
 */
#include "platform/ui/reports/report.h"

#include <algorithm>

#include <QFile>
#include <QFontMetricsF>
#include <QPainter>
#include <QPen>
#include <QPrinter>

#include "platform/runtime/picture.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/reports/report_font.h"
#include "platform/ui/reports/report_output.h"
#include "platform/ui/reports/report_sheet.h"

namespace runtime {

// Exists only while the report is open. The painter is declared after the printer so that it is
// destroyed first, while its device still exists.
struct Report::Job {
  QPrinter printer{QPrinter::HighResolution};
  QPainter painter;
  double scale = 1.0;  // device pixels per thousandth of an inch
  ReportFiles files;
  std::vector<std::vector<std::string>> rows;    // the spreadsheet: headings and details
  std::vector<std::vector<std::string>> totals;  // as of the last detail
};

namespace {

bool fail(std::string* error, std::string text) {
  if (error) *error = std::move(text);
  return false;
}

// The item's font wins over the band's, and that over the layout's. The reference points into the
// arguments, so they must outlive it.
const ReportFont& fontOf(const std::optional<ReportFont>& item, const ReportBand& band,
                         const ReportLayout& layout) {
  if (item) return *item;
  if (band.font) return *band.font;
  return layout.font;
}

// The text a field shows: its formatted value without the padding on the side it is aligned to.
std::string trimmedFor(ReportAlign align, std::string text) {
  if (align != ReportAlign::Left) text.erase(0, std::min(text.find_first_not_of(' '), text.size()));
  // For an all-blank text npos + 1 wraps to 0 and everything is erased. Centred text loses the
  // blanks on both sides; "  12 " aligned right becomes "12 ".
  if (align != ReportAlign::Right) text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

struct Placement {
  double left;  // device pixels
  double top;
  double scale;
};

// Draws `text` at the item's place. `positions`, when not 0, is the width of a field's picture
// in characters, which gives an aligned field without a width its box.
void drawString(QPainter& painter, QPrinter& printer, const Placement& at,
                const ReportFont& reportFont, int x, int y, int width, ReportAlign align,
                const std::string& text, int positions) {
  if (text.empty()) return;
  QFont font = reportQFont(reportFont);
  // Measured against the printer, so that the widths are in the same pixels the painter uses.
  QFontMetricsF metrics(font, &printer);
  QString shown = toQ(text);
  double left = at.left + x * at.scale;
  double top = at.top + y * at.scale;
  double boxWidth = width * at.scale;
  if (width == 0 && align != ReportAlign::Left) {
    if (positions > 0) {  // a field: the box its picture's positions fill
      // The box starts at x and grows to the right: 4 positions of 50 pixels make 200, and every
      // number with the same picture and x ends at the same edge.
      boxWidth = positions * metrics.horizontalAdvance(QLatin1Char('0'));
    } else {  // a text: centred on its position, or ending at it
      boxWidth = metrics.horizontalAdvance(shown);
      left -= align == ReportAlign::Center ? boxWidth / 2 : boxWidth;
    }
  }
  int flags = Qt::AlignTop | Qt::TextSingleLine;
  flags |= align == ReportAlign::Right    ? Qt::AlignRight
           : align == ReportAlign::Center ? Qt::AlignHCenter
                                          : Qt::AlignLeft;
  // Only left-aligned items with a width are cut off; the others may run past their box.
  bool clip = align == ReportAlign::Left && width > 0;
  if (!clip) flags |= Qt::TextDontClip;
  if (boxWidth <= 0) boxWidth = metrics.horizontalAdvance(shown);
  painter.setFont(font);
  painter.drawText(QRectF(left, top, boxWidth, metrics.height()), flags, shown);
}

}  // namespace

Report::Report(ReportLayout layout) : layout_(std::move(layout)) {}

Report::~Report() {
  // No error pointer is passed, so a failure here goes unreported; call close() to learn of one.
  if (isOpen()) close();
}

bool Report::isOpen() const { return job_ != nullptr; }

std::string Report::spreadsheetFile() const {
  if (outputFile_.empty() || !layout_.sheet) return {};
  // Swaps the four-character extension: "Hitting.pdf" gives "Hitting.csv". It still answers after
  // close(), since outputFile_ is kept.
  return outputFile_.substr(0, outputFile_.size() - 4) + ".csv";
}

// The job is built in a local and moved to job_ only after the painter has begun, so a failed open
// leaves the report closed and the earlier counts untouched.
bool Report::open(std::string* error) {
  if (isOpen()) return fail(error, "The report \"" + layout_.jobName + "\" is already open.");
  auto job = std::make_unique<Job>();
  if (!prepareReportOutput(job->printer, layout_.jobName, layout_.fileName,
                           layout_.sheet.has_value(), &job->files, error))
    return false;
  const QString file = job->files.pdf;
  if (!job->painter.begin(&job->printer)) {
    abandonReportFiles(job->files);
    if (file.isEmpty())
      return fail(error, "The printer \"" + job->printer.printerName().toStdString() +
                             "\" did not accept the report \"" + layout_.jobName + "\".");
    return fail(error, "The report file \"" + file.toStdString() + "\" could not be written.");
  }
  // At 600 dots per inch the scale is 0.6, so an x of 250 lands on pixel 150.
  job->scale = job->printer.resolution() / 1000.0;
  if (!job->files.csv.isEmpty()) job->rows.push_back(layout_.sheet->headings);
  job_ = std::move(job);
  outputFile_ = file.toStdString();
  pages_ = 0;
  details_ = 0;
  groupValues_.clear();
  footerTexts_.assign(layout_.groups.size(), {});
  return true;
}

bool Report::print(std::string* error) {
  if (!isOpen()) return fail(error, "The report \"" + layout_.jobName + "\" is not open.");
  const size_t groups = layout_.groups.size();
  std::vector<Value> values;
  values.reserve(groups);
  // A group without `by` gets a constant 0, so it ends only with a group outside it or at close().
  for (const ReportGroup& g : layout_.groups) values.push_back(g.by ? g.by() : Value{int64_t{0}});

  // The outermost group whose value changed; every group inside it changes with it.
  size_t changed = groups;
  // The first detail begins every group; groupValues_ may still be empty and must not be compared.
  if (details_ == 0) {
    changed = 0;
  } else {
    for (size_t i = 0; i < groups; ++i)
      if (compareValues(values[i], groupValues_[i]) != 0) {
        changed = i;
        break;
      }
  }
  // Innermost first: with three groups and a change in group 1, the footers of 2 and then 1 print.
  // Passing i + 1 counts the ending group as continuing, so its header can repeat above a footer
  // pushed to a new page.
  if (details_ > 0)
    for (size_t i = groups; i-- > changed;)
      if (!placeBand(layout_.groups[i].footer, &footerTexts_[i], i + 1, error)) return false;

  // The new groups' headers stay on the page of their first detail.
  int needed = layout_.detail.height;
  for (size_t i = changed; i < groups; ++i) needed += layout_.groups[i].header.height;
  // Only the groups outside the change may repeat their headers on a new page; the changed ones
  // print theirs just below and would otherwise show them twice.
  const size_t continuing = details_ > 0 ? changed : 0;
  if (!makeRoom(needed, continuing, error)) return false;
  for (size_t i = changed; i < groups; ++i)
    if (!placeBand(layout_.groups[i].header, nullptr, i, error)) return false;
  if (!placeBand(layout_.detail, nullptr, groups, error)) return false;

  groupValues_ = std::move(values);
  for (size_t i = 0; i < groups; ++i) footerTexts_[i] = formatFields(layout_.groups[i].footer);
  if (!job_->files.csv.isEmpty()) {
    if (layout_.sheet->detail) job_->rows.push_back(layout_.sheet->detail());
    // Replaced at each detail, so only the last set reaches the file.
    if (layout_.sheet->totals) job_->totals = layout_.sheet->totals();
  }
  ++details_;
  return true;
}

// Once past the open check, the job is released on success and failure alike, so the report can be
// opened again.
bool Report::close(std::string* error) {
  if (!isOpen()) return fail(error, "The report \"" + layout_.jobName + "\" is not open.");
  bool ok = true;
  std::string why;
  if (details_ > 0)
    for (size_t i = layout_.groups.size(); i-- > 0 && ok;)
      ok = placeBand(layout_.groups[i].footer, &footerTexts_[i], i + 1, &why);
  if (ok && pages_ == 0) ok = startPage(0, &why);
  bool ended = job_->painter.end();
  ReportFiles files = job_->files;
  const bool pdf = !files.pdf.isEmpty();
  // Checked only while ok, so that an earlier reason is not overwritten.
  if (ok && (!ended || job_->printer.printerState() == QPrinter::Error)) {
    ok = false;
    why = "The report \"" + layout_.jobName + "\" could not be finished.";
  }
  std::vector<std::vector<std::string>> rows = std::move(job_->rows);
  for (std::vector<std::string>& row : job_->totals) rows.push_back(std::move(row));
  // The files and rows were taken out above because this destroys them; the printer is gone before
  // its file is finished or removed.
  job_.reset();
  if (!ok) {
    abandonReportFiles(files);
    return fail(error, why);
  }
  if (pdf) {
    const std::string sheet = csvText(rows);
    ok = finishReportFiles(files, files.csv.isEmpty() ? nullptr : &sheet, &why);
    outputFile_ = files.pdf.toStdString();
    if (!ok) return fail(error, why);
  }
  return true;
}

bool Report::startPage(size_t continuing, std::string* error) {
  // The painter's begin already supplies the first page, so newPage is needed only from the second
  // on.
  if (pages_ > 0 && !job_->printer.newPage())
    return fail(error, "The report \"" + layout_.jobName + "\" could not begin page " +
                           std::to_string(pages_ + 1) + ".");
  ++pages_;
  drawBand(layout_.pageForm, layout_.pageForm.left, layout_.pageForm.top, nullptr);
  drawBand(layout_.pageHeader, layout_.pageHeader.left, layout_.pageHeader.top, nullptr);
  cursor_ = layout_.area.top;
  // The groups that go on over the page break show their headers again at its top.
  for (size_t i = 0; i < continuing && i < layout_.groups.size(); ++i) {
    const ReportBand& header = layout_.groups[i].header;
    if (!layout_.groups[i].repeatHeader || header.empty()) continue;
    // Drawn directly, since placeBand could ask for another page from inside this one.
    drawBand(header, layout_.area.left, cursor_, nullptr);
    cursor_ += header.height;
  }
  // Set below the repeated headers, so a page holding nothing else still counts as empty in
  // makeRoom.
  pageStart_ = cursor_;
  return true;
}

// With the default area the bottom is 1000 + 9000 = 10000: at cursor 9800 a height of 200 fits and
// 201 breaks. An empty page never breaks, so a band taller than the area prints past its end.
bool Report::makeRoom(int height, size_t continuing, std::string* error) {
  if (pages_ == 0) return startPage(0, error);
  bool pageIsEmpty = cursor_ == pageStart_;
  if (!pageIsEmpty && cursor_ + height > layout_.area.top + layout_.area.height)
    return startPage(continuing, error);
  return true;
}

bool Report::placeBand(const ReportBand& band, const FieldTexts* fieldTexts, size_t continuing,
                       std::string* error) {
  // Tested before makeRoom, so an empty band cannot cause a page break.
  if (band.empty()) return true;
  if (!makeRoom(band.height, continuing, error)) return false;
  drawBand(band, layout_.area.left, cursor_, fieldTexts);
  cursor_ += band.height;
  return true;
}

// A field without a value function still adds an empty text, which keeps the indexes in step with
// band.fields.
Report::FieldTexts Report::formatFields(const ReportBand& band) const {
  FieldTexts texts;
  texts.reserve(band.fields.size());
  for (const ReportField& f : band.fields)
    texts.push_back(f.value ? formatValue(f.picture, f.value()) : std::string());
  return texts;
}

void Report::drawBand(const ReportBand& band, int left, int top, const FieldTexts* fieldTexts) {
  if (band.empty()) return;
  QPainter& painter = job_->painter;
  const Placement at{left * job_->scale, top * job_->scale, job_->scale};
  const int bandWidth = band.width > 0 ? band.width : layout_.area.width;

  for (const ReportRule& r : band.rules) {
    // At least one pixel, so a thin rule does not vanish. The flat cap set next ends a line
    // exactly at its end points.
    QPen pen(Qt::black, std::max(1.0, r.thickness * at.scale));
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // In a band 7500 wide, a rule at x 500 with neither size runs 7000.
    int width = r.width == 0 && r.height == 0 ? bandWidth - r.x : r.width;
    QPointF from(at.left + r.x * at.scale, at.top + r.y * at.scale);
    if (r.box)
      painter.drawRect(QRectF(from, QSizeF(width * at.scale, r.height * at.scale)));
    else
      painter.drawLine(from, from + QPointF(width * at.scale, r.height * at.scale));
  }
  // Resets the pen the rules changed; text is drawn in its colour.
  painter.setPen(Qt::black);
  for (const ReportText& t : band.texts)
    drawString(painter, job_->printer, at, fontOf(t.font, band, layout_), t.x, t.y, t.width,
               t.align, t.text, 0);
  FieldTexts now = fieldTexts ? FieldTexts{} : formatFields(band);
  const FieldTexts& texts = fieldTexts ? *fieldTexts : now;
  for (size_t i = 0; i < band.fields.size() && i < texts.size(); ++i) {
    const ReportField& f = band.fields[i];
    // The untrimmed length counts too, so a text longer than its picture widens the box.
    drawString(painter, job_->printer, at, fontOf(f.font, band, layout_), f.x, f.y, f.width,
               f.align, trimmedFor(f.align, texts[i]),
               std::max(pictureWidth(f.picture), static_cast<int>(texts[i].size())));
  }
}

}  // namespace runtime

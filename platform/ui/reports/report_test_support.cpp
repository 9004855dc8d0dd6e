/*
 * Gives each report test a temporary current directory and reads printed PDFs back through
 * command-line tools. One function starts every child process; the PDF readers hand it their
 * arguments, then parse its output or load the image it wrote. A tool failure is recorded as a
 * test failure and comes back as an empty string, so the readers go on with no pages, a count of
 * -1 or no words. The word and ink lookups work on results already read.
 */
#include "platform/ui/reports/report_test_support.h"

#include <QProcess>
#include <QRegularExpression>

#include "platform/ui/reports/print_setup.h"

namespace runtime::testing {

void ReportFolderTest::SetUp() {
  ASSERT_TRUE(data_.isValid());
  // Saved before the switch, since TearDown has only this value to go back by.
  previous_ = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(data_.path()));
  setReportPrinter(std::nullopt);
}

void ReportFolderTest::TearDown() {
  // Leaves the temporary folder before data_ is destroyed and removes it; some platforms refuse to
  // delete a current directory.
  QDir::setCurrent(previous_);
  setReportPrinter(std::nullopt);
}

QStringList ReportFolderTest::reportFiles() const {
  return QDir(reportsFolder()).entryList(QDir::Files, QDir::Name);
}

std::string runTool(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  // waitForFinished also returns false when the program never started, so a missing tool ends in
  // the same failure as a timeout, a crash or a nonzero exit code.
  if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
    ADD_FAILURE() << program.toStdString() << " failed: " << p.readAllStandardError().toStdString();
    return {};
  }
  return p.readAllStandardOutput().toStdString();
}

std::vector<std::string> pdfPages(const std::string& pdf) {
  std::string text =
      runTool(QStringLiteral("pdftotext"),
              {QStringLiteral("-layout"), QString::fromStdString(pdf), QStringLiteral("-")});
  std::vector<std::string> pages;
  size_t start = 0;
  // pdftotext ends a page with a form feed: "A\fB\f" gives "A" and "B" and leaves start at the end
  // of the text.
  for (size_t ff; (ff = text.find('\f', start)) != std::string::npos; start = ff + 1)
    pages.push_back(text.substr(start, ff - start));
  if (start < text.size() && text.find_first_not_of(" \n", start) != std::string::npos)
    pages.push_back(text.substr(start));
  return pages;
}

int pdfPageCount(const std::string& pdf) {
  std::string info = runTool(QStringLiteral("pdfinfo"), {QString::fromStdString(pdf)});
  QRegularExpressionMatch m =
      QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(QString::fromStdString(info));
  return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QImage renderPage(const std::string& pdf, int page, int dpi, const QString& png) {
  QString stem = png;
  // pdftoppm adds ".png" itself, so "sample.png" is passed as "sample"; -singlefile keeps a page
  // number out of the name.
  if (stem.endsWith(QStringLiteral(".png"))) stem.chop(4);
  const QString n = QString::number(page);
  runTool(QStringLiteral("pdftoppm"),
          {QStringLiteral("-png"), QStringLiteral("-singlefile"), QStringLiteral("-r"),
           QString::number(dpi), QStringLiteral("-f"), n, QStringLiteral("-l"), n,
           QString::fromStdString(pdf), stem});
  QImage image(stem + QStringLiteral(".png"));
  EXPECT_FALSE(image.isNull()) << "page " << page << " of " << pdf << " did not render";
  return image;
}

int inkIn(const QImage& image, const QRect& r) {
  int dark = 0;
  // Clipping keeps pixel() inside the image, and a rectangle wholly outside counts 0. QRect's
  // bottom() and right() are themselves inside, hence <= in the loops.
  const QRect inside = r.intersected(image.rect());
  for (int y = inside.top(); y <= inside.bottom(); ++y)
    for (int x = inside.left(); x <= inside.right(); ++x) dark += qGray(image.pixel(x, y)) < 128;
  return dark;
}

std::vector<PdfWord> pdfWords(const std::string& pdf) {
  QString html = QString::fromStdString(
      runTool(QStringLiteral("pdftotext"),
              {QStringLiteral("-bbox"), QString::fromStdString(pdf), QStringLiteral("-")}));
  static const QRegularExpression kPage(QStringLiteral("<page "));
  static const QRegularExpression kWord(
      QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" "
                     "yMax=\"([\\d.]+)\">([^<]*)</word>"));
  std::vector<PdfWord> words;
  int page = 0;
  qsizetype at = 0;
  // Takes whichever tag starts first, so each word gets the number of the page tag before it; a
  // page without words still raises the number.
  while (true) {
    QRegularExpressionMatch w = kWord.match(html, at);
    QRegularExpressionMatch p = kPage.match(html, at);
    if (p.hasMatch() && (!w.hasMatch() || p.capturedStart() < w.capturedStart())) {
      ++page;
      at = p.capturedEnd();
      continue;
    }
    if (!w.hasMatch()) break;
    QString text = w.captured(5);
    text.replace(QStringLiteral("&amp;"), QStringLiteral("&"))
        .replace(QStringLiteral("&lt;"), QStringLiteral("<"))
        .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
        .replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    words.push_back({page, w.captured(1).toDouble(), w.captured(2).toDouble(),
                     w.captured(3).toDouble(), w.captured(4).toDouble(), text.toStdString()});
    at = w.capturedEnd();
  }
  return words;
}

PdfWord findWord(const std::vector<PdfWord>& words, const std::string& text) {
  for (const PdfWord& w : words)
    if (w.text == text) return w;
  ADD_FAILURE() << "no word \"" << text << "\" in the report";
  // ADD_FAILURE does not return, so the caller carries on with zero coordinates.
  return {0, 0, 0, 0, 0, {}};
}

}  // namespace runtime::testing

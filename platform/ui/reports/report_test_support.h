// What the report tests share: a data folder of their own as the current directory, and the
// PDF tools run as child processes to read back what a report printed.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QString>
#include <QTemporaryDir>

namespace runtime::testing {

// Each test works in a fresh data folder (the current directory) with no printer chosen.
class ReportFolderTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  QString reportsFolder() const { return QDir(data_.path()).filePath(QStringLiteral("Reports")); }
  QStringList reportFiles() const;

  QTemporaryDir data_;
  QString previous_;
};

// Runs `program` with `args`; its standard output, or a failed expectation and "".
std::string runTool(const QString& program, const QStringList& args);

// The text of every page ("pdftotext -layout"), one string per page.
std::vector<std::string> pdfPages(const std::string& pdf);
// "Pages:" as pdfinfo reads it.
int pdfPageCount(const std::string& pdf);

// Page `page` (from 1) of the PDF as pdftoppm renders it at `dpi` dots an inch, written to
// `png`; a null image and a failed expectation when it cannot be rendered.
QImage renderPage(const std::string& pdf, int page, int dpi, const QString& png);
// How many pixels of `r` are darker than mid grey.
int inkIn(const QImage& image, const QRect& r);

// A word as pdftotext places it, in points from the page's top left corner.
struct PdfWord {
  int page;
  double xMin, yMin, xMax, yMax;
  std::string text;
};
std::vector<PdfWord> pdfWords(const std::string& pdf);
// The first word with this text (a failed expectation when there is none).
PdfWord findWord(const std::vector<PdfWord>& words, const std::string& text);

}  // namespace runtime::testing

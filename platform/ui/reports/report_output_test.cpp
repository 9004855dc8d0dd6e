// Where reports go: the PDF file's name and folder, the chosen printer, and what the user is
// told when neither can be used.
#include "platform/ui/reports/report_output.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QPrinterInfo>

#include "platform/ui/reports/print_setup.h"
#include "platform/ui/reports/report.h"
#include "platform/ui/reports/report_test_support.h"

namespace runtime {
namespace {

using testing::pdfPageCount;
using testing::ReportFolderTest;
using ::testing::StartsWith;

// With no groups and no page header, the pages of this layout depend on its 250-high detail alone.
ReportLayout oneLine(const std::string& jobName) {
  ReportLayout layout;
  layout.jobName = jobName;
  layout.detail.height = 250;
  layout.detail.texts.push_back({.text = "a line"});
  return layout;
}

TEST(ReportFileName, IsTheJobAndTheTimeWithNothingThatLeavesTheFolder) {
  const QDateTime when(QDate(2026, 12, 22), QTime(16, 5, 9));
  struct Case {
    const char* job;
    const char* file;
  };
  // Each forbidden character becomes one "_", so "?\" gives "__" and the length is kept. Dots
  // survive beside other characters, but blanks or dots alone become "Report". The last case goes
  // in as one 8-bit character and comes out as two bytes of UTF-8.
  for (const Case& c : {
           Case{"Team Hitting Stats Report", "Team Hitting Stats Report 2026-12-22 16-05-09.pdf"},
           Case{"Win/Loss: \"Hawks\" <1997> | a*b?\\c",
                "Win_Loss_ _Hawks_ _1997_ _ a_b__c 2026-12-22 16-05-09.pdf"},
           Case{"../../etc/passwd", ".._.._etc_passwd 2026-12-22 16-05-09.pdf"},
           Case{"Tab\there\nNew", "Tab_here_New 2026-12-22 16-05-09.pdf"},
           Case{"  ", "Report 2026-12-22 16-05-09.pdf"},
           Case{"..", "Report 2026-12-22 16-05-09.pdf"},
           Case{"Caf\xe9", "Caf\xc3\xa9 2026-12-22 16-05-09.pdf"},  // the program's 8-bit text
       }) {
    EXPECT_EQ(reportFileName(c.job, when).toStdString(), c.file) << c.job;
  }
}

using ReportOutputTest = ReportFolderTest;

TEST_F(ReportOutputTest, WithoutAPrinterEachReportIsANewPdfInTheReportsFolder) {
  // Two jobs of one name at once: neither overwrites the other.
  Report first(oneLine("Team Roster")), second(oneLine("Team Roster"));
  std::string error;
  ASSERT_TRUE(first.open(&error)) << error;
  // Both jobs are open before either prints. If they begin in the same second the second name gets
  // " (2)"; otherwise the times differ, so the test does not depend on the clock.
  ASSERT_TRUE(second.open(&error)) << error;
  EXPECT_NE(first.outputFile(), second.outputFile());
  for (Report* r : {&first, &second}) {
    EXPECT_THAT(r->outputFile(), StartsWith(reportsFolder().toStdString() + "/Team Roster "));
    ASSERT_TRUE(r->print(&error)) << error;
    ASSERT_TRUE(r->close(&error)) << error;
    // One detail of 250 fits easily in the default area of 9000, hence a single page.
    EXPECT_EQ(pdfPageCount(r->outputFile()), 1);
  }
  EXPECT_EQ(reportFiles().size(), 2u);
}

TEST_F(ReportOutputTest, AFolderThatCannotTakeTheReportIsAnErrorAndLeavesNothingBehind) {
  struct Case {
    const char* what;
    // Puts something in the place of the Reports folder that makes one particular step of the
    // preparation fail.
    std::function<void(const QString& reports)> arrange;
    const char* error;
  };
  // The first case fails in mkpath, because a file holds the folder's name. In the second the link
  // leads to an existing folder, so mkpath succeeds and creating the file fails.
  const Case cases[] = {
      {"Reports is a file",
       [](const QString& reports) {
         QFile f(reports);
         ASSERT_TRUE(f.open(QIODevice::WriteOnly));
       },
       "The Reports folder could not be made in "},
      {"Reports refuses new files",
       [](const QString& reports) {
         // A folder where no file can be made, whoever runs the test.
         ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self"), reports));
       },
       "The report could not be written in "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears what the previous case arranged; for a link this removes the link and not its target.
    // The result is ignored because there may be nothing to remove.
    QFile::remove(reportsFolder());
    c.arrange(reportsFolder());
    Report report(oneLine("Team Roster"));
    std::string error;
    EXPECT_FALSE(report.open(&error));
    // Only the start is compared, since the rest holds the folder's path and, in the second case,
    // the system's own reason.
    EXPECT_THAT(error, StartsWith(c.error));
    EXPECT_FALSE(report.isOpen());
    // A failed open must leave the report closed, so print() refuses and replaces the error with
    // its own.
    EXPECT_FALSE(report.print(&error));
    EXPECT_EQ(error, "The report \"Team Roster\" is not open.");
    EXPECT_TRUE(report.outputFile().empty());
  }
}

TEST_F(ReportOutputTest, AChosenPrinterThatIsGoneIsAnErrorNotAFileElsewhere) {
  setReportPrinter(PrinterChoice{QStringLiteral("Clubhouse LaserJet")});
  Report report(oneLine("Team Roster"));
  std::string error;
  EXPECT_FALSE(report.open(&error));
  EXPECT_EQ(error,
            "The printer \"Clubhouse LaserJet\" is not available. Choose another printer in Print "
            "Setup.");
  // The printer is looked up before the Reports folder is touched, so the failure leaves no file.
  EXPECT_TRUE(reportFiles().isEmpty());
}

TEST_F(ReportOutputTest, PrintSetupWithoutPrintersSaysReportsGoToPdfFiles) {
  // With a printer present PrintSetup would open the real printer dialog, and the message box
  // checked here would not appear.
  if (!QPrinterInfo::availablePrinters().isEmpty()) GTEST_SKIP() << "this computer has printers";
  // A choice is set first so that the later check shows PrintSetup clearing it, not merely finding
  // none.
  setReportPrinter(PrinterChoice{QStringLiteral("Clubhouse LaserJet")});
  QDialog* shown = PrintSetup();
  auto* box = qobject_cast<QMessageBox*>(shown);
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->isVisible());
  EXPECT_EQ(box->windowTitle().toStdString(), "Print Setup");
  EXPECT_EQ(box->text().toStdString(),
            "No printer is set up on this computer. Reports are written as PDF files in the "
            "Reports folder.");
  EXPECT_FALSE(reportPrinter().has_value());
  // The box deletes itself when it closes, so it is not used after this.
  box->accept();
  QApplication::processEvents();

  Report report(oneLine("Team Roster"));
  ASSERT_TRUE(report.open());
  // No detail was printed, yet close() still starts a page with nothing on it, so the PDF is not
  // empty and is kept.
  ASSERT_TRUE(report.close());
  EXPECT_EQ(reportFiles().size(), 1u);
}

}  // namespace
}  // namespace runtime

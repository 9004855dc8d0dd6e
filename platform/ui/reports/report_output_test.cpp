// Where reports go: the PDF file's name and folder, the chosen printer, and what the user is
// told when neither can be used.
#include "platform/ui/reports/report_output.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPrinterInfo>

#include "platform/ui/reports/print_setup.h"
#include "platform/ui/reports/report.h"
#include "platform/ui/reports/report_sheet.h"
#include "platform/ui/reports/report_test_support.h"

namespace runtime {
namespace {

using ::testing::ElementsAre;
using ::testing::EndsWith;
using testing::pdfPageCount;
using testing::ReportFolderTest;
using ::testing::StartsWith;

// A file that cannot be opened is recorded as a failure without ending the test, and the text
// comes back empty.
std::string readAll(const std::string& path) {
  QFile f(QString::fromStdString(path));
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path;
  return f.readAll().toStdString();
}

// A report of numbered lines with a spreadsheet beside it: a heading row, a row per line and,
// as of the last line, one totals row.
struct Numbered {
  // The callbacks below read this through `this` when they are called, so the object must outlive
  // the report and stay where it is. Setting n before print() chooses the line's number.
  int n = 0;
  ReportLayout layout(const std::string& fileName) {
    ReportLayout r;
    r.jobName = "Numbers";
    r.fileName = fileName;
    r.detail.height = 250;
    r.detail.fields.push_back({.picture = "n4b", .value = [this] { return Value{int64_t(n)}; }});
    r.sheet = ReportSheet{
        .headings = {"Line", "Name, quoted"},
        .detail =
            [this] {
              return std::vector<std::string>{std::to_string(n),
                                              "say \"" + std::to_string(n) + "\""};
            },
        .totals =
            [this] {
              return std::vector<std::vector<std::string>>{{"Lines", std::to_string(n)}};
            }};
    return r;
  }
};

// The layout has a fixed text and no sheet, so a report made from it leaves one file, the PDF.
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
  // Each refused character turns into one "_" while blanks and dots stay: "../../etc/passwd" loses
  // only its slashes. Blanks alone are trimmed to nothing and ".." is dots alone, so both become
  // "Report". The single byte E9 is read as one character and comes out as the two UTF-8 bytes C3
  // A9.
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

TEST(ReportSheet, RowsAreRfc4180InUtf8) {
  struct Case {
    std::vector<std::vector<std::string>> rows;
    const char* csv;
  };
  // An empty last field still leaves its comma, as in "40,". A comma, a quote, a CR or an LF
  // brings quotes around the field, but blanks at its ends do not. No rows give no text at all,
  // not even a line end.
  for (const Case& c : {
           Case{{{"AB", "HITS"}, {"40", ""}}, "AB,HITS\r\n40,\r\n"},
           Case{{{"Smith, John", "6\" 2"}}, "\"Smith, John\",\"6\"\" 2\"\r\n"},
           Case{{{"two\nlines", "cr\r"}}, "\"two\nlines\",\"cr\r\"\r\n"},
           Case{{{"Caf\xe9", " padded "}}, "Caf\xc3\xa9, padded \r\n"},  // 8-bit text to UTF-8
           Case{{}, ""},
       }) {
    EXPECT_EQ(csvText(c.rows), c.csv);
  }
}

using ReportOutputTest = ReportFolderTest;

TEST_F(ReportOutputTest, APdfWithASpreadsheetHasItBesideItUnderTheSameName) {
  Numbered numbers;
  Report report(numbers.layout("Hawks Numbers"));
  std::string error;
  ASSERT_TRUE(report.open(&error)) << error;
  EXPECT_THAT(report.outputFile(), StartsWith(reportsFolder().toStdString() + "/Hawks Numbers "));
  EXPECT_THAT(report.outputFile(), EndsWith(".pdf"));
  for (numbers.n = 1; numbers.n <= 3; ++numbers.n) ASSERT_TRUE(report.print(&error)) << error;
  numbers.n = 99;  // the totals are those of the last line printed
  ASSERT_TRUE(report.close(&error)) << error;
  std::string csv = report.spreadsheetFile();
  // Dropping the 4 characters of ".pdf" leaves the name that both files share.
  EXPECT_EQ(csv, report.outputFile().substr(0, report.outputFile().size() - 4) + ".csv");
  EXPECT_EQ(readAll(csv),
            "Line,\"Name, quoted\"\r\n1,\"say \"\"1\"\"\"\r\n2,\"say \"\"2\"\"\"\r\n"
            "3,\"say \"\"3\"\"\"\r\nLines,3\r\n");
  EXPECT_EQ(reportFiles().size(), 2u);  // nothing partial stays
}

// The spreadsheet left behind is enough to keep the name occupied, because claimFreeStem looks for
// the ".csv" too when the report has a sheet.
TEST_F(ReportOutputTest, ANameIsTakenOnlyWhenThePdfAndItsSpreadsheetAreBothFree) {
  Numbered numbers;
  Report first(numbers.layout("Hawks Numbers"));
  ASSERT_TRUE(first.open());
  std::string taken = first.outputFile();
  ASSERT_TRUE(first.close());
  // The PDF is moved away by a person; its spreadsheet stays and keeps its name.
  ASSERT_TRUE(QFile::remove(QString::fromStdString(taken)));
  std::string before = readAll(first.spreadsheetFile());
  Report second(numbers.layout("Hawks Numbers"));
  ASSERT_TRUE(second.open());
  ASSERT_TRUE(second.close());
  if (second.outputFile() != taken) {  // the same second: the next free name
    EXPECT_THAT(second.outputFile(), EndsWith(" (2).pdf"));
    EXPECT_EQ(readAll(first.spreadsheetFile()), before);
  }
}

TEST_F(ReportOutputTest,
       WhileAReportPrintsNoFileStandsUnderItsNameAndANameTakenMeanwhileGivesTheNext) {
  Numbered numbers;
  Report report(numbers.layout("Hawks Numbers"));
  ASSERT_TRUE(report.open());
  const QString name = QString::fromStdString(report.outputFile());
  const QString file = QFileInfo(name).fileName();
  // Opening has already made the partial file, and nothing stands under the final name yet.
  EXPECT_EQ(reportFiles(), QStringList{file + QStringLiteral(".part")});
  // Another station finishes a report of the same name in the meantime.
  QFile other(name);
  // Written straight to the final name, past the set of claimed names, as another process would do
  // it. The report learns of it only at close, when the link to "<name>.pdf" is refused and number
  // 2 is tried.
  ASSERT_TRUE(other.open(QIODevice::WriteOnly));
  other.write("another station's report");
  other.close();
  numbers.n = 1;
  ASSERT_TRUE(report.print());
  std::string error;
  ASSERT_TRUE(report.close(&error)) << error;
  EXPECT_THAT(report.outputFile(), EndsWith(" (2).pdf"));
  EXPECT_EQ(readAll(name.toStdString()), "another station's report");
  EXPECT_EQ(pdfPageCount(report.outputFile()), 1);
  EXPECT_THAT(readAll(report.spreadsheetFile()), StartsWith("Line,"));
  EXPECT_EQ(reportFiles().size(), 3u);  // the other PDF, this one and its spreadsheet
}

TEST_F(ReportOutputTest, ADiskThatStopsTakingTheReportLeavesNoFileUnderItsName) {
  // A child whose files may not grow past 4 KB: the disk is full for it.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Going past the file size limit raises SIGXFSZ, which would end the child. With the signal
    // ignored the write fails with an error instead, and the report has to cope with it.
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    Numbered numbers;
    Report report(numbers.layout("Hawks Numbers"));
    std::string error;
    if (!report.open(&error)) _exit(3);
    // Enough lines to take the PDF past 4096 bytes. Printing is expected to go on succeeding; the
    // loss has to show at close, when the end of the file is checked.
    for (numbers.n = 1; numbers.n <= 300; ++numbers.n)
      if (!report.print(&error)) _exit(4);
    bool closed = report.close(&error);
    // _exit leaves without running destructors or exit handlers, so the child does not clean up
    // the fixture it shares with the parent. The exit code is all the parent learns: 0 means that
    // close failed with the expected message.
    _exit(!closed && error.find("could not be written") != std::string::npos ? 0 : 5);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "3: not opened, 4: not printed, 5: closed as if written";
  // The parent looks at the folder after the child has ended, so whatever the failed close had
  // left would be seen here.
  EXPECT_THAT(reportFiles(), ElementsAre()) << "no PDF, no spreadsheet, nothing partial";
}

TEST_F(ReportOutputTest, WithoutAPrinterEachReportIsANewPdfInTheReportsFolder) {
  // Two jobs of one name at once: neither overwrites the other.
  Report first(oneLine("Team Roster")), second(oneLine("Team Roster"));
  std::string error;
  ASSERT_TRUE(first.open(&error)) << error;
  ASSERT_TRUE(second.open(&error)) << error;
  // The first report holds its name from open on, so a second one opened within the same second
  // gets " (2)". In a later second the time in the name already differs.
  EXPECT_NE(first.outputFile(), second.outputFile());
  for (Report* r : {&first, &second}) {
    EXPECT_THAT(r->outputFile(), StartsWith(reportsFolder().toStdString() + "/Team Roster "));
    ASSERT_TRUE(r->print(&error)) << error;
    ASSERT_TRUE(r->close(&error)) << error;
    EXPECT_EQ(pdfPageCount(r->outputFile()), 1);
  }
  EXPECT_EQ(reportFiles().size(), 2u);
}

TEST_F(ReportOutputTest, AFolderThatCannotTakeTheReportIsAnErrorAndLeavesNothingBehind) {
  struct Case {
    const char* what;
    std::function<void(const QString& reports)> arrange;
    const char* error;
  };
  // The two cases fail at different steps. A plain file named Reports stops the making of the
  // folder; the link to /proc/self passes as an existing folder, and then the partial file cannot
  // be made in it.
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
    // Clears what the case before put there. For a link this removes the link itself, not the
    // folder it points to.
    QFile::remove(reportsFolder());
    c.arrange(reportsFolder());
    Report report(oneLine("Team Roster"));
    std::string error;
    EXPECT_FALSE(report.open(&error));
    EXPECT_THAT(error, StartsWith(c.error));
    EXPECT_FALSE(report.isOpen());
    // A failed open must leave the report closed: print is refused with its own reason, which
    // replaces the one from open.
    EXPECT_FALSE(report.print(&error));
    EXPECT_EQ(error, "The report \"Team Roster\" is not open.");
    EXPECT_TRUE(report.outputFile().empty());
  }
}

TEST_F(ReportOutputTest, AChosenPrinterThatIsGoneIsAnErrorNotAFileElsewhere) {
  // No printer of this name is expected to be installed, so the lookup in prepareReportOutput
  // finds none and fails before the Reports folder is touched. The job must not fall back to a
  // PDF.
  setReportPrinter(PrinterChoice{QStringLiteral("Clubhouse LaserJet")});
  Report report(oneLine("Team Roster"));
  std::string error;
  EXPECT_FALSE(report.open(&error));
  EXPECT_EQ(error,
            "The printer \"Clubhouse LaserJet\" is not available. Choose another printer in Print "
            "Setup.");
  EXPECT_TRUE(reportFiles().isEmpty());
}

TEST_F(ReportOutputTest, PrintSetupWithoutPrintersSaysReportsGoToPdfFiles) {
  // The message box appears only when the system lists no printers, so the test has no meaning on
  // a computer that has one.
  if (!QPrinterInfo::availablePrinters().isEmpty()) GTEST_SKIP() << "this computer has printers";
  // A choice left from earlier, which Print Setup has to drop when there are no printers; the
  // check of reportPrinter() below relies on it.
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
  box->accept();
  QApplication::processEvents();

  // With the old choice still in force this open would fail as in the test before. No line is
  // printed, yet closing still leaves one PDF.
  Report report(oneLine("Team Roster"));
  ASSERT_TRUE(report.open());
  ASSERT_TRUE(report.close());
  EXPECT_EQ(reportFiles().size(), 1u);
}

}  // namespace
}  // namespace runtime

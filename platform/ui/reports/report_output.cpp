/*
 * Decides where a report's pages go and gives the finished PDF and spreadsheet their names without
 * replacing a file that stands there. A job passes through prepareReportOutput and, once the
 * printer is done, through finishReportFiles, or through abandonReportFiles when it is dropped.
 * The ReportFiles filled in by the first call carries the job's state to the later ones; an empty
 * pdf name in it marks a job sent to a printer, for which they do nothing. Names in use by this
 * process stand in one static set, so a prepared PDF job must reach one of the two later calls to
 * free its name.
 */
#include "platform/ui/reports/report_output.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>

#include "platform/ui/qt_text.h"
#include "platform/ui/reports/print_setup.h"
#include "platform/ui/reports/report_sheet.h"

namespace runtime {
namespace {

bool allowedInFileName(QChar c) {
  if (c.unicode() < 0x20 || c.unicode() == 0x7F) return false;
  return !QStringLiteral("/\\<>:\"|?*").contains(c);
}

QString cleanJobName(std::string_view jobName) {
  // Trimmed before the checks below, so a name of blanks alone counts as empty and becomes
  // "Report".
  QString name = toQ(jobName).trimmed();
  for (QChar& c : name)
    if (!allowedInFileName(c)) c = QLatin1Char('_');
  // A name of dots alone would read as a folder of its own to a person looking at the list.
  if (name.isEmpty() || name.count(QLatin1Char('.')) == name.size())
    name = QStringLiteral("Report");
  return name;
}

// The names the open reports of this program will take (nothing runs in parallel: no lock).
std::set<QString>& claimed() {
  static std::set<QString> names;
  return names;
}

QString stemOf(const QString& base, int n) {
  return n == 1 ? base : QStringLiteral("%1 (%2)").arg(base).arg(n);
}

// The number of the first "<base>", "<base> (2)", ... (0: none) under which neither a PDF nor (with
// a sheet) a spreadsheet stands and no open report of this program will finish; claimed for the
// caller.
int claimFreeStem(const QString& base, bool withSheet) {
  // With "X.csv" on the disk and a sheet wanted, "X" is passed over and 2 comes back for "X (2)".
  // The ".pdf.part" check finds jobs that another process has under way, which the set cannot
  // show.
  for (int n = 1; n < 10000; ++n) {
    const QString stem = stemOf(base, n);
    if (claimed().count(stem) || QFile::exists(stem + QStringLiteral(".pdf")) ||
        (withSheet && QFile::exists(stem + QStringLiteral(".csv"))) ||
        QFile::exists(stem + QStringLiteral(".pdf.part")))
      continue;
    claimed().insert(stem);
    return n;
  }
  return 0;
}

QString stemOfFiles(const ReportFiles& files) {
  QString stem = files.pdf;
  stem.chop(4);  // ".pdf"
  return stem;
}

// Puts `from` under `to` unless a file of that name stands there (another station's).
enum class Placed { Done, Taken, Failed };
Placed placeUnder(const QString& from, const QString& to) {
  // link() refuses an existing target with EEXIST in one step, where rename() would replace it.
  // `from` keeps its own name as well, so the caller still has to remove it.
  if (::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
    return Placed::Done;
  return errno == EEXIST ? Placed::Taken : Placed::Failed;
}

bool fail(std::string* error, const QString& text) {
  if (error) *error = text.toStdString();
  return false;
}

}  // namespace

QString reportFileName(std::string_view jobName, const QDateTime& when) {
  return cleanJobName(jobName) + QLatin1Char(' ') +
         when.toString(QStringLiteral("yyyy-MM-dd HH-mm-ss")) + QStringLiteral(".pdf");
}

bool prepareReportOutput(QPrinter& printer, std::string_view jobName, std::string_view fileName,
                         bool withSheet, ReportFiles* files, std::string* error) {
  printer.setDocName(toQ(jobName));
  printer.setCreator(QStringLiteral("Plateboard"));
  printer.setFullPage(true);
  printer.setPageOrientation(QPageLayout::Portrait);
  *files = {};

  // On this path *files stays empty, which later makes finishReportFiles return true at once.
  if (std::optional<PrinterChoice> choice = reportPrinter()) {
    if (QPrinterInfo::printerInfo(choice->printerName).isNull())
      return fail(error,
                  QStringLiteral("The printer \"%1\" is not available. Choose another printer "
                                 "in Print Setup.")
                      .arg(choice->printerName));
    applyPrinterChoice(*choice, printer);
    return true;
  }

  QDir data = QDir::current();
  if (!data.mkpath(QStringLiteral("Reports")))
    return fail(error, QStringLiteral("The Reports folder could not be made in %1.")
                           .arg(QDir::toNativeSeparators(data.absolutePath())));
  QDir folder(data.filePath(QStringLiteral("Reports")));
  QString base =
      reportFileName(fileName.empty() ? jobName : fileName, QDateTime::currentDateTime());
  base.chop(4);  // ".pdf"
  files->base = folder.filePath(base);
  files->number = claimFreeStem(files->base, withSheet);
  const QString stem = files->number ? stemOf(files->base, files->number) : QString();
  QFile partial(stem + QStringLiteral(".pdf.part"));
  // NewOnly fails when the file already exists, so of two processes that both found the name free
  // only one gets it.
  if (stem.isEmpty() || !partial.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
    const QString why = stem.isEmpty() ? QStringLiteral("too many reports of this name at once")
                                       : partial.errorString();
    *files = {};
    claimed().erase(stem);
    return fail(error, QStringLiteral("The report could not be written in %1: %2.")
                           .arg(QDir::toNativeSeparators(folder.absolutePath()), why));
  }
  // The empty file stays on the disk and holds the name against other processes until the printer
  // writes to it.
  partial.close();
  files->pdf = stem + QStringLiteral(".pdf");
  files->partial = partial.fileName();
  files->csv = withSheet ? stem + QStringLiteral(".csv") : QString();
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setPageSize(QPageSize(QPageSize::Letter));
  printer.setOutputFileName(files->partial);
  return true;
}

bool finishReportFiles(ReportFiles& files, const std::string* sheet, std::string* error) {
  if (files.pdf.isEmpty()) return true;
  // Taken now because files.pdf may move to another number below, while the claim is held under
  // the first name.
  const QString claim = stemOfFiles(files);
  const QFileInfo pdfName(files.pdf);
  int n = files.number;
  // Each return below goes through here, so the claim and the partial file are gone whatever the
  // outcome. After a success the PDF's own link keeps the contents.
  auto done = [&](bool ok, const QString& why) {
    claimed().erase(claim);
    QFile::remove(files.partial);
    if (!ok && error)
      *error = QStringLiteral("The report file \"%1\" could not be written: %2.")
                   .arg(pdfName.fileName(), why)
                   .toStdString();
    return ok;
  };
  if (!pdfIsWhole(files.partial))
    return done(false, QStringLiteral("the disk did not take it all"));
  QString csvPart;
  if (sheet) {
    csvPart = files.partial;
    // ".pdf.part" is 9 characters long: "X.pdf.part" gives "X.csv.part".
    csvPart.replace(csvPart.size() - 9, 9, QStringLiteral(".csv.part"));
    std::string why;
    if (!writeWholeFile(csvPart, *sheet, &why)) {
      QFile::remove(csvPart);
      return done(false, QString::fromStdString(why));
    }
  }
  // Starts at the number claimed for this job. If "X.pdf" has appeared since, the link is refused
  // and n goes from 1 to 2, for "X (2).pdf". Names claimed by other open reports are skipped, but
  // not this job's own.
  for (;; ++n) {
    const QString stem = stemOf(files.base, n);
    if (stem != claim && claimed().count(stem)) continue;
    const Placed pdf = placeUnder(files.partial, stem + QStringLiteral(".pdf"));
    if (pdf == Placed::Taken) continue;
    if (pdf == Placed::Failed) {
      QFile::remove(csvPart);
      return done(false, QString::fromLocal8Bit(std::strerror(errno)));
    }
    files.pdf = stem + QStringLiteral(".pdf");
    if (sheet) {
      const Placed csv = placeUnder(csvPart, stem + QStringLiteral(".csv"));
      if (csv == Placed::Taken) {
        // Both files must share one name, so the PDF just placed is withdrawn. The two partial
        // files stay for the try with the next number.
        QFile::remove(files.pdf);
        continue;
      }
      QFile::remove(csvPart);
      if (csv == Placed::Failed) {
        QFile::remove(files.pdf);
        return done(false, QString::fromLocal8Bit(std::strerror(errno)));
      }
      files.csv = stem + QStringLiteral(".csv");
    }
    return done(true, {});
  }
}

void abandonReportFiles(const ReportFiles& files) {
  if (files.pdf.isEmpty()) return;
  claimed().erase(stemOfFiles(files));
  QFile::remove(files.partial);
}

}  // namespace runtime

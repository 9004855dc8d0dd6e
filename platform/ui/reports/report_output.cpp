/*
 * Prepares a QPrinter for one report job, on the chosen printer or into a new PDF file. A chosen
 * printer that is no longer there is an error, not a reason to fall back to a file. Without a
 * choice, the Reports folder is made and a file name is claimed by creating the file empty; the
 * printer then writes to that path. Removing the file when the job fails later is left to the
 * caller.
 */
#include "platform/ui/reports/report_output.h"

#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QPrinterInfo>

#include "platform/ui/qt_text.h"
#include "platform/ui/reports/print_setup.h"

namespace runtime {
namespace {

bool allowedInFileName(QChar c) {
  if (c.unicode() < 0x20 || c.unicode() == 0x7F) return false;
  return !QStringLiteral("/\\<>:\"|?*").contains(c);
}

// Trimming comes before the replacement, so a name of blanks ends up empty and becomes "Report",
// while a tab inside a name becomes "_".
QString cleanJobName(std::string_view jobName) {
  QString name = toQ(jobName).trimmed();
  for (QChar& c : name)
    if (!allowedInFileName(c)) c = QLatin1Char('_');
  // A name of dots alone would read as a folder of its own to a person looking at the list.
  if (name.isEmpty() || name.count(QLatin1Char('.')) == name.size())
    name = QStringLiteral("Report");
  return name;
}

// Creates the file under the first free name: "<base>.pdf", "<base> (2).pdf", ...
bool createNewFile(const QDir& folder, const QString& base, QString* path, QString* why) {
  for (int n = 1; n < 1000; ++n) {
    QString name =
        n == 1 ? base + QStringLiteral(".pdf") : QStringLiteral("%1 (%2).pdf").arg(base).arg(n);
    QFile file(folder.filePath(name));
    if (file.exists()) continue;
    // NewOnly makes the check and the creation one step, so two programs cannot both claim a name.
    // If another takes it after the exists() test, the open fails, the file is there, and the loop
    // tries the next number.
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
      *path = file.fileName();
      return true;
    }
    if (!file.exists()) {  // not a race with another station: the folder refuses the file
      *why = file.errorString();
      return false;
    }
  }
  *why = QStringLiteral("too many reports of this name in one second");
  return false;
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

bool prepareReportOutput(QPrinter& printer, std::string_view jobName, QString* file,
                         std::string* error) {
  printer.setDocName(toQ(jobName));
  printer.setCreator(QStringLiteral("Plateboard"));
  // Full page puts the origin at the paper's corner instead of the printable area's, so layout
  // positions count from the edge of the sheet.
  printer.setFullPage(true);
  printer.setPageOrientation(QPageLayout::Portrait);
  // An empty path is how the caller tells a printer job from a PDF, so it must be cleared before
  // the returns below.
  file->clear();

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
  QString base = reportFileName(jobName, QDateTime::currentDateTime());
  // createNewFile adds the extension itself, so that a number such as " (2)" comes before it.
  base.chop(4);  // ".pdf"
  QString path, why;
  if (!createNewFile(folder, base, &path, &why))
    return fail(error, QStringLiteral("The report could not be written in %1: %2.")
                           .arg(QDir::toNativeSeparators(folder.absolutePath()), why));
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setPageSize(QPageSize(QPageSize::Letter));
  printer.setOutputFileName(path);
  *file = path;
  return true;
}

}  // namespace runtime

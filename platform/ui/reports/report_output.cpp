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

QString cleanJobName(std::string_view jobName) {
  QString name = toQ(jobName).trimmed();
  for (QChar& c : name)
    if (!allowedInFileName(c)) c = QLatin1Char('_');
  // A name of dots alone would read as a folder of its own to a person looking at the list.
  if (name.isEmpty() || name.count(QLatin1Char('.')) == name.size())
    name = QStringLiteral("Report");
  return name;
}

// Takes the first free name: "<base>.pdf", "<base> (2).pdf", ... (with its ".csv" when
// `withSheet`), each created empty so that no other report takes it.
bool takeNewNames(const QDir& folder, const QString& base, bool withSheet, ReportFiles* files,
                  QString* why) {
  for (int n = 1; n < 1000; ++n) {
    const QString stem = n == 1 ? base : QStringLiteral("%1 (%2)").arg(base).arg(n);
    QFile pdf(folder.filePath(stem + QStringLiteral(".pdf")));
    QFile csv(folder.filePath(stem + QStringLiteral(".csv")));
    if (pdf.exists() || (withSheet && csv.exists())) continue;
    if (!pdf.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
      if (pdf.exists()) continue;  // another station took it just now
      *why = pdf.errorString();    // the folder refuses the file
      return false;
    }
    pdf.close();
    if (withSheet && !csv.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
      pdf.remove();
      if (csv.exists()) continue;
      *why = csv.errorString();
      return false;
    }
    files->pdf = pdf.fileName();
    files->partial = files->pdf + QStringLiteral(".part");
    files->csv = withSheet ? csv.fileName() : QString();
    QFile::remove(files->partial);  // left by a report that ended with its program
    return true;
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

bool prepareReportOutput(QPrinter& printer, std::string_view jobName, std::string_view fileName,
                         bool withSheet, ReportFiles* files, std::string* error) {
  printer.setDocName(toQ(jobName));
  printer.setCreator(QStringLiteral("Plateboard"));
  printer.setFullPage(true);
  printer.setPageOrientation(QPageLayout::Portrait);
  *files = {};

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
  QString why;
  if (!takeNewNames(folder, base, withSheet, files, &why))
    return fail(error, QStringLiteral("The report could not be written in %1: %2.")
                           .arg(QDir::toNativeSeparators(folder.absolutePath()), why));
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setPageSize(QPageSize(QPageSize::Letter));
  printer.setOutputFileName(files->partial);
  return true;
}

}  // namespace runtime

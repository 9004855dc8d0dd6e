/*
 * Holds the program-wide printer choice in memory and lets the user change it in a dialog that
 * returns at once. PrintSetup loads the current choice into a QPrinter made for the dialog, and
 * the accepted handler reads that printer back into a PrinterChoice. applyPrinterChoice is the one
 * step that turns a choice into printer settings, for the dialog as for a report's job.
 */
#include "platform/ui/reports/print_setup.h"

#include <memory>

#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QPushButton>

namespace runtime {
namespace {

// Nothing runs in parallel on the GUI thread: the setting needs no lock.
std::optional<PrinterChoice>& setting() {
  static std::optional<PrinterChoice> choice;
  return choice;
}

}  // namespace

std::optional<PrinterChoice> reportPrinter() { return setting(); }

void setReportPrinter(std::optional<PrinterChoice> choice) { setting() = std::move(choice); }

void applyPrinterChoice(const PrinterChoice& choice, QPrinter& printer) {
  printer.setOutputFormat(QPrinter::NativeFormat);
  printer.setPrinterName(choice.printerName);
  printer.setPageSize(choice.pageSize);
  printer.setCopyCount(choice.copies);
  printer.setDuplex(choice.duplex);
  printer.setColorMode(choice.colorMode);
}

QDialog* PrintSetup(QWidget* parent) {
  // A choice made earlier may name a printer that is gone, so it is cleared and reports go to PDF
  // files.
  if (QPrinterInfo::availablePrinters().isEmpty()) {
    setReportPrinter(std::nullopt);
    auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("Print Setup"),
                                QStringLiteral("No printer is set up on this computer. Reports are "
                                               "written as PDF files in the Reports folder."),
                                QMessageBox::Ok, parent);
    // open() returns at once, so no scope here can own the box; it has to delete itself.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
    return box;
  }

  // The dialog edits a printer of its own; the setting changes only when it is confirmed.
  auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
  if (std::optional<PrinterChoice> current = setting())
    applyPrinterChoice(*current, *printer);
  else
    printer->setPrinterName(QPrinterInfo::defaultPrinterName());

  auto* dialog = new QPrintDialog(printer.get(), parent);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowTitle(QStringLiteral("Print Setup"));
  // The dialog chooses a printer for the reports to come; it prints nothing itself.
  dialog->setOptions(QAbstractPrintDialog::PrintShowPageSize |
                     QAbstractPrintDialog::PrintCollateCopies);
  for (QDialogButtonBox* buttons : dialog->findChildren<QDialogButtonBox*>())
    if (QPushButton* ok = buttons->button(QDialogButtonBox::Ok)) ok->setText(QStringLiteral("OK"));

  // QPrintDialog keeps only a raw pointer to the printer. The copy of the shared_ptr in this
  // handler keeps the printer alive until the dialog and its connections are destroyed.
  QObject::connect(dialog, &QDialog::accepted, dialog, [printer] {
    // The user may have picked output to a file in the dialog, or no printer at all; both count as
    // having none.
    if (printer->outputFormat() != QPrinter::NativeFormat || printer->printerName().isEmpty()) {
      setReportPrinter(std::nullopt);
      return;
    }
    setReportPrinter(PrinterChoice{printer->printerName(), printer->pageLayout().pageSize(),
                                   printer->copyCount(), printer->duplex(), printer->colorMode()});
  });
  dialog->open();
  return dialog;
}

}  // namespace runtime

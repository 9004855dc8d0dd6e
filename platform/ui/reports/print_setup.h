// The printer the reports go to, chosen through "Print Setup...".
//
// One setting for the whole program: until a printer is chosen (and again after the dialog is
// left with no printer, or there is none on this computer) every report is written as a PDF
// file in the Reports folder beside the data. The setting lasts until the program ends.
#pragma once

#include <optional>

#include <QPageSize>
#include <QPrinter>
#include <QString>

class QDialog;
class QWidget;

namespace runtime {

struct PrinterChoice {
  QString printerName;
  QPageSize pageSize = QPageSize(QPageSize::Letter);
  int copies = 1;
  QPrinter::DuplexMode duplex = QPrinter::DuplexNone;
  QPrinter::ColorMode colorMode = QPrinter::Color;
};

// The chosen printer; nullopt while the reports go to PDF files.
std::optional<PrinterChoice> reportPrinter();
void setReportPrinter(std::optional<PrinterChoice> choice);

// Points `printer` at the chosen printer with the chosen settings.
void applyPrinterChoice(const PrinterChoice& choice, QPrinter& printer);

// "Print Setup...": shows the printer dialog over the setting, window-modal to `parent`, and
// returns at once; the setting changes when the user confirms the dialog. With no printer on
// this computer it says so instead, and the reports keep going to PDF files. The dialog
// deletes itself when it closes; the pointer is for the caller that wants to follow it.
QDialog* PrintSetup(QWidget* parent = nullptr);

}  // namespace runtime

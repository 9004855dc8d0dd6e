// Where a report's pages go: the printer chosen in "Print Setup...", or else a new PDF file in
// the Reports folder of the current directory (the data folder), named after the report (its
// file name, else its print job) and the time it began:
// "Hawks Team Hitting Stats 2026-12-22 16-05-09.pdf", with its spreadsheet, when it has one,
// beside it under the same name: "Hawks Team Hitting Stats 2026-12-22 16-05-09.csv".
//
// A file name never reaches outside the Reports folder: characters a file name cannot hold
// (path separators, control characters, and those other systems forbid: < > : " | ? *) become
// "_", and an existing file is never overwritten ("... (2).pdf" follows the first; a name is
// taken only when the PDF and the spreadsheet are both free).
//
// The pages are written to "<name>.pdf.part" and put under the PDF's name only once the whole
// file has been written (and the spreadsheet beside it), so a report that fails half way, or a
// program that ends while it prints, leaves nothing under a finished report's name. The name is
// chosen when the job begins and kept from the other reports of this program meanwhile; when
// another station took it by the time the job ends, the next free one is used.
#pragma once

#include <string>
#include <string_view>

#include <QDateTime>
#include <QString>

class QPrinter;

namespace runtime {

// The file name (without folder) of the PDF of job `jobName` begun at `when`.
QString reportFileName(std::string_view jobName, const QDateTime& when);

// The files of a report printed to PDF (every name empty for a printer).
struct ReportFiles {
  QString pdf;      // the finished report's name
  QString partial;  // where the pages are written meanwhile
  QString csv;      // the spreadsheet's name; none without one
  QString base;     // the folder and name without " (n)" and extension
  int number = 0;   // the n of " (n)" in the name (1: none)
};

// Sets `printer` up for the job: the chosen printer, or a PDF file under a new name in the
// Reports folder, which is made when missing; `withSheet` takes the spreadsheet's name too.
// `fileName` names the files (the job's name when empty). False with *error in the program's
// words when neither can be used.
bool prepareReportOutput(QPrinter& printer, std::string_view jobName, std::string_view fileName,
                         bool withSheet, ReportFiles* files, std::string* error);

// After the printer has finished the pages: the PDF, when the disk took it whole, and `sheet`
// (the spreadsheet's bytes, or null) put under their names (files.pdf and files.csv follow a
// change of name). False with *error in the program's words, and no file left, otherwise.
bool finishReportFiles(ReportFiles& files, const std::string* sheet, std::string* error);
// A job given up: its partial file removed, its name free again.
void abandonReportFiles(const ReportFiles& files);

}  // namespace runtime

// Where a report's pages go: the printer chosen in "Print Setup...", or else a new PDF file in
// the Reports folder of the current directory (the data folder), named after the print job
// and the time it began: "Team Hitting Stats Report 2026-12-22 16-05-09.pdf".
//
// A file name never reaches outside the Reports folder: characters a file name cannot hold
// (path separators, control characters, and those other systems forbid: < > : " | ? *) become
// "_", and an existing file is never overwritten ("... (2).pdf" follows the first).
#pragma once

#include <string>
#include <string_view>

#include <QDateTime>
#include <QString>

class QPrinter;

namespace runtime {

// The file name (without folder) of the PDF of job `jobName` begun at `when`.
QString reportFileName(std::string_view jobName, const QDateTime& when);

// Sets `printer` up for the job: the chosen printer, or a PDF file created (empty) under a new
// name in the Reports folder, which is made when missing. The file's path goes to *file (empty
// for a printer). False with *error in the program's words when neither can be used.
bool prepareReportOutput(QPrinter& printer, std::string_view jobName, QString* file,
                         std::string* error);

}  // namespace runtime

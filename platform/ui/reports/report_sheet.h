// The spreadsheet beside a report: rows of texts as CSV, and the file put in place whole.
//
// CSV as RFC 4180 writes it: fields separated by commas, every row ended by CR LF, a field that
// holds a comma, a double quote, a CR or an LF in double quotes with each of its double quotes
// doubled. The program's 8-bit texts (Latin-1, as the record buffers hold them) become UTF-8.
#pragma once

#include <string>
#include <vector>

#include <QString>

namespace runtime {

std::string csvText(const std::vector<std::vector<std::string>>& rows);

// Writes `bytes` to "<path>.part", flushes it to the disk and renames it over `path`, so that
// `path` holds either the whole text or what it held before. False with *error in the
// program's words (the partial file removed) when the disk refuses any of it.
bool writeWholeFile(const QString& path, const std::string& bytes, std::string* error);

// Whether the PDF file ends as a whole PDF file does (its last "%%EOF" within its last bytes):
// a file the disk stopped taking half way does not.
bool pdfIsWhole(const QString& path);

}  // namespace runtime

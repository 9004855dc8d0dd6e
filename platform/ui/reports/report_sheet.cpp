/*
 * Turns rows of text into CSV bytes, puts a file in place only once it is complete, and tells
 * whether a PDF was cut short. The three jobs share no state: a caller can pass the result of
 * csvText on to writeWholeFile, which takes any bytes.
 */
#include "platform/ui/reports/report_sheet.h"

#include <unistd.h>

#include <cstdio>

#include <QFile>
#include <QFileInfo>

#include "platform/ui/qt_text.h"

namespace runtime {
namespace {

void appendField(std::string& out, const std::string& field) {
  const std::string utf8 = toQ(field).toUtf8().toStdString();
  // In UTF-8 the bytes of a non-ASCII character are all 0x80 or above, so this search cannot match
  // inside one. The field 6" 2 goes out as "6"" 2".
  if (utf8.find_first_of(",\"\r\n") == std::string::npos) {
    out += utf8;
    return;
  }
  out += '"';
  for (char c : utf8) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

}  // namespace

std::string csvText(const std::vector<std::vector<std::string>>& rows) {
  std::string out;
  for (const std::vector<std::string>& row : rows) {
    for (size_t i = 0; i < row.size(); ++i) {
      if (i > 0) out += ',';
      appendField(out, row[i]);
    }
    out += "\r\n";
  }
  return out;
}

bool writeWholeFile(const QString& path, const std::string& bytes, std::string* error) {
  const QString partial = path + QStringLiteral(".part");
  QFile file(partial);
  auto fail = [&](const QString& why) {
    file.close();
    QFile::remove(partial);
    if (error)
      *error = QStringLiteral("The file \"%1\" could not be written: %2.")
                   .arg(QFileInfo(path).fileName(), why)
                   .toStdString();
    return false;
  };
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return fail(file.errorString());
  if (file.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()) || !file.flush())
    return fail(file.errorString());
  // flush() has only handed the bytes to the system; fsync waits for the disk, so an error shows
  // before the rename replaces the old file.
  if (::fsync(file.handle()) != 0) return fail(QStringLiteral("the disk did not take it"));
  file.close();
  if (file.error() != QFileDevice::NoError) return fail(file.errorString());
  if (std::rename(QFile::encodeName(partial).constData(), QFile::encodeName(path).constData()) != 0)
    return fail(QStringLiteral("it could not be renamed"));
  return true;
}

bool pdfIsWhole(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly) || file.size() < 8) return false;
  const qint64 tail = std::min<qint64>(file.size(), 1024);
  if (!file.seek(file.size() - tail)) return false;
  // Trimming drops a line end after the marker, which would otherwise hide it.
  const QByteArray end = file.read(tail).trimmed();
  return end.endsWith("%%EOF");
}

}  // namespace runtime

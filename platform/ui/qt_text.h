// The program's texts are 8-bit (the record buffers hold them blank-padded, one byte a
// character); Qt's are Unicode. Every text crosses between the two here, as Latin-1, so that
// a field's width in characters is its width in bytes.
#pragma once
#include <string>
#include <string_view>

#include <QString>

namespace runtime {

inline QString toQ(std::string_view s) {
  return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}
inline std::string fromQ(const QString& s) { return s.toLatin1().toStdString(); }

}  // namespace runtime

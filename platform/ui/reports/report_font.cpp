#include "platform/ui/reports/report_font.h"

#include "platform/ui/font_family.h"

namespace runtime {

QString reportFamily(std::string_view family) { return installedFamily(family); }

QFont reportQFont(const ReportFont& font) {
  QFont f = mappedFont(font.family, font.points);
  f.setBold(font.bold);
  f.setUnderline(font.underline);
  f.setItalic(font.italic);
  // Layouts are measured with the font's own advances: no hinting or kerning may move a glyph.
  f.setHintingPreference(QFont::PreferNoHinting);
  f.setKerning(false);
  return f;
}

}  // namespace runtime

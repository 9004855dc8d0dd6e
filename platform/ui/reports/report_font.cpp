#include "platform/ui/reports/report_font.h"

#include <cmath>

#include <QFontMetricsF>

#include "platform/ui/font_family.h"
#include "platform/ui/qt_text.h"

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

int reportTextWidth(const ReportFont& font, std::string_view text) {
  // Measured at ten pixels a thousandth: unhinted advances scale with the size.
  QFont f = reportQFont(font);
  f.setPixelSize(
      std::max(1, int(std::lround((font.points > 0 ? font.points : 10) * 10000.0 / 72))));
  return int(std::lround(QFontMetricsF(f).horizontalAdvance(toQ(text)) / 10));
}

}  // namespace runtime

/*
 * Turns a layout's font description into the QFont that reports measure and draw with. Both the
 * installed family and the style hint come from one table, searched without regard to case; a
 * family not in it is passed on under its own name and gets no hint.
 */
#include "platform/ui/reports/report_font.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "platform/ui/qt_text.h"

namespace runtime {
namespace {

struct FamilyMapping {
  std::string_view asked;
  const char* installed;
  QFont::StyleHint hint;
};

constexpr std::array<FamilyMapping, 5> kFamilies{{
    {"times new roman", "Liberation Serif", QFont::Serif},
    {"arial", "Liberation Sans", QFont::SansSerif},
    {"ms sans serif", "Liberation Sans", QFont::SansSerif},
    {"helvetica", "Liberation Sans", QFont::SansSerif},
    {"courier new", "Liberation Mono", QFont::TypeWriter},
}};

// The sizes are compared first so that std::equal cannot read past b. The casts matter for 8-bit
// text, since tolower is undefined for negative char values.
bool sameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

const FamilyMapping* mappingFor(std::string_view family) {
  for (const FamilyMapping& m : kFamilies)
    if (sameName(m.asked, family)) return &m;
  return nullptr;
}

}  // namespace

QString reportFamily(std::string_view family) {
  if (const FamilyMapping* m = mappingFor(family)) return QString::fromLatin1(m->installed);
  return toQ(family);
}

QFont reportQFont(const ReportFont& font) {
  QFont f(reportFamily(font.family));
  if (const FamilyMapping* m = mappingFor(font.family)) f.setStyleHint(m->hint);
  // Qt does not accept a point size of 0 or less, so such a layout gets 10.
  f.setPointSizeF(font.points > 0 ? font.points : 10);
  f.setBold(font.bold);
  f.setUnderline(font.underline);
  f.setItalic(font.italic);
  // Layouts are measured with the font's own advances: no hinting or kerning may move a glyph.
  f.setHintingPreference(QFont::PreferNoHinting);
  f.setKerning(false);
  return f;
}

}  // namespace runtime

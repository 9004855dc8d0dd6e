/*
 * Both public functions search one constant table by name; a hit supplies the substitute family
 * and a style hint, a miss passes the caller's name on to Qt.
 */
#include "platform/ui/font_family.h"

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

bool sameName(std::string_view a, std::string_view b) {
  // The size test must come first: std::equal takes its length from a alone and would read past
  // the end of a shorter b.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // Without the casts a byte above 0x7F could reach tolower as a negative int, which is
           // undefined.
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

QString installedFamily(std::string_view family) {
  if (const FamilyMapping* m = mappingFor(family)) return QString::fromLatin1(m->installed);
  return toQ(family);
}

QFont mappedFont(std::string_view family, double points) {
  QFont f(installedFamily(family));
  // The hint guides Qt's substitute when the family is not installed.
  if (const FamilyMapping* m = mappingFor(family)) f.setStyleHint(m->hint);
  // Qt accepts only sizes above 0; a NaN also fails the test and gives 10.
  f.setPointSizeF(points > 0 ? points : 10);
  return f;
}

}  // namespace runtime

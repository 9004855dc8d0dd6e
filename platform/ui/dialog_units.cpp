// Dialog units: a quarter of the platform font's average character width across, an eighth
// of its height down.
#include "platform/ui/window_core.h"

#include <QApplication>
#include <QFontMetrics>

namespace runtime {

namespace {

// Measured once, at the first call, so the QApplication must exist by then and a later font change
// has no effect. The fallback stands for a character 6 wide, 6 / 4 = 1.5.
double UnitX() {
  static const double x = QFontMetrics(QApplication::font()).averageCharWidth() / 4.0;
  return x > 0 ? x : 1.5;
}
double UnitY() {
  static const double y = QFontMetrics(QApplication::font()).height() / 8.0;
  return y > 0 ? y : 1.625;
}

}  // namespace

// Adding 0.5 before the cut rounds to nearest: at 1.75 pixels a unit, 10 units give 17.5, so 18,
// and 18 pixels give 10 again.
int DialogToPixelsX(int units) { return static_cast<int>(units * UnitX() + 0.5); }
int DialogToPixelsY(int units) { return static_cast<int>(units * UnitY() + 0.5); }
int PixelsToDialogX(int pixels) { return static_cast<int>(pixels / UnitX() + 0.5); }
int PixelsToDialogY(int pixels) { return static_cast<int>(pixels / UnitY() + 0.5); }

QRect ToPixels(const Rect& r) {
  return QRect(DialogToPixelsX(r.x), DialogToPixelsY(r.y), DialogToPixelsX(r.width),
               DialogToPixelsY(r.height));
}
Rect ToUnits(const QRect& r) {
  return Rect{PixelsToDialogX(r.x()), PixelsToDialogY(r.y()), PixelsToDialogX(r.width()),
              PixelsToDialogY(r.height())};
}

}  // namespace runtime

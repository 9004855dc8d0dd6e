// AboutWindow: a small fixed dialog with the logo, three
// bold lines and OK. One copy at most: it enters the window list while it is open.
#include "app/shell/frame/about.h"

#include <QFont>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include "app/shell/window_notices.h"
#include "platform/ui/window.h"
#include "platform/windowlist/window_list.h"

namespace app {

namespace {

// A window description supplies the dialog's layout, and AboutWindow runs it as a coroutine that
// handles events until the window closes. The control numbers tie the parts together: the
// description assigns them, Dress uses them to find the Qt widgets for the logo and bold type, and
// the event loop recognises OK by its number. The logo is drawn in code at whatever size is asked
// for, so the dialog and the application icon share one drawing.
enum AboutControl : int { kLogo = 1, kProduct, kPurpose, kNotice, kOk };

runtime::ControlDesc Control(int number, runtime::ControlType type, std::string text,
                             runtime::Rect at) {
  runtime::ControlDesc c;
  c.number = number;
  c.type = type;
  c.text = std::move(text);
  c.at = at;
  return c;
}

runtime::WindowDesc AboutDescription() {
  runtime::WindowDesc d;
  d.kind = runtime::WindowKind::Dialog;
  d.title = "About Plateboard V2.0";
  d.at = {0, 0, 250, 84};
  d.resizable = false;
  d.centered = true;
  // Boxes are left, top, width and height. OK starts at 100 and is 50 wide, so its middle is 125,
  // half of the dialog's 250; the text lines end at 68 + 176 = 244, inside the right edge.
  d.controls = {
      Control(kLogo, runtime::ControlType::Image, "", {8, 6, 52, 52}),
      Control(kProduct, runtime::ControlType::Prompt, "Plateboard For Windows V2.0",
              {68, 10, 176, 10}),
      Control(kPurpose, runtime::ControlType::Prompt, "Baseball and softball team statistics",
              {68, 24, 176, 10}),
      // The program's texts are 8-bit, one byte a character: \xA9 is the copyright sign.
      Control(kNotice, runtime::ControlType::Prompt, "\xA9 2026 The Plateboard developers",
              {68, 38, 176, 10}),
      Control(kOk, runtime::ControlType::Button, "OK", {100, 64, 50, 14}),
  };
  // This picks the button by position, so OK must stay last in the list.
  d.controls.back().defaultButton = true;
  return d;
}

// The logo and the three lines in bold.
void Dress(runtime::Window& w) {
  // The cast gives null when the control has no widget or is not a QLabel, and the dialog then
  // opens without a logo.
  if (auto* logo = qobject_cast<QLabel*>(w.controlWidget(kLogo))) {
    int side = std::min(logo->width(), logo->height());
    logo->setPixmap(PlateboardLogo(side));
  }
  for (int line : {kProduct, kPurpose, kNotice})
    if (QWidget* label = w.controlWidget(line)) {
      // Changing a copy of the label's own font keeps its family and size.
      QFont bold = label->font();
      bold.setBold(true);
      label->setFont(bold);
    }
}

}  // namespace

// All coordinates below lie on a 100 by 100 grid that the painter scales to `size`, pen widths
// included: at size 50 a pen of 2 draws one pixel. Qt needs its GUI application object to exist
// before a pixmap is made.
QPixmap PlateboardLogo(int size) {
  QPixmap pixmap(size, size);
  // A new pixmap's content is undefined; clearing it keeps the corners outside the round patch
  // see-through.
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(size / 100.0, size / 100.0);

  // A round patch of grass with the infield's dirt diamond.
  p.setPen(QPen(QColor(20, 70, 30), 2));
  p.setBrush(QColor(46, 139, 62));
  p.drawEllipse(QRectF(2, 2, 96, 96));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(196, 140, 82));
  p.drawPolygon(QPolygonF({QPointF(50, 22), QPointF(80, 52), QPointF(50, 82), QPointF(20, 52)}));
  // The smaller diamond has the same centre, (50, 52), and must be painted second. It covers the
  // middle with grass and leaves a band of dirt, 12 units deep at each corner (22 to 34 at the
  // top).
  p.setBrush(QColor(46, 139, 62));
  p.drawPolygon(QPolygonF({QPointF(50, 34), QPointF(68, 52), QPointF(50, 70), QPointF(32, 52)}));

  // Home plate at the bottom, the three bases.
  p.setPen(QPen(QColor(60, 60, 60), 1));
  p.setBrush(Qt::white);
  p.drawPolygon(QPolygonF(
      {QPointF(44, 78), QPointF(56, 78), QPointF(56, 83), QPointF(50, 88), QPointF(44, 83)}));
  // Taking off 3.5, half of the side of 7, centres each base on a corner of the dirt diamond.
  for (QPointF base : {QPointF(80, 52), QPointF(50, 22), QPointF(20, 52)})
    p.drawRect(QRectF(base.x() - 3.5, base.y() - 3.5, 7, 7));

  // The ball on the pitcher's mound, with its red stitches.
  p.setPen(QPen(QColor(90, 90, 90), 1.2));
  p.setBrush(QColor(250, 250, 245));
  QRectF ball(36, 38, 28, 28);
  p.drawEllipse(ball);
  p.setPen(QPen(QColor(200, 30, 30), 1.6));
  // drawPath also fills with the current brush, so without this the two open curves would become
  // filled shapes.
  p.setBrush(Qt::NoBrush);
  QPainterPath left, right;
  left.moveTo(42, 41);
  left.cubicTo(48, 47, 48, 57, 42, 63);
  right.moveTo(58, 41);
  right.cubicTo(52, 47, 52, 57, 58, 63);
  p.drawPath(left);
  p.drawPath(right);
  // The stitches sit at heights 45, 49.5, 54 and 58.5. The middle two move 1.2 towards the centre,
  // 44.5 becoming 45.7 on the left, because the seams bulge inwards there; the right side mirrors
  // the left around x = 50.
  for (int i = 0; i < 4; ++i) {
    qreal y = 45 + i * 4.5;
    qreal xl = 44.5 + (i == 0 || i == 3 ? 0 : 1.2);
    qreal xr = 55.5 - (i == 0 || i == 3 ? 0 : 1.2);
    p.drawLine(QPointF(xl - 2, y - 1), QPointF(xl + 2, y + 1));
    p.drawLine(QPointF(xr + 2, y - 1), QPointF(xr - 2, y + 1));
  }
  return pixmap;
}

// Each size is drawn afresh instead of being scaled from one picture, which keeps small icons
// sharper.
QIcon ApplicationIcon() {
  QIcon icon;
  for (int size : {16, 24, 32, 48, 64, 128}) icon.addPixmap(PlateboardLogo(size));
  return icon;
}

runtime::Procedure AboutWindow() {
  runtime::Window w{AboutDescription()};
  Dress(w);
  // The handle is copied while the window is open because it is needed again after the loop, when
  // the window has closed.
  const auto handle = static_cast<uint32_t>(w.handle());
  while (runtime::Event e = co_await w.nextEvent()) {
    // The shared window notices get each event first, and one they handle goes no further.
    if (HandleComeToFrontOrMinimize(w, e)) continue;
    if (e.is(runtime::EventCode::OpenWindow))
      runtime::EnlistWindow(handle, static_cast<uint16_t>(handle), 0, "Mainwindow", "About window",
                            "AboutWindow");
    else if (e.accepted(kOk))
      w.close();
  }
  // Reached once nextEvent yields an empty event; it removes the entry made on opening, so the
  // handle must be the same.
  runtime::DelistWindow(handle);
}

}  // namespace app

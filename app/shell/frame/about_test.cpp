// The About window: one copy in the window list, bold notices, our logo, OK closes it.
#include <cstdlib>

#include <QFont>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTest>

#include "app/shell/frame/about.h"
#include "app/shell/frame/frame_test_support.h"

namespace app::testing {
namespace {

using AboutWindowTest = FrameTest;

TEST_F(AboutWindowTest, OpensOnceShowsItsNoticesAndOkClosesIt) {
  StartFrame();
  QAction* about = MenuItem("&About Plateboard V2.0");
  ASSERT_NE(about, nullptr);
  about->trigger();
  ASSERT_TRUE(RunUntil([] { return Listed("AboutWindow") == 1; }));
  about->trigger();  // the second choice brings the open one to the front
  Settle(10);
  auto windows = WindowsTitled("About Plateboard V2.0");
  ASSERT_EQ(windows.size(), 1u);
  runtime::Window* w = windows[0];

  runtime::WindowListQueue queue;
  ASSERT_EQ(runtime::FindProcedureWindows(queue, {}, {}, "AboutWindow"), 1);
  EXPECT_EQ(queue[0].caption.clipped(), "About window");
  EXPECT_EQ(queue[0].parent.clipped(), "Mainwindow");

  EXPECT_FALSE(w->resizable());
  const char* lines[] = {"Plateboard For Windows V2.0", "Baseball and softball team statistics",
                         "\xA9 2026 The Plateboard developers"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(w->text(2 + i), lines[i]);
    QWidget* line = w->controlWidget(2 + i);
    EXPECT_TRUE(line->font().bold()) << lines[i];
    // Each line fits its place in the window.
    EXPECT_LE(line->fontMetrics().horizontalAdvance(qobject_cast<QLabel*>(line)->text()),
              line->width())
        << lines[i];
  }
  auto* logo = qobject_cast<QLabel*>(w->controlWidget(1));
  ASSERT_NE(logo, nullptr);
  QPixmap shown = logo->pixmap();
  ASSERT_FALSE(shown.isNull());
  // The logo is drawn: grass green at the edge of the field, white on home plate.
  QImage image = shown.toImage();
  EXPECT_GT(image.pixelColor(image.width() / 2, image.height() * 8 / 100).green(), 100);
  EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() * 81 / 100), QColor(Qt::white));
  EXPECT_EQ(w->text(5), "OK");
  EXPECT_EQ(qobject_cast<QLabel*>(w->controlWidget(4))->text(),
            QString::fromUtf8("\u00a9 2026 The Plateboard developers"));

  if (const char* shots = std::getenv("PLATEBOX_TEST_SHOTS"))
    w->widget()->grab().save(QString::fromStdString(std::string(shots) + "/about.png"));

  QTest::mouseClick(w->controlWidget(5), Qt::LeftButton);
  EXPECT_TRUE(RunUntil([] { return WindowsTitled("About Plateboard V2.0").empty(); }));
  EXPECT_EQ(Listed("AboutWindow"), 0);
  EXPECT_EQ(Listed("Main"), 1);  // the frame stays
}

TEST(ApplicationIcon, IsTheLogoInTheUsualSizes) {
  QIcon icon = ApplicationIcon();
  ASSERT_FALSE(icon.isNull());
  for (int size : {16, 32, 48}) EXPECT_EQ(icon.pixmap(size).width(), size);
}

}  // namespace
}  // namespace app::testing

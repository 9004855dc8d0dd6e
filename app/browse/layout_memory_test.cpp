// The remembered proportional layout of a list window in the INI file.
#include "app/browse/layout_memory.h"

#include "app/browse/browse_test_support.h"
#include "app/browse/browse_window.h"
#include "platform/runtime/ini.h"

namespace app::browse {
namespace {

using runtime::ControlType;
using testing::RunUntil;
using testing::Settle;

constexpr const char* kStamp = "712803305614";

// A list window reduced to its layout: a list and two buttons, under the seasons' stamp.
runtime::Procedure Layouted(const char* stamp) {
  runtime::WindowDesc d;
  d.title = "Layout";
  d.at = {0, 0, 200, 100};
  auto add = [&](int n, ControlType t, runtime::Rect at) {
    runtime::ControlDesc c;
    c.number = n, c.type = t, c.text = "B", c.at = at;
    if (t == ControlType::List) c.format = "120L(2)@s30@";
    d.controls.push_back(c);
  };
  add(1, ControlType::List, {4, 4, 140, 92});
  add(2, ControlType::Button, {150, 4, 46, 14});
  add(3, ControlType::Button, {150, 82, 46, 14});
  runtime::Window w{d};
  LayoutMemory layout(w, "ViewSeasons", stamp, 3, kIniFile);
  layout.RestoreLayout();
  while (runtime::Event e = co_await w.nextEvent())
    if (e.is(runtime::EventCode::Sized)) layout.ApplyLayout();
}

class LayoutMemoryTest : public testing::ListWindowTest {
 protected:
  std::string entry(const char* name) { return runtime::iniRead(kIniFile, "ViewSeasons", name); }
  void closeWindow() {
    window()->close();
    ASSERT_TRUE(RunUntil([&] { return window() == nullptr; }));
  }
};

TEST_F(LayoutMemoryTest, TheFirstRunWritesTheDesignAndLaterRunsScaleIt) {
  startWindow([] { return Layouted(kStamp); });
  const runtime::Rect designed = window()->clientArea();
  EXPECT_EQ(entry("WindowScaled"), kStamp);
  EXPECT_EQ(entry("MinWinWidth"), std::to_string(designed.width));
  EXPECT_EQ(entry("MinWinHeight"), std::to_string(designed.height));
  // Thousandths of the window, three digits each: the list from 2% across, 4% down.
  const std::string list = entry("Ctrl1Size");
  ASSERT_EQ(list.size(), 12u);
  EXPECT_NEAR(std::stoi(list.substr(0, 3)), 20, 3);
  EXPECT_NEAR(std::stoi(list.substr(3, 3)), 40, 3);
  EXPECT_NEAR(std::stoi(list.substr(6, 3)), 700, 5);
  EXPECT_NEAR(std::stoi(list.substr(9, 3)), 920, 5);
  EXPECT_EQ(entry("Ctrl3Size").size(), 12u);
  closeWindow();

  // The second run restores and scales: twice as wide, the list twice as wide.
  runtime::iniWrite(kIniFile, "ViewSeasons", "Ctrl1Size", "020040700920");
  runtime::iniWriteInt(kIniFile, "ViewSeasons", "XPosit", 10);
  runtime::iniWriteInt(kIniFile, "ViewSeasons", "YPosit", 10);
  runtime::iniWriteInt(kIniFile, "ViewSeasons", "Width", designed.width * 2);
  runtime::iniWriteInt(kIniFile, "ViewSeasons", "Height", designed.height);
  startWindow([] { return Layouted(kStamp); });
  const runtime::Rect area = window()->clientArea();
  EXPECT_NEAR(area.width, designed.width * 2, 2);
  const runtime::Rect r = window()->controlPosition(1);
  EXPECT_NEAR(r.width, area.width * 700 / 1000, 2);
  EXPECT_NEAR(r.x, area.width * 20 / 1000, 2);
  // Made smaller than designed, it snaps back to the minimum.
  window()->setPosition({10, 10, designed.width / 2, designed.height / 2});
  Settle(20);
  EXPECT_GE(window()->clientArea().width, designed.width - 1);
  EXPECT_GE(window()->clientArea().height, designed.height - 1);
  closeWindow();
}

TEST_F(LayoutMemoryTest, AnotherStampIsIgnoredAndMeasuredAfresh) {
  runtime::iniWrite(kIniFile, "ViewSeasons", "WindowScaled", "000000000000");
  runtime::iniWrite(kIniFile, "ViewSeasons", "Ctrl1Size", "500500100100");
  runtime::iniWriteInt(kIniFile, "ViewSeasons", "MinWinWidth", 999);
  startWindow([] { return Layouted(kStamp); });
  const runtime::Rect r = window()->controlPosition(1);
  EXPECT_NEAR(r.x, 4, 1);  // the designed place, not the stored one
  EXPECT_EQ(entry("WindowScaled"), kStamp);
  EXPECT_NE(entry("Ctrl1Size"), "500500100100");
  EXPECT_EQ(entry("MinWinWidth"), std::to_string(window()->clientArea().width));
  closeWindow();
}

}  // namespace
}  // namespace app::browse

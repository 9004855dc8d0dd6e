// Window position memory with real windows (offscreen): a browse-like procedure restores its
// position when it opens and saves it on its close event, through "PLATEBOX.INI" in the data
// folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/shell/core_test_support.h"
#include "app/shell/window_memory.h"
#include "platform/runtime/ini.h"
#include "platform/ui/procedure.h"
#include "platform/ui/ui_test_support.h"
#include "platform/ui/window.h"

namespace app {
namespace {

using runtime::Rect;
using runtime::testing::RunUntil;
using runtime::testing::Settle;

constexpr const char* kIni = "PLATEBOX.INI";
constexpr const char* kSection = "ViewTeams";
const Rect kDesigned{20, 16, 240, 140};

runtime::Procedure Browse(bool resizable, runtime::WindowKind kind = runtime::WindowKind::Dialog) {
  runtime::WindowDesc d;
  d.kind = kind;
  d.title = "Teams";
  d.at = kDesigned;
  d.resizable = resizable;
  runtime::Window w{d};
  RestoreWindowPosition(kSection, kIni);
  while (runtime::Event e = co_await w.nextEvent())
    if (e.code() == runtime::EventCode::CloseWindow) SaveWindowPosition(kSection, kIni);
}

class WindowMemoryTest : public testing::DataFolder {
 protected:
  runtime::Window* open(bool resizable = true,
                        runtime::WindowKind kind = runtime::WindowKind::Dialog) {
    thread_ = runtime::Start([resizable, kind] { return Browse(resizable, kind); });
    Settle();
    return runtime::TopWindow(thread_);
  }
  void close(runtime::Window* w) {
    w->close();
    ASSERT_TRUE(RunUntil([&] { return runtime::TopWindow(thread_) == nullptr; }));
    Settle();
  }
  void save(int x, int y, int width, int height, const char* maximize) {
    runtime::iniWriteInt(kIni, kSection, "XPosit", x);
    runtime::iniWriteInt(kIni, kSection, "YPosit", y);
    runtime::iniWriteInt(kIni, kSection, "Width", width);
    runtime::iniWriteInt(kIni, kSection, "Height", height);
    runtime::iniWrite(kIni, kSection, "Maximize", maximize);
  }
  int64_t saved(const char* entry) { return runtime::iniReadInt(kIni, kSection, entry); }

  // A window placed at `normal`, maximized and closed, saves `normal` with "Yes"; reopened it is
  // maximized over `normal`, and closed again normal it saves "No".
  void closeMaximizedAndReopen(runtime::WindowKind kind, const Rect& normal) {
    runtime::Window* w = open(true, kind);
    ASSERT_NE(w, nullptr);
    w->setPosition(normal);
    Settle();
    ASSERT_EQ(w->position(), normal);
    w->setMaximized(true);
    Settle();
    ASSERT_TRUE(w->isMaximized());
    close(w);
    EXPECT_EQ(runtime::iniRead(kIni, kSection, "Maximize"), "Yes");
    EXPECT_EQ(
        Rect(int(saved("XPosit")), int(saved("YPosit")), int(saved("Width")), int(saved("Height"))),
        normal);

    w = open(true, kind);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isMaximized());
    w->setMaximized(false);
    Settle();
    EXPECT_EQ(w->position(), normal);
    close(w);
    EXPECT_EQ(runtime::iniRead(kIni, kSection, "Maximize"), "No");
  }

  int32_t thread_ = 0;
};

TEST_F(WindowMemoryTest, ClosedMaximizedReopensMaximizedOverItsNormalGeometry) {
  closeMaximizedAndReopen(runtime::WindowKind::Dialog, {48, 36, 260, 150});
}

// The list windows are children of the main frame: maximized inside it, their own geometry is
// the frame's whole client area, yet what is saved must be the normal one underneath.
TEST_F(WindowMemoryTest, AChildOfTheFrameClosedMaximizedReopensMaximizedOverItsNormalGeometry) {
  runtime::WindowDesc frameDesc;
  frameDesc.kind = runtime::WindowKind::Frame;
  frameDesc.title = "Frame";
  frameDesc.at = {0, 0, 500, 320};
  runtime::Window* frame = nullptr;
  const int32_t frameThread = runtime::Start([&]() -> runtime::Procedure {
    runtime::Window w{frameDesc};
    frame = &w;
    while (runtime::Event e = co_await w.nextEvent()) {
    }
    frame = nullptr;
  });
  Settle();
  ASSERT_NE(frame, nullptr);
  closeMaximizedAndReopen(runtime::WindowKind::MdiChild, {48, 36, 200, 110});
  frame->close();
  ASSERT_TRUE(RunUntil([&] { return runtime::TopWindow(frameThread) == nullptr; }));
  Settle();
}

TEST_F(WindowMemoryTest, ClosedMinimizedSavesNothing) {
  // Minimized from the normal window, and minimized after being maximized (taking it back
  // from maximized must not bring it back from minimized first).
  for (bool maximizedFirst : {false, true}) {
    SCOPED_TRACE(maximizedFirst ? "maximized, then minimized" : "minimized");
    save(44, 30, 250, 130, "No");
    const std::string before = lktest::readBytes(kIni);
    runtime::Window* w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->position(), Rect(44, 30, 250, 130));
    w->setPosition({60, 50, 200, 100});
    if (maximizedFirst) {
      w->setMaximized(true);
      Settle();
    }
    w->minimize();
    Settle();
    ASSERT_TRUE(w->isMinimized());
    close(w);
    EXPECT_EQ(lktest::readBytes(kIni), before);
  }
}

TEST_F(WindowMemoryTest, WhatIsNotAPositionKeepsTheDesignedOne) {
  // The designed position as the window reads it back in its own units.
  runtime::Window* plain = open();
  ASSERT_NE(plain, nullptr);
  const Rect designed = plain->position();
  close(plain);
  std::filesystem::remove(kIni);
  struct Case {
    const char* what;
    int x, y, width, height;
    Rect expected;
  };
  const Case cases[] = {
      {"XPosit 0", 0, 30, 250, 130, designed},
      {"YPosit 0", 44, 0, 250, 130, designed},
      {"Width 0", 44, 30, 0, 130, designed},
      {"Height 0", 44, 30, 250, 0, designed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    save(c.x, c.y, c.width, c.height, "No");
    runtime::Window* w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->position(), c.expected);
    EXPECT_FALSE(w->isMaximized());
    close(w);
  }
  // A number beyond the window's coordinates reads as 0 too, never as what is left of it once
  // cut to fewer bits (4294967396 is 100 in 32 bits, 92233720368547758085 is 5 in 64).
  const struct {
    const char* entry;
    const char* text;
  } outOfRange[] = {
      {"XPosit", "4294967396"}, {"XPosit", "92233720368547758085"},
      {"YPosit", "4294967326"}, {"Width", "4294967546"},
      {"Height", "65666"},      {"XPosit", "-4294967196"},
  };
  for (const auto& c : outOfRange) {
    SCOPED_TRACE(std::string(c.entry) + "=" + c.text);
    save(44, 30, 250, 130, "No");
    runtime::iniWrite(kIni, kSection, c.entry, c.text);
    runtime::Window* w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->position(), designed);
    close(w);
  }
  // Text that is no number reads as 0, and an XPosit of 0 maximizes nothing either.
  save(44, 30, 250, 130, "Yes");
  runtime::iniWrite(kIni, kSection, "XPosit", "left");
  runtime::Window* w = open();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->position(), designed);
  EXPECT_FALSE(w->isMaximized());
  close(w);
}

TEST_F(WindowMemoryTest, AFixedSizeWindowMovesButKeepsItsSize) {
  save(44, 30, 400, 300, "No");
  runtime::Window* w = open(false);
  ASSERT_NE(w, nullptr);
  const Rect r = w->position();
  EXPECT_EQ(r.x, 44);
  EXPECT_EQ(r.y, 30);
  EXPECT_NE(r.width, 400);
  EXPECT_NE(r.height, 300);
  close(w);
}

}  // namespace
}  // namespace app

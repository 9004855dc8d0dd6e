/*
 * Converts control rectangles to thousandths of the client area and back. RestoreLayout fills the
 * fractions and the minimum size, from the INI entries or by measuring the window, and must run
 * before ApplyLayout, which would otherwise give the controls no width or height. ApplyLayout
 * works from the stored fractions, not from the controls' current places, so its rounding does not
 * build up over repeated resizes.
 */
#include "app/browse/layout_memory.h"

#include <algorithm>
#include <cstdio>

#include "app/shell/window_memory.h"
#include "platform/runtime/ini.h"
#include "platform/ui/window.h"

namespace app::browse {

namespace {

// Three digits from a fraction of the window; a control that reaches beyond the window's edge
// keeps 999 (the fraction cannot reach 1).
int Thousandths(int part, int whole) {
  // An area without size gives 0 instead of a division by zero.
  if (whole <= 0) return 0;
  // Half of the whole is added to round to the nearest: 4 of 200 is (4000 + 100) / 200 = 20. A
  // part equal to the whole would give 1000, which needs a fourth digit.
  return std::clamp(int((int64_t(part) * 1000 + whole / 2) / whole), 0, 999);
}

// A missing or non-digit character counts as 0, so a short or damaged entry still yields 0..999:
// "02" read from 0 gives 20.
int Digits(const std::string& s, size_t from) {
  int v = 0;
  for (size_t i = from; i < from + 3; ++i)
    v = v * 10 + (i < s.size() && s[i] >= '0' && s[i] <= '9' ? s[i] - '0' : 0);
  return v;
}

}  // namespace

LayoutMemory::LayoutMemory(runtime::Window& w, std::string section, std::string stamp, int controls,
                           std::string iniFile)
    : w_(w),
      section_(std::move(section)),
      stamp_(std::move(stamp)),
      ini_(std::move(iniFile)),
      controls_(controls),
      fractions_(size_t(std::max(0, controls))) {}

void LayoutMemory::RestoreLayout() {
  const std::string written = runtime::iniRead(ini_, section_, "WindowScaled", "0");
  if (written == stamp_) {
    RestoreWindowPosition(section_, ini_);
    for (int n = 1; n <= controls_; ++n) {
      std::string v =
          runtime::iniRead(ini_, section_, "Ctrl" + std::to_string(n) + "Size", "000000000000");
      fractions_[size_t(n - 1)] = {Digits(v, 0), Digits(v, 3), Digits(v, 6), Digits(v, 9)};
    }
    minWidth_ = int(runtime::iniReadInt(ini_, section_, "MinWinWidth", 100));
    minHeight_ = int(runtime::iniReadInt(ini_, section_, "MinWinHeight", 100));
    w_.setMinimumSize(minWidth_, minHeight_);
    ApplyLayout();
    return;
  }
  // First run, or another design: measure the designed layout and write it.
  SaveWindowPosition(section_, ini_);
  const runtime::Rect area = w_.clientArea();
  minWidth_ = area.width;
  minHeight_ = area.height;
  for (int n = 1; n <= controls_; ++n) {
    const runtime::Rect r = w_.controlPosition(n);
    Fractions f{Thousandths(r.x, area.width), Thousandths(r.y, area.height),
                Thousandths(r.width, area.width), Thousandths(r.height, area.height)};
    fractions_[size_t(n - 1)] = f;
    char text[16];
    std::snprintf(text, sizeof text, "%03d%03d%03d%03d", f.x, f.y, f.width, f.height);
    runtime::iniWrite(ini_, section_, "Ctrl" + std::to_string(n) + "Size", text);
  }
  runtime::iniWriteInt(ini_, section_, "MinWinWidth", minWidth_);
  runtime::iniWriteInt(ini_, section_, "MinWinHeight", minHeight_);
  // Written last, so the stamp matches only once the entries before it are there.
  runtime::iniWrite(ini_, section_, "WindowScaled", stamp_);
  w_.setMinimumSize(minWidth_, minHeight_);
}

void LayoutMemory::ApplyLayout() {
  if (w_.isMinimized()) return;
  if (!w_.isMaximized()) {
    runtime::Rect r = w_.position();
    if (r.width < minWidth_ || r.height < minHeight_) {
      r.width = std::max(r.width, minWidth_);
      r.height = std::max(r.height, minHeight_);
      w_.setPosition(r);
    }
    // Skipped while maximized, so the entries keep the normal size.
    SaveWindowPosition(section_, ini_);
  }
  const runtime::Rect area = w_.clientArea();
  for (int n = 1; n <= controls_; ++n) {
    const Fractions& f = fractions_[size_t(n - 1)];
    // Multiplied before dividing, since f.x / 1000 would be 0: 750 in an area 400 wide gives 300.
    w_.setControlPosition(n, {f.x * area.width / 1000, f.y * area.height / 1000,
                              f.width * area.width / 1000, f.height * area.height / 1000});
  }
}

}  // namespace app::browse

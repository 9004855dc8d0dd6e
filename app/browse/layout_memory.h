// The remembered proportional layout of a list window: each control's left, top, width and
// height as thousandths of the window's width and height, and the window's minimum size, kept
// in the INI file in the window's section under the window's layout stamp:
//
//   WindowScaled=712803305614      the stamp the entries were written under
//   Ctrl1Size=020033680916         X, Y, W and H in thousandths, three digits each
//   MinWinWidth=200                the designed size, in the window's own units
//   MinWinHeight=120
//
// The first time (or when the window's design has another stamp) the designed layout is
// measured and written; afterwards the stored one is applied on every resize, so the list and
// the buttons grow and shrink with the window, which never becomes smaller than designed.
#pragma once

#include <string>
#include <vector>

namespace runtime {
class Window;
}

namespace app::browse {

class LayoutMemory {
 public:
  LayoutMemory(runtime::Window& w, std::string section, std::string stamp, int controls,
               std::string iniFile = "PLATEBOX.INI");

  void RestoreLayout();
  void ApplyLayout();

  struct Fractions {
    int x = 0, y = 0, width = 0, height = 0;  // thousandths, 0..999
  };
  const std::vector<Fractions>& fractions() const { return fractions_; }
  int minWidth() const { return minWidth_; }
  int minHeight() const { return minHeight_; }

 private:
  runtime::Window& w_;
  std::string section_, stamp_, ini_;
  int controls_;
  std::vector<Fractions> fractions_;
  int minWidth_ = 100, minHeight_ = 100;
};

}  // namespace app::browse

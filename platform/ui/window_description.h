// Windows as data: a WindowDesc lists what a window holds (its kind, title, size, menu, tool
// bar, status zones and numbered controls) and Window builds the Qt widgets from it once.
//
// Positions and sizes are in dialog units, the window's own units: a quarter of the average
// character width across and an eighth of the character height down, so that a description
// keeps its proportions whatever the font. Every property Window reads or writes uses them.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/decimal.h"
#include "platform/runtime/value.h"

namespace runtime {

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

enum class WindowKind : uint8_t {
  Frame,     // the application's frame: menu bar, tool bar, status line, an MDI area for children
  MdiChild,  // a window inside the frame's MDI area (a top-level window when no frame is open)
  Dialog,    // a top-level dialog
};

enum class ControlType : uint8_t {
  Prompt,  // a label; "&" marks its mnemonic, which gives the focus to the next control
  Button,
  Entry,     // a typed field with a picture (and a range for numbers)
  Spin,      // an entry with up and down arrows stepping through its range
  DropList,  // a closed list of entries; its value is the chosen entry's text
  List,      // a list of rows laid out by a format string, bound to a page of rows
  Sheet,     // a tab sheet; its tabs are the Tab controls whose parent it is
  Tab,       // one tab of a sheet; the controls whose parent it is sit on it
  Display,   // a read-only field shown with a picture
  Group,     // a framed box with a caption; the controls whose parent it is sit in it
  Progress,  // a progress bar over its range (0..100 unless given)
  Image,     // a picture from a file or one of the runtime's icons
  Check,     // a check box (value 1 when checked, 0 when not)
};

// Where a control's value lives: read when the window is displayed, written when the user's
// typing is accepted. Controls without a binding keep their own value (Window::value).
struct Binding {
  std::function<Value()> read;
  std::function<void(const Value&)> write;
};

struct ControlDesc {
  int number = 0;  // 1..N; the events and the properties name controls by it
  ControlType type = ControlType::Prompt;
  std::string text;  // caption, tab label, button text, or an image's file
  Rect at;           // relative to the window's client area, also on a tab or in a group
  std::string tip;   // tool tip
  std::string hint;  // status-line message while the pointer is over it
  std::string icon;  // a runtime icon name ("Insert", "Change", "Delete", "Print", "Help", "Exit",
                     // "Cancel", "OK", ...) or a file
  std::string picture;         // entries, spins, displays: "@n2b", "s25", ...
  std::optional<Decimal> low;  // entries, spins: the range of a number (a text field with a range
                               // holds a whole number in it)
  std::optional<Decimal> high;
  Decimal step = 1;                  // spins
  std::string format;                // lists and drop lists: "120L(2)@s30@"
  std::vector<std::string> choices;  // drop lists with fixed entries ("League", "Non-League", ...)
  int parent = 0;  // the Sheet a Tab belongs to; the Tab or Group a control sits in
  int labels =
      0;  // a prompt: the control it names and whose focus its mnemonic gives (0: the next)
  bool disabled = false;
  bool hidden = false;
  bool defaultButton = false;  // Enter presses it
  bool cancelButton = false;   // Esc presses it
  bool masked = false;         // an entry whose typing is not shown (passwords)
  bool upper = false;          // an entry whose letters become capitals as they are typed
  Binding use;
};

struct MenuDesc {
  // Standard items are carried out by the runtime itself and raise no event.
  enum class Standard : uint8_t {
    None,
    Exit,
    Cut,
    Copy,
    Paste,
    Tile,
    Cascade,
    ArrangeIcons,
    HelpContents,
    HelpSearch,
    HelpOnHelp,
    WindowList
  };
  std::string text;  // "&Seasons"; empty for a separator
  std::string hint;  // status-line message
  int number = 0;    // raised as Accepted with this number
  Standard standard = Standard::None;
  std::vector<MenuDesc> items;  // a menu's items; empty for an item
  bool separator() const { return text.empty() && items.empty(); }
};

struct ToolDesc {
  std::string text;  // shown under the icon
  std::string tip;   // tool tip and status-line message
  std::string icon;
  int number = 0;  // raised as Accepted with this number
  MenuDesc::Standard standard = MenuDesc::Standard::None;
};

struct WindowDesc {
  WindowKind kind = WindowKind::MdiChild;
  std::string title;
  Rect at;  // x, y of 0 leave the placement to the window system
  bool resizable = true;
  bool modal = false;  // a dialog that keeps the other windows from input while it is open
  bool centered = false;
  std::string icon;
  // The font of the window and its controls ("Arial", "MS Sans Serif"), mapped to an installed
  // family of the same widths (font_family.h); empty: the program's font.
  std::string font;
  int fontPoints = 0;
  std::vector<MenuDesc> menu;
  std::vector<ToolDesc> toolbar;
  std::vector<int> statusZones;  // widths in dialog units; -1 stretches; zone 1 shows the hints
  int timer = 0;                 // hundredths of a second; 0 = none
  std::vector<ControlDesc> controls;
};

}  // namespace runtime

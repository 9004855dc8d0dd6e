// The pieces the forms' windows are described with: a control bound to a field of a record
// buffer, a control, a button with its icon.
#pragma once

#include <string>

#include "app/dictionary/dictionary.h"
#include "app/shell/data_files.h"
#include "platform/ui/window_description.h"

namespace app::forms {

// The field of a file's record buffer, read when the window shows it, written when typing is
// taken ("GAM:OPPONENT").
inline runtime::Binding Field(FileId file, std::string name) {
  return runtime::Binding{
      [file, name] { return dataFile(file).get(name).value_or(runtime::Value(std::string())); },
      [file, name](const runtime::Value& v) { dataFile(file).set(name, v); }};
}

inline runtime::ControlDesc Control(int number, runtime::ControlType type, std::string text,
                                    runtime::Rect at, std::string tip = {}, int parent = 0) {
  runtime::ControlDesc c;
  c.number = number;
  c.type = type;
  c.text = std::move(text);
  c.at = at;
  c.tip = std::move(tip);
  c.parent = parent;
  return c;
}

inline runtime::ControlDesc Button(int number, std::string text, runtime::Rect at, std::string tip,
                                   std::string icon) {
  runtime::ControlDesc c =
      Control(number, runtime::ControlType::Button, std::move(text), at, std::move(tip));
  c.icon = std::move(icon);
  return c;
}

// A form's window: a dialog of a fixed size, centred over the frame.
inline runtime::WindowDesc FormWindow(std::string title, runtime::Rect at) {
  runtime::WindowDesc d;
  d.kind = runtime::WindowKind::Dialog;
  d.title = std::move(title);
  d.at = at;
  d.resizable = false;
  d.centered = true;
  return d;
}

// The OK, Cancel and Help buttons of a form (numbered `ok`, `ok` + 1, `ok` + 2), in a row at
// `y` ending at the window's right edge less 4; OK is the default button, Cancel the one Esc
// presses.
inline void FormButtons(runtime::WindowDesc& d, int ok, int y, std::string okTip,
                        std::string cancelTip, std::string helpTip = "Open the Help File") {
  const int right = d.at.width - 4;
  runtime::ControlDesc okButton =
      Button(ok, "OK", {right - 160, y, 50, 14}, std::move(okTip), "OK");
  okButton.defaultButton = true;
  d.controls.push_back(okButton);
  runtime::ControlDesc cancel =
      Button(ok + 1, "Cancel", {right - 105, y, 50, 14}, std::move(cancelTip), "Cancel");
  cancel.cancelButton = true;
  d.controls.push_back(cancel);
  d.controls.push_back(Button(ok + 2, "Help", {right - 50, y, 50, 14}, std::move(helpTip), "Help"));
}

}  // namespace app::forms

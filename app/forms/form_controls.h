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

}  // namespace app::forms

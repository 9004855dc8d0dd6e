// Filter expressions over names bound to variables and record fields.
//
// The language, enough for the filters the program writes and a little more:
//
//   filter     := or
//   or         := and { OR and }
//   and        := unary { AND unary }
//   unary      := NOT unary | comparison
//   comparison := operand [ op operand ]      op: = <> ~= > < >= <=
//   operand    := name | number | 'text' | "text" | ( filter )
//
// Names are letters, digits, '_' and ':' and start with a letter or '_' (Glo:SeaSysid,
// BRW9::Sort1:Reset:GAM:GamSysid, STS:ATBATS); they match the bound names without regard to
// case, as do the words AND, OR and NOT. A comparison follows compareValues(): numbers by value,
// text with trailing blanks removed. An operand alone is true when it is not zero or blank.
//
// Every name is resolved when the filter is compiled: a malformed filter or a name nobody bound
// gives an error text, never an exception or a crash. Nesting is limited to 64 levels.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/runtime/value.h"

namespace runtime {

class Bindings {
 public:
  // Binds `name` (again: the later binding wins) to a reader of its current value.
  void bind(std::string name, std::function<Value()> read);
  bool has(std::string_view name) const;
  std::optional<Value> read(std::string_view name) const;
  // The reader bound to `name`, or null.
  const std::function<Value()>* reader(std::string_view name) const;

 private:
  std::unordered_map<std::string, std::function<Value()>> readers_;  // by upper-case name
};

class Filter {
 public:
  // Parses and resolves every name now (the readers are copied); nullopt with *error set for a
  // malformed filter or an unknown name. `error` may be null.
  static std::optional<Filter> compile(std::string_view text, const Bindings& names,
                                       std::string* error);
  // Evaluated with the values the names have now.
  bool matches() const;
  // The value of the whole expression (a comparison gives 1 or 0).
  Value evaluate() const;

  struct Node;

 private:
  explicit Filter(std::shared_ptr<const Node> root) : root_(std::move(root)) {}
  std::shared_ptr<const Node> root_;
};

}  // namespace runtime

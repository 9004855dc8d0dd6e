// The driver's reader of the argument list of one call (the list itself is the runtime's, in
// larkspur/contract.h).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "larkspur/contract.h"

namespace larkspur {

// Reads an ArgList in order. A read past the last argument, of an argument of another kind, of a
// U16 whose value does not fit 16 bits, or of a text with a null pointer and a non-zero length
// fails: it returns zero (or an empty text, or null) and consumes nothing, and every later read
// fails too, so the caller tests failed() once after taking all its arguments. A list with a
// null `items` pointer holds no arguments, whatever its count.
class ArgReader {
 public:
  explicit ArgReader(const ArgList& args) : args_(args) {}

  uint16_t u16();
  uint32_t u32();
  const void* pointer();
  std::string_view text();

  bool failed() const { return failed_; }
  // Arguments not read yet.
  size_t remaining() const { return args_.items ? args_.count - next_ : 0; }

 private:
  const Arg* take(ArgKind kind);

  ArgList args_;
  uint16_t next_ = 0;
  bool failed_ = false;
};

}  // namespace larkspur

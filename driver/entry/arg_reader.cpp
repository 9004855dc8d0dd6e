/*
 * Each typed read looks at the next argument through take(), which checks kind and bounds, and
 * moves next_ on only once the value is accepted, so a refused argument still counts as remaining.
 */
#include "driver/entry/arg_reader.h"

namespace larkspur {

const Arg* ArgReader::take(ArgKind kind) {
  if (failed_ || args_.items == nullptr || next_ >= args_.count ||
      args_.items[next_].kind != kind) {
    failed_ = true;
    return nullptr;
  }
  return &args_.items[next_];
}

uint16_t ArgReader::u16() {
  const Arg* a = take(ArgKind::U16);
  if (a == nullptr) return 0;
  if (a->value > 0xFFFF) {
    failed_ = true;
    return 0;
  }
  ++next_;
  return static_cast<uint16_t>(a->value);
}

uint32_t ArgReader::u32() {
  const Arg* a = take(ArgKind::U32);
  if (a == nullptr) return 0;
  ++next_;
  return a->value;
}

const void* ArgReader::pointer() {
  const Arg* a = take(ArgKind::Pointer);
  if (a == nullptr) return nullptr;
  ++next_;
  return a->pointer;
}

std::string_view ArgReader::text() {
  const Arg* a = take(ArgKind::Text);
  if (a == nullptr) return {};
  if (a->pointer == nullptr && a->length != 0) {
    failed_ = true;
    return {};
  }
  ++next_;
  // An empty text gives a view without a data pointer, even when the argument held one.
  if (a->length == 0) return {};
  return std::string_view(static_cast<const char*>(a->pointer), a->length);
}

}  // namespace larkspur

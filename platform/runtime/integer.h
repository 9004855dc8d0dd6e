// 32-bit integer arithmetic with the wrap of 32 bits, as LONG fields compute.
//
// Every result is the low 32 bits of the exact result, read as a signed number: multiplying
// 65536 by 65536 gives 0, INT32_MIN / -1 gives INT32_MIN. Dividing or taking the modulo by zero
// gives 0 (the program never does it on purpose, and a LONG has no "undefined"). The modulo has
// the sign of the dividend (-7 % 3 == -1). Shift counts are taken modulo 32; a right shift is
// arithmetic (keeps the sign).
#pragma once

#include <cstdint>

namespace runtime {

inline int32_t wrap32(int64_t v) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
}

inline int32_t add32(int32_t a, int32_t b) { return wrap32(int64_t{a} + b); }
inline int32_t sub32(int32_t a, int32_t b) { return wrap32(int64_t{a} - b); }
inline int32_t mul32(int32_t a, int32_t b) { return wrap32(int64_t{a} * b); }
inline int32_t div32(int32_t a, int32_t b) { return b == 0 ? 0 : wrap32(int64_t{a} / b); }
inline int32_t mod32(int32_t a, int32_t b) { return b == 0 ? 0 : wrap32(int64_t{a} % b); }
inline int32_t shl32(int32_t a, int count) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) << (count & 31));
}
inline int32_t shr32(int32_t a, int count) { return a >> (count & 31); }  // arithmetic since C++20
inline uint32_t shrLogical32(uint32_t a, int count) { return a >> (count & 31); }

}  // namespace runtime

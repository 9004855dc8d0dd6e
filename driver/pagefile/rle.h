// Run-length compression of a page's entry area.
//
// The stream is a sequence of groups: a literal length L, L literal bytes, then a repeat count
// R; the output receives the literals followed by R further copies of the last literal byte.
// Lengths are unsigned base-128 numbers, low seven bits first, 0x80 set on every byte but the
// last. Expansion stops as soon as the expected number of bytes exists, so the last group's
// repeat count is omitted. A run of four or more equal bytes becomes a group whose literal part
// ends with the run's first byte and whose repeat count is the run length minus one; shorter
// runs stay literal.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace larkspur {

// Compresses `len` bytes of `in` into `out` (replaced). Returns false, leaving `out`
// unspecified, when the input holds no run of four equal bytes: it is not compressed.
bool rleCompress(const uint8_t* in, size_t len, std::vector<uint8_t>& out);

// Expands `inLen` bytes of `in` into exactly `expected` bytes at `out`. Returns false when the
// stream is malformed: it ends before `expected` bytes exist, a group would write past
// `expected`, a repeat follows an empty literal part, or a length is not a valid number (one
// that runs off the end of the stream or needs more than three bytes). Bytes left over once
// `expected` bytes exist are not read. Never reads or writes outside the given buffers; on
// failure the contents of `out` are unspecified.
bool rleExpand(const uint8_t* in, size_t inLen, uint8_t* out, size_t expected);

}  // namespace larkspur

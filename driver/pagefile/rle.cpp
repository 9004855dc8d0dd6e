#include "driver/pagefile/rle.h"

#include <cstring>

namespace larkspur {

namespace {

// A number takes at most this many bytes in a stream we accept; 2^21 - 1 is far above any page.
constexpr int kMaxNumberBytes = 3;

inline uint8_t* putNumber(uint8_t* p, size_t v) {
  while (v >= 0x80) {
    *p++ = static_cast<uint8_t>(v | 0x80);
    v >>= 7;
  }
  *p++ = static_cast<uint8_t>(v);
  return p;
}

inline bool getNumber(const uint8_t* in, size_t inLen, size_t& pos, size_t& v) {
  v = 0;
  for (int i = 0; i < kMaxNumberBytes; ++i) {
    if (pos >= inLen) return false;
    const uint8_t b = in[pos++];
    v |= static_cast<size_t>(b & 0x7F) << (7 * i);
    if ((b & 0x80) == 0) return true;
  }
  return false;
}

}  // namespace

bool rleCompress(const uint8_t* in, size_t len, std::vector<uint8_t>& out) {
  // A group ending in a run puts out no more bytes than it consumes, plus at most one byte
  // per 16384 literal bytes for a long length prefix; the final literal group adds its length
  // prefix. So this size is never exceeded, and the buffer is sized once per call.
  // Most areas that do not compress have no run at all: find the first run before touching
  // the output.
  size_t i = 0;
  for (size_t same = 1; i + 1 < len; ++i) {
    same = in[i + 1] == in[i] ? same + 1 : 1;
    if (same == 4) break;
  }
  if (i + 1 >= len) return false;
  i = 0;
  out.resize(len + len / 8192 + 16);
  uint8_t* const begin = out.data();
  uint8_t* p = begin;
  size_t literalStart = 0;  // first byte not yet covered by a group
  bool anyRun = false;
  while (i < len) {
    const uint8_t b = in[i];
    size_t j = i + 1;
    while (j < len && in[j] == b) ++j;
    if (j - i >= 4) {
      const size_t literal = i + 1 - literalStart;
      p = putNumber(p, literal);
      std::memcpy(p, in + literalStart, literal);
      p += literal;
      p = putNumber(p, j - i - 1);
      literalStart = j;
      anyRun = true;
    }
    i = j;
  }
  if (!anyRun) return false;
  if (literalStart < len) {
    const size_t literal = len - literalStart;
    p = putNumber(p, literal);
    std::memcpy(p, in + literalStart, literal);
    p += literal;
  }
  out.resize(static_cast<size_t>(p - begin));
  return true;
}

bool rleExpand(const uint8_t* in, size_t inLen, uint8_t* out, size_t expected) {
  size_t ip = 0, op = 0;
  while (op < expected) {
    size_t literal;
    if (!getNumber(in, inLen, ip, literal)) return false;
    if (literal > expected - op || literal > inLen - ip) return false;
    if (literal) std::memcpy(out + op, in + ip, literal);
    ip += literal;
    op += literal;
    if (op == expected) break;  // the last group carries no repeat count
    size_t repeat;
    if (!getNumber(in, inLen, ip, repeat)) return false;
    if (repeat == 0) continue;
    if (literal == 0 || repeat > expected - op) return false;
    std::memset(out + op, out[op - 1], repeat);
    op += repeat;
  }
  return true;
}

}  // namespace larkspur

/*
 * Stores each entry as its difference from the one before, and rebuilds entries from those
 * differences. Packer and unpacker both carry the previous entry's lengths and leading bytes
 * forward, so entries must be read from the first on, in the order they were added. The packer
 * checks its input by assertion only, while the unpacker tests the lengths before it copies.
 */
#include "driver/pagefile/entry_pack.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace larkspur {

namespace {

constexpr uint8_t kHasTotal = 0x80;
constexpr uint8_t kHasKey = 0x40;
constexpr uint8_t kSharedMask = 0x3F;

inline uint8_t* putU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  return p + 2;
}

inline uint16_t getU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

}  // namespace

void EntryPacker::add(const uint8_t* bytes, uint16_t total, uint16_t keyLen) {
  assert(total <= kMaxEntryLength && keyLen <= total);
  uint8_t* p = out_ + pos_;
  uint8_t flags;
  size_t shared = 0;
  if (first_) {
    flags = kHasTotal | kHasKey;
  } else {
    flags = 0;
    if (total != prevTotal_) flags |= kHasTotal;
    if (keyLen != prevKey_) flags |= kHasKey;
    // Past prevTotal_, prevHead_ holds stale or unset bytes, so the comparison must stop there.
    const size_t cap = std::min<size_t>({kMaxShared, total, prevTotal_});
    while (shared < cap && prevHead_[shared] == bytes[shared]) ++shared;
    flags |= static_cast<uint8_t>(shared);
  }
  *p++ = flags;
  if (flags & kHasTotal) p = putU16(p, total);
  if (flags & kHasKey) p = putU16(p, keyLen);
  if (total == 0) {  // the minimum entry; `bytes` may be null
    pos_ = static_cast<size_t>(p - out_);
  } else {
    std::memcpy(p, bytes + shared, total - shared);
    pos_ = static_cast<size_t>(p + (total - shared) - out_);
    // Only the first kMaxShared bytes can ever be shared with the next entry.
    std::memcpy(prevHead_, bytes, std::min<size_t>(kMaxShared, total));
  }
  prevTotal_ = total;
  prevKey_ = keyLen;
  first_ = false;
}

bool EntryUnpacker::next() {
  size_t p = pos_;
  if (p >= len_) return false;
  const uint8_t flags = in_[p++];
  const size_t shared = flags & kSharedMask;
  if (first_ && ((flags & (kHasTotal | kHasKey)) != (kHasTotal | kHasKey) || shared != 0))
    return false;
  // Work on copies, so that a failure below leaves the previous entry's lengths intact.
  uint16_t total = total_, keyLen = keyLen_;
  if (flags & kHasTotal) {
    // p never exceeds len_, so this subtraction cannot wrap.
    if (len_ - p < 2) return false;
    total = getU16(in_ + p);
    p += 2;
  }
  if (flags & kHasKey) {
    if (len_ - p < 2) return false;
    keyLen = getU16(in_ + p);
    p += 2;
  }
  // total_ is still the previous length: after a 2-byte entry, flags 0x83 claim 3 shared bytes and
  // fail.
  if (total > kMaxEntryLength || keyLen > total || shared > total || shared > total_) return false;
  const size_t rest = total - shared;
  if (len_ - p < rest) return false;
  // buf_ still holds the previous entry, whose first `shared` bytes this one keeps.
  std::memcpy(buf_ + shared, in_ + p, rest);
  pos_ = p + rest;
  total_ = total;
  keyLen_ = keyLen;
  first_ = false;
  return true;
}

}  // namespace larkspur

// Packing of the entries of a page image.
//
// Entries are written in key order; each begins with a flags byte:
//   0x80  a u16 (little-endian) total length follows; clear: equal to the previous entry's
//   0x40  a u16 key length follows; clear: equal to the previous entry's
//   0x3F  leading bytes shared with the previous entry (key and data as one byte string)
// then the remaining (total length - shared) bytes. The first entry of a page carries both
// lengths and shares nothing. The shared count is the common prefix of the two byte strings,
// capped at min(63, this length, previous length).
#pragma once
#include <cstddef>
#include <cstdint>

namespace larkspur {

constexpr size_t kMaxEntryLength = 15093;  // key + data of one entry

class EntryPacker {
 public:
  // Packs into `out`, which must have room for every entry (the page's full size bounds it).
  explicit EntryPacker(uint8_t* out) : out_(out) {}
  // Appends one entry: `total` bytes (key then data), the first `keyLen` of them the key.
  // Requires total <= kMaxEntryLength and keyLen <= total (the entry tree refuses longer
  // entries). The packer keeps what it needs of the previous entry, so `bytes` need only stay
  // valid during the call.
  void add(const uint8_t* bytes, uint16_t total, uint16_t keyLen);
  size_t size() const { return pos_; }

 private:
  static constexpr size_t kMaxShared = 63;

  uint8_t* out_;
  size_t pos_ = 0;
  bool first_ = true;
  uint16_t prevTotal_ = 0, prevKey_ = 0;
  uint8_t prevHead_[kMaxShared];  // the previous entry's first (at most 63) bytes
};

// Reads packed entries back, one at a time, checking every length against the buffer.
class EntryUnpacker {
 public:
  EntryUnpacker(const uint8_t* in, size_t len) : in_(in), len_(len) {}
  bool atEnd() const { return pos_ == len_; }
  // Decodes the next entry into the internal buffer. Returns false when the area is
  // malformed (lengths past the end, a key longer than the entry, an entry longer than
  // kMaxEntryLength, a shared count beyond the previous entry, a first entry without both
  // lengths or sharing bytes), and also at the end of the area. A failed call changes nothing.
  bool next();
  const uint8_t* bytes() const { return buf_; }
  uint16_t total() const { return total_; }
  uint16_t keyLen() const { return keyLen_; }
  size_t position() const { return pos_; }

 private:
  const uint8_t* in_;
  size_t len_;
  size_t pos_ = 0;
  bool first_ = true;
  uint16_t total_ = 0, keyLen_ = 0;
  uint8_t buf_[kMaxEntryLength];
};

}  // namespace larkspur

#include "driver/table/key_encoding.h"

#include <algorithm>
#include <cstring>

namespace larkspur {

Collation Collation::standard() {
  Collation c;
  for (int i = 0; i < 256; ++i) {
    c.ansi[i] = c.oem[i] = static_cast<uint8_t>(i);
    c.upper[i] = static_cast<uint8_t>(i >= 'a' && i <= 'z' ? i - ('a' - 'A') : i);
  }
  return c;
}

namespace {

// The engine runs one operation at a time per process, and the runtime installs the maps once
// at registration, so the installed maps need no lock.
Collation& installed() {
  static Collation c = Collation::standard();
  return c;
}

void reverseInto(const uint8_t* src, size_t n, uint8_t* out) {
  // The common sizes of numbers as one byte swap each.
  if (n == 4) {
    uint32_t v;
    std::memcpy(&v, src, 4);
    v = __builtin_bswap32(v);
    std::memcpy(out, &v, 4);
    return;
  }
  if (n == 2) {
    out[0] = src[1];
    out[1] = src[0];
    return;
  }
  for (size_t i = 0; i < n; ++i) out[i] = src[n - 1 - i];
}

void invert(uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(~p[i]);
}

}  // namespace

void setCollation(const Collation& c) { installed() = c; }
const Collation& collation() { return installed(); }

void encodeComponent(const FieldDesc& f, const uint8_t* record, bool noCase, bool oem,
                     bool descending, uint8_t* out) {
  const size_t n = f.size;
  if (n == 0) return;
  const uint8_t* src = record + f.offset;
  bool text = false;

  switch (f.type) {
    case FieldType::Short:
    case FieldType::Long:
      // Most significant byte first; inverting the sign bit puts negatives below positives.
      reverseInto(src, n, out);
      out[0] ^= 0x80;
      break;
    case FieldType::UShort:
    case FieldType::ULong: reverseInto(src, n, out); break;
    case FieldType::Float4:
    case FieldType::Float8:
      // A positive value sorts above every negative one by gaining the top bit; a negative
      // value's magnitude grows with its bytes, so it is inverted to make larger magnitudes
      // smaller. -0.0 lands just below 0.0.
      reverseInto(src, n, out);
      if (out[0] & 0x80)
        invert(out, n);
      else
        out[0] |= 0x80;
      break;
    case FieldType::Decimal: {
      // Digits are stored most significant first, so the bytes already order by magnitude once
      // the sign nibble is gone. Positive values start 0x80..0x89; negative values, inverted,
      // start 0x70..0x7F with larger magnitudes lower. A negative zero (sign nibble set, all
      // digits zero) lands just below zero.
      std::memcpy(out, src, n);
      const bool negative = (out[0] & 0xF0) != 0;
      if (negative) out[0] &= 0x0F;
      out[0] ^= 0x80;
      if (negative) invert(out, n);
      break;
    }
    case FieldType::String:
      std::memcpy(out, src, n);
      text = true;
      break;
    case FieldType::ZString: {
      const uint8_t* end = static_cast<const uint8_t*>(std::memchr(src, 0, n));
      const size_t len = end ? static_cast<size_t>(end - src) : n;
      std::memcpy(out, src, len);
      std::memset(out + len, 0, n - len);
      text = true;
      break;
    }
    case FieldType::LString: {
      // The length byte says how much text follows; it can never reach past the field.
      const size_t len = std::min<size_t>(src[0], n - 1);
      std::memcpy(out, src + 1, len);
      std::memset(out + len, 0, n - len);
      text = true;
      break;
    }
    default: std::memcpy(out, src, n); break;
  }

  if (text) {
    const Collation& c = installed();
    const uint8_t* map = oem ? c.oem : c.ansi;
    for (size_t i = 0; i < n; ++i) out[i] = map[noCase ? c.upper[out[i]] : out[i]];
  }

  // A descending component is the bitwise inverse of its ascending encoding, which reverses
  // memcmp order for every type because the component has a fixed length. For floating and
  // decimal components this inversion meets the one the encoding already made for negative
  // values, and the two cancel: a negative value is stored as its plain image (reversed
  // bytes with the sign bit set, or the decimal with its sign nibble cleared and top bit set),
  // while a positive value is inverted. The result runs from the largest positive value down
  // to zero, then -0, then the negative values from the one nearest zero to the largest
  // magnitude: exactly the reverse of the ascending order.
  if (descending) invert(out, n);
}

bool isEmptyComponent(const FieldDesc& f, const uint8_t* record) {
  const uint8_t* p = record + f.offset;
  const uint8_t* end = p + f.size;
  switch (f.type) {
    case FieldType::String:
    case FieldType::Group: return std::all_of(p, end, [](uint8_t b) { return b == ' '; });
    case FieldType::ZString:
    case FieldType::LString: return f.size == 0 || p[0] == 0;
    default: return std::all_of(p, end, [](uint8_t b) { return b == 0; });
  }
}

bool isEmptyKey(const KeyDesc& key, const std::vector<FieldDesc>& fields, const uint8_t* record) {
  return std::all_of(key.components.begin(), key.components.end(), [&](const KeyComponent& c) {
    return isEmptyComponent(fields[c.field], record);
  });
}

bool leftOutOfKey(const KeyDesc& key, const std::vector<FieldDesc>& fields, const uint8_t* record) {
  return (key.flags & KeyFlag::Optional) && isEmptyKey(key, fields, record);
}

bool keyFitsRecord(const KeyDesc& key, const std::vector<FieldDesc>& fields,
                   uint32_t recordLength) {
  for (const KeyComponent& c : key.components) {
    if (c.field >= fields.size()) return false;
    const FieldDesc& f = fields[c.field];
    if (uint32_t(f.offset) + f.size > recordLength) return false;
  }
  return true;
}

size_t keyValueSize(const KeyDesc& key, const std::vector<FieldDesc>& fields) {
  size_t n = 0;
  for (const KeyComponent& c : key.components) n += fields[c.field].size;
  return n;
}

size_t writeKeyValue(const KeyDesc& key, const std::vector<FieldDesc>& fields,
                     const uint8_t* record, bool oem, uint8_t* out) {
  const bool noCase = key.flags & KeyFlag::NoCase;
  size_t at = 0;
  for (const KeyComponent& c : key.components) {
    const FieldDesc& f = fields[c.field];
    encodeComponent(f, record, noCase, oem, c.descending(), out + at);
    at += f.size;
  }
  return at;
}

void appendKeyValue(const KeyDesc& key, const std::vector<FieldDesc>& fields, const uint8_t* record,
                    bool oem, std::string& out) {
  const size_t at = out.size();
  out.resize(at + keyValueSize(key, fields));
  writeKeyValue(key, fields, record, oem, reinterpret_cast<uint8_t*>(out.data()) + at);
}

namespace {
void putNumber(uint8_t* p, uint32_t number) {
  p[0] = static_cast<uint8_t>(number >> 24);
  p[1] = static_cast<uint8_t>(number >> 16);
  p[2] = static_cast<uint8_t>(number >> 8);
  p[3] = static_cast<uint8_t>(number);
}
}  // namespace

size_t writeKeyStart(uint32_t tableNumber, uint8_t keyNumber, const KeyDesc& key,
                     const std::vector<FieldDesc>& fields, const uint8_t* record, bool oem,
                     std::string& out) {
  const size_t length = 5 + keyValueSize(key, fields);
  out.resize(length + 4);
  auto* p = reinterpret_cast<uint8_t*>(out.data());
  putNumber(p, tableNumber);
  p[4] = keyNumber;
  writeKeyValue(key, fields, record, oem, p + 5);
  return length;
}

void appendNumber(std::string& out, uint32_t number) {
  out.push_back(static_cast<char>(number >> 24));
  out.push_back(static_cast<char>(number >> 16));
  out.push_back(static_cast<char>(number >> 8));
  out.push_back(static_cast<char>(number));
}

uint32_t readNumber(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

IndexEntry buildKeyEntry(uint32_t tableNumber, uint8_t keyNumber, const KeyDesc& key,
                         const std::vector<FieldDesc>& fields, const uint8_t* record,
                         uint32_t recordNumber, bool oem) {
  IndexEntry e;
  const size_t start = writeKeyStart(tableNumber, keyNumber, key, fields, record, oem, e.bytes);
  // The record number ends the key of a duplicates key and is the data of a unique one.
  putNumber(reinterpret_cast<uint8_t*>(e.bytes.data()) + start, recordNumber);
  e.keyLength = key.flags & KeyFlag::Duplicates ? start + 4 : start;
  return e;
}

}  // namespace larkspur

// Index entries built from a record image, so that the byte order of the entries (unsigned,
// memcmp) is the order of the key.
//
// An index entry of key K of table T for record R is
//   key:  T (4 bytes, big-endian), K (1 byte), the encoded value of every component in order,
//         then R (4 bytes, big-endian) only when the key allows duplicates;
//   data: R (4 bytes, big-endian) when the key is unique, nothing otherwise.
// So equal values of a duplicates key are ordered by record number, and a unique key holds one
// entry per value. Every component encodes to exactly its field's size, so components never
// shift each other and a key's value has a fixed length.
//
// Component encodings (source: the field's bytes in the record buffer, little-endian numbers):
//   SHORT, LONG      bytes reversed, then the top bit of the first byte inverted
//   USHORT, ULONG    bytes reversed
//   FLOAT4, FLOAT8   bytes reversed; a value with the sign bit clear gets it set, a value with
//                    the sign bit set has all its bytes inverted
//   DECIMAL          bytes as stored; the top bit of the first byte inverted; when the sign
//                    nibble (high nibble of the first byte) was non-zero it is cleared first and
//                    all bytes are inverted at the end
//   STRING           bytes as stored
//   ZSTRING          the text up to its terminator, the rest zero-filled
//   LSTRING          the text after the length byte (as many bytes as it says, at most the rest
//                    of the field), the rest zero-filled
//   anything else    bytes as stored (BYTE, GROUP, the overlay-only kinds)
// Text components are then upper-cased through the collation's upper map when the key ignores
// case, and mapped through the ANSI map (or the OEM map for tables with the OEM attribute).
// A descending component has all its bytes inverted last of all.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "driver/table/descriptors.h"

namespace larkspur {

// The collating maps used for text components. Keys are stored already mapped, so every
// process that uses a file must install the same maps, or it computes other bytes for the same
// value and its searches will not find the keys written by the others.
struct Collation {
  uint8_t ansi[256];   // collating sequence of ANSI tables
  uint8_t oem[256];    // collating sequence of tables with the OEM attribute
  uint8_t upper[256];  // upper-casing for keys that ignore case

  // Identity collating sequences and plain ASCII upper-casing (a-z to A-Z, nothing else).
  static Collation standard();
};

// Installs the maps that every later encoding uses (the runtime does this from its locale
// settings when it registers the driver). Until then the standard maps are in force.
void setCollation(const Collation& c);
const Collation& collation();

// Writes the encoding of field `f` of `record` to out[0 .. f.size). `noCase`: the key ignores
// case (flag 0x04); `oem`: the table has the OEM attribute; `descending`: the component's
// descending flag.
void encodeComponent(const FieldDesc& f, const uint8_t* record, bool noCase, bool oem,
                     bool descending, uint8_t* out);

// Whether field `f` of `record` is empty for an optional key: STRING and GROUP all blanks,
// ZSTRING and LSTRING a zero first byte, every other type all zero bytes.
bool isEmptyComponent(const FieldDesc& f, const uint8_t* record);
// Whether every component of `key` is empty.
bool isEmptyKey(const KeyDesc& key, const std::vector<FieldDesc>& fields, const uint8_t* record);
// Whether `record` gets no index entry in `key`: the key is optional (0x02) and empty.
bool leftOutOfKey(const KeyDesc& key, const std::vector<FieldDesc>& fields, const uint8_t* record);

// Whether the components of `key` can be encoded from records of `recordLength` bytes: every
// component names a field of the list, and that field lies inside the record. The functions
// below take this for granted: a declaration is checked with it before any record is encoded,
// and one that fails is a malformed description.
bool keyFitsRecord(const KeyDesc& key, const std::vector<FieldDesc>& fields, uint32_t recordLength);

// The total size of the encoded component values of `key` (the sum of its fields' sizes).
size_t keyValueSize(const KeyDesc& key, const std::vector<FieldDesc>& fields);

// Writes the encoded component values of `key` for `record` to `out`, which holds at least
// keyValueSize(key, fields) bytes; returns the bytes written (that size).
size_t writeKeyValue(const KeyDesc& key, const std::vector<FieldDesc>& fields,
                     const uint8_t* record, bool oem, uint8_t* out);

// Appends the encoded component values of `key` for `record` to `out`.
void appendKeyValue(const KeyDesc& key, const std::vector<FieldDesc>& fields, const uint8_t* record,
                    bool oem, std::string& out);

// One index entry: the key bytes followed by the data bytes.
struct IndexEntry {
  std::string bytes;
  size_t keyLength = 0;

  const uint8_t* raw() const { return reinterpret_cast<const uint8_t*>(bytes.data()); }
  const uint8_t* data() const { return raw() + keyLength; }  // the data after the key
  size_t dataLength() const { return bytes.size() - keyLength; }
};

// Builds the index entry of key number `keyNumber` for record `recordNumber` of table
// `tableNumber`. Table and record numbers are the values drawn from the file's number counter;
// their big-endian bytes are what the entry stores.
IndexEntry buildKeyEntry(uint32_t tableNumber, uint8_t keyNumber, const KeyDesc& key,
                         const std::vector<FieldDesc>& fields, const uint8_t* record,
                         uint32_t recordNumber, bool oem);

// Writes the start of the index entries of key number `keyNumber` of table `tableNumber` for
// `record` into `out`, resized to hold it and reused from call to call: the table number, the
// key number and the encoded values, with 4 bytes to spare for a record number. Returns the
// length written (5 + keyValueSize): the whole key of a unique key's entry, and the value a
// search of a duplicates key's entries looks for.
size_t writeKeyStart(uint32_t tableNumber, uint8_t keyNumber, const KeyDesc& key,
                     const std::vector<FieldDesc>& fields, const uint8_t* record, bool oem,
                     std::string& out);

// Appends the four big-endian bytes of a table or record number.
void appendNumber(std::string& out, uint32_t number);
// Reads four big-endian bytes as a table or record number.
uint32_t readNumber(const uint8_t* p);

}  // namespace larkspur

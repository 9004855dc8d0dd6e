// A table's stored definition: the byte stream that describes its record layout, memos and keys,
// kept in blocks under T, 0xFA, sequence so that a later open can check its declaration against
// it, and so that a file can be described from the file itself.
//
// The stream, all integers little-endian:
//   u16 version (Definition::version()), u16 record length, u16 field count, u16 memo count,
//   u16 key count;
//   per field: u8 type, u16 offset, text label, u16 element count, u16 size, u16 overlay flag,
//     u16 field number; then for text types (18-20) u16 declared length and text picture, for
//     decimal types (10, 11) u8 places and u8 byte size;
//   per memo: text label, text external name, u16 size, u16 flags;
//   per key: text label, text external name, u8 flags, u16 component count; per component u16
//     field number and u16 flags.
// A text is its bytes and a zero byte; an empty text is two zero bytes; an absent text is a zero
// byte and a one byte. A text therefore cannot hold a zero byte: it is written up to its first
// zero byte, and a declared text is compared in that shortened form.
//
// The stream is cut into blocks of 512 bytes, the last one possibly shorter, stored under
// sequence numbers 0, 1, 2, ...; it always holds at least its 10-byte head, so there is always
// at least one block. The stream ends at the first sequence number without a block, and reading
// past its last stored byte yields zero bytes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "driver/table/descriptors.h"

namespace larkspur {

constexpr size_t kDefinitionBlockSize = 512;
// The most fields a stored definition may hold (no more than the longest record has bytes).
constexpr size_t kMaxFields = 64000;

// The definition stream of `def`. Counts and numbers are written as u16: `def` must pass
// checkDefinition, which guarantees that every value fits.
std::string encodeDefinition(const Definition& def);

// The stream cut into blocks of kDefinitionBlockSize bytes, the last one possibly shorter. An
// empty stream gives no blocks (never the case for an encoded definition).
std::vector<std::string> cutIntoBlocks(const std::string& stream);

// 0 when `def` keeps the limits a stored definition relies on, else Result::BadDeclaration (and the
// reason in `why`, when given, naming the field or key): at most kMaxFields fields, 255 memos
// and 240 keys; record length at most 64000; every field numbered by its position, with at
// least one element, lying inside the record, and of a size that is its element count times its
// element size (a text's declared length, a decimal's byte size; a group a whole number of
// elements); memo sizes at most 64000; every key with 1 to 65535 components, each naming an
// existing field.
int checkDefinition(const Definition& def, std::string* why = nullptr);

// The size of one element of field `f`, as its type and declaration give it; 0 for a group.
uint32_t elementSize(const FieldDesc& f);

// Reads the stored stream from its blocks, taken in order and joined. Past the last stored byte
// every read yields zeros, so no read is ever out of bounds and a truncated stream reads as if
// zero-filled; pastEnd() tells that this happened.
class DefinitionReader {
 public:
  explicit DefinitionReader(const std::vector<std::string>& blocks);

  uint8_t u8();
  uint16_t u16();
  // Bytes up to a zero byte; a zero first byte is followed by a byte telling empty (0) from
  // absent (any other value).
  Text text();

  // True once a read has asked for a byte beyond the stored stream.
  bool pastEnd() const { return pastEnd_; }
  size_t position() const { return pos_; }
  // Stored bytes not read yet.
  size_t remaining() const { return bytes_.size() - pos_; }

 private:
  std::string bytes_;
  size_t pos_ = 0;
  bool pastEnd_ = false;
};

// Reads a stored definition back into `out` (replaced), as the format allows: a stream that
// ends early reads as if zero-filled (and is sound when what it then says is). Returns false with
// `error` set to Result::BadDeclaration, and the reason in `why` when given, when the blocks are
// not a sound definition: no block; a block other than the last is not exactly 512 bytes long, or
// the last is empty or longer; the version is not the one the memos imply; a count or value
// breaks the limits of checkDefinition; a field's type code is unknown. Damaged bytes never
// make it crash, loop or allocate beyond what the limits allow. On failure `out` is left empty.
bool decodeDefinition(const std::vector<std::string>& blocks, Definition& out, int& error,
                      std::string* why = nullptr);

enum class DefinitionMatch { Same, Tolerated, Mismatch };

// Reads the stored stream with decodeDefinition (a stream it refuses is a Mismatch) and compares
// it with `declared`.
// Mismatch: any difference in the version, record length, field, memo or key counts, a field's
// type, offset, element count, size, overlay flag or field number, a key's flags, component
// count, component field number or component flags. When the declared key is primary (0x10) its
// flags are compared with that bit ignored. Tolerated: differences only in labels, external
// names, pictures, declared text lengths, decimal places and byte sizes, or anything about memos
// but their count; also a stored stream that ends early but whose zero-filled remainder matches.
// Same: nothing differs.
DefinitionMatch verifyDefinition(const std::vector<std::string>& storedBlocks,
                                 const Definition& declared);

}  // namespace larkspur

// The runtime's own structures as the driver's entry reads them: the control block of one
// declared file, and the argument list of one call.
//
// The runtime fills these (it owns them, their texts and their lists); the engine only reads
// them, except for the one slot where it keeps its TableHandle. They are plain structs of
// pointers and lengths, as a C-style runtime passes them: nothing here allocates, and a text is
// never assumed to be zero-terminated.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace larkspur {

// A text as the runtime passes it: its bytes and their number. A null pointer is an absent text
// (a key or memo without an external name, a field without a picture); a non-null pointer with
// length 0 is an empty text.
struct CbText {
  const char* text = nullptr;
  uint16_t length = 0;
};

// The attribute byte of a declared file.
namespace Attribute {
constexpr uint8_t Copied02 = 0x02;  // copied to the TableHandle, no effect on operations
constexpr uint8_t Create = 0x04;    // the create operation may create this file
constexpr uint8_t Copied08 = 0x08;  // copied to the TableHandle, no effect on operations
constexpr uint8_t Oem = 0x20;       // text is stored in the OEM character set
}  // namespace Attribute

// What an entry of the record description is.
enum class EntryKind : uint8_t {
  Field = 1,  // a field of the record
  Group = 2,  // a group: the next `members` entries (at this level) are its members
};
// Any other value of EntryKind is an entry the engine cannot take as a field (error 75).

// One entry of the record description. The list is flat and in declaration order; a group
// entry is followed by its members, and a member that is itself a group is followed by its own
// members before the next member of the outer group.
struct FieldEntry {
  EntryKind kind = EntryKind::Field;
  CbText label;          // for example "ROS:LASTNAME"
  uint16_t offset = 0;   // start of the field in the record buffer
  uint8_t type = 0;      // field type code (FieldType); ignored for a group, which is type 22
  // Array dimensions: `dimensionCount` values at `dimensions`; none for a single field. The
  // element count is their product. At most four dimensions are accepted.
  const uint16_t* dimensions = nullptr;
  uint8_t dimensionCount = 0;
  // Text types (18, 19, 20): the declared length of one element and the display picture.
  uint32_t length = 0;
  CbText picture;
  // Decimal types (10, 11): the size of one element in bytes and the number of places.
  uint8_t decimalSize = 0;
  uint8_t places = 0;
  // Groups only: the number of entries that are its direct members (a nested group counts as
  // one member; its own members follow it).
  uint16_t members = 0;
};

// One declared key. Components are field numbers counted from 1 in the record description
// (groups included); a negative number orders that component descending.
struct KeyEntry {
  CbText label;         // for example "ROS:PLASYSIDKEY"
  CbText externalName;  // the name the key has outside the program; may be absent
  uint8_t flags = 0;    // KeyFlag bits
  const int16_t* components = nullptr;
  uint16_t componentCount = 0;
};

// One declared memo or blob field.
struct MemoEntry {
  CbText label;
  CbText externalName;
  uint32_t size = 0;   // buffer size of a memo; at most 64000
  uint8_t flags = 0;   // MemoFlag bits (0x02 binary, 0x04 blob)
};

// The runtime's description of one declared file.
struct ControlBlock {
  CbText name;        // the declared file name, possibly with "\!" and a table name
  CbText owner;       // the owner string: the cipher password; empty for no cipher
  CbText secondText;  // copied into the TableHandle, never interpreted by the engine
  uint8_t attributes = 0;  // Attribute bits

  uint16_t keyCount = 0;    // entries at `keys`; at most 240
  uint16_t memoCount = 0;   // entries at `memos`; at most 255
  uint32_t recordLength = 0;  // bytes of the record buffer; at most 64000

  const FieldEntry* fields = nullptr;  // the record description
  uint16_t fieldCount = 0;
  const KeyEntry* keys = nullptr;
  const MemoEntry* memos = nullptr;

  uint8_t* record = nullptr;  // the record buffer, recordLength bytes, owned by the runtime

  // The engine's TableHandle for this file: null until the first call creates it, null again
  // once the handle is discarded. Only the engine writes it.
  void* tableHandle = nullptr;
};

// The kinds of value in an argument list.
enum class ArgKind : uint8_t { U16 = 1, U32 = 2, Pointer = 3, Text = 4 };

// One argument. U16 and U32 use `value` (a U16 never above 0xFFFF); Pointer uses `pointer`; Text
// uses `pointer` (its bytes) and `length`.
struct Arg {
  ArgKind kind = ArgKind::U32;
  uint32_t value = 0;
  const void* pointer = nullptr;
  uint32_t length = 0;
};

// The further arguments of one call, consumed in order.
struct ArgList {
  const Arg* items = nullptr;
  uint16_t count = 0;
};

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

// The declaration of a table as the engine keeps it: field, key and memo descriptors, in
// declaration order. The same structures describe a stored definition read back from a file.
// Type codes and flags are the contract's (FieldType, KeyFlag, MemoFlag).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "larkspur/contract.h"

namespace larkspur {

// A text of a descriptor: absent (std::nullopt), empty, or bytes.
using Text = std::optional<std::string>;

struct FieldDesc {
  uint8_t type = 0;
  uint16_t offset = 0;
  Text label;
  uint16_t elements = 1;  // product of the array dimensions
  uint16_t size = 0;      // elements x element size
  uint16_t overlay = 0;   // 1 when the field overlays storage declared earlier
  uint16_t number = 0;    // 0-based position in the field list
  // text types (18, 19, 20)
  uint16_t length = 0;
  Text picture;
  // decimal types (10, 11)
  uint8_t places = 0;
  uint8_t bytes = 0;

  bool operator==(const FieldDesc&) const = default;
};

struct KeyComponent {
  uint16_t field = 0;  // 0-based field number
  uint16_t flags = 0;  // 0x0001 descending
  bool descending() const { return flags & 0x0001; }
  bool operator==(const KeyComponent&) const = default;
};

struct KeyDesc {
  Text label;
  Text externalName;
  uint8_t flags = 0;
  std::vector<KeyComponent> components;

  bool operator==(const KeyDesc&) const = default;
};

struct MemoDesc {
  Text label;
  Text externalName;
  uint16_t size = 0;
  uint16_t flags = 0;

  bool operator==(const MemoDesc&) const = default;
};

struct Definition {
  uint16_t recordLength = 0;
  std::vector<FieldDesc> fields;
  std::vector<MemoDesc> memos;
  std::vector<KeyDesc> keys;
  // 2 when the table has at least one blob field, else 1.
  uint16_t version() const {
    for (const auto& m : memos)
      if (m.flags & MemoFlag::Blob) return 2;
    return 1;
  }

  bool operator==(const Definition&) const = default;
};

constexpr size_t kMaxKeys = 240;
constexpr size_t kMaxMemos = 255;
constexpr uint32_t kMaxRecordLength = 64000;

}  // namespace larkspur

// A data file as the program declares it: its label and prefix, the name handed to the
// engine, its attributes, the global record buffer, and the fields and keys laid over it.
// The file manager builds the engine's control block from this.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace runtime {

enum class FieldType : uint8_t { Short = 2, Long = 6, Decimal = 10, String = 18 };

// One field of the record buffer; name is "PREFIX:NAME", e.g. "TEA:TEAMNAME".
struct FieldDecl {
  std::string name;
  FieldType type;
  uint16_t offset;
  uint16_t size;
  uint8_t places = 0;
};

// One component of a key: an index into FileDeclaration::fields.
struct KeyComponent {
  uint16_t field;
  bool descending = false;
};

// A key; flags 0x07 (duplicates allowed), 0x06 (unique), 0x16 (unique and primary), each with
// empty keys left out (0x02) and letter case ignored (0x04).
struct KeyDecl {
  std::string name;
  std::vector<KeyComponent> components;
  uint8_t flags;
  std::string description;
};

struct FileDeclaration {
  std::string label;       // "TEAMS"
  std::string prefix;      // "TEA"
  std::string name;        // the name handed to the engine: "TEAMS" (completed to TEAMS.LKF)
  uint8_t attributes;      // 0x1C for the six data files
  uint8_t* record;         // the global record buffer
  uint16_t recordLength;
  std::vector<FieldDecl> fields;
  std::vector<KeyDecl> keys;
  std::string owner;       // empty: no cipher
};

}  // namespace runtime

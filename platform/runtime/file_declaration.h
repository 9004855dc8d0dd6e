// A data file as the program declares it: its label and prefix, the name handed to the
// engine, its attributes, the global record buffer, and the fields and keys laid over it.
// The file manager builds the engine's control block from this.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "larkspur/contract.h"

namespace runtime {

// The field types the program declares, with the engine's type codes.
enum class FieldType : uint8_t {
  Short = larkspur::FieldType::Short,
  Long = larkspur::FieldType::Long,
  Decimal = larkspur::FieldType::Decimal,
  String = larkspur::FieldType::String,
};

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

// A key; flags are larkspur::KeyFlag bits.
struct KeyDecl {
  std::string name;
  std::vector<KeyComponent> components;
  uint8_t flags;
  std::string description;
};

struct FileDeclaration {
  std::string label;   // "TEAMS"
  std::string prefix;  // "TEA"
  std::string name;    // the name handed to the engine: "TEAMS" (completed to TEAMS.LKF)
  uint8_t attributes;  // larkspur::Attribute bits
  uint8_t* record;     // the global record buffer
  uint16_t recordLength;
  std::vector<FieldDecl> fields;
  std::vector<KeyDecl> keys;
  std::string owner;  // empty: no cipher
};

}  // namespace runtime

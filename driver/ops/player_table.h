// The small player table the record-operation tests work on.
#pragma once
#include <cstdint>

#include "driver/pagefile/page_file.h"
#include "driver/table/definition_builder.h"

namespace larkspur::players {

namespace OM = platform::OpenMode;
constexpr unsigned kCreate = OM::ReadWrite | OM::DenyNone | OM::Create;
constexpr unsigned kShared = OM::ReadWrite | OM::DenyNone;

// ID LONG at 0 (key 0, unique), NAME STRING(10) at 4 (key 1, unique, case ignored, blanks
// left out), TEAM LONG at 14 (key 2, duplicates), with `dynamicKey` a key 3 kept as a dynamic
// index (declared over ID, duplicates allowed); a memo of 40 bytes.
struct Player {
  int32_t id;
  char name[10];
  int32_t team;
} __attribute__((packed));
static_assert(sizeof(Player) == 18);

inline Definition playerDefinition(bool dynamicKey = false) {
  DefinitionBuilder b(sizeof(Player));
  b.field(FieldType::Long, 0, 4, "P:ID");
  b.field(FieldType::String, 4, 10, "P:NAME");
  b.field(FieldType::Long, 14, 4, "P:TEAM");
  b.key(KeyFlag::Primary, 0, "P:IDKEY");
  b.key(KeyFlag::Optional | KeyFlag::NoCase, 1, "P:NAMEKEY");
  b.key(KeyFlag::Duplicates, 2, "P:TEAMKEY");
  if (dynamicKey) b.key(KeyFlag::Dynamic | KeyFlag::Duplicates, 0, "P:DYNKEY");
  b.memo("P:NOTES", 40);
  return b.definition();
}

}  // namespace larkspur::players

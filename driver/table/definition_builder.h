// DefinitionBuilder: writes a table definition field by field, the way a declaration lists
// them: fields are numbered in order, a text field's length is its size, a decimal's byte size
// its size.
//   DefinitionBuilder b(18);
//   uint16_t id = b.field(FieldType::Long, 0, 4, "P:ID");
//   b.key(KeyFlag::Primary, {{id, 0}}, "P:IDKEY");
//   Definition d = b.definition();
#pragma once
#include <utility>
#include <vector>

#include "driver/table/descriptors.h"

namespace larkspur {

class DefinitionBuilder {
 public:
  explicit DefinitionBuilder(uint16_t recordLength) { d_.recordLength = recordLength; }

  // Adds a field; returns its number.
  uint16_t field(uint8_t type, uint16_t offset, uint16_t size, const char* label,
                 uint8_t places = 0) {
    FieldDesc f;
    f.type = type;
    f.offset = offset;
    f.size = size;
    f.label = label;
    f.number = uint16_t(d_.fields.size());
    if (FieldType::isText(type)) f.length = size;
    if (FieldType::isDecimal(type)) {
      f.places = places;
      f.bytes = uint8_t(size);
    }
    d_.fields.push_back(f);
    return f.number;
  }
  DefinitionBuilder& key(uint8_t flags, std::vector<KeyComponent> components,
                         const char* label = nullptr) {
    KeyDesc k;
    if (label) k.label = label;
    k.flags = flags;
    k.components = std::move(components);
    d_.keys.push_back(std::move(k));
    return *this;
  }
  // A key over one field, ascending.
  DefinitionBuilder& key(uint8_t flags, uint16_t fieldNumber, const char* label = nullptr) {
    return key(flags, std::vector<KeyComponent>{{fieldNumber, 0}}, label);
  }
  DefinitionBuilder& memo(const char* label, uint16_t size, uint16_t flags = 0) {
    MemoDesc m;
    m.label = label;
    m.size = size;
    m.flags = flags;
    d_.memos.push_back(std::move(m));
    return *this;
  }
  const Definition& definition() const { return d_; }

 private:
  Definition d_;
};

}  // namespace larkspur

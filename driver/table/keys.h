// Keeping a table's index entries in step with its records.
#pragma once
#include <cstdint>

#include "driver/pagefile/page_file.h"
#include "driver/table/descriptors.h"

namespace larkspur {

// The table whose keys are kept: its page file, number, declaration and character set.
struct KeyedTable {
  PageFile& pf;
  uint32_t number;
  const Definition& def;
  bool oem = false;
};

// Brings every stored key of the table in step with record `r` changing from `oldImage` to
// `newImage` (either may be null: an add has no old image, a delete no new one). With
// `append`, and always for keys maintained only by rebuild, a key is not changed but marked
// as lacking the record from `r` on. Dynamic indexes are skipped. Returns 0, or 40 when a
// unique key already holds the new value: the keys already changed for this record are put
// back first.
int updateKeys(const KeyedTable& table, const uint8_t* newImage, const uint8_t* oldImage,
               uint32_t r, bool append);

// Whether another record than `current` (0: none) already holds `record`'s value in unique
// key `k`. Optional keys with an empty value and keys that allow duplicates never report one.
bool isDuplicate(const KeyedTable& table, uint8_t k, const uint8_t* record, uint32_t current);

}  // namespace larkspur

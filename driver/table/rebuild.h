// Rebuilding a key from the table's records.
#pragma once
#include <cstdint>
#include <functional>

#include "driver/table/keys.h"

namespace larkspur {

// Decides whether a record belongs in a filtered (dynamic) index.
using RecordFilter = std::function<bool(const uint8_t* record)>;

// Rebuilds key `k` of the table into `keyFile` (the table's own page file for a stored key,
// the index's private page file for a dynamic one, which must then hold the key's zero
// counter). A stored key is rebuilt from its oldest unindexed record; a complete key is left
// alone. Records are read in batches of about a megabyte of key values, sorted in an
// in-memory page file and copied into the key in key order. Returns 0, or 40 when a unique key
// met a value held by two records: the key then stays incomplete from the first such record.
int rebuildKey(const KeyedTable& table, uint8_t k, PageFile& keyFile,
               const RecordFilter& filter = nullptr, bool fromFirstRecord = false);

}  // namespace larkspur

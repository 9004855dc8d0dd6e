// The sequence modes of a TableHandle: where a sequence stands and what its next step does.
#pragma once
#include <cstdint>

namespace larkspur {

// Sequence modes: what the next step forwards or backwards does.
namespace Mode {
constexpr uint8_t RecordStep = 0, KeyStep = 1, RecordStart = 2, RecordFrom = 3,
                  RecordFromKeyValue = 4, KeyStart = 5, KeyFromEntry = 6, KeyFromKeyValue = 7,
                  KeyFromRecord = 8;
}

}  // namespace larkspur

// The result codes of the record operations, as the entry function posts them.
#pragma once

namespace larkspur {

// The error codes of the record operations.
namespace Err {
constexpr int None = 0, NotFound = 2, AccessDenied = 5, NoRecord = 33, RecordNotFound = 35,
              InvalidFile = 36, NotOpen = 37, DuplicateKey = 40, RecordHeld = 43,
              DefinitionMismatch = 47, Changed = 89;
}

}  // namespace larkspur

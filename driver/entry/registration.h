// The registration record: the one data export by which the runtime's driver manager learns the
// driver's name, what it accepts and where its entry is. A byte image, little-endian:
//
//   offset  width   contents
//        0     21   driver name "LARKSPUR", zero-padded
//       21     13   library file name "LKFDRV16.DLL", zero-padded
//       34     41   maker's notice, zero-padded
//       75     31   description "Larkspur (LKF) Driver 1.00", zero-padded
//      106      4   the entry function: here its export ordinal, 2 (on this platform the runtime
//                   binds the entry by its exported name, so no address is stored in the image)
//      110     36   capability values: BF EF BD 00 00 00; u16 0xFFFA, 0x00F9, 0x04FA, 0xFFF0,
//                   0xFA00 (64000, the largest record and text length), 25, 33, 34, 106 (sizes
//                   of a field, key and memo descriptor and of the per-table object); 12 zeros
//      146      4   where the operation list starts: its offset from the start of the record,
//                   150 (an offset rather than an address keeps the image position-independent)
//      150   1+66   the byte 65, then the 66 accepted operation codes
//      217   1+16   the byte 15, then the 16 accepted field type codes
//      234    ...   the sub-function names of operation 60, each zero-terminated:
//                   "REGISTER", "IMPORTFILE", "FREEFILE", "VALIDATEFILE"
#pragma once
#include <cstddef>
#include <cstdint>

namespace larkspur {

constexpr size_t kRegistrationSize = 276;

namespace RegistrationOffset {
constexpr size_t DriverName = 0, FileName = 21, Notice = 34, Description = 75, Entry = 106,
                 Capabilities = 110, OperationListAt = 146, Operations = 150, Types = 217,
                 SubFunctions = 234;
}

// The value stored at offset 106: the export ordinal of the entry function.
constexpr uint32_t kEntryOrdinal = 2;

}  // namespace larkspur

extern "C" {
// The registration record, kRegistrationSize bytes.
extern const unsigned char LKF_DRVREG[];
}

// The driver's entry function and the runtime services it calls back.
//
//   int32_t LARKSPUR(uint16_t operation, ControlBlock* file, const ArgList* arguments)
//
// checks the operation against the table's state, carries it out on the file's TableHandle
// (created from the control block on the first call), applies the state rules, and posts any
// error to the runtime with the control block. The runtime installs its services with
// operation 60 and the text "REGISTER" followed by a pointer to a RuntimeServices table.
#pragma once
#include <cstddef>
#include <cstdint>

#include "driver/entry/control_block.h"

namespace larkspur {

// What the driver needs of the runtime. Every member may be null.
struct RuntimeServices {
  // An error of an operation on `file` (the runtime keeps it for its error functions).
  void (*postError)(ControlBlock* file, int code);
  // The state of `file` changed (opened, closed, a record fetched or written).
  void (*notify)(ControlBlock* file, uint16_t operation);
  // The text result of operations 23, 60, 61, 62 and 79.
  void (*textResult)(const char* text, size_t length);
  // Whether `record` of `file` passes the filter expression `filter` (dynamic indexes).
  bool (*filter)(ControlBlock* file, const char* filter, const uint8_t* record);
};

}  // namespace larkspur

extern "C" {
int32_t LARKSPUR(uint16_t operation, larkspur::ControlBlock* file, const larkspur::ArgList* arguments);
}

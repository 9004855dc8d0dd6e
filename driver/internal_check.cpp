/*
 * Ends the process, passing the check's number both as a value and in the message.
 */
#include "driver/internal_check.h"

#include <string>

#include "platform/os/fatal.h"

namespace larkspur {

void internalError(Check check) {
  platform::fatalExit(static_cast<int>(check),
                      "Internal error : lkfbt line " + std::to_string(static_cast<int>(check)));
}

}  // namespace larkspur

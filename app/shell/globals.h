// The program's global state: the active season and selected team, and the request and
// response slots through which a browse and the update form it calls talk to each other.
//
// Shared by every window without locks, since nothing runs in parallel: window procedures are
// coroutines on the one GUI thread and the runtime delivers one event of one window at a time.
#pragma once

#include <cstdint>

#include "platform/runtime/expression.h"
#include "platform/runtime/fixed_string.h"

namespace app {

struct Globals {
  int32_t SeaSysid = 0;              // Glo:SeaSysid, the active season
  int32_t TeaSysid = 0;              // Glo:TeaSysid, the selected team
  runtime::FixedString<30> SeaDesc;  // Glo:SeaDesc, the active season's display text
  int32_t Request = 0;               // Glo:Request: Req::Insert / Change / Delete
  int32_t Response = 0;              // Glo:Response: Resp::Completed / Cancelled
};
extern Globals Glo;

namespace Req {
constexpr int32_t Insert = 1, Change = 2, Delete = 3;
}
namespace Resp {
constexpr int32_t Completed = 1, Cancelled = 2;
}

// Start-up, initialiseGlobals (data_files.h), puts every global back to its initial value.

// The names filters may use: Glo:SeaSysid and Glo:TeaSysid, and the fields of every data file
// once a window has taken it into use ("TEA:SeaSysid = Glo:SeaSysid").
runtime::Bindings& globalNames();

}  // namespace app

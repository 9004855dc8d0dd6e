#include "app/shell/globals.h"

namespace app {

Globals Glo;

runtime::Bindings& globalNames() {
  static runtime::Bindings* names = [] {
    auto* b = new runtime::Bindings;  // lives as long as the program
    b->bind("Glo:SeaSysid", [] { return runtime::Value(int64_t(Glo.SeaSysid)); });
    b->bind("Glo:TeaSysid", [] { return runtime::Value(int64_t(Glo.TeaSysid)); });
    return b;
  }();
  return *names;
}

}  // namespace app

/*
 * Keeps one process-wide vector of open windows and answers every search by scanning it from front
 * to back. EnlistWindow builds a whole record before it touches the vector, FindProcedureWindows
 * copies matching entries into the caller's queue, and ReleaseParent edits entries in place. The
 * thread source has to be installed before a window is enlisted, because its number is read just
 * once, at that moment.
 */
#include "platform/windowlist/window_list.h"

namespace runtime {
namespace {

struct Listed {
  uint32_t systemHandle;
  WindowListEntry entry;
};

// In the order the windows entered. Used from the GUI thread only.
std::vector<Listed>& windows() {
  // Built on the first call, so the list is ready even for code that runs during static
  // initialization.
  static std::vector<Listed> list;
  return list;
}

int32_t (*threadSource)() = nullptr;

bool sameName(std::string_view a, std::string_view b) { return compareClippedNoCase(a, b) == 0; }

}  // namespace

void setThreadNumberSource(int32_t (*current)()) { threadSource = current; }

int32_t EnlistWindow(uint32_t systemHandle, uint16_t clientHandle, int32_t /*flag*/,
                     std::string_view parent, std::string_view caption,
                     std::string_view procedure) {
  Listed item;
  item.systemHandle = systemHandle;
  item.entry.clear();
  item.entry.thread = threadSource ? threadSource() : 0;
  item.entry.procedure = procedure;
  item.entry.caption = caption;
  item.entry.window = clientHandle;
  item.entry.parent = parent;
  auto& list = windows();
  for (auto& w : list) {
    if (w.systemHandle == systemHandle) {
      w = item;
      return static_cast<int32_t>(list.size());
    }
  }
  list.push_back(item);
  return static_cast<int32_t>(list.size());
}

int32_t DelistWindow(uint32_t systemHandle) {
  auto& list = windows();
  std::erase_if(list, [&](const Listed& w) { return w.systemHandle == systemHandle; });
  return static_cast<int32_t>(list.size());
}

int32_t FindProcedureWindows(WindowListQueue& queue, std::string_view parent,
                             std::string_view caption, std::string_view procedure) {
  queue.clear();
  for (const auto& w : windows()) {
    // An empty procedure is not a wildcard, unlike an empty parent or caption below.
    if (!sameName(w.entry.procedure.text(), procedure)) continue;
    if (clippedLength(parent) != 0 && !sameName(w.entry.parent.text(), parent)) continue;
    if (clippedLength(caption) != 0 && compareClipped(w.entry.caption.text(), caption) != 0)
      continue;
    queue.push_back(w.entry);
  }
  return static_cast<int32_t>(queue.size());
}

int32_t ReleaseParent(std::string_view parent, int32_t /*flag*/) {
  int32_t released = 0;
  for (auto& w : windows()) {
    // Entries without a parent are passed over first; otherwise an empty argument would match them
    // and inflate the count.
    if (clippedLength(w.entry.parent.text()) != 0 && sameName(w.entry.parent.text(), parent)) {
      w.entry.parent.clear();
      ++released;
    }
  }
  return released;
}

int32_t listedWindowCount() { return static_cast<int32_t>(windows().size()); }

void clearWindowList() { windows().clear(); }

}  // namespace runtime

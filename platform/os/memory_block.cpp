/*
 * A process-wide table maps each handle to a byte vector, and each lookup starts from the handle
 * again.
 */
#include "platform/os/memory_block.h"

#include <new>
#include <unordered_map>
#include <vector>

namespace platform {

namespace {
std::unordered_map<uint32_t, std::vector<uint8_t>>& blocks() {
  static std::unordered_map<uint32_t, std::vector<uint8_t>> table;
  return table;
}
uint32_t nextHandle = 0;
}  // namespace

uint32_t blockAlloc(size_t size) {
  try {
    // The counter wraps to 0 after 4294967295, so the loop steps over 0 and over handles still in
    // use.
    do ++nextHandle;
    while (nextHandle == 0 || blocks().count(nextHandle));
    blocks()[nextHandle].assign(size, 0);
    return nextHandle;
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

bool blockReAlloc(uint32_t handle, size_t size) {
  auto it = blocks().find(handle);
  if (it == blocks().end()) return false;
  try {
    it->second.resize(size, 0);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// The pointer goes straight into the vector: a blockReAlloc that moves the buffer, or blockFree,
// leaves it dangling.
uint8_t* blockLock(uint32_t handle) {
  auto it = blocks().find(handle);
  return it == blocks().end() ? nullptr : it->second.data();
}

void blockUnlock(uint32_t) {}

size_t blockSize(uint32_t handle) {
  auto it = blocks().find(handle);
  return it == blocks().end() ? 0 : it->second.size();
}

void blockFree(uint32_t handle) { blocks().erase(handle); }

}  // namespace platform

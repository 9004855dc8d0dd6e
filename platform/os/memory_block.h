// Memory blocks by handle: growable buffers that the runtime and the engine pass to each other
// by a 32-bit handle (blob contents travel this way). Handle 0 is never a block.
// Used from the application's single thread.
#pragma once
#include <cstddef>
#include <cstdint>

namespace platform {

uint32_t blockAlloc(size_t size);                 // a zero-filled block; 0 when out of memory
bool blockReAlloc(uint32_t handle, size_t size);  // grows (zero-filled) or shrinks
uint8_t* blockLock(uint32_t handle);              // its bytes, null for an unknown handle
void blockUnlock(uint32_t handle);
size_t blockSize(uint32_t handle);  // 0 for an unknown handle
void blockFree(uint32_t handle);

}  // namespace platform

// Blob access on the blob buffers of a table handle. The contents go to the file with the
// record (add or change); these operations only read and change the buffer.
#include <algorithm>
#include <cstring>

#include "driver/ops/table_handle.h"
#include "platform/os/memory_block.h"

namespace larkspur {

// m counts from 1, so 0 has to be turned away before m - 1 serves as an index. Each operation
// below makes this check first.
static bool isBlob(const Definition& def, int m) {
  return m >= 1 && size_t(m) <= def.memos.size() &&
         (def.memos[size_t(m - 1)].flags & MemoFlag::Blob);
}

int TableHandle::blobRead(int m, uint32_t first, uint32_t last, std::string& out) {
  if (!isBlob(def_, m)) return Result::NotSupported;
  const std::string& blob = memos_[size_t(m - 1)];
  out.clear();
  // A range that starts past the end or runs backwards gives an empty result and still 0.
  // Otherwise last is cut to the final byte: with 10 bytes stored, 4 to 99 yields the 6 bytes 4 to
  // 9.
  if (first < blob.size() && first <= last)
    out = blob.substr(first, std::min<size_t>(last, blob.size() - 1) - first + 1);
  return 0;
}

int TableHandle::blobWrite(int m, uint32_t first, uint32_t last, const std::string& bytes) {
  if (!isBlob(def_, m)) return Result::NotSupported;
  if (last < first) return 0;
  std::string& blob = memos_[size_t(m - 1)];
  // The shorter of the range and the data decides: 10 bytes written to 2 through 5 store only 4.
  // The addition is done in size_t, so a range over all 32-bit offsets does not wrap to 0.
  size_t n = std::min<size_t>(bytes.size(), size_t(last - first) + 1);
  // The buffer only grows here, and a gap before first reads as zero bytes.
  if (blob.size() < first + n) blob.resize(first + n, '\0');
  std::memcpy(blob.data() + first, bytes.data(), n);
  return 0;
}

int TableHandle::blobSize(int m, uint32_t& size) {
  if (!isBlob(def_, m)) return Result::NotSupported;
  size = uint32_t(memos_[size_t(m - 1)].size());
  return 0;
}

int TableHandle::blobSetProperty(int m, uint16_t property, uint32_t value) {
  if (!isBlob(def_, m)) return Result::NotSupported;
  std::string& blob = memos_[size_t(m - 1)];
  if (property == kBlobLength) {
    blob.resize(value, '\0');
    return 0;
  }
  if (property == kBlobHandle) {
    if (value == 0) {
      blob.clear();
      return 0;
    }
    const uint8_t* p = platform::blockLock(value);
    // A null pointer counts as a failure only when the block has bytes; an empty block simply
    // empties the blob.
    if (!p && platform::blockSize(value) != 0) return Result::OutOfMemory;
    blob.assign(reinterpret_cast<const char*>(p), platform::blockSize(value));
    platform::blockUnlock(value);
    return 0;
  }
  return Result::NotSupported;
}

int TableHandle::blobGetProperty(int m, uint16_t property, std::string& text) {
  if (!isBlob(def_, m)) return Result::NotSupported;
  const std::string& blob = memos_[size_t(m - 1)];
  if (property == kBlobLength) {
    text = std::to_string(blob.size());
    return 0;
  }
  if (property == kBlobHandle) {
    uint32_t h = platform::blockAlloc(blob.size());
    if (!h) return Result::OutOfMemory;
    if (!blob.empty()) std::memcpy(platform::blockLock(h), blob.data(), blob.size());
    platform::blockUnlock(h);
    // Text carries the handle only as a decimal number, so it is also recorded here with the table
    // handle.
    blobBlocks_.push_back(h);
    text = std::to_string(h);
    return 0;
  }
  return Result::NotSupported;
}

}  // namespace larkspur

// HeaderView: a read-only shared mapping of a page file's first page (its header) and of the
// page that holds the last committed byte, through which a read without the reader lock learns
// that nothing changed on disk without a system call.
//
// On a local file system the kernel keeps such a mapping coherent with every process's writes
// to the file (one page cache), so the 512 bytes at 0 seen through it are what a read of them
// would return. Network file systems make no such promise: there the view stays off and the
// header is read from the file at every access, as before.
//
// A file cut short under the mapping would make a touch of a page beyond its new end raise
// SIGBUS. The view catches that signal for its own pages only: the page touched is replaced by
// a page of zeros (so the read goes on and sees no header, and a zero last byte) and the view
// counts as lost until it is mapped again; a SIGBUS anywhere else goes to the handler that was
// there before, or ends the process as it always would.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace larkspur {

class HeaderView {
 public:
  HeaderView() = default;
  ~HeaderView() { detach(); }
  HeaderView(const HeaderView&) = delete;
  HeaderView& operator=(const HeaderView&) = delete;

  enum class Kind { Off, Mapped, ReadEachAccess };
  // Maps the first page of `fd` when its file system is local (statfs); `fsType` is kept for
  // what `lkf info` shows. Anything that fails leaves the view off.
  void attach(int fd);
  void detach();
  Kind kind() const { return kind_; }
  // How a read without the lock looks at the header of the file open as `fd`, in the words
  // `lkf info` shows: "through a mapping (local file system 0xef53)" or "read at every
  // access (network file system 0x6969)".
  static std::string describe(int fd);
  uint64_t fsType() const { return fsType_; }

  // Whether the view can answer now: mapped and neither page lost since mapped.
  bool usable() const { return kind_ == Kind::Mapped && !lost_->load(); }
  // Copies the 512 bytes at 0 as the mapping shows them; false when the view is not usable
  // (or was lost during the copy).
  bool copyHeader(uint8_t* into) const;
  // Maps the page holding byte `end` - 1 (nothing when the header page holds it); false when
  // that fails.
  bool mapTail(uint64_t end);
  // The 512 bytes at 0 equal `raw` and the byte at `end` - 1 (mapped by mapTail) is not zero,
  // so the file is at least `end` bytes long: a cut inside the last page zeroes the bytes past
  // the new end, and one below it loses the page. False whenever the view cannot tell.
  // (Inline: every read without the lock asks it.)
  bool unchanged(const uint8_t* raw, uint64_t end) const {
    if (!usable() || end != tailEnd_ || end < kBytes) return false;
    if (std::memcmp(head_, raw, kBytes) != 0) return false;
    if (tail_[end - 1 - tailOffset_] == 0) return false;
    // A page lost while it was read showed zeros from then on: nothing it showed counts.
    return !lost_->load();
  }
  // Maps the pages afresh after a loss (a file cut short and extended again).
  void remap();

 private:
  static constexpr size_t kBytes = 512;      // the header's
  int slot_ = -1;                            // the signal handler's record of the two pages
  const std::atomic<bool>* lost_ = nullptr;  // its mark of a page lost (while mapped)
  int fd_ = -1;
  Kind kind_ = Kind::Off;
  uint64_t fsType_ = 0;
  const uint8_t* head_ = nullptr;
  const uint8_t* tail_ = nullptr;  // the page of the last byte, or head_
  uint64_t tailOffset_ = 0;        // the file offset of tail_
  uint64_t tailEnd_ = 0;           // the end mapTail was asked for
};

}  // namespace larkspur

#include "driver/pagefile/header_view.h"

#include <signal.h>
#include <sys/mman.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace larkspur {

namespace {

// File systems whose mappings the kernel keeps coherent with writes of other processes: the
// ones that keep a file's data in the local page cache.
bool localFileSystem(uint64_t type) {
  switch (type) {
    case 0xEF53:      // ext2, ext3, ext4
    case 0x58465342:  // xfs
    case 0x9123683E:  // btrfs
    case 0x01021994:  // tmpfs
    case 0x858458F6:  // ramfs
    case 0xF2F52010:  // f2fs
    case 0x794C7630:  // overlayfs (over a local one)
    case 0x2FC12FC1:  // zfs
    case 0xCA451A4E:  // bcachefs
    case 0x3153464A:  // jfs
    case 0x52654973:  // reiserfs
    case 0x4D44:      // vfat
    case 0x2011BAB0:  // exfat
      return true;
    default: return false;
  }
}

size_t pageBytes() {
  static const size_t bytes = size_t(::sysconf(_SC_PAGESIZE));
  return bytes;
}

// What the SIGBUS handler knows of each view: the addresses of its two pages and whether one
// of them was lost. Lock-free, so that the handler can read it at any moment.
struct Slot {
  std::atomic<uintptr_t> head{0}, tail{0};
  std::atomic<bool> lost{false};
  std::atomic<bool> taken{false};
};
constexpr int kSlots = 64;
Slot gSlots[kSlots];
struct sigaction gPrevious {};

void onSigbus(int sig, siginfo_t* info, void* context) {
  const uintptr_t at = uintptr_t(info->si_addr), page = pageBytes();
  for (Slot& s : gSlots) {
    for (uintptr_t base : {s.head.load(), s.tail.load()}) {
      if (base == 0 || at < base || at >= base + page) continue;
      // A page of the view beyond the file's end: zeros in its place, and the view is lost.
      if (::mmap(reinterpret_cast<void*>(base), page, PROT_READ,
                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) == MAP_FAILED)
        break;
      s.lost.store(true);
      return;
    }
  }
  if ((gPrevious.sa_flags & SA_SIGINFO) && gPrevious.sa_sigaction) {
    gPrevious.sa_sigaction(sig, info, context);
  } else if (!(gPrevious.sa_flags & SA_SIGINFO) && gPrevious.sa_handler != SIG_DFL &&
             gPrevious.sa_handler != SIG_IGN) {
    gPrevious.sa_handler(sig);
  } else {
    // The fault happens again on return, under the disposition there was before.
    ::sigaction(SIGBUS, &gPrevious, nullptr);
  }
}

void installHandler() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction sa {};
    sa.sa_sigaction = onSigbus;
    sa.sa_flags = SA_SIGINFO | SA_NODEFER | SA_ONSTACK;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGBUS, &sa, &gPrevious);
  });
}

const uint8_t* mapPage(int fd, uint64_t offset) {
  void* p = ::mmap(nullptr, pageBytes(), PROT_READ, MAP_SHARED, fd, off_t(offset));
  return p == MAP_FAILED ? nullptr : static_cast<const uint8_t*>(p);
}

void unmapPage(const uint8_t* p) {
  if (p) ::munmap(const_cast<uint8_t*>(p), pageBytes());
}

}  // namespace

void HeaderView::attach(int fd) {
  detach();
  struct statfs sf {};
  if (fd < 0 || ::fstatfs(fd, &sf) != 0) return;
  fsType_ = uint64_t(sf.f_type);
  if (!localFileSystem(fsType_)) {
    kind_ = Kind::ReadEachAccess;
    return;
  }
  for (int i = 0; i < kSlots && slot_ < 0; ++i) {
    bool expected = false;
    if (gSlots[i].taken.compare_exchange_strong(expected, true)) slot_ = i;
  }
  if (slot_ < 0) return;  // too many views at once: this file reads its header
  installHandler();
  fd_ = fd;
  head_ = tail_ = mapPage(fd, 0);
  if (!head_) {
    detach();
    return;
  }
  gSlots[slot_].lost.store(false);
  gSlots[slot_].head.store(uintptr_t(head_));
  lost_ = &gSlots[slot_].lost;
  kind_ = Kind::Mapped;
}

void HeaderView::detach() {
  if (slot_ >= 0) {
    gSlots[slot_].head.store(0);
    gSlots[slot_].tail.store(0);
  }
  if (tail_ != head_) unmapPage(tail_);
  unmapPage(head_);
  head_ = tail_ = nullptr;
  tailOffset_ = tailEnd_ = 0;
  if (slot_ >= 0) {
    gSlots[slot_].lost.store(false);
    gSlots[slot_].taken.store(false);
  }
  slot_ = -1;
  lost_ = nullptr;
  fd_ = -1;
  kind_ = Kind::Off;
}

std::string HeaderView::describe(int fd) {
  struct statfs sf {};
  if (fd < 0 || ::fstatfs(fd, &sf) != 0) return "read at every access";
  char text[96];
  std::snprintf(text, sizeof text,
                localFileSystem(uint64_t(sf.f_type))
                    ? "through a mapping (local file system %#llx)"
                    : "read at every access (network file system %#llx)",
                (unsigned long long)uint64_t(sf.f_type));
  return text;
}

bool HeaderView::copyHeader(uint8_t* into) const {
  if (!usable()) return false;
  std::memcpy(into, head_, kBytes);
  return usable();
}

bool HeaderView::mapTail(uint64_t end) {
  if (!usable() || end < kBytes) return false;
  const uint64_t offset = (end - 1) & ~uint64_t(pageBytes() - 1);
  if (offset == 0) {
    if (tail_ != head_) {
      gSlots[slot_].tail.store(0);
      unmapPage(tail_);
    }
    tail_ = head_;
  } else if (tail_ == head_ || offset != tailOffset_) {
    if (tail_ != head_) {
      gSlots[slot_].tail.store(0);
      unmapPage(tail_);
    }
    tail_ = head_;
    const uint8_t* p = mapPage(fd_, offset);
    if (!p) return false;
    tail_ = p;
    gSlots[slot_].tail.store(uintptr_t(p));
  }
  tailOffset_ = offset;
  tailEnd_ = end;
  return true;
}

void HeaderView::remap() {
  if (kind_ != Kind::Mapped) return;
  int fd = fd_;
  attach(fd);
}

}  // namespace larkspur

// lkf: a command-line tool for looking inside a Larkspur file.
//
//   lkf info FILE   the header, the regions, pages per size class, compressed pages, the entry
//                   count and the tree depth
//
// The file is opened read-only and deny-none: the tool never writes it, and works beside
// programs that have it open. A file with a pending log is shown as the log leaves it (read
// through the log; the log is not applied).
//
// Exit status: 0 success; 1 bad usage, a file that cannot be opened or is not a Larkspur file,
// or a structure fault found by the walk; 3 a damaged page that the engine refuses to read
// (its internal error, "Internal error : lkfbt line N", is shown after the file name).
#include <sys/stat.h>

#include <cstdio>
#include <iostream>
#include <string>

#include "driver/lkfbt/tree_walk.h"
#include "driver/pagefile/access.h"
#include "driver/pagefile/page_file.h"
#include "platform/os/disk_file.h"
#include "platform/os/fatal.h"

namespace {

using larkspur::Header;
using larkspur::PageFile;

constexpr const char* kUsage = "usage: lkf info FILE\n";

int usage() {
  std::cerr << kUsage;
  return 1;
}

int fail(const std::string& file, const std::string& what) {
  std::cerr << "lkf: " << file << ": " << what << "\n";
  return 1;
}

// The engine's open errors in the tool's words.
std::string openError(int rc) {
  switch (rc) {
    case platform::OsError::FileNotFound: return "No such file";
    case platform::OsError::PathNotFound: return "No such directory";
    case platform::OsError::AccessDenied: return "Permission denied";
    case platform::OsError::SharingViolation: return "Opened exclusively by another program";
    case platform::OsError::TooManyOpenFiles: return "Too many open files";
    case 36: return "not a Larkspur file";
    default: return "cannot open (error " + std::to_string(rc) + ")";
  }
}

std::string hex32(uint32_t v) {
  char b[16];
  std::snprintf(b, sizeof b, "0x%08X", v);
  return b;
}

void row(const char* label, const std::string& value) {
  std::printf("%-18s%s\n", label, value.c_str());
}

int info(const std::string& file) {
  struct stat st;
  if (::stat(file.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return fail(file, "is a directory");
    // The engine takes an empty file for a new one; to a person looking at it, it holds no
    // Larkspur file yet.
    if (st.st_size == 0) return fail(file, "not a Larkspur file (empty)");
  }

  // A damaged header or page ends the process with the engine's internal error: say which
  // file, and keep what was printed so far.
  platform::setFatalDisplay([file](int, const std::string& message) {
    std::fflush(stdout);
    std::fprintf(stderr, "lkf: %s: damaged: %s\n", file.c_str(), message.c_str());
  });

  PageFile pf;
  if (int rc = pf.open(file, "", platform::OpenMode::Read | platform::OpenMode::DenyNone))
    return fail(file, openError(rc));

  larkspur::Access access(pf, false);
  if (!access.valid()) return fail(file, "not a Larkspur file");

  // The header as it lies on disk: only it tells whether a log is pending. Everything else is
  // shown from the header the engine works with, which a pending log replaces.
  Header disk;
  size_t got = pf.disk().read(0, disk.bytes, larkspur::kHeaderSize);
  if (got != larkspur::kHeaderSize || !disk.magicOk()) return fail(file, "not a Larkspur file");
  bool pending = disk.committedEnd() != disk.logEnd();
  const Header& h = pf.header();

  std::printf("%s\n", file.c_str());
  row("file size", std::to_string(pf.disk().length()) + " bytes");
  row("header size", std::to_string(disk.bytes[4] | disk.bytes[5] << 8) + " bytes");
  row("committed end", std::to_string(disk.committedEnd()));
  if (pending)
    row("log end", std::to_string(disk.logEnd()) + " (a log is pending: " +
                       std::to_string(int64_t(disk.logEnd()) - int64_t(disk.committedEnd())) +
                       " bytes; shown below as the log leaves the file)");
  else
    row("log end", std::to_string(disk.logEnd()) + " (no log pending)");
  char magic[5] = {char(disk.bytes[14]), char(disk.bytes[15]), char(disk.bytes[16]),
                   char(disk.bytes[17]), 0};
  row("magic", magic);
  row("last number", std::to_string(h.lastNumber()) + " (" + hex32(h.lastNumber()) + ")");
  row("change count", std::to_string(h.changeCount()) +
                          (h.changeCount() == 0 ? " (never committed: no root page yet)" : ""));
  row("root page", h.changeCount() == 0 ? std::string("none") : std::to_string(h.root()));
  std::fflush(stdout);

  auto stats = larkspur::lkfbt::walkTree(pf);

  std::printf("regions           class     start       end     pages   in tree\n");
  for (int k = 1; k <= larkspur::kMaxClass; ++k) {
    int64_t s = h.start(k), e = h.end(k);
    if (s == e && stats.pagesPerClass[k] == 0) continue;
    std::printf("                  %5d %9lld %9lld %9lld %9llu\n", k, (long long)s, (long long)e,
                (long long)((e - s) / k), (unsigned long long)stats.pagesPerClass[k]);
  }
  uint64_t onDisk = 0;
  for (int k = 1; k <= larkspur::kMaxClass; ++k) onDisk += stats.pagesPerClass[k];
  row("pages", std::to_string(onDisk));
  row("compressed pages", std::to_string(stats.compressedPages));
  row("entries", std::to_string(stats.entries) + " (leaf entries, the minimum entry included)");
  row("tree depth", std::to_string(stats.depth));
  std::fflush(stdout);
  access.end();
  pf.close();
  if (!stats.fault.empty()) return fail(file, "damaged: " + stats.fault);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::string(argv[1]) == "-h" || std::string(argv[1]) == "--help")) {
    std::cout << kUsage;
    return 0;
  }
  if (argc < 2) return usage();
  std::string command = argv[1];
  if (command == "info") {
    if (argc != 3) return usage();
    return info(argv[2]);
  }
  std::cerr << "lkf: unknown command \"" << command << "\"\n";
  return usage();
}

// Writes the seed corpus of lkf_open_fuzz: small files made by the engine itself.
//   make_corpus DIR
// Every seed is checked after it is written (it opens, its tree walks clean, it has the shape
// it is meant to have), so a change of the engine that breaks a seed is noticed here.
//
// The fuzz target opens every input read-only, and also read/write when bit 0 of the first
// byte is set (that byte is the low byte of the header's home offset, which nothing reads):
// the "-rw" seeds have that bit set.
#include <cstdio>
#include <filesystem>
#include <string>

#include "driver/lkfbt/tree_walk.h"
#include "tools/sample_files.h"

namespace {

using lkfsample::Shape;

struct Expect {
  int depth;        // tree depth, 0: any
  bool compressed;  // at least one compressed page
  bool pending;     // a log is pending
};

bool check(const std::string& path, const Expect& e) {
  std::string bytes = lkfsample::readBytes(path);
  if (lkfsample::logPending(bytes) != e.pending) {
    std::fprintf(stderr, "make_corpus: %s: pending log %s\n", path.c_str(),
                 e.pending ? "missing" : "unexpected");
    return false;
  }
  larkspur::PageFile pf;
  if (int rc = pf.open(path, "", platform::OpenMode::Read | platform::OpenMode::DenyNone)) {
    std::fprintf(stderr, "make_corpus: %s: open failed with %d\n", path.c_str(), rc);
    return false;
  }
  larkspur::Access a(pf, false);
  auto stats = larkspur::lkfbt::walkTree(pf);
  a.end();
  pf.close();
  bool ok = stats.fault.empty() && (e.depth == 0 || stats.depth == e.depth) &&
            (stats.compressedPages > 0) == e.compressed;
  std::fprintf(
      ok ? stdout : stderr, "%s %s: %zu bytes, %llu entries, depth %d, %llu compressed%s\n",
      ok ? "wrote" : "make_corpus: wrong seed", path.c_str(), bytes.size(),
      (unsigned long long)stats.entries, stats.depth, (unsigned long long)stats.compressedPages,
      stats.fault.empty() ? "" : (", fault: " + stats.fault).c_str());
  return ok && lkfsample::readBytes(path) == bytes;  // reading left the file as it was
}

// `from` with bit 0 of its first byte set, written to `to`: the fuzz target opens it read/write
// too.
void rwTwin(const std::string& from, const std::string& to) {
  std::string bytes = lkfsample::readBytes(from);
  bytes[0] = char(bytes[0] | 1);
  lkfsample::writeBytes(to, bytes);
  std::printf("wrote %s\n", to.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_corpus DIR\n");
    return 1;
  }
  namespace fs = std::filesystem;
  fs::path dir = argv[1];
  fs::create_directories(dir);
  auto at = [&](const char* name) { return (dir / name).string(); };
  bool ok = true;

  // A new file after its first commit: the header and a root holding the minimum entry.
  ok &= lkfsample::writeFile(at("empty.lkf"), Shape{}) == 0 &&
        check(at("empty.lkf"), {1, false, false});
  rwTwin(at("empty.lkf"), at("empty-rw.lkf"));

  // A few hundred entries: two leaves below a root, stored uncompressed.
  ok &= lkfsample::writeFile(at("tree2.lkf"), Shape{300, 8, 6, false}) == 0 &&
        check(at("tree2.lkf"), {2, false, false});

  // Data of repeated bytes: compressed pages.
  ok &= lkfsample::writeFile(at("compressed.lkf"), Shape{80, 8, 40, true}) == 0 &&
        check(at("compressed.lkf"), {0, true, false});

  // A pending log: the second commit stopped before its first page went home, and one that
  // stopped after it. The read/write open of these replays the log.
  for (int home : {0, 1}) {
    std::string name = home ? "pending-log-partial-rw.lkf" : "pending-log-rw.lkf";
    ok &= lkfsample::writeFile(at(name.c_str()), Shape{40, 8, 40, true}) == 0 &&
          lkfsample::cutDuringSecondPass(at(name.c_str()), Shape{200, 8, 8, false, 40}, home) &&
          check(at(name.c_str()), {2, true, true});
    rwTwin(at(name.c_str()), at(name.c_str()));
  }

  // Not Larkspur files: too short, and the wrong magic.
  lkfsample::writeBytes(at("short.bin"), std::string(100, '\x5a'));
  std::string wrong = lkfsample::readBytes(at("empty.lkf"));
  wrong[15] = 'a';
  lkfsample::writeBytes(at("wrong-magic.bin"), wrong);
  std::printf("wrote %s, %s\n", at("short.bin").c_str(), at("wrong-magic.bin").c_str());
  return ok ? 0 : 1;
}

// ANSI/OEM conversion tables read from iconv.
//
// Each byte 0x80-0xFF is converted on its own. A byte counts as having a counterpart only when
// iconv converts it completely, reversibly (no irreversible conversion reported) and into
// exactly one byte that is itself 0x80 or above; anything else gets the replacement. The last
// condition keeps ASCII a fixed point of both maps, so that the entries that are not the
// replacement are exact inverses of each other and nothing outside ASCII lands on an ASCII byte.
#include "platform/os/code_page.h"

#include <iconv.h>

namespace platform {
namespace {

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

// Converts the single byte `in` with `cd`; true with the result in `out` when it gives exactly
// one byte without loss.
bool convertOne(iconv_t cd, uint8_t in, uint8_t& out) {
  char inBuf[1] = {static_cast<char>(in)};
  char outBuf[8];
  char* inPtr = inBuf;
  size_t inLeft = sizeof inBuf;
  char* outPtr = outBuf;
  size_t outLeft = sizeof outBuf;

  iconv(cd, nullptr, nullptr, nullptr, nullptr);  // initial state, whatever the last byte did
  size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
  bool ok = rc == 0 && inLeft == 0;
  // Flush any pending shift state; a stateless set writes nothing here.
  if (ok && iconv(cd, nullptr, nullptr, &outPtr, &outLeft) == static_cast<size_t>(-1)) ok = false;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);

  if (!ok || outPtr - outBuf != 1) return false;
  out = static_cast<uint8_t>(outBuf[0]);
  return true;
}

void fillMap(iconv_t cd, std::array<uint8_t, 256>& map) {
  for (unsigned b = 0; b < 0x80; ++b) map[b] = static_cast<uint8_t>(b);
  for (unsigned b = 0x80; b < 0x100; ++b) {
    uint8_t out = 0;
    bool mapped = convertOne(cd, static_cast<uint8_t>(b), out) && out >= 0x80;
    map[b] = mapped ? out : kCodePageReplacement;
  }
}

// Replaces every entry of `map` that `back` does not take home again, so that a round trip
// never turns one character into another. Through Unicode the two directions of iconv agree and
// this changes nothing; it guards the invariant against a converter pair that does not.
void keepOnlyInverses(std::array<uint8_t, 256>& map, const std::array<uint8_t, 256>& back) {
  for (unsigned b = 0x80; b < 0x100; ++b) {
    if (map[b] != kCodePageReplacement && back[map[b]] != b) map[b] = kCodePageReplacement;
  }
}

void fillIdentity(std::array<uint8_t, 256>& map) {
  for (unsigned b = 0; b < 0x100; ++b) map[b] = static_cast<uint8_t>(b);
}

const CodePageTables& tables() {
  static const CodePageTables t = buildCodePageTables("CP1252", "CP437");
  return t;
}

void apply(const std::array<uint8_t, 256>& map, uint8_t* text, size_t len) {
  for (size_t i = 0; i < len; ++i) text[i] = map[text[i]];
}

}  // namespace

CodePageTables buildCodePageTables(const char* ansiSet, const char* oemSet) {
  CodePageTables t;
  // iconv_open takes (to, from).
  iconv_t toOem = iconv_open(oemSet, ansiSet);
  iconv_t toAnsi = iconv_open(ansiSet, oemSet);
  if (toOem == kNoConverter || toAnsi == kNoConverter) {
    // Both directions or neither: half a conversion would turn text into something else on
    // every round trip.
    t.available = false;
    fillIdentity(t.toOem);
    fillIdentity(t.toAnsi);
  } else {
    t.available = true;
    fillMap(toOem, t.toOem);
    fillMap(toAnsi, t.toAnsi);
    keepOnlyInverses(t.toOem, t.toAnsi);
    keepOnlyInverses(t.toAnsi, t.toOem);
  }
  if (toOem != kNoConverter) iconv_close(toOem);
  if (toAnsi != kNoConverter) iconv_close(toAnsi);
  return t;
}

void ansiToOem(uint8_t* text, size_t len) { apply(tables().toOem, text, len); }

void oemToAnsi(uint8_t* text, size_t len) { apply(tables().toAnsi, text, len); }

bool codePagesAvailable() { return tables().available; }

}  // namespace platform

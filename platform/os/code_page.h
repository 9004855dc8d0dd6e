// ANSI/OEM text conversion for tables that store their text in the OEM character set.
//
// The ANSI set is Windows code page 1252, the OEM set is code page 437. Both conversions work in
// place and byte for byte: one byte in, one byte out, so a record's fixed-length text fields and
// a memo's stored length never change.
//
// Invariants:
//  - Bytes 0x00-0x7F are unchanged in both directions.
//  - A byte whose character exists in the other set becomes that character's byte there, and
//    converting it back gives the original byte (oemToAnsi(ansiToOem(b)) == b, and the same the
//    other way round).
//  - A byte with no counterpart in the other set (a box-drawing character of the OEM set, the
//    euro sign or the curly quotes of the ANSI set, a byte the ANSI set leaves undefined)
//    becomes kCodePageReplacement ('?'). No transliteration is attempted: the replacement is the
//    same on every machine and in every locale, so every process using a file stores the same
//    bytes for the same text.
//  - The mapping comes from the system's iconv (the CP1252 and CP437 converters), read once into
//    two 256-entry tables the first time a conversion is asked for (thread-safe); converting a
//    buffer is a table look-up per byte and never calls iconv.
//  - When iconv cannot open the converters (a minimal system without the gconv modules) both
//    tables are the identity: text is stored as it is given, and codePagesAvailable() is false
//    so the runtime can warn. Such a system reads back what it wrote, but not the accented
//    characters written by a system with the converters.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace platform {

// What a character with no counterpart in the other set becomes.
constexpr uint8_t kCodePageReplacement = '?';

// Converts `len` bytes of ANSI text to OEM, in place. `text` may be null when `len` is 0.
void ansiToOem(uint8_t* text, size_t len);
// Converts `len` bytes of OEM text to ANSI, in place. `text` may be null when `len` is 0.
void oemToAnsi(uint8_t* text, size_t len);

// True when the conversion tables came from iconv; false when iconv could not open the
// converters and both conversions are the identity.
bool codePagesAvailable();

// The two byte maps. ansiToOem and oemToAnsi use the tables built once from "CP1252" and
// "CP437"; building them from other names is for tests and tools.
struct CodePageTables {
  bool available = false;             // false: iconv failed to open a converter, identity maps
  std::array<uint8_t, 256> toOem{};   // ANSI byte -> OEM byte
  std::array<uint8_t, 256> toAnsi{};  // OEM byte -> ANSI byte
};
// Builds the maps between the iconv character sets `ansiSet` and `oemSet` by converting each
// byte on its own, with the rules above.
CodePageTables buildCodePageTables(const char* ansiSet, const char* oemSet);

}  // namespace platform

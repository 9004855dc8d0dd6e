// Byte strings of the engine: keys, entries and record images are held in std::string, and
// the tree takes them as unsigned bytes.
#pragma once
#include <cstdint>
#include <string>

namespace larkspur {

using Bytes = std::string;

inline const uint8_t* bytePtr(const std::string& s) {
  return reinterpret_cast<const uint8_t*>(s.data());
}

}  // namespace larkspur

// OwnerCipher: the keyed bijection on 64-byte blocks used for files opened with an owner
// string. A 64-byte key schedule is derived from the owner string with a key-derivation
// function; each block is a four-round Feistel network over two 32-byte halves whose round
// function is keyed BLAKE2b. The owner string itself is never kept, logged or printed.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

class OwnerCipher {
 public:
  static constexpr size_t kBlock = 64;
  // Derives the key schedule (Argon2id, interactive limits: about 0.1 s and 64 MiB once per
  // open). Throws std::bad_alloc when the derivation cannot get its memory.
  explicit OwnerCipher(const std::string& owner);
  // Wipes the key schedule.
  ~OwnerCipher();
  OwnerCipher(const OwnerCipher&) = delete;
  OwnerCipher& operator=(const OwnerCipher&) = delete;
  // Transform `len` bytes (a multiple of 64) in place. Every block is transformed alike,
  // whatever its offset, so a logged page image copied home byte for byte stays readable.
  void encrypt(uint8_t* data, size_t len) const;
  void decrypt(uint8_t* data, size_t len) const;

 private:
  uint8_t schedule_[64];
};

}  // namespace platform

// The owner-string cipher.
//
// Key schedule: 64 bytes of Argon2id (libsodium crypto_pwhash, interactive limits) over the
// owner string. The salt is a constant of the engine, not a value per file: the file header has
// no room for a salt, and every process that opens a file with the same owner string must arrive
// at the same schedule without reading anything first. The cost of a fixed salt is that one
// precomputed guess list serves against every file of this engine; the memory-hard derivation
// is what makes each guess expensive.
//
// Block transform: a four-round Feistel network over the two 32-byte halves L and R of a 64-byte
// block. Round i (0..3): R ^= BLAKE2b-256(key = schedule, message = L || i), then swap L and R.
// With a keyed pseudo-random round function four rounds give a strong pseudo-random permutation
// of the block. Decryption runs the rounds backwards. Every block is transformed alike whatever
// its offset, so equal plain blocks give equal cipher blocks; the format needs that (a logged
// page image is copied home byte for byte), and it offers no integrity either.
#include "platform/os/owner_cipher.h"

#include <sodium.h>

#include <cstring>
#include <new>

#include "platform/os/fatal.h"

namespace platform {
namespace {

constexpr size_t kHalf = OwnerCipher::kBlock / 2;
constexpr int kRounds = 4;

// Fixed salt of the key derivation (see the top of this file for why it is not per file).
constexpr unsigned char kSalt[crypto_pwhash_SALTBYTES] = {
    0x4c, 0x6b, 0x53, 0x70, 0x75, 0x72, 0x2d, 0x6f, 0x77, 0x6e, 0x65, 0x72, 0x2d, 0x6b, 0x64, 0x31};
static_assert(sizeof(kSalt) == 16);

void initSodium() {
  // sodium_init is safe to call more than once and from several threads.
  static const int rc = sodium_init();
  if (rc < 0) fatalExit(1, "cryptographic library failed to initialise");
}

// R ^= F_round(L).
void roundXor(const uint8_t* schedule, const uint8_t* left, uint8_t* right, uint8_t round) {
  uint8_t msg[kHalf + 1];
  std::memcpy(msg, left, kHalf);
  msg[kHalf] = round;
  uint8_t f[kHalf];
  crypto_generichash(f, sizeof f, msg, sizeof msg, schedule, 64);
  for (size_t i = 0; i < kHalf; ++i) right[i] ^= f[i];
  sodium_memzero(f, sizeof f);
  sodium_memzero(msg, sizeof msg);
}

void swapHalves(uint8_t* block) {
  uint8_t tmp[kHalf];
  std::memcpy(tmp, block, kHalf);
  std::memmove(block, block + kHalf, kHalf);
  std::memcpy(block + kHalf, tmp, kHalf);
  sodium_memzero(tmp, sizeof tmp);
}

}  // namespace

static_assert(64 <= crypto_generichash_KEYBYTES_MAX, "the schedule keys BLAKE2b directly");

OwnerCipher::OwnerCipher(const std::string& owner) {
  initSodium();
  if (crypto_pwhash(schedule_, sizeof schedule_, owner.data(), owner.size(), kSalt,
                    crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE,
                    crypto_pwhash_ALG_ARGON2ID13) != 0) {
    // With these fixed parameters the only failure is running out of memory.
    sodium_memzero(schedule_, sizeof schedule_);
    throw std::bad_alloc();
  }
}

OwnerCipher::~OwnerCipher() { sodium_memzero(schedule_, sizeof schedule_); }

void OwnerCipher::encrypt(uint8_t* data, size_t len) const {
  for (size_t off = 0; off + kBlock <= len; off += kBlock) {
    uint8_t* b = data + off;
    for (int i = 0; i < kRounds; ++i) {
      roundXor(schedule_, b, b + kHalf, static_cast<uint8_t>(i));
      swapHalves(b);
    }
  }
}

void OwnerCipher::decrypt(uint8_t* data, size_t len) const {
  for (size_t off = 0; off + kBlock <= len; off += kBlock) {
    uint8_t* b = data + off;
    for (int i = kRounds - 1; i >= 0; --i) {
      swapHalves(b);
      roundXor(schedule_, b, b + kHalf, static_cast<uint8_t>(i));
    }
  }
}

}  // namespace platform

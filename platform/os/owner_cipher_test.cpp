#include "platform/os/owner_cipher.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace platform {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes blocks(size_t count, uint8_t seed) {
  Bytes b(count * OwnerCipher::kBlock);
  for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(seed * 31 + i * 13);
  return b;
}

Bytes block(const Bytes& b, size_t i) {
  return Bytes(b.begin() + i * OwnerCipher::kBlock, b.begin() + (i + 1) * OwnerCipher::kBlock);
}

// One key derivation per owner for the whole suite: it costs about a tenth of a second.
class OwnerCipherTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    alice_ = new OwnerCipher("alice");
    bob_ = new OwnerCipher("bob");
  }
  static void TearDownTestSuite() {
    delete alice_;
    delete bob_;
  }
  static OwnerCipher* alice_;
  static OwnerCipher* bob_;
};
OwnerCipher* OwnerCipherTest::alice_ = nullptr;
OwnerCipher* OwnerCipherTest::bob_ = nullptr;

TEST_F(OwnerCipherTest, DecryptUndoesEncrypt) {
  const Bytes plain = blocks(8, 1);
  Bytes b = plain;
  alice_->encrypt(b.data(), b.size());
  EXPECT_NE(b, plain);
  alice_->decrypt(b.data(), b.size());
  EXPECT_EQ(b, plain);

  // And the other way round: it is a bijection, not only a one-way scramble.
  b = plain;
  alice_->decrypt(b.data(), b.size());
  alice_->encrypt(b.data(), b.size());
  EXPECT_EQ(b, plain);
}

TEST_F(OwnerCipherTest, EveryBlockIsTransformedAloneAndAlike) {
  // Block 2 repeats block 0; the others all differ.
  Bytes plain = blocks(4, 2);
  std::copy_n(plain.begin(), OwnerCipher::kBlock, plain.begin() + 2 * OwnerCipher::kBlock);
  Bytes all = plain;
  alice_->encrypt(all.data(), all.size());
  EXPECT_EQ(block(all, 0), block(all, 2)) << "the transform must not depend on the position";
  EXPECT_NE(block(all, 0), block(all, 1));
  EXPECT_NE(block(all, 1), block(all, 3));

  Bytes one = block(plain, 3);
  alice_->encrypt(one.data(), one.size());
  EXPECT_EQ(one, block(all, 3));
}

TEST_F(OwnerCipherTest, OneChangedBitChangesBothHalves) {
  // A Feistel network with too few rounds would leave one half of the output unchanged.
  for (size_t bit : {0u, 255u, 256u, 511u}) {
    Bytes a = blocks(1, 3), b = a;
    b[bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
    alice_->encrypt(a.data(), a.size());
    alice_->encrypt(b.data(), b.size());
    const size_t half = OwnerCipher::kBlock / 2;
    EXPECT_FALSE(std::equal(a.begin(), a.begin() + half, b.begin())) << "bit " << bit;
    EXPECT_FALSE(std::equal(a.begin() + half, a.end(), b.begin() + half)) << "bit " << bit;
  }
}

TEST_F(OwnerCipherTest, TheScheduleDependsOnlyOnTheOwner) {
  const Bytes plain = blocks(2, 4);
  Bytes a = plain, again = plain, other = plain, prefix = plain;
  alice_->encrypt(a.data(), a.size());
  OwnerCipher("alice").encrypt(again.data(), again.size());
  bob_->encrypt(other.data(), other.size());
  OwnerCipher("alic").encrypt(prefix.data(), prefix.size());
  EXPECT_EQ(a, again);
  EXPECT_NE(a, other);
  EXPECT_NE(a, prefix);
}

}  // namespace
}  // namespace platform

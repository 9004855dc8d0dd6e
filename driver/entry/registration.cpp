#include "driver/entry/registration.h"

#include <array>
#include <string_view>

namespace larkspur {
namespace {

using Image = std::array<unsigned char, kRegistrationSize>;

constexpr std::string_view kNotice = "Plateboard team records storage engine";

constexpr unsigned char kOperations[] = {
    1,  4,  2,  5,  3,  6,  52, 14, 7,  8,  9,  10, 11, 12, 57, 13, 29, 15, 16, 17, 18, 19,
    20, 21, 22, 23, 24, 65, 25, 26, 27, 28, 61, 62, 31, 30, 54, 32, 33, 66, 67, 36, 37, 38,
    63, 64, 40, 60, 41, 42, 43, 44, 47, 45, 46, 48, 49, 56, 50, 58, 34, 75, 76, 77, 78, 79};
constexpr unsigned char kTypes[] = {1, 2, 3, 6, 7, 8, 9, 10, 18, 19, 20, 21, 26, 22, 23, 0};
constexpr std::string_view kSubFunctions[] = {"REGISTER", "IMPORTFILE", "FREEFILE",
                                              "VALIDATEFILE"};

static_assert(sizeof kOperations == 66);
static_assert(sizeof kTypes == 16);
// Every text leaves at least one zero byte in its area.
static_assert(kNotice.size() < 41);

constexpr void putText(Image& img, size_t at, std::string_view s) {
  for (size_t i = 0; i < s.size(); ++i) img[at + i] = static_cast<unsigned char>(s[i]);
}

constexpr void putU16(Image& img, size_t at, uint16_t v) {
  img[at] = static_cast<unsigned char>(v & 0xFF);
  img[at + 1] = static_cast<unsigned char>(v >> 8);
}

constexpr void putU32(Image& img, size_t at, uint32_t v) {
  putU16(img, at, static_cast<uint16_t>(v & 0xFFFF));
  putU16(img, at + 2, static_cast<uint16_t>(v >> 16));
}

constexpr Image buildImage() {
  namespace O = RegistrationOffset;
  Image img{};  // every area is zero-padded
  putText(img, O::DriverName, "LARKSPUR");
  putText(img, O::FileName, "LKFDRV16.DLL");
  putText(img, O::Notice, kNotice);
  putText(img, O::Description, "Larkspur (LKF) Driver 1.00");
  putU32(img, O::Entry, kEntryOrdinal);

  size_t at = O::Capabilities;
  for (unsigned char b : {0xBF, 0xEF, 0xBD, 0x00, 0x00, 0x00}) img[at++] = b;
  for (uint16_t v : {0xFFFA, 0x00F9, 0x04FA, 0xFFF0, 0xFA00, 25, 33, 34, 106}) {
    putU16(img, at, v);
    at += 2;
  }
  // then 12 zero bytes, already zero

  putU32(img, O::OperationListAt, O::Operations);
  at = O::Operations;
  img[at++] = sizeof kOperations - 1;
  for (unsigned char c : kOperations) img[at++] = c;
  img[at++] = sizeof kTypes - 1;
  for (unsigned char c : kTypes) img[at++] = c;
  for (std::string_view s : kSubFunctions) {
    putText(img, at, s);
    at += s.size() + 1;
  }
  return img;
}

constexpr Image kImage = buildImage();

constexpr size_t subFunctionBytes() {
  size_t n = 0;
  for (std::string_view s : kSubFunctions) n += s.size() + 1;
  return n;
}
static_assert(RegistrationOffset::Operations + 1 + sizeof kOperations ==
              RegistrationOffset::Types);
static_assert(RegistrationOffset::Types + 1 + sizeof kTypes == RegistrationOffset::SubFunctions);
static_assert(RegistrationOffset::SubFunctions + subFunctionBytes() == kRegistrationSize);

}  // namespace
}  // namespace larkspur

// The exported array is written out element by element from the image built above, so that it
// is a constant with C linkage, initialised before any code runs.
#define LKF_B1(i) larkspur::kImage[(i)]
#define LKF_B4(i) LKF_B1(i), LKF_B1((i) + 1), LKF_B1((i) + 2), LKF_B1((i) + 3)
#define LKF_B16(i) LKF_B4(i), LKF_B4((i) + 4), LKF_B4((i) + 8), LKF_B4((i) + 12)
#define LKF_B64(i) LKF_B16(i), LKF_B16((i) + 16), LKF_B16((i) + 32), LKF_B16((i) + 48)
#define LKF_B256(i) LKF_B64(i), LKF_B64((i) + 64), LKF_B64((i) + 128), LKF_B64((i) + 192)

static_assert(larkspur::kRegistrationSize == 256 + 16 + 4);
extern "C" const unsigned char LKF_DRVREG[larkspur::kRegistrationSize] = {
    LKF_B256(0), LKF_B16(256), LKF_B4(272)};

#undef LKF_B256
#undef LKF_B64
#undef LKF_B16
#undef LKF_B4
#undef LKF_B1

/*
 * Assembles, at compile time, the 276-byte image the driver manager reads, and exports it as a
 * plain C array. buildImage starts from zeros, writes the fixed-offset texts and numbers, then
 * appends the two counted lists and the sub-function names one after another. The static
 * assertions tie the lengths of those lists to the offsets published in the contract, so a changed
 * list stops the build instead of shifting what follows it. Nothing is computed at run time.
 */
#include "larkspur/contract.h"

#include <array>
#include <string_view>

namespace larkspur {
namespace {

using Image = std::array<unsigned char, kRegistrationSize>;

constexpr std::string_view kNotice = "Plateboard team records storage engine";

// The accepted operation codes, in the order the record lists them.
constexpr unsigned char kOperations[] = {
    Op::Add,
    Op::Append,
    Op::AtStart,
    Op::BuildIndex,
    Op::RebuildKeys,
    Op::RebuildKey,
    Op::Bytes,
    Op::AtEnd,
    Op::Close,
    Op::Commit,
    Op::Copy,
    Op::Create,
    Op::Delete,
    Op::WouldDuplicate,
    Op::WouldDuplicateKey,
    Op::Empty,
    Op::EndStream,
    Op::FetchByKey,
    Op::FetchRecord,
    Op::FetchKeyRecord,
    Op::Hold,
    Op::HoldFor,
    Op::Lock,
    Op::LockFor,
    Op::BeginTransaction,
    Op::Name,
    Op::Next,
    Op::SkipMemos,
    Op::Open,
    Op::Pack,
    Op::RecordNumber,
    Op::KeyRecordNumber,
    Op::Position,
    Op::KeyPosition,
    Op::Previous,
    Op::Change,
    Op::ChangeRecord,
    Op::Records,
    Op::KeyEntries,
    Op::FetchPosition,
    Op::FetchKeyPosition,
    Op::Release,
    Op::Remove,
    Op::Rename,
    Op::SetRecordOrderFromPosition,
    Op::SetKeyOrderFromPosition,
    Op::RollBack,
    Op::Send,
    Op::SetRecordOrder,
    Op::SetRecordOrderFromKey,
    Op::SetRecordOrderFrom,
    Op::SetKeyOrder,
    Op::SetKeyOrderFromValueAndRecord,
    Op::SetKeyOrderFromValue,
    Op::SetKeyOrderFromRecord,
    Op::Share,
    Op::Skip,
    Op::BeginStream,
    Op::Unlock,
    Op::Watch,
    Op::BuildFilteredIndex,
    Op::BlobRead,
    Op::BlobWrite,
    Op::BlobSize,
    Op::BlobSetProperty,
    Op::BlobGetProperty,
};
// The accepted field type codes, ended by a zero.
constexpr unsigned char kTypes[] = {
    FieldType::Byte,      FieldType::Short,   FieldType::UShort,    FieldType::Long,
    FieldType::ULong,     FieldType::Float4,  FieldType::Float8,    FieldType::Decimal,
    FieldType::String,    FieldType::ZString, FieldType::LString,   FieldType::Refused21,
    FieldType::Refused26, FieldType::Group,   FieldType::Refused23, 0,
};
// The order here is the order in the image, and each name takes its length plus one byte: 9 + 11 +
// 9 + 13 = 42, which fills offsets 234 to 275.
constexpr std::string_view kSubFunctions[] = {SendText::Register, SendText::ImportFile,
                                              SendText::FreeFile, SendText::ValidateFile};

// Adding or removing a code moves the type list and the names, so this number, the offsets and
// kRegistrationSize have to change together.
static_assert(sizeof kOperations == 66);
static_assert(sizeof kTypes == 16);
// Every text leaves at least one zero byte in its area.
static_assert(kNotice.size() < 41);

// Writes no terminator: the zero after a text is there only because the image starts zeroed. The
// length is not checked against the area, so a text that is too long would run into the next one.
constexpr void putText(Image& img, size_t at, std::string_view s) {
  for (size_t i = 0; i < s.size(); ++i) img[at + i] = static_cast<unsigned char>(s[i]);
}

// Low byte first, whatever the byte order of the building machine: 0xFFFA is stored as FA FF.
constexpr void putU16(Image& img, size_t at, uint16_t v) {
  img[at] = static_cast<unsigned char>(v & 0xFF);
  img[at + 1] = static_cast<unsigned char>(v >> 8);
}

// The low half goes first, so 150 becomes 96 00 00 00.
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

  // The 6 single bytes and 9 words take 24 bytes, moving the position from 110 to 134; the 12
  // zeros then reach 146, where OperationListAt begins.
  size_t at = O::Capabilities;
  for (unsigned char b : {0xBF, 0xEF, 0xBD, 0x00, 0x00, 0x00}) img[at++] = b;
  for (uint16_t v : {0xFFFA, 0x00F9, 0x04FA, 0xFFF0, 0xFA00, 25, 33, 34, 106}) {
    putU16(img, at, v);
    at += 2;
  }
  // then 12 zero bytes, already zero

  putU32(img, O::OperationListAt, O::Operations);
  at = O::Operations;
  // The leading byte is one less than the number of bytes that follow: 65 before 66 codes here,
  // and 15 before the 16 type bytes, whose last is the terminator.
  img[at++] = sizeof kOperations - 1;
  for (unsigned char c : kOperations) img[at++] = c;
  img[at++] = sizeof kTypes - 1;
  for (unsigned char c : kTypes) img[at++] = c;
  for (std::string_view s : kSubFunctions) {
    putText(img, at, s);
    // The extra one steps over a byte that is still zero, which ends the name.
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
// Traces the running position of buildImage: 150 + 1 + 66 = 217, 217 + 1 + 16 = 234, and 234 + 42
// = 276.
static_assert(RegistrationOffset::Operations + 1 + sizeof kOperations == RegistrationOffset::Types);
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

// The initialiser below lists exactly this many elements. If the record grew without it, the
// language would silently fill the remaining elements with zeros.
static_assert(larkspur::kRegistrationSize == 256 + 16 + 4);
extern "C" const unsigned char LKF_DRVREG[larkspur::kRegistrationSize] = {LKF_B256(0), LKF_B16(256),
                                                                          LKF_B4(272)};

#undef LKF_B256
#undef LKF_B64
#undef LKF_B16
#undef LKF_B4
#undef LKF_B1

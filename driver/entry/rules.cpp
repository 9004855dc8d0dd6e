/*
 * Holds the state rules as a compile-time table and answers the checks made around each operation.
 * The rows are written by operation name and spread into arrays indexed by code, so a lookup is
 * one bounds test and one read. checkOperation is meant for before an operation and applyRule for
 * after it; both look up the rule and leave the logic to the inline functions in the header.
 * applyOpenMode adds what the open rules cannot express, since those bits depend on the mode word.
 * The state itself stays with the caller.
 */
#include "driver/entry/rules.h"

#include <array>

namespace larkspur {
namespace {

// Short names keep the rows on one line; they combine by OR, so N | F is 0x03 and N | P is 0x05.
constexpr uint16_t N = Action::Notify, F = Action::Discard, P = Action::Positioning;

// The braces in each row fill OperationRule by position, so reordering the members of that struct
// would change the meaning of every row without a compile error.
struct Row {
  uint16_t code;
  OperationRule rule;  // actions, must set, must clear, set / cleared on success, cleared on
                       // failure
};

// One row per operation code.
constexpr Row kRows[] = {
    {Op::Add, {N, 0x41, 0, 0x02, 0, 0}},
    {Op::AtStart, {0, 0x21, 0, 0, 0, 0}},
    {Op::RebuildKeys, {N, 0xC0, 0x04, 0, 0, 0}},
    {Op::Append, {N, 0x41, 0, 0, 0, 0}},
    {Op::BuildIndex, {N, 0x01, 0x04, 0, 0, 0}},
    {Op::RebuildKey, {N, 0xC0, 0x04, 0, 0, 0}},
    {Op::Close, {N | F, 0x01, 0x04, 0, 0x01, 0}},
    {Op::Commit, {N, 0x05, 0, 0, 0x04, 0}},
    {Op::Copy, {N | F, 0, 0x01, 0, 0, 0}},
    {Op::Create, {N | F, 0, 0x01, 0, 0, 0}},
    {Op::Delete, {N, 0x43, 0, 0, 0x02, 0}},
    {Op::WouldDuplicate, {N, 0x41, 0, 0, 0, 0}},
    {Op::Empty, {N, 0xC1, 0x04, 0, 0, 0}},
    {Op::AtEnd, {0, 0x21, 0, 0, 0, 0}},
    {Op::FetchByKey, {N, 0x01, 0, 0x02, 0, 0x02}},
    {Op::FetchRecord, {N, 0x01, 0, 0x02, 0, 0x02}},
    {Op::FetchKeyRecord, {N, 0x01, 0, 0x02, 0, 0x02}},
    {Op::Hold, {N, 0x01, 0, 0, 0, 0}},
    {Op::HoldFor, {N, 0x01, 0, 0, 0, 0}},
    {Op::Lock, {N, 0x01, 0x10, 0x90, 0, 0}},
    {Op::LockFor, {N, 0x01, 0x10, 0x90, 0, 0}},
    {Op::BeginTransaction, {N, 0x01, 0x04, 0x04, 0, 0}},
    {Op::Name, {0, 0, 0, 0, 0, 0}},
    {Op::Next, {N | P, 0x21, 0, 0x02, 0, 0x02}},
    {Op::Open, {N, 0, 0x01, 0x01, 0, 0}},
    {Op::Pack, {N, 0xC0, 0x04, 0, 0x22, 0x22}},
    {Op::RecordNumber, {0, 0x03, 0, 0, 0, 0}},
    {Op::KeyRecordNumber, {0, 0x03, 0, 0, 0, 0}},
    {Op::EndStream, {N, 0x09, 0, 0, 0x08, 0}},
    {Op::Change, {N, 0x43, 0, 0, 0, 0}},
    {Op::Previous, {N | P, 0x21, 0, 0x02, 0, 0x02}},
    {Op::Records, {0, 0x01, 0, 0, 0, 0}},
    {Op::KeyEntries, {0, 0x01, 0, 0, 0, 0}},
    {Op::BuildFilteredIndex, {N, 0x01, 0x04, 0, 0, 0}},
    {Op::Release, {N, 0x01, 0, 0, 0, 0}},
    {Op::Remove, {N | F, 0, 0x01, 0, 0, 0}},
    {Op::Rename, {N | F, 0, 0x01, 0, 0, 0}},
    {Op::RollBack, {N, 0x05, 0, 0, 0x04, 0}},
    {Op::SetRecordOrder, {N | P, 0x01, 0, 0x20, 0, 0x20}},
    {Op::SetRecordOrderFromKey, {N | P, 0x01, 0, 0x20, 0, 0x20}},
    {Op::SetRecordOrderFrom, {N | P, 0x01, 0, 0x20, 0, 0x20}},
    {Op::SetKeyOrder, {N | P, 0x01, 0, 0x20, 0, 0x20}},
    {Op::SetKeyOrderFromValue, {N | P, 0x01, 0, 0x20, 0, 0x20}},
    {Op::SetKeyOrderFromRecord, {N | P, 0x01, 0, 0x20, 0, 0x20}},
    {Op::SetKeyOrderFromValueAndRecord, {N | P, 0x01, 0, 0x20, 0, 0x20}},
    {Op::Share, {N, 0, 0x01, 0x01, 0, 0}},
    {Op::Skip, {N | P, 0x21, 0, 0, 0x02, 0x02}},
    {Op::Unlock, {N, 0x11, 0x04, 0, 0x10, 0}},
    {Op::Bytes, {N, 0x01, 0, 0, 0, 0}},
    {Op::ChangeRecord, {N, 0x41, 0, 0, 0, 0x02}},
    {Op::BeginStream, {N, 0x01, 0x08, 0x08, 0, 0}},
    {Op::WouldDuplicateKey, {N, 0x01, 0, 0, 0, 0}},
    {Op::Watch, {N, 0x01, 0, 0, 0, 0}},
    {Op::Send, {N, 0, 0, 0, 0, 0}},
    {Op::Position, {N, 0x03, 0, 0, 0, 0}},
    {Op::KeyPosition, {N, 0x03, 0, 0, 0, 0}},
    {Op::SetRecordOrderFromPosition, {N | P, 0x01, 0, 0x20, 0, 0x20}},
    {Op::SetKeyOrderFromPosition, {N | P, 0x01, 0, 0x20, 0, 0x20}},
    {Op::SkipMemos, {0, 0x01, 0, 0, 0, 0}},
    {Op::FetchPosition, {N, 0x01, 0, 0x02, 0, 0}},
    {Op::FetchKeyPosition, {N, 0x01, 0, 0x02, 0, 0}},
    {Op::SequenceKey, {0, 0x01, 0, 0, 0, 0}},
    {Op::BlobRead, {N, 0x01, 0, 0, 0, 0}},
    {Op::BlobWrite, {N, 0x01, 0, 0, 0, 0}},
    {Op::BlobSize, {0, 0x01, 0, 0, 0, 0}},
    {Op::BlobSetProperty, {N, 0x01, 0, 0, 0, 0}},
    {Op::BlobGetProperty, {N, 0x01, 0, 0, 0, 0}},
};

struct Table {
  // Needed because a rule may be all zeros, as that of Op::Name is, and must still differ from a
  // code that has no row.
  bool defined[kOperationCodes] = {};
  OperationRule rules[kOperationCodes] = {};
};

// Row order does not matter, but a second row for one code would replace the first. A code of 160
// or more would index outside the arrays, which constant evaluation rejects at build time.
constexpr Table buildTable() {
  Table t;
  for (const Row& r : kRows) {
    t.defined[r.code] = true;
    t.rules[r.code] = r.rule;
  }
  return t;
}

constexpr Table kTable = buildTable();

}  // namespace

const OperationRule* ruleFor(uint16_t code) {
  // The range test comes first so that defined is not read past its end.
  if (code >= kOperationCodes || !kTable.defined[code]) return nullptr;
  // Points into a constant table that lasts as long as the program, so the caller may keep the
  // pointer and does not free it.
  return &kTable.rules[code];
}

// With state 0x41, Delete (0x43) lacks 0x02 and is refused with 33, and Pack (0xC0) lacks 0x80 and
// is refused with 63. With state 0, Pack passes, because its rule does not require 0x01.
CheckResult checkOperation(uint16_t code, uint16_t state) {
  return checkRule(ruleFor(code), state);
}

// For example, Next on state 0x21 gives 0x23 on success and adds N and P. If it fails with 33 on
// state 0x23, the state returns to 0x21 and no action is added.
void applyRule(uint16_t code, bool success, int error, uint16_t& state, uint16_t& actions) {
  applyRuleOf(ruleFor(code), success, error, state, actions);
}

uint16_t applyOpenMode(uint16_t state, uint16_t mode) {
  // Both bits are cleared first so that nothing from an earlier mode survives. Mode 0x42 on state
  // 0x01 then gives 0x41, and mode 0x12 gives 0xC1.
  state &= static_cast<uint16_t>(~(State::WriteAccess | State::Exclusive));
  if (mode & OpenMode::AccessMask) state |= State::WriteAccess;
  // The rule looks at the three sharing bits that the modes use (0x10 to 0x40).
  const uint16_t share = mode & 0x70;
  // The sharing values are compared whole because they are not independent flags: DenyRead (0x30)
  // contains the bits of both DenyAll and DenyWrite.
  if (share == OpenMode::DenyAll || share == OpenMode::DenyWrite || share == OpenMode::DenyRead)
    state |= State::Exclusive;
  return state;
}

}  // namespace larkspur

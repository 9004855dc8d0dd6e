// The state rules every operation is checked against before it runs, and the changes of state an
// operation makes once it has run.
//
// A TableHandle carries state bits (what is true of the table now) and action flags (what the
// entry does after the operation). Each operation code has one rule of six words: the actions it
// adds, the state bits it requires set and clear, the bits it sets and clears when it succeeds,
// and the bits it clears when it fails. An operation code without a rule is not supported.
#pragma once
#include <cstdint>

#include "larkspur/contract.h"

namespace larkspur {

namespace State {
constexpr uint16_t Open = 0x01;
constexpr uint16_t Current = 0x02;      // a record is current
constexpr uint16_t Transaction = 0x04;  // a transaction is active
constexpr uint16_t Stream = 0x08;       // a stream batch is active
constexpr uint16_t TableLock = 0x10;    // this handle holds the table lock
constexpr uint16_t Sequence = 0x20;     // a sequential position has been set
constexpr uint16_t WriteAccess = 0x40;  // opened with write access
constexpr uint16_t Exclusive = 0x80;    // opened so that others cannot write, or table locked
}  // namespace State

namespace Action {
constexpr uint16_t Notify = 0x01;       // N: tell the runtime the file's state changed
constexpr uint16_t Discard = 0x02;      // F: discard the TableHandle after the operation
constexpr uint16_t Positioning = 0x04;  // P: record the code as the last positioning operation
}  // namespace Action

// Operation codes lie in 0 .. kOperationCodes - 1.
constexpr uint16_t kOperationCodes = 160;

struct OperationRule {
  uint16_t actions = 0;
  uint16_t mustSet = 0;
  uint16_t mustClear = 0;
  uint16_t setOnSuccess = 0;
  uint16_t clearOnSuccess = 0;
  uint16_t clearOnFailure = 0;
};

// The rule of `code`, or null when the code has none (it is not supported).
const OperationRule* ruleFor(uint16_t code);

// The outcome of checking an operation against the state: it may run; or it is refused with an
// error code to post; or it is refused silently (error 0: nothing is posted and the call's
// result is -1).
struct CheckResult {
  bool passed = false;
  int error = 0;

  bool silent() const { return !passed && error == 0; }
  bool operator==(const CheckResult&) const = default;
};

// Checks `code` against the state bits. Refusals, in this order:
//   no rule (including any code of 160 or more): 80;
//   a required bit is missing and it is 0x01: 37;
//   a required bit is missing, the table is open: 0x02 or 0x20 missing 33, else 0x80 missing
//     63, else 0x40 missing 5, else silent;
//   (a required bit is missing but the table is not open and 0x01 is not required: passes,
//     without looking at the bits that must be clear);
//   a must-be-clear bit is set: 0x01 52, else 0x04 56, else silent.
// The caller clears the handle's action flags before the operation runs.
CheckResult checkOperation(uint16_t code, uint16_t state);

// Applies the rule of `code` after the operation ran. On success: sets and clears the state
// bits and adds the actions. On failure (`error` is the posted code, 0 for a silent failure):
// clears the failure bits and adds F when `error` is 37, or when the rule has F and `error` is
// not 52. A code without a rule changes nothing, except that error 37 still adds F.
void applyRule(uint16_t code, bool success, int error, uint16_t& state, uint16_t& actions);

// checkOperation and applyRule with the rule of the code already looked up (ruleFor), so that
// one call of the entry looks it up once.
inline CheckResult checkRule(const OperationRule* rule, uint16_t state) {
  if (rule == nullptr) return {false, Result::NotSupported};

  const uint16_t missing = rule->mustSet & ~state;
  if (missing != 0) {
    if (missing & State::Open) return {false, Result::NotOpen};
    if (state & State::Open) {
      if (missing & (State::Current | State::Sequence)) return {false, Result::NoRecord};
      if (missing & State::Exclusive) return {false, Result::ExclusiveRequired};
      if (missing & State::WriteAccess) return {false, Result::AccessDenied};
      return {false, 0};
    }
    // Not open and open not required: the operation opens the file itself.
    return {true, 0};
  }

  const uint16_t present = rule->mustClear & state;
  if (present & State::Open) return {false, Result::AlreadyOpen};
  if (present & State::Transaction) return {false, Result::TransactionActive};
  if (present != 0) return {false, 0};
  return {true, 0};
}

inline void applyRuleOf(const OperationRule* rule, bool success, int error, uint16_t& state,
                        uint16_t& actions) {
  if (success) {
    if (rule == nullptr) return;
    state = static_cast<uint16_t>((state | rule->setOnSuccess) & ~rule->clearOnSuccess);
    actions |= rule->actions;
    return;
  }
  if (rule != nullptr) state = static_cast<uint16_t>(state & ~rule->clearOnFailure);
  if (error == Result::NotOpen ||
      (rule != nullptr && (rule->actions & Action::Discard) && error != Result::AlreadyOpen))
    actions |= Action::Discard;
}

// After a successful open (25, 48) with `mode`: sets 0x40 when the access bits are non-zero and
// clears it otherwise; sets 0x80 when the sharing bits are 0x10, 0x20 or 0x30 and clears it
// otherwise. Other bits are kept.
uint16_t applyOpenMode(uint16_t state, uint16_t mode);

}  // namespace larkspur

#include "driver/entry/rules.h"

#include <array>

namespace larkspur {
namespace {

constexpr uint16_t N = Action::Notify, F = Action::Discard, P = Action::Positioning;

struct Row {
  uint16_t code;
  OperationRule rule;  // actions, must set, must clear, set / cleared on success, cleared on
                       // failure
};

// One row per operation code.
constexpr Row kRows[] = {
    {1, {N, 0x41, 0, 0x02, 0, 0}},           // add
    {2, {0, 0x21, 0, 0, 0, 0}},              // end test
    {3, {N, 0xC0, 0x04, 0, 0, 0}},           // rebuild
    {4, {N, 0x41, 0, 0, 0, 0}},              // append
    {5, {N, 0x01, 0x04, 0, 0, 0}},           // pack
    {6, {N, 0xC0, 0x04, 0, 0, 0}},           // dynamic index
    {7, {N | F, 0x01, 0x04, 0, 0x01, 0}},    // close
    {8, {N, 0x05, 0, 0, 0x04, 0}},           // commit
    {9, {N | F, 0, 0x01, 0, 0, 0}},          // copy
    {10, {N | F, 0, 0x01, 0, 0, 0}},         // create
    {11, {N, 0x43, 0, 0, 0x02, 0}},          // delete
    {12, {N, 0x41, 0, 0, 0, 0}},             // duplicate test
    {13, {N, 0xC1, 0x04, 0, 0, 0}},          // empty
    {14, {0, 0x21, 0, 0, 0, 0}},             // end test
    {15, {N, 0x01, 0, 0x02, 0, 0x02}},       // fetch by key
    {16, {N, 0x01, 0, 0x02, 0, 0x02}},       // fetch by record number
    {17, {N, 0x01, 0, 0x02, 0, 0x02}},       // fetch by position
    {18, {N, 0x01, 0, 0, 0, 0}},             // hold
    {19, {N, 0x01, 0, 0, 0, 0}},             // release
    {20, {N, 0x01, 0x10, 0x90, 0, 0}},       // lock, waiting for ever
    {21, {N, 0x01, 0x10, 0x90, 0, 0}},       // lock, waiting up to s seconds
    {22, {N, 0x01, 0x04, 0x04, 0, 0}},       // begin transaction
    {23, {0, 0, 0, 0, 0, 0}},                // name
    {24, {N | P, 0x21, 0, 0x02, 0, 0x02}},   // step
    {25, {N, 0, 0x01, 0x01, 0, 0}},          // open
    {26, {N, 0xC0, 0x04, 0, 0x22, 0x22}},    // remove
    {27, {0, 0x03, 0, 0, 0, 0}},             // position
    {28, {0, 0x03, 0, 0, 0, 0}},             // record number
    {29, {N, 0x09, 0, 0, 0x08, 0}},          // end stream batch
    {30, {N, 0x43, 0, 0, 0, 0}},             // change
    {31, {N | P, 0x21, 0, 0x02, 0, 0x02}},   // step
    {32, {0, 0x01, 0, 0, 0, 0}},             // count
    {33, {0, 0x01, 0, 0, 0, 0}},             // bytes
    {34, {N, 0x01, 0x04, 0, 0, 0}},          // empty
    {36, {N, 0x01, 0, 0, 0, 0}},             // watch
    {37, {N | F, 0, 0x01, 0, 0, 0}},         // rename
    {38, {N | F, 0, 0x01, 0, 0, 0}},         // remove a file
    {40, {N, 0x05, 0, 0, 0x04, 0}},          // roll back
    {41, {N | P, 0x01, 0, 0x20, 0, 0x20}},   // set a sequence
    {42, {N | P, 0x01, 0, 0x20, 0, 0x20}},
    {43, {N | P, 0x01, 0, 0x20, 0, 0x20}},
    {44, {N | P, 0x01, 0, 0x20, 0, 0x20}},
    {45, {N | P, 0x01, 0, 0x20, 0, 0x20}},
    {46, {N | P, 0x01, 0, 0x20, 0, 0x20}},
    {47, {N | P, 0x01, 0, 0x20, 0, 0x20}},
    {48, {N, 0, 0x01, 0x01, 0, 0}},          // open
    {49, {N | P, 0x21, 0, 0, 0x02, 0x02}},   // skip
    {50, {N, 0x11, 0x04, 0, 0x10, 0}},       // unlock
    {52, {N, 0x01, 0, 0, 0, 0}},             // sequence key
    {54, {N, 0x41, 0, 0, 0, 0x02}},          // change by number
    {56, {N, 0x01, 0x08, 0x08, 0, 0}},       // begin stream batch
    {57, {N, 0x01, 0, 0, 0, 0}},             // duplicate test
    {58, {N, 0x01, 0, 0, 0, 0}},             // skip memos
    {60, {N, 0, 0, 0, 0, 0}},                // driver call with a text
    {61, {N, 0x03, 0, 0, 0, 0}},             // position text
    {62, {N, 0x03, 0, 0, 0, 0}},             // position text
    {63, {N | P, 0x01, 0, 0x20, 0, 0x20}},   // set a sequence
    {64, {N | P, 0x01, 0, 0x20, 0, 0x20}},
    {65, {0, 0x01, 0, 0, 0, 0}},             // skip memos
    {66, {N, 0x01, 0, 0x02, 0, 0}},          // fetch
    {67, {N, 0x01, 0, 0x02, 0, 0}},          // fetch
    {73, {0, 0x01, 0, 0, 0, 0}},             // key of the last set
    {75, {N, 0x01, 0, 0, 0, 0}},             // blob access
    {76, {N, 0x01, 0, 0, 0, 0}},
    {77, {0, 0x01, 0, 0, 0, 0}},
    {78, {N, 0x01, 0, 0, 0, 0}},
    {79, {N, 0x01, 0, 0, 0, 0}},
};

struct Table {
  bool defined[kOperationCodes] = {};
  OperationRule rules[kOperationCodes] = {};
};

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
  if (code >= kOperationCodes || !kTable.defined[code]) return nullptr;
  return &kTable.rules[code];
}

CheckResult checkOperation(uint16_t code, uint16_t state) {
  const OperationRule* rule = ruleFor(code);
  if (rule == nullptr) return {false, RuleError::NotSupported};

  const uint16_t missing = rule->mustSet & ~state;
  if (missing != 0) {
    if (missing & State::Open) return {false, RuleError::NotOpen};
    if (state & State::Open) {
      if (missing & (State::Current | State::Sequence))
        return {false, RuleError::RecordNotAvailable};
      if (missing & State::Exclusive) return {false, RuleError::ExclusiveRequired};
      if (missing & State::WriteAccess) return {false, RuleError::AccessDenied};
      return {false, 0};
    }
    // Not open and open not required: the operation opens the file itself.
    return {true, 0};
  }

  const uint16_t present = rule->mustClear & state;
  if (present & State::Open) return {false, RuleError::AlreadyOpen};
  if (present & State::Transaction) return {false, RuleError::TransactionActive};
  if (present != 0) return {false, 0};
  return {true, 0};
}

void applyRule(uint16_t code, bool success, int error, uint16_t& state, uint16_t& actions) {
  const OperationRule* rule = ruleFor(code);
  if (success) {
    if (rule == nullptr) return;
    state = static_cast<uint16_t>((state | rule->setOnSuccess) & ~rule->clearOnSuccess);
    actions |= rule->actions;
    return;
  }
  if (rule != nullptr) state = static_cast<uint16_t>(state & ~rule->clearOnFailure);
  if (error == RuleError::NotOpen ||
      (rule != nullptr && (rule->actions & Action::Discard) && error != RuleError::AlreadyOpen))
    actions |= Action::Discard;
}

uint16_t applyOpenMode(uint16_t state, uint16_t mode) {
  state &= static_cast<uint16_t>(~(State::WriteAccess | State::Exclusive));
  if (mode & kOpenAccessMask) state |= State::WriteAccess;
  const uint16_t share = mode & kOpenShareMask;
  if (share == 0x10 || share == 0x20 || share == 0x30) state |= State::Exclusive;
  return state;
}

}  // namespace larkspur

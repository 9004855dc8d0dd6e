/*
 * Tests the operation rules from three sides: the table itself, the check made before an
 * operation, and the update made after it. The expected table is a second copy with literal codes
 * and bits written as text, which small parsers turn into words, so a slip in one copy shows up
 * against the other. The check and the update are driven by case tables of code, state and
 * expected outcome. The last tests chain the two functions in the order an entry call needs: check
 * first, then apply with the error the check returned.
 */
#include "driver/entry/rules.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "larkspur/contract.h"

namespace larkspur {
namespace {

// ---- The rule table, written in its own form: code lists, then the bits as hexadecimal bytes
// ("-" for none), then the actions as letters.
struct Listed {
  // Codes that share the same six words are listed together in one row.
  std::vector<uint16_t> codes;
  // The bytes of a text are combined with OR, so "01 40" stands for 0x41.
  const char *mustSet, *mustClear, *setOk, *clearOk, *clearFail, *actions;
};

// Both ends are included. `b` has to stay below 0xFFFF, since the 16-bit counter would otherwise
// wrap to 0 and the loop would not end.
std::vector<uint16_t> span(uint16_t a, uint16_t b) {
  std::vector<uint16_t> v;
  for (uint16_t c = a; c <= b; ++c) v.push_back(c);
  return v;
}

const std::vector<Listed>& listedRules() {
  // Built once, on the first call, and shared by reference after that. The lambda is there because
  // the row of the positioning codes needs a list put together from 41 to 47, 63 and 64.
  static const std::vector<Listed> rows = [] {
    std::vector<uint16_t> sets = span(41, 47);
    sets.push_back(63);
    sets.push_back(64);
    return std::vector<Listed>{
        {{1}, "01 40", "-", "02", "-", "-", "N"},
        {{2}, "01 20", "-", "-", "-", "-", ""},
        {{3}, "40 80", "04", "-", "-", "-", "N"},
        {{4}, "01 40", "-", "-", "-", "-", "N"},
        {{5}, "01", "04", "-", "-", "-", "N"},
        {{6}, "40 80", "04", "-", "-", "-", "N"},
        {{7}, "01", "04", "-", "01", "-", "NF"},
        {{8}, "01 04", "-", "-", "04", "-", "N"},
        {{9}, "-", "01", "-", "-", "-", "NF"},
        {{10}, "-", "01", "-", "-", "-", "NF"},
        {{11}, "01 02 40", "-", "-", "02", "-", "N"},
        {{12}, "01 40", "-", "-", "-", "-", "N"},
        {{13}, "01 40 80", "04", "-", "-", "-", "N"},
        {{14}, "01 20", "-", "-", "-", "-", ""},
        {{15, 16, 17}, "01", "-", "02", "-", "02", "N"},
        {{18, 19}, "01", "-", "-", "-", "-", "N"},
        {{20, 21}, "01", "10", "10 80", "-", "-", "N"},
        {{22}, "01", "04", "04", "-", "-", "N"},
        {{23}, "-", "-", "-", "-", "-", ""},
        {{24, 31}, "01 20", "-", "02", "-", "02", "NP"},
        {{25, 48}, "-", "01", "01", "-", "-", "N"},
        {{26}, "40 80", "04", "-", "02 20", "02 20", "N"},
        {{27, 28}, "01 02", "-", "-", "-", "-", ""},
        {{29}, "01 08", "-", "-", "08", "-", "N"},
        {{30}, "01 02 40", "-", "-", "-", "-", "N"},
        {{32, 33}, "01", "-", "-", "-", "-", ""},
        {{34}, "01", "04", "-", "-", "-", "N"},
        {{36}, "01", "-", "-", "-", "-", "N"},
        {{37, 38}, "-", "01", "-", "-", "-", "NF"},
        {{40}, "01 04", "-", "-", "04", "-", "N"},
        {sets, "01", "-", "20", "-", "20", "NP"},
        {{49}, "01 20", "-", "-", "02", "02", "NP"},
        {{50}, "01 10", "04", "-", "10", "-", "N"},
        {{52}, "01", "-", "-", "-", "-", "N"},
        {{54}, "01 40", "-", "-", "-", "02", "N"},
        {{56}, "01", "08", "08", "-", "-", "N"},
        {{57, 58}, "01", "-", "-", "-", "-", "N"},
        {{60}, "-", "-", "-", "-", "-", "N"},
        {{61, 62}, "01 02", "-", "-", "-", "-", "N"},
        {{65, 73, 77}, "01", "-", "-", "-", "-", ""},
        {{66, 67}, "01", "-", "02", "-", "-", "N"},
        {{75, 76, 78, 79}, "01", "-", "-", "-", "-", "N"},
    };
  }();
  return rows;
}

// Reads the bytes separated by blanks, each in base 16. A lone "-" adds nothing and so gives 0,
// and text that does not begin with a hexadecimal number makes std::stoul throw.
uint16_t bits(const char* s) {
  uint16_t v = 0;
  std::istringstream in(s);
  std::string byte;
  while (in >> byte)
    if (byte != "-") v |= static_cast<uint16_t>(std::stoul(byte, nullptr, 16));
  return v;
}

// An empty text gives 0. Any letter other than N and F is taken as P, so a mistyped letter would
// be read as P and not reported.
uint16_t actionBits(const char* s) {
  uint16_t v = 0;
  for (; *s; ++s)
    v |= *s == 'N' ? Action::Notify : *s == 'F' ? Action::Discard : Action::Positioning;
  return v;
}

TEST(OperationRules, EveryListedCodeHasItsSixWords) {
  int seen = 0;
  for (const Listed& row : listedRules())
    for (uint16_t code : row.codes) {
      ++seen;
      const OperationRule* r = ruleFor(code);
      // An ASSERT, because the lines below read through the pointer.
      ASSERT_NE(r, nullptr) << "code " << code;
      EXPECT_EQ(r->mustSet, bits(row.mustSet)) << "code " << code;
      EXPECT_EQ(r->mustClear, bits(row.mustClear)) << "code " << code;
      EXPECT_EQ(r->setOnSuccess, bits(row.setOk)) << "code " << code;
      EXPECT_EQ(r->clearOnSuccess, bits(row.clearOk)) << "code " << code;
      EXPECT_EQ(r->clearOnFailure, bits(row.clearFail)) << "code " << code;
      EXPECT_EQ(r->actions, actionBits(row.actions)) << "code " << code;
    }
  // Nothing beyond the listed codes has a rule.
  int defined = 0;
  // Stops short of 0xFFFF because a 16-bit counter compared with <= would wrap and run forever;
  // the largest code is among the check cases instead.
  for (uint16_t c = 0; c < 0xFFFF; ++c) defined += ruleFor(c) != nullptr;
  // Both counts are 67 for the present table. A rule added without a listed code makes `defined`
  // the larger one, and a code listed twice makes `seen` the larger one.
  EXPECT_EQ(defined, seen);
}

// A registered code without a rule would be announced to the runtime and then refused with error
// 80. The test looks in one direction only: a rule may exist for a code that is not registered, as
// for 73.
TEST(OperationRules, EveryRegisteredOperationHasARule) {
  const unsigned char* ops = LKF_DRVREG + RegistrationOffset::Operations;
  // The byte at index 0 is the stored count, so the codes start at 1 and the count itself is the
  // last index read.
  for (int i = 1; i <= ops[0]; ++i) EXPECT_NE(ruleFor(ops[i]), nullptr) << "code " << int(ops[i]);
}

// ---- Checking an operation against the state.
constexpr uint16_t O = State::Open, C = State::Current, T = State::Transaction, S = State::Stream,
                   L = State::TableLock, Q = State::Sequence, W = State::WriteAccess,
                   X = State::Exclusive;

struct CheckCase {
  const char* what;
  uint16_t code;
  // The state bits before the operation, combined from the one-letter names above.
  uint16_t state;
  CheckResult expected;
};

constexpr CheckResult kPass{true, 0};
// Equal to a refusal with error 0, which is what makes CheckResult::silent() true.
constexpr CheckResult kSilent{false, 0};
constexpr CheckResult err(int e) { return {false, e}; }

// Several cases lack two required bits at once to pin down which error wins. Code 11 with only O
// lacks both C and W and must give 33, not 5; code 13 with only O lacks W and X and must give 63,
// not 5. Code 3 with state T passes although its rule forbids T, because the table is closed and
// the rule does not require it to be open.
const CheckCase kCheckCases[] = {
    {"unknown code", 159, O | C | W | X, err(80)},
    {"code 74 has no rule", 74, O, err(80)},
    {"code 35 has no rule", 35, O, err(80)},
    {"code past the last", 160, O, err(80)},
    {"largest code", 0xFFFF, O, err(80)},
    {"add to a closed file", 1, 0, err(37)},
    {"fetch from a closed file", 15, W | X, err(37)},
    {"close a closed file", 7, 0, err(37)},
    {"open an open file", 25, O, err(52)},
    {"open an open file, second code", 48, O | W | X, err(52)},
    {"create while open", 10, O, err(52)},
    {"rename while open", 37, O | T, err(52)},
    {"change without a current record", 30, O | W, err(33)},
    {"delete without a current record", 11, O | W | X, err(33)},
    {"step without a sequence", 24, O | C, err(33)},
    {"end test without a sequence", 2, O, err(33)},
    {"position text without a current record", 61, O, err(33)},
    {"record missing comes before write access", 11, O, err(33)},
    {"empty without exclusive access", 13, O | W, err(63)},
    {"exclusive comes before write access", 13, O, err(63)},
    {"rebuild, open, not exclusive", 3, O | W, err(63)},
    {"add without write access", 1, O, err(5)},
    {"change without write access", 30, O | C, err(5)},
    {"commit without a transaction", 8, O, kSilent},
    {"roll back without a transaction", 40, O | C, kSilent},
    {"end a stream batch that never began", 29, O, kSilent},
    {"unlock without the lock", 50, O, kSilent},
    {"begin a transaction inside one", 22, O | T, err(56)},
    {"close inside a transaction", 7, O | T, err(56)},
    {"pack inside a transaction", 5, O | W | X | T, err(56)},
    {"lock twice", 20, O | L | X, kSilent},
    {"begin a stream batch twice", 56, O | S, kSilent},
    {"unlock inside a transaction", 50, O | L | T, err(56)},
    {"rebuild a closed file opens it itself", 3, 0, kPass},
    {"rebuild a closed file, must-clear not looked at", 3, T, kPass},
    {"dynamic index on a closed file", 6, 0, kPass},
    {"rebuild with exclusive write access", 3, O | W | X, kPass},
    {"open a closed file", 25, 0, kPass},
    {"create a closed file", 10, 0, kPass},
    {"name of a closed file", 23, 0, kPass},
    {"driver call on a closed file", 60, 0, kPass},
    {"change with a current record", 30, O | C | W, kPass},
    {"commit inside a transaction", 8, O | T, kPass},
    {"step after a set", 31, O | Q, kPass},
    {"empty, exclusive", 13, O | W | X, kPass},
};

TEST(CheckOperation, DecidesEachRefusal) {
  // The code is streamed before std::hex takes effect, so a failure shows it in decimal and the
  // state in hexadecimal.
  for (const CheckCase& c : kCheckCases)
    EXPECT_EQ(checkOperation(c.code, c.state), c.expected)
        << c.what << ": code " << c.code << " state 0x" << std::hex << c.state;
}

// Takes the state straight from each rule, so it also fails for a rule that requires and forbids
// the same bit, since no state could satisfy that one.
TEST(CheckOperation, EveryCodeOfACheckPassesWithEveryRequiredBitAndNoForbiddenOne) {
  for (uint16_t code = 0; code < kOperationCodes; ++code) {
    const OperationRule* r = ruleFor(code);
    if (r == nullptr) continue;
    EXPECT_EQ(checkOperation(code, r->mustSet), kPass) << "code " << code;
    // Adding the open bit leaves no required bit missing, so the check gets as far as the
    // forbidden bits, where open is looked at first and gives 52 whatever else is forbidden.
    if (r->mustClear & O) {
      EXPECT_EQ(checkOperation(code, r->mustSet | O), err(52)) << "code " << code;
    }
  }
}

// ---- Applying a rule after the operation.
struct ApplyCase {
  const char* what;
  uint16_t code;
  bool success;
  // The posted code when the operation failed, with 0 for a silent failure; it is not looked at
  // when `success` is true.
  int error;
  uint16_t state, expectedState;
  uint16_t expectedActions;
};

constexpr uint16_t N = Action::Notify, F = Action::Discard, P = Action::Positioning;

// The failure cases separate the two ways to a discard. Error 37 adds F even for code 15, whose
// rule has no F, and for code 200, which has no rule at all. Other errors add it only where the
// rule has F, so code 10 discards on 54 but not on 52. The close case keeps C, Q and W, because
// its rule clears the open bit alone.
const ApplyCase kApplyCases[] = {
    {"open sets open", 25, true, 0, 0, O, N},
    {"add makes a record current", 1, true, 0, O | W, O | W | C, N},
    {"delete leaves no current record", 11, true, 0, O | W | C, O | W, N},
    {"close clears open and discards", 7, true, 0, O | C | Q | W, C | Q | W, N | F},
    {"commit ends the transaction", 8, true, 0, O | T, O, N},
    {"lock sets lock and exclusive", 20, true, 0, O | W, O | W | L | X, N},
    {"step records the positioning code", 24, true, 0, O | Q, O | Q | C, N | P},
    {"remove clears current and sequence", 26, true, 0, O | C | Q | W | X, O | W | X, N},
    {"name changes nothing", 23, true, 0, O | C, O | C, 0},
    {"failed fetch clears the current record", 15, false, 35, O | C, O, 0},
    {"failed step clears the current record", 31, false, 33, O | C | Q, O | Q, 0},
    {"failed set clears the sequence", 41, false, 33, O | Q | C, O | C, 0},
    {"failed remove clears current and sequence", 26, false, 5, O | C | Q, O, 0},
    {"failed change by number clears the current record", 54, false, 35, O | W | C, O | W, 0},
    {"failed change keeps the state", 30, false, 40, O | W | C, O | W | C, 0},
    {"file not open discards, even without F", 15, false, 37, 0, 0, F},
    {"failed create discards", 10, false, 54, 0, 0, F},
    {"silent failure of an F rule discards", 7, false, 0, O | T, O | T, F},
    {"already open keeps the handle", 10, false, 52, O, O, 0},
    {"already open keeps the handle on open", 25, false, 52, O, O, 0},
    {"failure without F keeps the handle", 1, false, 40, O | W, O | W, 0},
    {"unsupported code changes nothing", 74, false, 80, O | C, O | C, 0},
    {"unsupported code after 37 still discards", 200, false, 37, 0, 0, F},
};

TEST(ApplyRule, SetsClearsAndAddsActions) {
  for (const ApplyCase& c : kApplyCases) {
    uint16_t state = c.state;
    // applyRule only adds flags, so starting from 0 makes the comparison below exact.
    uint16_t actions = 0;
    applyRule(c.code, c.success, c.error, state, actions);
    EXPECT_EQ(state, c.expectedState) << c.what;
    EXPECT_EQ(actions, c.expectedActions) << c.what;
  }
}

TEST(ApplyRule, AddsToActionsAlreadyPresent) {
  uint16_t state = O | Q, actions = F;
  // Code 24 adds N and P, 0x01 and 0x04, to the 0x02 already there, giving 0x07. An assignment in
  // place of the OR would lose the F.
  applyRule(24, true, 0, state, actions);
  EXPECT_EQ(actions, F | N | P);
}

TEST(ApplyOpenMode, AccessAndSharingDecideWriteAndExclusive) {
  struct Case {
    // `before` holds bits from an earlier open in some rows, to show that W and X are replaced
    // while O and C are kept.
    uint16_t mode, before, after;
  } cases[] = {
      {0x00, 0, 0},      // read only, compatibility sharing
      {0x40, W | X, 0},  // read only, deny none: clears what an earlier open left
      {0x42, O, O | W},  // read/write, deny none
      {0x01, 0, W},      // write only
      {0x12, 0, W | X},  // read/write, deny all
      {0x20, C, C | X},  // read only, deny write
      {0x30, 0, X},      // read only, deny read
      {0x142, 0, W},     // the create bit does not count as access or sharing
  };
  for (const Case& c : cases)
    EXPECT_EQ(applyOpenMode(c.before, c.mode), c.after) << "mode 0x" << std::hex << c.mode;
}

// ---- What an entry call decides before any work is done.
TEST(EntryEdgeCases, OpeningAnOpenFileGives52AndKeepsTheFirstOpen) {
  // Mode 0x42 on an open table gives 0x41, open with write access, which is the state a first open
  // leaves behind.
  uint16_t state = applyOpenMode(O, 0x42);
  uint16_t actions = 0;
  const CheckResult r = checkOperation(25, state);
  EXPECT_EQ(r, err(52));
  applyRule(25, false, r.error, state, actions);
  EXPECT_EQ(state, O | W);
  // With F set, the handle of the first open would be discarded along with the failed second one.
  EXPECT_EQ(actions & F, 0);
}

TEST(EntryEdgeCases, ChangeWithoutCurrentRecordGives33BeforeAnythingIsRead) {
  // The sequence bit is set on purpose: having a position in a sequence does not stand in for a
  // current record.
  EXPECT_EQ(checkOperation(30, O | W | Q), err(33));
  EXPECT_EQ(checkOperation(54, O | W), kPass);  // change by number needs no current record
}

TEST(EntryEdgeCases, CommitWithoutTransactionFailsSilently) {
  // Of the 0x05 that commit requires, only 0x04 is missing, and that bit has no error code of its
  // own.
  const CheckResult r = checkOperation(8, O | W | C);
  EXPECT_TRUE(r.silent());
  uint16_t state = O | W | C, actions = 0;
  applyRule(8, false, r.error, state, actions);
  EXPECT_EQ(state, O | W | C);
  // The commit rule has no F and clears nothing on failure, so a refused commit neither discards
  // the handle nor sends a notification, and the current record stays.
  EXPECT_EQ(actions, 0);
}

}  // namespace
}  // namespace larkspur

#include "driver/entry/arg_reader.h"

#include <gtest/gtest.h>

namespace larkspur {
namespace {

Arg u16(uint32_t v) { return {ArgKind::U16, v, nullptr, 0}; }
Arg u32(uint32_t v) { return {ArgKind::U32, v, nullptr, 0}; }
Arg ptr(const void* p) { return {ArgKind::Pointer, 0, p, 0}; }
Arg text(const char* s, uint32_t n) { return {ArgKind::Text, 0, s, n}; }

TEST(ArgReader, ReadsEachKindInOrder) {
  int target = 0;
  const Arg items[] = {u16(0x42), u32(0x12345678), ptr(&target), text("TCF=a.tcf", 9),
                       text(nullptr, 0)};
  ArgReader r({items, 5});
  EXPECT_EQ(r.u16(), 0x42);
  EXPECT_EQ(r.u32(), 0x12345678u);
  EXPECT_EQ(r.pointer(), &target);
  EXPECT_EQ(r.text(), "TCF=a.tcf");
  EXPECT_EQ(r.text(), "");
  EXPECT_FALSE(r.failed());
  EXPECT_EQ(r.remaining(), 0u);
}

// Every way a read can go wrong: it yields nothing, takes nothing, and later reads fail too.
TEST(ArgReader, ReportsInsteadOfReadingGarbage) {
  const Arg one16[] = {u16(7)};
  const Arg big16[] = {u16(0x10000), u16(1)};
  const Arg badText[] = {text(nullptr, 3), u16(1)};
  const Arg one32[] = {u32(9), u16(1)};
  struct Case {
    const char* what;
    ArgList list;
    int readsBeforeFailure;  // successful u16 reads first
  } cases[] = {
      {"past the end", {one16, 1}, 1},
      {"empty list", {nullptr, 0}, 0},
      {"null items with a count", {nullptr, 4}, 0},
      {"16-bit value out of range", {big16, 2}, 0},
      {"text with a null pointer and a length", {badText, 2}, 0},
      {"another kind than asked for", {one32, 2}, 0},
  };
  for (const Case& c : cases) {
    ArgReader r(c.list);
    for (int i = 0; i < c.readsBeforeFailure; ++i) EXPECT_NE(r.u16(), 0) << c.what;
    const size_t left = r.remaining();
    if (c.list.items == badText) {
      EXPECT_EQ(r.text(), "") << c.what;
    } else {
      EXPECT_EQ(r.u16(), 0) << c.what;
    }
    EXPECT_TRUE(r.failed()) << c.what;
    EXPECT_EQ(r.remaining(), left) << c.what << ": a failed read consumes nothing";
    // A later read of a value that is there still fails: the caller tests once at the end.
    EXPECT_EQ(r.u16(), 0) << c.what;
    EXPECT_EQ(r.u32(), 0u) << c.what;
    EXPECT_EQ(r.pointer(), nullptr) << c.what;
    EXPECT_TRUE(r.failed()) << c.what;
  }
}

}  // namespace
}  // namespace larkspur

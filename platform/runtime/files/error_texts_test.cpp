/*
 * Pins down how engine error codes become the code and text the application shows, and how errors
 * raised by the runtime itself are built. One case runs a table of engine codes through
 * fromEngineCode; the others call errorText, runtimeError and refusedByEngine directly, so no data
 * file is needed.
 */
#include "platform/runtime/files/error_texts.h"

#include <gtest/gtest.h>

namespace runtime {
namespace {

TEST(ErrorTexts, EngineCodesMapOntoTheRuntimesNumbering) {
  struct Case {
    int engine;
    int code;
    const char* text;
    const char* engineText;
  } cases[] = {
      {2, 2, "File Not Found", "File Not Found"},
      {33, 33, "Record Not Available", "Record Not Available"},
      {40, 40, "Creates Duplicate Key", "Creates Duplicate Key"},
      {47, 47, "Invalid Record Declaration", "Invalid Record Declaration"},
      {52, 52, "File Already Open", "File Already Open"},
      {89, 89, "Record Changed By Another Station", "Record Changed By Another Station"},
      // Not a Larkspur file: the application's invalid-file case, the engine's reason beside it.
      {36, 47, "Invalid Record Declaration", "Not A Larkspur File"},
      // The engine's own terms: 90, with its code and text kept.
      {79, 90, "File Driver Error", "Unsupported Data Type"},
      {80, 90, "File Driver Error", "Operation Not Supported By The Driver"},
      {1234, 90, "File Driver Error", "Driver Error 1234"},
  };
  for (const Case& c : cases) {
    ErrorInfo e = fromEngineCode(c.engine);
    EXPECT_EQ(e.code, c.code) << c.engine;
    EXPECT_EQ(e.text, c.text) << c.engine;
    // The engine's own number survives the mapping: 36 can still be read here although the code
    // becomes 47.
    EXPECT_EQ(e.engineCode, c.engine);
    EXPECT_EQ(e.engineText, c.engineText) << c.engine;
  }
}

TEST(ErrorTexts, EveryCodeTheProgramOrTheEngineUsesHasItsOwnText) {
  const int codes[] = {2,  3,  4,  5,  8,  32, 33, 35, 36, 37, 40, 43, 45,
                       46, 47, 52, 54, 56, 63, 75, 76, 79, 80, 89, 90, 100};
  for (int code : codes) {
    // A code without an entry falls back to "Error N", as 9999 does below, so a different text
    // proves that the entry exists.
    EXPECT_NE(errorText(code), "Error " + std::to_string(code)) << code;
    for (int other : codes)
      if (other != code) {
        EXPECT_NE(errorText(code), errorText(other)) << code << " " << other;
      }
  }
  EXPECT_EQ(errorText(9999), "Error 9999");
}

TEST(ErrorTexts, RuntimeErrorsCarryTheirDetail) {
  ErrorInfo e = runtimeError(ErrorCode::InvalidFilter, "unknown name XYZ");
  EXPECT_EQ(e.code, 100);
  EXPECT_EQ(e.text, "Invalid Filter Expression");
  EXPECT_EQ(e.engineText, "unknown name XYZ");
  // A default ErrorInfo tests false and a refusal true; endTransaction relies on this when it
  // looks for the first failure.
  EXPECT_FALSE(ErrorInfo{});
  EXPECT_TRUE(refusedByEngine());
}

}  // namespace
}  // namespace runtime

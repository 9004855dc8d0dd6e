/*
 * Checks pictures through the public functions alone: showing values, reading typed text, judging
 * keystrokes and measuring pictures. Most of the tests are tables of cases run by one loop whose
 * messages print the picture and mostly the input too, so a new rule usually needs just a new row.
 * Showing and reading are covered separately and also as a round trip from shown text back to the
 * value. The last test repeats that round trip with random text. The tests share only the small
 * value builders and no state.
 */
#include "platform/runtime/picture.h"

#include <gtest/gtest.h>

#include <random>

#include "platform/runtime/dates.h"

namespace runtime {
namespace {

// Dereferences the parsed result unchecked, so the text must be a valid number.
Value D(const char* text) { return *Decimal::parse(text); }
Value L(int64_t v) { return v; }
Value S(const char* s) { return std::string(s); }
// Only for days dayNumber accepts, since the result is dereferenced unchecked; refused dates are
// tested as typed text instead.
Value Day(int y, int m, int d) { return int64_t{*dayNumber(y, m, d)}; }
// Takes the hour from 0 to 23: Time(14, 5, 9) is 50709 seconds, times the clock's units per
// second.
Value Time(int h, int m, int s) { return int64_t{(h * 3600 + m * 60 + s) * kTimeUnitsPerSecond}; }

// Values to text, and (where `back` is set) the shown text typed back gives the value again.
TEST(Pictures, FormatAndReadBack) {
  // `back` is false where the shown text no longer gives the value: text cut to "Outc", a row of
  // '#', or a rounded number such as 12345.678 shown as 12345.68. It is also false where the value
  // comes back in another form, as the text "17", which reads as a number.
  struct Case {
    const char* picture;
    Value value;
    const char* shown;
    bool back;
  } cases[] = {
      {"s30", S("Hawks"), "Hawks                         ", true},
      {"@s4@", S("Outcome"), "Outc", false},
      {"s2", S("NY"), "NY", true},
      {"n4b", L(123), " 123", true},
      {"n4b", L(0), "    ", true},
      {"n4", L(0), "   0", true},
      {"n4b", L(9999), "9999", true},
      {"n4b", L(10000), "####", false},  // never cut
      {"n2b", L(7), " 7", true},
      {"n3b", L(162), "162", true},
      {"n-6.3b", D("0.429"), " 0.429", true},
      {"n-6.3b", D("0.4285"), " 0.429", false},  // rounded half away from zero
      {"n-6.3b", D("-0.4285"), "-0.429", false},
      {"n-6.3b", D("-0.429"), "-0.429", true},
      {"n-6.3b", D("0.0004"), "      ", false},  // zero once rounded: blank
      {"n-6.2b", D("6.428571"), "  6.43", false},
      {"n-6.2b", D("-12.5"), "-12.50", true},
      {"n-6.2b", D("180"), "180.00", true},
      {"n-6.2b", D("1000"), "######", false},
      {"n7.2b", D("62.2"), "  62.20", true},
      {"n7.2b", D("0"), "       ", true},
      {"n8.2b", D("12345.678"), "12345.68", false},
      {"n6.2b", D("6.2"), "  6.20", true},
      {"n4b", D("2.5"), "   3", false},
      {"n4b", S("17"), "  17", false},
      {"N3", L(5), "  5", true},
      {"N3", L(100), "100", true},
      {"N7", L(12345), " 12,345", true},
      {"N10.2", D("-1234567.5"), "##########", false},
      {"N-13.2", D("-1234567.5"), "-1,234,567.50", true},
      {"d2", Day(1997, 6, 14), "06/14/1997", true},
      {"@d2b@", Day(2001, 12, 1), "12/01/2001", true},
      {"d2b", L(0), "          ", true},
      {"D4", Day(1997, 6, 14), "June 14, 1997", true},
      {"D4", Day(2000, 9, 30), "September 30, 2000", true},
      {"T6", Time(14, 5, 9), "2:05:09 PM", true},
      {"T6", Time(0, 0, 0), "12:00:00 AM", true},
      {"T6", Time(12, 30, 0), "12:30:00 PM", true},
      {"T6", Time(23, 59, 59), "11:59:59 PM", true},
      {"K#####KB", S("12345"), "12345", true},
      {"K#####KB", S(""), "     ", true},
      {"K###-####KB", S("555-1234"), "555-1234", true},
      {"K###-####KB", S("5551234"), "555-1234", false},  // digits laid into the template
  };
  for (const auto& c : cases) {
    EXPECT_EQ(formatValue(c.picture, c.value), c.shown) << c.picture << " " << toText(c.value);
    if (!c.back) continue;
    std::string error;
    auto read = parseInput(c.picture, c.shown, &error);
    // An ASSERT and not an EXPECT, because the next check dereferences `read`; a failure ends the
    // whole test at this row.
    ASSERT_TRUE(read.has_value()) << c.picture << " '" << c.shown << "': " << error;
    EXPECT_EQ(compareValues(*read, c.value), 0)
        << c.picture << " '" << c.shown << "' read as " << toText(*read);
  }
}

TEST(Pictures, TypedInputBecomesAValue) {
  // The expected value fixes the type as well as the amount: "2.0" under "n4b" must give the
  // integer 2, and "999" under "n6.2b" a Decimal. "1/5/50" sits on the edge of the two-digit
  // years, where 50 still means 1950.
  struct Case {
    const char* picture;
    const char* typed;
    Value expected;
  } cases[] = {
      {"n2b", "99", L(99)},
      {"n2b", "", L(0)},
      {"n2b", " 7 ", L(7)},
      {"n4b", "2.0", L(2)},
      {"n6.2b", "6.2", D("6.2")},
      {"n6.2b", "999", D("999")},
      {"n6.2b", ".5", D("0.5")},
      {"n-6.3b", "-1.5", D("-1.5")},
      {"N7", "12,345", L(12345)},
      {"s15", "Smith   ", S("Smith")},
      {"d2b", "6/14/1997", Day(1997, 6, 14)},
      {"d2b", "06-14-97", Day(1997, 6, 14)},
      {"d2b", "1.5.2049", Day(2049, 1, 5)},
      {"d2b", "1/5/50", Day(1950, 1, 5)},
      {"d2b", "", L(0)},
      {"d2", "2/29/2000", Day(2000, 2, 29)},
      {"D4", "june 14, 1997", Day(1997, 6, 14)},
      {"D4", "Sep 30 2000", Day(2000, 9, 30)},
      {"T6", "2:05 pm", Time(14, 5, 0)},
      {"T6", "14:05:09", Time(14, 5, 9)},
      {"T6", "12:00 AM", Time(0, 0, 0)},
      {"T6", "9:30a", Time(9, 30, 0)},
      {"K#####KB", "02134", S("02134")},
      {"K#####KB", "", S("")},
      {"K###-####KB", "5551234", S("555-1234")},
      {"K###-####KB", " 555-1234 ", S("555-1234")},
  };
  for (const auto& c : cases) {
    std::string error;
    auto v = parseInput(c.picture, c.typed, &error);
    ASSERT_TRUE(v.has_value()) << c.picture << " '" << c.typed << "': " << error;
    // Compares the kind of value held, apart from its amount, so an int64_t in place of a Decimal
    // fails here whatever compareValues makes of the two.
    EXPECT_EQ(v->index(), c.expected.index()) << c.picture << " '" << c.typed << "'";
    EXPECT_EQ(compareValues(*v, c.expected), 0)
        << c.picture << " '" << c.typed << "' read as " << toText(*v);
  }
}

TEST(Pictures, InputThatDoesNotFitIsRefused) {
  // The messages are compared word for word, so changing a text in picture.cpp means changing it
  // here. Rows that look alike fail at different steps: "6/14/197" by its count of year digits,
  // "2/30/1997" only when dayNumber looks at the calendar, and "-10.000" because its 7 characters
  // exceed the 6 positions.
  struct Case {
    const char* picture;
    const char* typed;
    const char* error;
  } cases[] = {
      {"n2b", "100", "Number too large for n2b"},
      {"n2b", "-1", "Negative numbers are not allowed"},
      {"n2b", "1.5", "Too many decimal places (at most 0)"},
      {"n2b", "abc", "Invalid number"},
      {"n2b", "1 2", "Invalid number"},
      {"n4b", "12,345", "Invalid number"},  // grouping belongs to N
      {"n4", "", "Invalid number"},
      {"n6.2b", "1000", "Number too large for n6.2b"},
      {"n6.2b", "6.333", "Too many decimal places (at most 2)"},
      {"n-6.3b", "-10.000", "Number too large for n-6.3b"},
      {"N3", "1,000", "Number too large for N3"},
      {"s2", "New York", "Text is too long (at most 2 characters)"},
      {"d2b", "2/30/1997", "Invalid date"},
      {"d2b", "13/1/1997", "Invalid date"},
      {"d2b", "6/14", "Invalid date"},
      {"d2b", "6/14/197", "Invalid date"},
      {"d2b", "6/14-1997", "Invalid date"},
      {"d2b", "6/14/1997x", "Invalid date"},
      {"d2b", "1/1/1797", "Invalid date"},
      {"d2", "", "Invalid date"},
      {"D4", "Juno 14, 1997", "Invalid date"},
      {"T6", "13:00 PM", "Invalid time"},
      {"T6", "24:00", "Invalid time"},
      {"T6", "10:60", "Invalid time"},
      {"T6", "10", "Invalid time"},
      {"T6", "10:5", "Invalid time"},
      {"K#####KB", "12a45", "Invalid entry: expected #####"},
      {"K#####KB", "1234", "Invalid entry: expected #####"},
      {"K#####KB", "123456", "Invalid entry: expected #####"},
      {"K###-####KB", "555 1234", "Invalid entry: expected ###-####"},
      {"K###-####KB", "55-51234", "Invalid entry: expected ###-####"},
      {"K###-####K", "", "Entry required: ###-####"},
      {"x9", "1", "Unknown picture x9"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(parseInput(c.picture, c.typed, &error).has_value())
        << c.picture << " '" << c.typed << "'";
    EXPECT_EQ(error, c.error) << c.picture << " '" << c.typed << "'";
  }
  EXPECT_FALSE(parseInput("n2b", "100", nullptr).has_value());  // no error text wanted
}

// Keystroke by keystroke: what a picture can never hold is refused as it is typed; what may
// still become a value (a date not yet whole, a template half typed) is let through, and a
// whole entry that is no value is left to parseInput.
TEST(Pictures, TypingIsRefusedWhereThePictureCannotHoldIt) {
  // Several rows stand on either side of a limit: "n6.2b" leaves 6 - 3 = 3 whole digits, so
  // "999.99" passes and "1000" does not. "d2b" refuses "123" because the third digit overruns the
  // two of a month, while "13/45/2026" has the right shape and passes.
  struct Case {
    const char* picture;
    const char* typed;
    const char* refusal;  // empty: the keystroke is taken
  } cases[] = {
      {"n2b", "", ""},
      {"n2b", "12", ""},
      {"n2b", "123", "At most 2 digits fit here"},
      {"n2b", "007", ""},  // leading zeros take no position
      {"n2b", "1x", "Only digits can be typed here"},
      {"n2b", "-", "Negative numbers are not allowed"},
      {"n2b", "1.", "Only whole numbers fit here"},
      {"n1b", "x", "Only digits can be typed here"},
      {"n1b", "7", ""},
      {"n1b", "10", "At most 1 digit fits here"},
      {"n4b", "9999", ""},
      {"n4b", "10000", "At most 4 digits fit here"},
      {"n6.2b", "999.", ""},
      {"n6.2b", "999.99", ""},
      {"n6.2b", "6.333", "At most 2 decimal places fit here"},
      {"n6.2b", "1.2.", "Only digits can be typed here"},
      {"n6.2b", "1000", "At most 3 digits fit here"},
      {"n-6.3b", "-0.4", ""},
      {"N7", "12,345", ""},
      {"s2", "NY", ""},
      {"s2", "NYC", "Text is too long (at most 2 characters)"},
      {"d2b", "6/1", ""},
      {"d2b", "06/14/1997", ""},
      {"d2b", "13/45/2026", ""},  // a date as typed; the calendar is checked when it is taken
      {"d2b", "6-14-", ""},
      {"d2b", "6/14-", "Only a date fits here: month/day/year, as 06/14/1997"},
      {"d2b", "123", "Only a date fits here: month/day/year, as 06/14/1997"},
      {"d2b", "6/14/19977", "Only a date fits here: month/day/year, as 06/14/1997"},
      {"d2b", "6/14/1997/", "Only a date fits here: month/day/year, as 06/14/1997"},
      {"d2b", "/", "Only a date fits here: month/day/year, as 06/14/1997"},
      {"d2b", "June", "Only a date fits here: month/day/year, as 06/14/1997"},
      {"K#####KB", "6201", ""},
      {"K#####KB", "62a", "Only the form ##### fits here (# is a digit)"},
      {"K#####KB", "620112", "At most 5 digits fit here"},
      {"K###-####KB", "555-", ""},
      {"K###-####KB", "5551234", ""},
      {"K###-####KB", "555-12345", "Only the form ###-#### fits here (# is a digit)"},
      {"K###-####KB", "555 ", ""},  // trailing blanks are no part of the entry
      {"K###-####KB", "55x", "Only the form ###-#### fits here (# is a digit)"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(typingRefusal(c.picture, c.typed), c.refusal) << c.picture << " '" << c.typed << "'";
}

TEST(Pictures, KnownPicturesAndTheirWidths) {
  // "n3.2" is refused because one digit, the point and two places need 4 positions, which "n4.2"
  // just has. "n99999999999" checks that the count stops being read before it can overflow, and
  // "KK" that a template needs at least one character between the K's.
  struct Case {
    const char* picture;
    int width;  // 0: not a picture
  } cases[] = {
      {"s30", 30},     {"@s25@", 25},      {"n4b", 4},  {"n-6.3b", 6}, {"n7.2b", 7},
      {"N3", 3},       {"d2", 10},         {"d2b", 10}, {"D4", 18},    {"T6", 11},
      {"K#####KB", 5}, {"K###-####KB", 8}, {"", 0},     {"@", 0},      {"s", 0},
      {"s0", 0},       {"n", 0},           {"n2.2", 0}, {"n3.2", 0},   {"n4.2", 4},
      {"n4x", 0},      {"d9", 0},          {"K#", 0},   {"KK", 0},     {"n99999999999", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pictureWidth(c.picture), c.width) << c.picture;
    EXPECT_EQ(isValidPicture(c.picture), c.width != 0) << c.picture;
  }
  EXPECT_EQ(formatValue("bogus", S("as is")), "as is");
}

}  // namespace
}  // namespace runtime

namespace runtime {
namespace {

// Whatever typed text a picture accepts, the text it then shows reads back as the same value;
// nothing typed crashes the reader.
TEST(Pictures, AcceptedInputRoundTrips) {
  // The list has at least one picture of each kind, some with b and some without, so that empty
  // text is both accepted and refused.
  const char* pictures[] = {"n2b", "n4", "n-6.3b", "n7.2b",       "N7", "N-9.2",
                            "d2b", "D4", "T6",     "K###-####KB", "s5"};
  // Mixes digits with the separators, the AM and PM letters and those of "June", so that random
  // strings now and then get past the first checks; "x" fits none of these pictures but the text
  // one.
  const char alphabet[] = "0123456789 -.,/:apmAPMJunejK#x";
  // The fixed seed makes each run produce the same strings, so a failure can be repeated. The raw
  // output is used with % and not through a library distribution, whose results may differ between
  // libraries.
  std::mt19937 rng(7);
  for (int round = 0; round < 30000; ++round) {
    std::string typed;
    int n = static_cast<int>(rng() % 12);
    // sizeof counts the closing zero byte of the literal; the - 1 keeps it out of the typed text.
    for (int i = 0; i < n; ++i) typed.push_back(alphabet[rng() % (sizeof alphabet - 1)]);
    const char* picture = pictures[rng() % std::size(pictures)];
    std::string error;
    auto v = parseInput(picture, typed, &error);
    if (!v) {
      EXPECT_FALSE(error.empty()) << picture << " '" << typed << "'";
      continue;
    }
    // Values are compared and not texts, because showing brings an entry into one form: "5551234"
    // comes back as "555-1234", and "007" under "n4" as "   7". An empty entry under "d2b" is day
    // 0, shown as 10 blanks and read as day 0 again.
    std::string shown = formatValue(picture, *v);
    auto again = parseInput(picture, shown, &error);
    ASSERT_TRUE(again.has_value())
        << picture << " '" << typed << "' shown as '" << shown << "': " << error;
    EXPECT_EQ(compareValues(*again, *v), 0)
        << picture << " '" << typed << "' shown as '" << shown << "'";
  }
}

}  // namespace
}  // namespace runtime

// Display pictures: how a value is shown, and how typed text becomes a value.
//
// A picture is written with or without the leading "@" ("@n4b" and "n4b" are the same; a
// trailing "@" is ignored as well). The pictures and their meaning:
//
//  sN        text of N characters. Shown left-aligned, blank-padded or cut to N. Typed text
//            keeps its characters (trailing blanks removed); more than N characters is refused
//            ("Text is too long").
//  nW[.P][b] a number in W positions with P decimals (none when ".P" is missing), right-aligned.
//            The W positions hold everything shown: digits, the point and a minus sign, so
//            "n7.2" shows up to 9999.99 and "n4" up to 9999. A value with more decimals is
//            rounded half away from zero ("n-6.3" shows 0.4285 as " 0.429"). A value that does
//            not fit is shown as W '#' characters, never cut.
//  n-W[.P][b] the same, and the number may be negative: the '-' of the picture makes room for
//            a minus sign. Without it a negative number cannot be typed ("Negative numbers are
//            not allowed"); one that arrives from a computation is still shown with its minus
//            when it fits.
//  NW[.P][b] upper case N: the same as n, with the whole part grouped by thousands with ','
//            ("N7" shows 12345 as " 12,345"; "N3" shows 5 as "  5"). Typed commas are allowed.
//  ...b      a trailing b: zero is shown as W blanks, and empty typed text is zero.
//  d2[b]     a date as month/day/four-digit year, "06/14/1997" (10 positions). Typed forms:
//            "6/14/1997", "06/14/97" (two-digit years are 1950-2049), '-' or '.' for '/'.
//            With b, day 0 is shown as 10 blanks and empty typed text is day 0; without b
//            day 0 is shown as 10 blanks as well but an empty entry is refused.
//  D4[b]     the long date: full month name, day, comma, four-digit year: "June 14, 1997"
//            (no padding). Typed text is read as for d2 or as the long form itself.
//  T6[b]     a time of day in hours, minutes and seconds with AM or PM: "2:05:09 PM"
//            (hours without a leading zero, no padding). The value is the clock's unit, see
//            dates.h (hundredths of a second since midnight). Typed forms: "2:05:09 PM",
//            "2:05 pm", "14:05:09", "14:05".
//  K...K[B]  a key-in template between the two K's: '#' takes one digit, every other
//            character stands for itself. "K#####KB" is five digits ("12345"); "K###-####KB"
//            is three digits, a dash and four digits ("555-1234"). The value is the text with
//            its literal characters ("555-1234"). Typed text must match the template, or give
//            just its digits ("5551234" becomes "555-1234"); anything else is refused
//            ("Invalid entry for K###-####KB"). A trailing B allows an empty entry (the empty
//            text) and shows an empty value as blanks.
//
// Values: numbers for n, N, d, D and T pictures are int64_t or Decimal (a text that is a
// number is accepted too); text for s and K pictures (a number is shown as its digits).
// parseInput gives int64_t for n/N pictures without places and for d/D/T pictures, Decimal for
// n/N pictures with places, std::string for s and K pictures.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/runtime/value.h"

namespace runtime {

// The text shown for `v` under `picture`. An unknown picture shows the value as plain text.
std::string formatValue(std::string_view picture, const Value& v);

// Typed text to a value; nullopt with *error set ("Invalid number", "Invalid date", ...) when
// it does not fit the picture. `error` may be null.
std::optional<Value> parseInput(std::string_view picture, std::string_view typed,
                                std::string* error);

// Text typed so far into a field of `picture`, checked keystroke by keystroke: empty when it
// can still become (or already is) a value the picture takes, else the reason it cannot, which
// the field shows while refusing the keystroke. Only what the picture can never hold is refused
// here: a letter in a number, a date or a key-in template, a digit more than a number or a
// template holds, a text longer than its picture. Whether a whole date is a day of the
// calendar, or a template complete, is checked when the typing is taken (parseInput).
std::string typingRefusal(std::string_view picture, std::string_view typed);

// True when `picture` is one of the pictures above.
bool isValidPicture(std::string_view picture);

// The number of characters the picture shows (s30: 30, n-6.3b: 6, d2: 10, D4: 18, T6: 11,
// K###-####KB: 8): what a column or an entry field should make room for.
int pictureWidth(std::string_view picture);

}  // namespace runtime

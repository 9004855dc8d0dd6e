// The values the program computes with: LONG, SHORT and dates as int64_t, DECIMAL as Decimal,
// STRING as std::string (a fixed-length field's text with its blank padding, or any text).
//
// Comparison follows the program's rules: numbers by value, whatever their kind (an int64_t
// and a Decimal compare exactly, 3 == 3.00); text with trailing blanks removed, byte by byte
// otherwise (case matters; keys ignore case, comparisons of values do not). A number and a text
// compare as numbers when the text is a number ("  12" == 12), else the number sorts first.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "platform/runtime/decimal.h"

namespace runtime {

using Value = std::variant<int64_t, Decimal, std::string>;

// <0, 0 or >0 as a is less than, equal to or greater than b.
int compareValues(const Value& a, const Value& b);

// Trailing blanks removed.
std::string clip(std::string_view s);

// The value as a Decimal: an int64_t exactly, a text parsed as a number (0 when it is not one).
Decimal toDecimal(const Value& v);
// The value as a whole number: a Decimal toward zero, a text parsed (0 when it is not a number).
int64_t toInteger(const Value& v);
// The value as text: numbers as Decimal::toString() writes them, text as it is.
std::string toText(const Value& v);
// True for 0, 0.00 and for text that is empty or all blanks.
bool isEmptyValue(const Value& v);

// Record fields by their type code: 2 SHORT and 6 LONG (little-endian), 10 DECIMAL (packed,
// `size` bytes, `places` places), 18 STRING (`size` characters, blank-padded).
constexpr uint8_t kFieldShort = 2, kFieldLong = 6, kFieldDecimal = 10, kFieldString = 18;

// The field at `p` as a value (int64_t, Decimal or std::string with its padding); nullopt for
// an unknown type code.
std::optional<Value> readField(const uint8_t* p, uint8_t type, uint16_t size, uint8_t places);
// Stores `v` into the field at `p`. False, with the field untouched, when the value does not fit
// (a number outside the SHORT or LONG range or too large for the DECIMAL, a text that is not a
// number for a numeric field, an unknown type code). Text is cut or blank-padded to `size`;
// a Decimal stored into SHORT or LONG must be whole.
bool writeField(uint8_t* p, uint8_t type, uint16_t size, uint8_t places, const Value& v);

}  // namespace runtime

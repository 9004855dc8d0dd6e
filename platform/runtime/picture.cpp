/*
 * Turns a picture string into a small parsed record and uses it to show values, read typed text
 * and judge keystrokes. Each public function parses the picture anew and works from the kind it
 * finds, so no state is kept between calls. Showing and reading lean on the same helpers: the
 * number reader measures an entry by the text that would be shown, and one routine lays digits
 * into a key-in template both ways. The typing checks are looser than the reading ones, because
 * half an entry must pass; parseInput has the final say on a value.
 */
#include "platform/runtime/picture.h"

#include <algorithm>
#include <cctype>

#include "platform/runtime/dates.h"
#include "platform/runtime/fixed_string.h"

namespace runtime {
namespace {

enum class Kind { Unknown, Text, Number, Date, LongDate, Time, KeyIn };

// The kind is set only once the whole picture has been checked. A malformed picture such as "n4x"
// therefore ends with width 4 but kind Unknown, so the kind must be looked at before the other
// fields are used.
struct Picture {
  Kind kind = Kind::Unknown;
  int width = 0;
  int places = 0;
  bool negative = false;   // '-': negative numbers may be typed
  bool grouped = false;    // 'N': thousands grouped with ','
  bool blankZero = false;  // 'b' / 'B'
  std::string keyIn;       // the template between the K's
  std::string text;        // the picture as written, without '@'
};

constexpr int kLongDateWidth = 18;  // "September 30, 2000"
constexpr int kTimeWidth = 11;      // "12:00:00 AM"
constexpr int kMaxWidth = 255;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Reads a run of digits at `i` as a number (at most kMaxWidth); false when there is none.
bool readCount(std::string_view s, size_t* i, int* out) {
  size_t start = *i;
  int n = 0;
  while (*i < s.size() && isDigit(s[*i])) {
    // The limit is tested after each digit, so `n` is at most 255 before the next multiplication
    // and 2559 after it. A count that is too large leaves `out` unchanged.
    n = n * 10 + (s[*i] - '0');
    if (n > kMaxWidth) return false;
    ++*i;
  }
  *out = n;
  return *i > start;
}

// Leftover or missing parts leave the kind Unknown, which is how failure is reported. Case matters
// for the first letter of number pictures alone, where N asks for grouping.
Picture parsePicture(std::string_view p) {
  Picture pic;
  if (!p.empty() && p.front() == '@') p.remove_prefix(1);
  if (!p.empty() && p.back() == '@') p.remove_suffix(1);
  pic.text = std::string(p);
  if (p.empty()) return pic;
  const char c = p[0];
  size_t i = 1;
  auto bAt = [&](size_t at) { return at < p.size() && (p[at] == 'b' || p[at] == 'B'); };
  switch (c) {
    case 's':
    case 'S':
      if (readCount(p, &i, &pic.width) && i == p.size() && pic.width > 0) pic.kind = Kind::Text;
      return pic;
    case 'n':
    case 'N': {
      pic.grouped = c == 'N';
      if (i < p.size() && p[i] == '-') pic.negative = true, ++i;
      if (!readCount(p, &i, &pic.width) || pic.width == 0) return pic;
      if (i < p.size() && p[i] == '.') {
        ++i;
        if (!readCount(p, &i, &pic.places) || pic.places > Decimal::kMaxDigits) return pic;
      }
      if (bAt(i)) pic.blankZero = true, ++i;
      // Room for at least one digit, and for the point when there are places.
      if (i == p.size() && pic.width >= pic.places + (pic.places > 0 ? 2 : 1))
        pic.kind = Kind::Number;
      return pic;
    }
    case 'd':
    case 'D':
    case 't':
    case 'T': {
      int form = 0;
      if (!readCount(p, &i, &form)) return pic;
      if (bAt(i)) pic.blankZero = true, ++i;
      if (i != p.size()) return pic;
      if ((c == 'd' || c == 'D') && form == 2) pic.kind = Kind::Date, pic.width = 10;
      if ((c == 'd' || c == 'D') && form == 4)
        pic.kind = Kind::LongDate, pic.width = kLongDateWidth;
      if ((c == 't' || c == 'T') && form == 6) pic.kind = Kind::Time, pic.width = kTimeWidth;
      return pic;
    }
    case 'k':
    case 'K': {
      size_t end = p.size();
      if (end >= 3 && (p[end - 1] == 'b' || p[end - 1] == 'B') &&
          (p[end - 2] == 'k' || p[end - 2] == 'K')) {
        // Dropping the b leaves `end` just past the closing K for the test below: in "K#####KB" it
        // goes from 8 to 7, p[6] is the K, and the template is the 5 characters from index 1.
        pic.blankZero = true;
        --end;
      }
      if (end < 3 || (p[end - 1] != 'k' && p[end - 1] != 'K')) return pic;
      pic.keyIn = std::string(p.substr(1, end - 2));
      if (pic.keyIn.empty() || pic.keyIn.size() > static_cast<size_t>(kMaxWidth)) return pic;
      pic.width = static_cast<int>(pic.keyIn.size());
      pic.kind = Kind::KeyIn;
      return pic;
    }
    default: return pic;
  }
}

std::string fitLeft(std::string s, int width) {
  s.resize(static_cast<size_t>(width), ' ');
  return s;
}

// Only pads. Text that is too long comes back whole, so formatNumber compares the length first and
// shows '#' instead.
std::string fitRight(const std::string& s, int width) {
  if (static_cast<int>(s.size()) >= width) return s;
  return std::string(static_cast<size_t>(width) - s.size(), ' ') + s;
}

// Puts a comma after a digit when the count of whole digits still to come is a positive multiple
// of 3. In "-1234567.50" the sign is copied first, then 6 digits are left after the 1 and 3 after
// the 4, giving "-1,234,567.50". The point and places are copied untouched.
std::string groupThousands(const std::string& plain) {
  size_t start = plain[0] == '-' ? 1 : 0;
  size_t point = plain.find('.');
  size_t wholeEnd = point == std::string::npos ? plain.size() : point;
  std::string out = plain.substr(0, start);
  for (size_t i = start; i < wholeEnd; ++i) {
    out.push_back(plain[i]);
    size_t left = wholeEnd - i - 1;
    if (left > 0 && left % 3 == 0) out.push_back(',');
  }
  out += plain.substr(wholeEnd);
  return out;
}

// The number as the picture writes it before padding (no '#' fill).
std::string numberText(const Picture& pic, const Decimal& d) {
  std::string s = d.rounded(pic.places).toString();
  return pic.grouped ? groupThousands(s) : s;
}

// Zero is judged after rounding, so 0.0004 under "n-6.3b" is blank and not "0.000". The length is
// taken from the finished text, because commas and the sign use positions too: 12345 under "N5"
// becomes "12,345", 6 characters, and shows as "#####".
std::string formatNumber(const Picture& pic, const Decimal& d) {
  Decimal r = d.rounded(pic.places);
  if (pic.blankZero && r.isZero()) return std::string(static_cast<size_t>(pic.width), ' ');
  std::string s = numberText(pic, r);
  if (static_cast<int>(s.size()) > pic.width)
    return std::string(static_cast<size_t>(pic.width), '#');
  return fitRight(s, pic.width);
}

std::string twoDigits(int n) {
  return std::string{static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10)};
}

std::string formatDate(const Picture& pic, int64_t day) {
  // Day 0 stands for no date and is blank with or without b. The range test must come before the
  // cast to 32 bits, which would otherwise turn a huge number into an unrelated day.
  if (day == 0 || day < INT32_MIN || day > INT32_MAX)
    return std::string(static_cast<size_t>(pic.width), ' ');
  CivilDate c = civilDate(static_cast<int32_t>(day));
  // These bounds also protect the padding below: with 1 to 4 digits in the year, 4 minus the
  // length cannot wrap below zero.
  if (c.year < 1 || c.year > 9999) return std::string(static_cast<size_t>(pic.width), '#');
  std::string year = std::to_string(c.year);
  year.insert(0, 4 - year.size(), '0');
  return twoDigits(c.month) + "/" + twoDigits(c.day) + "/" + year;
}

std::string formatLongDate(int64_t day) {
  if (day == 0 || day < INT32_MIN || day > INT32_MAX) return {};
  CivilDate c = civilDate(static_cast<int32_t>(day));
  return std::string(monthName(c.month)) + " " + std::to_string(c.day) + ", " +
         std::to_string(c.year);
}

std::string formatTime(const Picture& pic, int64_t t) {
  // Tested before the reduction below, so only an exact 0 is blank; a full day's worth of units
  // wraps to 0 afterwards and shows as "12:00:00 AM".
  if (pic.blankZero && t == 0) return {};
  t %= kTimeUnitsPerDay;
  if (t < 0) t += kTimeUnitsPerDay;
  int64_t seconds = t / kTimeUnitsPerSecond;
  int h = static_cast<int>(seconds / 3600), m = static_cast<int>(seconds / 60 % 60),
      s = static_cast<int>(seconds % 60);
  // Hours 0 and 12 both show as 12, while AM or PM comes from the 24-hour value: 0 is 12 AM, 12 is
  // 12 PM and 14 is 2 PM.
  int h12 = h % 12 == 0 ? 12 : h % 12;
  return std::to_string(h12) + ":" + twoDigits(m) + ":" + twoDigits(s) + (h < 12 ? " AM" : " PM");
}

int templateDigits(const std::string& keyIn) {
  int n = 0;
  for (char c : keyIn) n += c == '#';
  return n;
}

bool allDigits(std::string_view s) {
  for (char c : s)
    if (!isDigit(c)) return false;
  return !s.empty();
}

bool matchesTemplate(const std::string& keyIn, std::string_view s) {
  if (s.size() != keyIn.size()) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    if (keyIn[i] == '#' ? !isDigit(s[i]) : s[i] != keyIn[i]) return false;
  }
  return true;
}

// Lays the digits into the template's '#' positions; the digit count must match.
std::string fillTemplate(const std::string& keyIn, std::string_view digits) {
  std::string out;
  // Callers compare the digit count with templateDigits first; with fewer digits `next` would run
  // past the end of `digits`.
  size_t next = 0;
  for (char c : keyIn) out.push_back(c == '#' ? digits[next++] : c);
  return out;
}

// A value kept as bare digits is laid into the template. One that fits neither way is still shown,
// padded or cut to the width, and not reported.
std::string formatKeyIn(const Picture& pic, const Value& v) {
  std::string s = clip(leftTrim(toText(v)));
  if (s.empty()) return std::string(static_cast<size_t>(pic.width), ' ');
  if (!matchesTemplate(pic.keyIn, s) && allDigits(s) &&
      static_cast<int>(s.size()) == templateDigits(pic.keyIn))
    s = fillTemplate(pic.keyIn, s);
  return fitLeft(s, pic.width);
}

std::string trimmed(std::string_view s) { return clip(leftTrim(s)); }

// Lets a reader refuse in one expression. `error` is written only on refusal, so after a success
// it still holds whatever it held before.
template <typename T>
std::optional<Value> fail(std::string* error, T&& text) {
  if (error) *error = std::forward<T>(text);
  return std::nullopt;
}

std::optional<Value> parseNumber(const Picture& pic, std::string_view typed, std::string* error) {
  std::string s = trimmed(typed);
  if (s.empty()) {
    if (!pic.blankZero) return fail(error, "Invalid number");
    if (pic.places == 0) return Value(int64_t{0});
    return Value(Decimal::fromUnits(0, pic.places));
  }
  if (pic.grouped) {
    std::string plain;
    for (char c : s)
      if (c != ',') plain.push_back(c);
    s = plain;
  }
  auto d = Decimal::parse(s);
  if (!d) return fail(error, "Invalid number");
  if (d->isNegative() && !pic.negative) return fail(error, "Negative numbers are not allowed");
  // Rounding serves as a test: a value that changes has too many places. "2.0" under "n4" passes
  // since its value stays the same, while "1.5" is refused.
  Decimal r = d->rounded(pic.places);
  if (r != *d)
    return fail(error, "Too many decimal places (at most " + std::to_string(pic.places) + ")");
  // Measured as it would be shown, not as typed: "-10" under "n-6.3" becomes "-10.000", 7
  // characters for 6 positions, and is refused.
  if (static_cast<int>(numberText(pic, r).size()) > pic.width)
    return fail(error, "Number too large for " + pic.text);
  if (pic.places == 0) return Value(r.truncated());
  return Value(r);
}

// A prefix of three letters or more will do, in either case: "Sep" and "Sept" both give 9. Two
// letters would not tell June from July. The result 0 means no month.
int monthFromName(std::string_view word) {
  std::string w = upper(word);
  if (w.size() < 3) return 0;
  for (int m = 1; m <= 12; ++m) {
    std::string name = upper(monthName(m));
    if (name.compare(0, w.size(), w) == 0) return m;
  }
  return 0;
}

// "6/14/1997", "06-14-97", "6.14.1997" or "June 14, 1997"; nullopt when it is none of these.
std::optional<int32_t> parseDateText(std::string_view s) {
  int month = 0, day = 0, year = 0;
  int yearDigits = 0;
  size_t i = 0;
  auto number = [&](int* out, int maxDigits, int* count) {
    // One digit more than allowed is read so that an overlong run is noticed, yet reading stops
    // there, which keeps `n` small. With a limit of 4, "19977" counts 5 digits and fails.
    int n = 0, digits = 0;
    while (i < s.size() && isDigit(s[i]) && digits < maxDigits + 1)
      n = n * 10 + (s[i++] - '0'), ++digits;
    if (count) *count = digits;
    *out = n;
    return digits > 0 && digits <= maxDigits;
  };
  if (i < s.size() && std::isalpha(static_cast<unsigned char>(s[i]))) {
    size_t start = i;
    while (i < s.size() && std::isalpha(static_cast<unsigned char>(s[i]))) ++i;
    month = monthFromName(s.substr(start, i - start));
    if (month == 0) return std::nullopt;
    if (i < s.size() && s[i] == '.') ++i;
    while (i < s.size() && s[i] == ' ') ++i;
    if (!number(&day, 2, nullptr)) return std::nullopt;
    if (i < s.size() && s[i] == ',') ++i;
    while (i < s.size() && s[i] == ' ') ++i;
    if (!number(&year, 4, &yearDigits)) return std::nullopt;
  } else {
    if (!number(&month, 2, nullptr)) return std::nullopt;
    if (i >= s.size() || (s[i] != '/' && s[i] != '-' && s[i] != '.')) return std::nullopt;
    char sep = s[i++];
    if (!number(&day, 2, nullptr)) return std::nullopt;
    if (i >= s.size() || s[i] != sep) return std::nullopt;
    ++i;
    if (!number(&year, 4, &yearDigits)) return std::nullopt;
  }
  if (i != s.size()) return std::nullopt;
  // Two-digit years split at 50: 49 gives 2049 and 50 gives 1950. One or three digits are refused.
  if (yearDigits == 2)
    year += year < 50 ? 2000 : 1900;
  else if (yearDigits != 4)
    return std::nullopt;
  return dayNumber(year, month, day);
}

std::optional<Value> parseDate(const Picture& pic, std::string_view typed, std::string* error) {
  std::string s = trimmed(typed);
  if (s.empty()) {
    if (pic.blankZero) return Value(int64_t{0});
    return fail(error, "Invalid date");
  }
  auto day = parseDateText(s);
  if (!day) return fail(error, "Invalid date");
  return Value(int64_t{*day});
}

std::optional<Value> parseTime(const Picture& pic, std::string_view typed, std::string* error) {
  std::string s = upper(trimmed(typed));
  if (s.empty()) {
    if (pic.blankZero) return Value(int64_t{0});
    return fail(error, "Invalid time");
  }
  int half = 0;  // 1 AM, 2 PM
  for (const char* suffix : {"AM", "PM", "A", "P"}) {
    std::string_view sv = suffix;
    if (s.size() > sv.size() && s.compare(s.size() - sv.size(), sv.size(), sv) == 0) {
      half = sv[0] == 'A' ? 1 : 2;
      s = clip(s.substr(0, s.size() - sv.size()));
      break;
    }
  }
  int parts[3] = {0, 0, 0};
  int count = 0;
  size_t i = 0;
  // The first part may have one or two digits, later ones need exactly two: "9:30" passes and
  // "10:5" does not. Reading stops after three digits, so a long run cannot overflow `n`.
  while (count < 3) {
    int n = 0, digits = 0;
    while (i < s.size() && isDigit(s[i]) && digits < 3) n = n * 10 + (s[i++] - '0'), ++digits;
    if (digits == 0 || digits > 2 || (count > 0 && digits != 2)) return fail(error, "Invalid time");
    parts[count++] = n;
    if (i == s.size()) break;
    if (s[i] != ':') return fail(error, "Invalid time");
    ++i;
  }
  if (i != s.size() || count < 2) return fail(error, "Invalid time");
  int h = parts[0], m = parts[1], sec = parts[2];
  if (m > 59 || sec > 59) return fail(error, "Invalid time");
  if (half != 0) {
    if (h < 1 || h > 12) return fail(error, "Invalid time");
    // 12 is folded to 0 before the half day is added: 12 AM gives 0, 12 PM gives 12 and 2 PM gives
    // 14.
    h = h % 12 + (half == 2 ? 12 : 0);
  } else if (h > 23) {
    return fail(error, "Invalid time");
  }
  return Value(int64_t{(h * 3600 + m * 60 + sec) * int64_t{kTimeUnitsPerSecond}});
}

std::optional<Value> parseKeyIn(const Picture& pic, std::string_view typed, std::string* error) {
  std::string s = trimmed(typed);
  if (s.empty()) {
    if (pic.blankZero) return Value(std::string());
    return fail(error, "Entry required: " + pic.keyIn);
  }
  if (matchesTemplate(pic.keyIn, s)) return Value(s);
  if (allDigits(s) && static_cast<int>(s.size()) == templateDigits(pic.keyIn))
    return Value(fillTemplate(pic.keyIn, s));
  return fail(error, "Invalid entry: expected " + pic.keyIn);
}

// ---- Typing, keystroke by keystroke --------------------------------------------------------

std::string typingNumber(const Picture& pic, std::string_view s) {
  size_t i = 0;
  const bool minus = !s.empty() && s[0] == '-';
  if (minus) {
    if (!pic.negative) return "Negative numbers are not allowed";
    ++i;
  }
  int whole = 0, places = 0;
  bool point = false, leading = true;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (isDigit(c)) {
      if (point) {
        ++places;
      } else if (!(leading && c == '0')) {
        ++whole;
        leading = false;
      }
    } else if (c == '.' && pic.places > 0 && !point) {
      point = true;
    } else if (c == ',' && pic.grouped && !point) {
      continue;
    } else if (c == '.' && pic.places == 0) {
      return "Only whole numbers fit here";
    } else {
      return "Only digits can be typed here";
    }
  }
  if (places > pic.places)
    return "At most " + std::to_string(pic.places) + " decimal places fit here";
  // The whole part has the positions the point, the places and a minus sign leave.
  const int room = pic.width - (pic.places > 0 ? pic.places + 1 : 0) - (minus ? 1 : 0);
  if (whole > std::max(room, 1))
    return "At most " + std::to_string(std::max(room, 1)) +
           (room == 1 ? " digit fits here" : " digits fit here");
  return {};
}

std::string typingDate(std::string_view s) {
  const std::string refusal = "Only a date fits here: month/day/year, as 06/14/1997";
  // Month, day and year as digits parted by one kind of separator.
  const int most[3] = {2, 2, 4};
  int part = 0, digits = 0;
  char separator = 0;
  for (char c : s) {
    if (isDigit(c)) {
      if (++digits > most[part]) return refusal;
    } else if (c == '/' || c == '-' || c == '.') {
      // Refusing a separator in the third part keeps `part` at 2 or less, the last index of
      // `most`. A separator with no digits before it is refused too.
      if (digits == 0 || part == 2 || (separator && c != separator)) return refusal;
      separator = c;
      ++part;
      digits = 0;
    } else {
      return refusal;
    }
  }
  return {};
}

std::string typingKeyIn(const Picture& pic, std::string_view s) {
  // The template's own form, or just its digits.
  bool digitsOnly = true;
  for (char c : s) digitsOnly = digitsOnly && isDigit(c);
  const int digits = templateDigits(pic.keyIn);
  // Bare digits are tried first because they need not follow the literals: "5551" is no prefix of
  // "###-####", yet it can still become "555-1234".
  if (digitsOnly && static_cast<int>(s.size()) <= digits) return {};
  bool prefix = s.size() <= pic.keyIn.size();
  for (size_t i = 0; prefix && i < s.size(); ++i)
    prefix = pic.keyIn[i] == '#' ? isDigit(s[i]) : s[i] == pic.keyIn[i];
  if (prefix) return {};
  if (digitsOnly)
    return "At most " + std::to_string(digits) +
           (digits == 1 ? " digit fits here" : " digits fit here");
  return "Only the form " + pic.keyIn + " fits here (# is a digit)";
}

}  // namespace

std::string typingRefusal(std::string_view picture, std::string_view typed) {
  Picture pic = parsePicture(picture);
  std::string s = trimmed(typed);
  switch (pic.kind) {
    case Kind::Text:
      // Measured on `typed` and not on `s`, because text keeps its leading blanks and parseInput
      // counts them as well.
      if (static_cast<int>(clip(typed).size()) > pic.width)
        return "Text is too long (at most " + std::to_string(pic.width) + " characters)";
      return {};
    case Kind::Number: return typingNumber(pic, s);
    case Kind::Date: return typingDate(s);
    case Kind::KeyIn: return typingKeyIn(pic, s);
    // No keystroke is refused for these kinds; parseInput decides when the entry is taken, and it
    // refuses an unknown picture outright.
    case Kind::LongDate:
    case Kind::Time:
    case Kind::Unknown: break;
  }
  return {};
}

std::string formatValue(std::string_view picture, const Value& v) {
  Picture pic = parsePicture(picture);
  switch (pic.kind) {
    case Kind::Text: return fitLeft(toText(v), pic.width);
    case Kind::Number: return formatNumber(pic, toDecimal(v));
    case Kind::Date: return formatDate(pic, toInteger(v));
    case Kind::LongDate: return formatLongDate(toInteger(v));
    case Kind::Time: return formatTime(pic, toInteger(v));
    case Kind::KeyIn: return formatKeyIn(pic, v);
    case Kind::Unknown: break;
  }
  return toText(v);
}

std::optional<Value> parseInput(std::string_view picture, std::string_view typed,
                                std::string* error) {
  Picture pic = parsePicture(picture);
  switch (pic.kind) {
    case Kind::Text: {
      std::string s = clip(typed);
      if (static_cast<int>(s.size()) > pic.width)
        return fail(error,
                    "Text is too long (at most " + std::to_string(pic.width) + " characters)");
      return Value(s);
    }
    case Kind::Number: return parseNumber(pic, typed, error);
    case Kind::Date:
    // Both date kinds share one reader, so "June 14, 1997" can be typed under "d2" and "6/14/1997"
    // under "D4".
    case Kind::LongDate: return parseDate(pic, typed, error);
    case Kind::Time: return parseTime(pic, typed, error);
    case Kind::KeyIn: return parseKeyIn(pic, typed, error);
    case Kind::Unknown: break;
  }
  return fail(error, "Unknown picture " + pic.text);
}

bool isValidPicture(std::string_view picture) {
  return parsePicture(picture).kind != Kind::Unknown;
}

int pictureWidth(std::string_view picture) {
  Picture pic = parsePicture(picture);
  return pic.kind == Kind::Unknown ? 0 : pic.width;
}

}  // namespace runtime

// A small, strict JSON reader for the lkf tool's input files.
//
// It accepts exactly the JSON grammar: one value (object, array, string, number, true, false,
// null) surrounded by optional white space. Numbers are kept as their text, so that a decimal
// keeps every digit it was written with. Strings are read into bytes: an escape \uXXXX and a
// UTF-8 character both stand for the byte of the same value, which must be at most 0xFF (the
// records hold 8-bit text; anything wider is refused, never silently changed). An object may
// not name a member twice. Errors carry the line and column (both counted from 1) where the
// reader stopped.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace lkfjson {

struct Member;

struct Value {
  enum class Kind { Null, Boolean, Number, String, Array, Object };
  Kind kind = Kind::Null;
  bool boolean = false;
  std::string text;  // a number's text, or a string's bytes
  std::vector<Value> items;
  std::vector<Member> members;  // in the order written (a vector of a type declared later:
                                // a pair would need Value complete here)
  int line = 0, column = 0;     // where the value starts

  bool isNull() const { return kind == Kind::Null; }
  bool isNumber() const { return kind == Kind::Number; }
  bool isString() const { return kind == Kind::String; }
  bool isArray() const { return kind == Kind::Array; }
  bool isObject() const { return kind == Kind::Object; }
  bool isBoolean() const { return kind == Kind::Boolean; }

  // The member called `name`, or nullptr.
  const Value* find(const std::string& name) const;
};

struct Member {
  std::string name;
  Value value;
};

inline const Value* Value::find(const std::string& name) const {
  for (const auto& [key, value] : members)
    if (key == name) return &value;
  return nullptr;
}

// What a value is, in words for error messages.
inline const char* kindName(Value::Kind k) {
  switch (k) {
    case Value::Kind::Null: return "null";
    case Value::Kind::Boolean: return "a boolean";
    case Value::Kind::Number: return "a number";
    case Value::Kind::String: return "a string";
    case Value::Kind::Array: return "an array";
    case Value::Kind::Object: return "an object";
  }
  return "a value";
}

struct ParseError {
  int line = 0, column = 0;
  std::string what;
  // "LINE:COLUMN: WHAT"
  std::string message() const {
    return std::to_string(line) + ":" + std::to_string(column) + ": " + what;
  }
};

class Reader {
 public:
  explicit Reader(const std::string& text) : s_(text) {}

  // Reads the whole text as one value. False with `error` set when it is not exactly that.
  bool parse(Value& out, ParseError& error) {
    error_ = &error;
    skipSpace();
    if (!value(out, 0)) return false;
    skipSpace();
    if (pos_ != s_.size()) return fail("unexpected text after the value");
    return true;
  }

 private:
  static constexpr int kMaxDepth = 200;

  bool fail(const std::string& what) {
    error_->line = line_;
    error_->column = int(pos_ - lineStart_) + 1;
    error_->what = what;
    return false;
  }
  bool atEnd() const { return pos_ >= s_.size(); }
  char peek() const { return atEnd() ? '\0' : s_[pos_]; }

  void skipSpace() {
    while (!atEnd()) {
      char c = s_[pos_];
      if (c == '\n') {
        ++pos_;
        ++line_;
        lineStart_ = pos_;
      } else if (c == ' ' || c == '\t' || c == '\r') {
        ++pos_;
      } else {
        break;
      }
    }
  }

  // What stands at the current position, for "expected X, found Y".
  std::string found() const {
    if (atEnd()) return "the end of the input";
    unsigned char c = static_cast<unsigned char>(s_[pos_]);
    if (c >= 0x20 && c < 0x7F) return std::string("'") + char(c) + "'";
    char b[16];
    std::snprintf(b, sizeof b, "byte 0x%02X", c);
    return b;
  }

  bool literal(const char* word) {
    size_t n = std::char_traits<char>::length(word);
    if (s_.compare(pos_, n, word) != 0) return fail("unknown word (expected a JSON value)");
    pos_ += n;
    return true;
  }

  bool value(Value& out, int depth) {
    if (depth > kMaxDepth) return fail("nested too deeply");
    out = Value();
    out.line = line_;
    out.column = int(pos_ - lineStart_) + 1;
    char c = peek();
    switch (c) {
      case '{': return object(out, depth);
      case '[': return array(out, depth);
      case '"': out.kind = Value::Kind::String; return string(out.text);
      case 't':
        out.kind = Value::Kind::Boolean;
        out.boolean = true;
        return literal("true");
      case 'f': out.kind = Value::Kind::Boolean; return literal("false");
      case 'n': out.kind = Value::Kind::Null; return literal("null");
      default:
        if (c == '-' || (c >= '0' && c <= '9')) {
          out.kind = Value::Kind::Number;
          return number(out.text);
        }
        return fail("expected a value, found " + found());
    }
  }

  bool object(Value& out, int depth) {
    out.kind = Value::Kind::Object;
    ++pos_;  // '{'
    skipSpace();
    if (peek() == '}') {
      ++pos_;
      return true;
    }
    std::unordered_set<std::string> names;  // a line may hold very many members
    for (;;) {
      skipSpace();
      if (peek() != '"') return fail("expected a member name in quotes, found " + found());
      size_t nameAt = pos_;
      int nameLine = line_;
      size_t nameLineStart = lineStart_;
      std::string name;
      if (!string(name)) return false;
      if (!names.insert(name).second) {
        pos_ = nameAt, line_ = nameLine, lineStart_ = nameLineStart;
        return fail("member \"" + name + "\" given twice");
      }
      skipSpace();
      if (peek() != ':') return fail("expected ':' after the member name, found " + found());
      ++pos_;
      skipSpace();
      Value v;
      if (!value(v, depth + 1)) return false;
      out.members.push_back(Member{std::move(name), std::move(v)});
      skipSpace();
      if (peek() == ',') {
        ++pos_;
        continue;
      }
      if (peek() == '}') {
        ++pos_;
        return true;
      }
      return fail("expected ',' or '}' in an object, found " + found());
    }
  }

  bool array(Value& out, int depth) {
    out.kind = Value::Kind::Array;
    ++pos_;  // '['
    skipSpace();
    if (peek() == ']') {
      ++pos_;
      return true;
    }
    for (;;) {
      skipSpace();
      Value v;
      if (!value(v, depth + 1)) return false;
      out.items.push_back(std::move(v));
      skipSpace();
      if (peek() == ',') {
        ++pos_;
        continue;
      }
      if (peek() == ']') {
        ++pos_;
        return true;
      }
      return fail("expected ',' or ']' in an array, found " + found());
    }
  }

  static int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  bool tooWide(uint32_t cp) {
    char b[48];
    std::snprintf(b, sizeof b, "character U+%04X does not fit in one byte", unsigned(cp));
    return fail(b);
  }

  bool string(std::string& out) {
    ++pos_;  // '"'
    out.clear();
    for (;;) {
      if (atEnd()) return fail("unterminated string");
      unsigned char c = static_cast<unsigned char>(s_[pos_]);
      if (c == '"') {
        ++pos_;
        return true;
      }
      if (c < 0x20) return fail("control character in a string (write it as an escape)");
      if (c == '\\') {
        size_t at = pos_;
        ++pos_;
        char e = peek();
        switch (e) {
          case '"': out += '"'; break;
          case '\\': out += '\\'; break;
          case '/': out += '/'; break;
          case 'b': out += '\b'; break;
          case 'f': out += '\f'; break;
          case 'n': out += '\n'; break;
          case 'r': out += '\r'; break;
          case 't': out += '\t'; break;
          case 'u': {
            uint32_t cp = 0;
            for (int i = 1; i <= 4; ++i) {
              int d = pos_ + i < s_.size() ? hexDigit(s_[pos_ + i]) : -1;
              if (d < 0) {
                pos_ = at;
                return fail("\\u must be followed by four hexadecimal digits");
              }
              cp = cp << 4 | uint32_t(d);
            }
            if (cp > 0xFF) {
              pos_ = at;
              return tooWide(cp);
            }
            out += char(cp);
            pos_ += 4;
            break;
          }
          default: pos_ = at; return fail("unknown escape in a string");
        }
        ++pos_;
        continue;
      }
      if (c < 0x80) {
        out += char(c);
        ++pos_;
        continue;
      }
      // A UTF-8 sequence: its code point must fit in a byte.
      size_t at = pos_;
      int extra = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
      if (extra < 0) return fail("invalid UTF-8 in a string");
      uint32_t cp = c & (0x3F >> extra);
      for (int i = 1; i <= extra; ++i) {
        unsigned char k = pos_ + i < s_.size() ? static_cast<unsigned char>(s_[pos_ + i]) : 0;
        if ((k & 0xC0) != 0x80) return fail("invalid UTF-8 in a string");
        cp = cp << 6 | (k & 0x3F);
      }
      static constexpr uint32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
      if (cp < kLeast[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return fail("invalid UTF-8 in a string");
      if (cp > 0xFF) {
        pos_ = at;
        return tooWide(cp);
      }
      out += char(cp);
      pos_ += size_t(extra) + 1;
    }
  }

  bool number(std::string& out) {
    size_t start = pos_;
    auto digit = [&] { return peek() >= '0' && peek() <= '9'; };
    if (peek() == '-') ++pos_;
    if (peek() == '0') {
      ++pos_;
      if (digit()) return fail("a number may not start with 0");
    } else if (digit()) {
      while (digit()) ++pos_;
    } else {
      return fail("expected a digit in a number, found " + found());
    }
    if (peek() == '.') {
      ++pos_;
      if (!digit()) return fail("expected a digit after the decimal point, found " + found());
      while (digit()) ++pos_;
    }
    if (peek() == 'e' || peek() == 'E') {
      ++pos_;
      if (peek() == '+' || peek() == '-') ++pos_;
      if (!digit()) return fail("expected a digit in the exponent, found " + found());
      while (digit()) ++pos_;
    }
    out = s_.substr(start, pos_ - start);
    return true;
  }

  const std::string& s_;
  size_t pos_ = 0;
  int line_ = 1;
  size_t lineStart_ = 0;
  ParseError* error_ = nullptr;
};

// Parses `text` as one JSON value.
inline bool parse(const std::string& text, Value& out, ParseError& error) {
  return Reader(text).parse(out, error);
}

}  // namespace lkfjson

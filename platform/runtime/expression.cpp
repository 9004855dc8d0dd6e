/*
 * Compiles a filter text into a tree of nodes and evaluates that tree on demand. The Parser first
 * splits the whole text into tokens, then descends from OR through AND and NOT to comparisons and
 * operands, looking up names in the Bindings as it meets them. A null node means failure at each
 * level, with the message left in error_. The finished tree holds its own copies of constants and
 * readers, so evaluation needs neither the text nor the Bindings; it calls the readers again each
 * time and so sees current values.
 */
#include "platform/runtime/expression.h"

#include <vector>

#include "platform/runtime/fixed_string.h"

namespace runtime {

// Used by nodes and by comparison tokens, so the parser can pass an operator from token to node
// without translating it.
enum class Op {
  Constant,
  Name,
  Equal,
  NotEqual,
  Less,
  Greater,
  LessEqual,
  GreaterEqual,
  And,
  Or,
  Not
};

// Which fields count depends on op: constant for Constant, read for Name, left and right for the
// others, with right null for Not. Literal operands rely on Constant being the default. Nodes are
// const once in the tree, so copies of a Filter can share it.
struct Filter::Node {
  Op op = Op::Constant;
  Value constant;
  std::function<Value()> read;
  std::shared_ptr<const Node> left, right;
};

namespace {

using NodePtr = std::shared_ptr<const Filter::Node>;

// Each parenthesis and each NOT adds one level; the limit bounds the parser's own recursion.
constexpr int kMaxDepth = 64;
constexpr size_t kMaxTokens = 1000;  // keeps evaluation's recursion shallow whatever the text

enum class Tok { End, Name, Number, Text, LParen, RParen, Compare, And, Or, Not };

struct Token {
  Tok kind = Tok::End;
  std::string text;  // the name, the number, the text's characters, or the operator
  Op op = Op::Constant;
  size_t at = 0;  // 1-based column, for the error texts
};

// Plain range checks do not depend on the locale and accept negative char values, which the
// std::isalpha family does not without a cast.
bool isNameStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool isNameChar(char c) { return isNameStart(c) || (c >= '0' && c <= '9') || c == ':'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Good for one parse: the tokens and the position are not reset. It holds a view and a reference,
// so the text and the Bindings must outlive it.
class Parser {
 public:
  Parser(std::string_view text, const Bindings& names) : text_(text), names_(names) {}

  NodePtr parse(std::string* error) {
    if (!tokenize()) return report(error);
    // A lone token is the End marker, so the text was empty or all blanks.
    if (tokens_.size() == 1) {
      error_ = "The filter is empty";
      return report(error);
    }
    NodePtr root = parseOr(0);
    // The grammar can stop early, as after "a" in "a b"; anything left over before End makes the
    // filter malformed.
    if (root && peek().kind != Tok::End) root = failAt(peek(), "Unexpected " + describe(peek()));
    if (!root) return report(error);
    return root;
  }

 private:
  NodePtr report(std::string* error) {
    if (error) *error = error_;
    return nullptr;
  }

  // Splits the text completely before any parsing, so a bad character late in the text is reported
  // ahead of a grammar error before it. Each branch must advance i or return, or the loop would
  // not end.
  bool tokenize() {
    size_t i = 0;
    while (i < text_.size()) {
      char c = text_[i];
      Token t;
      t.at = i + 1;
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
        ++i;
        continue;
      }
      if (isNameStart(c)) {
        size_t start = i;
        while (i < text_.size() && isNameChar(text_[i])) ++i;
        t.text = std::string(text_.substr(start, i - start));
        // Only a whole word counts as a keyword, so ANDY is a name. t.text keeps the spelling as
        // written for the error messages.
        std::string word = upper(t.text);
        t.kind = word == "AND"   ? Tok::And
                 : word == "OR"  ? Tok::Or
                 : word == "NOT" ? Tok::Not
                                 : Tok::Name;
      } else if (isDigit(c) || (c == '.' && i + 1 < text_.size() && isDigit(text_[i + 1]))) {
        // Digits and points are taken greedily, so 1.2.3 becomes one token that is refused as a
        // whole. A minus sign is not part of a number here.
        size_t start = i;
        while (i < text_.size() && (isDigit(text_[i]) || text_[i] == '.')) ++i;
        t.kind = Tok::Number;
        t.text = std::string(text_.substr(start, i - start));
        // Checking now is what allows parseOperand() to dereference the same parse without a test.
        if (!Decimal::parse(t.text)) return fail(t.at, "Invalid number " + t.text);
      } else if (c == '\'' || c == '"') {
        t.kind = Tok::Text;
        ++i;
        for (;;) {
          // Reported at the opening quote, since the end of the text would not show where the
          // mistake began.
          if (i >= text_.size()) return fail(t.at, "Unterminated text");
          if (text_[i] == c) {
            if (i + 1 < text_.size() && text_[i + 1] == c) {  // a doubled quote stands for itself
              t.text.push_back(c);
              i += 2;
              continue;
            }
            ++i;
            break;
          }
          t.text.push_back(text_[i++]);
        }
      } else if (c == '(' || c == ')') {
        t.kind = c == '(' ? Tok::LParen : Tok::RParen;
        t.text = std::string(1, c);
        ++i;
      } else {
        // Two-character operators must come before their first characters: with ">" tried first,
        // ">=" would split into ">" and "=", and the "=" would be refused as an operand.
        static const struct {
          const char* text;
          Op op;
        } kOps[] = {{"<>", Op::NotEqual},     {"~=", Op::NotEqual},  {"!=", Op::NotEqual},
                    {">=", Op::GreaterEqual}, {"<=", Op::LessEqual}, {"==", Op::Equal},
                    {"=", Op::Equal},         {">", Op::Greater},    {"<", Op::Less}};
        bool found = false;
        for (const auto& o : kOps) {
          if (text_.substr(i).starts_with(o.text)) {
            t.kind = Tok::Compare;
            t.op = o.op;
            t.text = o.text;
            i += t.text.size();
            found = true;
            break;
          }
        }
        if (!found) {
          // Reached only after the table, so "~=" has already been taken as not-equal.
          if (c == '~') {  // ~ alone is NOT
            t.kind = Tok::Not;
            t.text = "~";
            ++i;
          } else {
            return fail(t.at, std::string("Unexpected character '") + c + "'");
          }
        }
      }
      tokens_.push_back(std::move(t));
      // Tested inside the loop, so an overlong text is given up early; End is added later and does
      // not count.
      if (tokens_.size() > kMaxTokens) return fail(1, "The filter is too long");
    }
    // End sits one column past the text, so an error there has a position: column 15 for a text of
    // 14 characters.
    Token end;
    end.at = text_.size() + 1;
    tokens_.push_back(end);
    return true;
  }

  bool fail(size_t at, const std::string& what) {
    error_ = what + " at column " + std::to_string(at) + " of the filter";
    return false;
  }
  NodePtr failAt(const Token& t, const std::string& what) {
    fail(t.at, what);
    return nullptr;
  }

  static std::string describe(const Token& t) {
    switch (t.kind) {
      case Tok::End: return "end of the filter";
      case Tok::Name: return "name " + t.text;
      case Tok::Text: return "text";
      default: return "'" + t.text + "'";
    }
  }

  const Token& peek() const { return tokens_[pos_]; }
  // Does not step past End, so peek() has a token to return however often this is called.
  const Token& take() { return tokens_[pos_ < tokens_.size() - 1 ? pos_++ : pos_]; }

  static NodePtr join(Op op, NodePtr l, NodePtr r) {
    auto n = std::make_shared<Filter::Node>();
    n->op = op;
    n->left = std::move(l);
    n->right = std::move(r);
    return n;
  }

  // Checked on entry, before going deeper: 64 nested parentheses pass and the 65th is refused.
  NodePtr parseOr(int depth) {
    if (depth > kMaxDepth) return failAt(peek(), "The filter nests too deeply");
    return parseChain(Tok::Or, Op::Or, depth, &Parser::parseAnd);
  }

  NodePtr parseAnd(int depth) { return parseChain(Tok::And, Op::And, depth, &Parser::parseUnary); }

  // operand { word operand }, joined from the left.
  NodePtr parseChain(Tok word, Op op, int depth, NodePtr (Parser::*operand)(int)) {
    NodePtr left = (this->*operand)(depth);
    while (left && peek().kind == word) {
      take();
      NodePtr right = (this->*operand)(depth);
      if (!right) return nullptr;
      // Joining from the left makes "a AND b AND c" into (a AND b) AND c. The tree grows one level
      // per operand without depth rising, so the token limit is what bounds eval() for long
      // chains.
      left = join(op, left, right);
    }
    return left;
  }

  // NOT sits above the comparison, so "NOT a = 1" negates the whole comparison. A comparison's
  // right side is an operand, so NOT can appear there only in parentheses.
  NodePtr parseUnary(int depth) {
    if (peek().kind == Tok::Not) {
      if (depth > kMaxDepth) return failAt(peek(), "The filter nests too deeply");
      take();
      NodePtr inner = parseUnary(depth + 1);
      return inner ? join(Op::Not, inner, nullptr) : nullptr;
    }
    NodePtr left = parseOperand(depth);
    if (left && peek().kind == Tok::Compare) {
      Op op = take().op;
      NodePtr right = parseOperand(depth);
      if (!right) return nullptr;
      left = join(op, left, right);
      if (peek().kind == Tok::Compare)
        return failAt(peek(), "Comparisons cannot be chained; use AND");
    }
    return left;
  }

  NodePtr parseOperand(int depth) {
    // The reference stays valid during the recursion below because tokens_ no longer changes after
    // tokenize().
    const Token& t = take();
    auto n = std::make_shared<Filter::Node>();
    switch (t.kind) {
      case Tok::Name: {
        const auto* reader = names_.reader(t.text);
        if (!reader) return failAt(t, "Unknown name " + t.text);
        n->op = Op::Name;
        // The reader is copied, so binding the name again later does not alter a compiled filter.
        n->read = *reader;
        return n;
      }
      case Tok::Number: {
        Decimal d = *Decimal::parse(t.text);
        // The places decide the type: 12 becomes an int64_t, 1.50 stays a Decimal.
        n->constant = d.places() == 0 ? Value(d.truncated()) : Value(d);
        return n;
      }
      case Tok::Text: n->constant = t.text; return n;
      case Tok::LParen: {
        NodePtr inner = parseOr(depth + 1);
        if (!inner) return nullptr;
        if (peek().kind != Tok::RParen)
          return failAt(peek(), "Missing ')' before " + describe(peek()));
        take();
        // Parentheses leave no node of their own; they only shape the tree.
        return inner;
      }
      default: return failAt(t, "Expected a name or a value, found " + describe(t));
    }
  }

  std::string_view text_;
  const Bindings& names_;
  std::vector<Token> tokens_;
  size_t pos_ = 0;
  std::string error_;
};

bool truth(const Value& v) { return !isEmptyValue(v); }

// Logical and comparison nodes give 1 or 0, while a lone operand keeps its own value. AND and OR
// stop as soon as the left side decides, so the readers on the right may not be called.
Value eval(const Filter::Node& n) {
  auto flag = [](bool b) { return Value(int64_t{b ? 1 : 0}); };
  switch (n.op) {
    case Op::Constant: return n.constant;
    case Op::Name: return n.read();
    case Op::And: return flag(truth(eval(*n.left)) && truth(eval(*n.right)));
    case Op::Or: return flag(truth(eval(*n.left)) || truth(eval(*n.right)));
    case Op::Not: return flag(!truth(eval(*n.left)));
    default: break;
  }
  // Both sides are evaluated once and compared once; the operators differ only in how they read
  // the sign of c.
  int c = compareValues(eval(*n.left), eval(*n.right));
  switch (n.op) {
    case Op::Equal: return flag(c == 0);
    case Op::NotEqual: return flag(c != 0);
    case Op::Less: return flag(c < 0);
    case Op::Greater: return flag(c > 0);
    case Op::LessEqual: return flag(c <= 0);
    case Op::GreaterEqual: return flag(c >= 0);
    default: return flag(false);
  }
}

}  // namespace

void Bindings::bind(std::string name, std::function<Value()> read) {
  readers_[upper(name)] = std::move(read);
}

bool Bindings::has(std::string_view name) const { return reader(name) != nullptr; }

std::optional<Value> Bindings::read(std::string_view name) const {
  const auto* r = reader(name);
  if (!r) return std::nullopt;
  return (*r)();
}

// An empty function counts as unbound, so a Name node cannot end up calling one, which would
// throw. The pointer survives the adding of other names, but binding the same name again replaces
// the function behind it.
const std::function<Value()>* Bindings::reader(std::string_view name) const {
  auto it = readers_.find(upper(name));
  return it == readers_.end() || !it->second ? nullptr : &it->second;
}

std::optional<Filter> Filter::compile(std::string_view text, const Bindings& names,
                                      std::string* error) {
  Parser parser(text, names);
  NodePtr root = parser.parse(error);
  if (!root) return std::nullopt;
  return Filter(std::move(root));
}

bool Filter::matches() const { return truth(evaluate()); }

// A Filter without a tree, such as one that has been moved from, gives 1 and so matches.
Value Filter::evaluate() const { return root_ ? eval(*root_) : Value(int64_t{1}); }

}  // namespace runtime

/*
 * Checks the filter compiler and Bindings through their public calls. A fixture binds names to its
 * own members, so a test compiles a filter once, changes a member and asks matches() again to see
 * the new value take effect. Other tests compare error messages in full, push the nesting and
 * length limits, and feed in random texts. The Bindings test at the end needs no filter.
 */
#include "platform/runtime/expression.h"

#include <gtest/gtest.h>

#include <random>

namespace runtime {
namespace {

// The globals and record fields the program's filters name.
struct Names : ::testing::Test {
  // The starting values pair up (4 with 4, 7 with 7, 12 with 12), so the filters in the first test
  // match before anything is changed.
  int64_t seaSysid = 4, teaSysid = 7, resetGamSysid = 12;
  int64_t teaSeaSysid = 4, rosTeaSysid = 7, stsGamSysid = 12, stsAtBats = 3;
  Decimal stsBatAvg = *Decimal::parse("0.250");
  // The trailing blanks are deliberate: comparing with 'Hawks' works only if they are ignored.
  std::string teamName = "Hawks     ";
  Bindings names;

  // The lambdas capture this and read the members when called, so they are usable for as long as
  // the fixture object lives. The names are written in mixed and upper case on purpose; the
  // filters spell some of them differently.
  void SetUp() override {
    names.bind("Glo:SeaSysid", [this] { return Value(seaSysid); });
    names.bind("Glo:TeaSysid", [this] { return Value(teaSysid); });
    names.bind("BRW9::Sort1:Reset:GAM:GamSysid", [this] { return Value(resetGamSysid); });
    names.bind("TEA:SEASYSID", [this] { return Value(teaSeaSysid); });
    names.bind("TEA:TEAMNAME", [this] { return Value(teamName); });
    names.bind("ROS:TEASYSID", [this] { return Value(rosTeaSysid); });
    names.bind("STS:GAMSYSID", [this] { return Value(stsGamSysid); });
    names.bind("STS:ATBATS", [this] { return Value(stsAtBats); });
    names.bind("STS:BATAVG", [this] { return Value(stsBatAvg); });
  }

  // If the text does not compile, the test is marked as failed and carries on with the constant
  // filter "1", so an empty optional is not dereferenced and the remaining checks still run.
  Filter compile(const char* text) {
    std::string error;
    auto f = Filter::compile(text, names, &error);
    EXPECT_TRUE(f.has_value()) << text << ": " << error;
    return f ? *f : *Filter::compile("1", names, nullptr);
  }
};

TEST_F(Names, TheProgramsFiltersMatchAsTheyShould) {
  Filter season = compile("TEA:SeaSysid = Glo:SeaSysid");
  Filter roster = compile("ROS:TeaSysid = Glo:TeaSysid");
  Filter played = compile("STS:GAMSYSID = BRW9::Sort1:Reset:GAM:GamSysid AND STS:ATBATS > 0");
  Filter notZero = compile("(STS:GamSysid = BRW9::Sort1:Reset:GAM:GamSysid) AND (STS:AtBats <> 0)");
  EXPECT_TRUE(season.matches());
  EXPECT_TRUE(roster.matches());
  EXPECT_TRUE(played.matches());
  EXPECT_TRUE(notZero.matches());

  // The values are read when the filter is evaluated, not when it was compiled.
  teaSeaSysid = 5;
  // Only the record's side has moved to 5, so the pair differs; once the global follows, the same
  // compiled filter matches again.
  EXPECT_FALSE(season.matches());
  seaSysid = 5;
  EXPECT_TRUE(season.matches());
  stsAtBats = 0;
  EXPECT_FALSE(played.matches());
  EXPECT_FALSE(notZero.matches());
  // A negative count separates the two filters: -2 is not above 0, but it does differ from 0.
  stsAtBats = -2;
  EXPECT_FALSE(played.matches());
  EXPECT_TRUE(notZero.matches());
  stsAtBats = 1;
  // Now the count passes and the other half of the AND fails, 13 against 12. The roster filter
  // does not read this field and must be unaffected.
  stsGamSysid = 13;
  EXPECT_FALSE(played.matches());
  EXPECT_TRUE(roster.matches());
}

// In "~(STS:ATBATS = 3) OR Glo:TeaSysid = 7" the negation covers only the parentheses: false OR
// true is true, whereas negating the whole would give false. The 'hawks' case shows that values,
// unlike names, are compared with regard to case.
TEST_F(Names, MoreOfTheLanguage) {
  struct Case {
    const char* text;
    bool expected;
  } cases[] = {
      {"glo:seasysid = TEA:SEASYSID", true},  // names without regard to case
      {"Glo:SeaSysid = 4 and sts:atbats > 0", true},
      {"TEA:TEAMNAME = 'Hawks'", true},  // text without its trailing blanks
      {"TEA:TEAMNAME = \"hawks\"", false},
      {"TEA:TEAMNAME <> 'Eagles'", true},
      {"STS:BATAVG = .25", true},
      {"STS:BATAVG >= 0.250 AND STS:BATAVG <= 0.3", true},
      {"STS:BATAVG < 0.25", false},
      {"NOT STS:ATBATS = 3", false},
      {"~(STS:ATBATS = 3) OR Glo:TeaSysid = 7", true},
      {"STS:ATBATS = 1 OR STS:ATBATS = 2 OR STS:ATBATS = 3", true},
      {"STS:ATBATS = 3 AND (Glo:TeaSysid = 1 OR Glo:TeaSysid = 7)", true},
      {"STS:ATBATS = 3 AND Glo:TeaSysid = 1 OR Glo:TeaSysid = 7", true},  // AND binds first
      {"STS:ATBATS", true},
      {"0", false},
      {"'it''s' = \"it's\"", true},
      {"  ((( Glo:SeaSysid ))) = 4  ", true},
  };
  for (const auto& c : cases) EXPECT_EQ(compile(c.text).matches(), c.expected) << c.text;
}

// The messages are compared in full, with their 1-based columns. In "1 < 2 < 3" the second "<" is
// the seventh character, and that is where the chain is reported. Errors at the end of the text
// point one column past it.
TEST_F(Names, MalformedFiltersAreErrorsTheCallerSees) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"", "The filter is empty"},
      {"   ", "The filter is empty"},
      {"TEA:SeaSysid =",
       "Expected a name or a value, found end of the filter at column 15 of the filter"},
      {"= Glo:SeaSysid", "Expected a name or a value, found '=' at column 1 of the filter"},
      {"TEA:SeaSysid = Glo:Nothing", "Unknown name Glo:Nothing at column 16 of the filter"},
      {"(TEA:SeaSysid = Glo:SeaSysid",
       "Missing ')' before end of the filter at column 29 of the filter"},
      {"TEA:SeaSysid = Glo:SeaSysid)", "Unexpected ')' at column 28 of the filter"},
      {"TEA:SeaSysid = Glo:SeaSysid AND",
       "Expected a name or a value, found end of the filter at column 32 of the filter"},
      {"AND TEA:SeaSysid", "Expected a name or a value, found 'AND' at column 1 of the filter"},
      {"TEA:SeaSysid Glo:SeaSysid", "Unexpected name Glo:SeaSysid at column 14 of the filter"},
      {"1 < 2 < 3", "Comparisons cannot be chained; use AND at column 7 of the filter"},
      {"TEA:TEAMNAME = 'Hawks", "Unterminated text at column 16 of the filter"},
      {"STS:ATBATS > 1.2.3", "Invalid number 1.2.3 at column 14 of the filter"},
      {"STS:ATBATS $ 0", "Unexpected character '$' at column 12 of the filter"},
      {"()", "Expected a name or a value, found ')' at column 2 of the filter"},
  };
  for (const auto& c : cases) {
    // Fresh for each case, so a message left from the previous text cannot pass for this one.
    std::string error;
    EXPECT_FALSE(Filter::compile(c.text, names, &error).has_value()) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
  // 200 parentheses on each side and one number make 401 tokens, below the token limit, so it is
  // the depth limit that must answer. The check on the message makes sure of that.
  std::string deep(200, '(');
  std::string error;
  EXPECT_FALSE(Filter::compile(deep + "1" + std::string(200, ')'), names, &error).has_value());
  EXPECT_NE(error.find("nests too deeply"), std::string::npos) << error;
  std::string nots;
  // NOT recurses without any parentheses, so it needs the depth limit as well.
  for (int i = 0; i < 200; ++i) nots += "NOT ";
  EXPECT_FALSE(Filter::compile(nots + "1", names, &error).has_value());
  std::string chain = "1";
  // A flat chain does not add depth, so the nesting limit would let it through. Its 10001 tokens
  // exceed the limit of 1000 and it is refused while still being split into tokens.
  for (int i = 0; i < 5000; ++i) chain += " AND 1";
  EXPECT_FALSE(Filter::compile(chain, names, &error).has_value());
  EXPECT_EQ(error, "The filter is too long at column 1 of the filter");
}

// Random texts made of the filter language's own pieces never crash the compiler; whatever
// compiles evaluates.
TEST_F(Names, RandomTextsNeverCrash) {
  // Besides valid pieces there are an unbound name, single quotes of both kinds that open a text,
  // characters no token starts with, and "9a", which splits into a number and a name.
  const char* pieces[] = {"Glo:SeaSysid",
                          "STS:ATBATS",
                          "TEA:TEAMNAME",
                          "Nope:Name",
                          "AND",
                          "or",
                          "NOT",
                          "~",
                          "(",
                          ")",
                          "=",
                          "<>",
                          ">",
                          "<=",
                          "0",
                          "1.5",
                          "'x'",
                          "\"",
                          "'",
                          " ",
                          ":",
                          "$",
                          ".",
                          "9a"};
  // The fixed seed repeats the same sequence on each run, so a text that fails can be reproduced.
  std::mt19937 rng(20240611);
  int compiled = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    // Between 0 and 11 pieces, so the empty text comes up too. The blank after each piece is left
    // to chance, which lets neighbours fuse into longer names or into operators.
    int n = static_cast<int>(rng() % 12);
    for (int i = 0; i < n; ++i)
      text += std::string(pieces[rng() % std::size(pieces)]) + (rng() % 2 ? " " : "");
    std::string error;
    auto f = Filter::compile(text, names, &error);
    if (f) {
      ++compiled;
      (void)f->matches();
    } else {
      // A refusal must come with a message, whatever the cause.
      EXPECT_FALSE(error.empty()) << text;
    }
  }
  // If each text were refused, the loop would pass without evaluating anything; this rules that
  // out.
  EXPECT_GT(compiled, 0);
}

TEST(Bindings, NamesMatchWithoutRegardToCase) {
  Bindings b;
  int64_t v = 1;
  b.bind("Glo:TeaSysid", [&] { return Value(v); });
  EXPECT_TRUE(b.has("GLO:TEASYSID"));
  // One letter short: names match as a whole, not by prefix.
  EXPECT_FALSE(b.has("Glo:TeaSysi"));
  v = 9;
  // v changed after bind(), and the reader gives 9 and not 1 because it is called at each read.
  // std::get would throw if the value held another type.
  EXPECT_EQ(std::get<int64_t>(*b.read("glo:teasysid")), 9);
  // The different spelling reaches the same entry and replaces it, even though the new reader
  // returns text where the old one returned a number.
  b.bind("GLO:TEASYSID", [] { return Value(std::string("later")); });  // the later binding wins
  EXPECT_EQ(std::get<std::string>(*b.read("Glo:TeaSysid")), "later");
  EXPECT_FALSE(b.read("other").has_value());
}

}  // namespace
}  // namespace runtime

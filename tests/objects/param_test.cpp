// Parameter text: the tokeniser, the key search and the typed readers.
#include "core/param.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// param_clear runs first, then the text is copied and terminated, and size excludes the
// terminator. The text must leave room for that terminator in b.text.
sParamBlock block_of(const std::string &text) {
  sParamBlock b;
  param_clear(&b);
  std::memcpy(b.text, text.data(), text.size());
  b.text[text.size()] = 0;
  b.size = static_cast<int32_t>(text.size());
  return b;
}

// Pairs each token with the result param_next_token returned for it, so both can be compared in
// one vector.
struct Tok {
  std::string text;
  int more;
  bool operator==(const Tok &o) const { return text == o.text && more == o.more; }
};
// Lets gtest print the tokens in a failure message.
std::ostream &operator<<(std::ostream &os, const Tok &t) {
  return os << "{\"" << t.text << "\", " << t.more << "}";
}

// Every token up to the first result 0, plus that one.
std::vector<Tok> tokens(const std::string &text) {
  sParamBlock b = block_of(text);
  std::vector<Tok> out;
  char tok[PARAM_TEXT_MAX];
  // The guard stops the loop after 2000 calls even if the tokeniser never returns 0.
  for (int guard = 0; guard < 2000; guard++) {
    int more = param_next_token(&b, tok);
    out.push_back({tok, more});
    if (!more) break;
  }
  return out;
}

struct TokCase {
  const char *name;
  std::string text;
  std::vector<Tok> expect;
};

class ParamTokenTest : public ::testing::TestWithParam<TokCase> {};

TEST_P(ParamTokenTest, SplitsAsTheGameReadsIt) { EXPECT_EQ(tokens(GetParam().text), GetParam().expect); }

// A blank after the last token means that token comes with 1, and a further call gives " " with 0.
// A token that ends the text comes with 0 itself. Inside quotes, blanks stay in the token, but a
// tab or a parenthesis ends it. The closing quote then sticks to the next piece, as with "b\"".
// Parentheses are tokens of their own even with no blanks around them.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParamTokenTest,
    ::testing::Values(
        TokCase{"KeysAndValues",
                " :type 3 :name bob ",
                {{":type", 1}, {"3", 1}, {":name", 1}, {"bob", 1}, {" ", 0}}},
        // The last token with nothing after it is read, but the tokeniser says no text remains.
        TokCase{"LastTokenAtTheEnd", ":a 5", {{":a", 1}, {"5", 0}}}, TokCase{"Empty", "", {{" ", 0}}},
        TokCase{"OnlyBlanks", "   \t ", {{" ", 0}}},
        TokCase{"QuotedValueKeepsBlanks", ":t \"a b\" x", {{":t", 1}, {"a b", 1}, {"x", 0}}},
        TokCase{"TabInsideQuotesEndsTheToken", "\"a\tb\" ", {{"a", 1}, {"b\"", 1}, {" ", 0}}},
        TokCase{"ParenInsideQuotesEndsTheToken", "\"a(b\" ", {{"a", 1}, {"(", 1}, {"b\"", 1}, {" ", 0}}},
        TokCase{"UnclosedQuoteEndsAtTheText", "\"abc", {{"abc", 0}}},
        TokCase{"EmptyQuotes", "\"\" x", {{"", 1}, {"x", 0}}},
        TokCase{"ParensAreTokensWithoutBlanks",
                "(a(b)c) ",
                {{"(", 1}, {"a", 1}, {"(", 1}, {"b", 1}, {")", 1}, {"c", 1}, {")", 1}, {" ", 0}}},
        TokCase{"TabsSeparate", "a\tb\t\tc ", {{"a", 1}, {"b", 1}, {"c", 1}, {" ", 0}}},
        // Line ends are ordinary characters, not separators.
        TokCase{"LineEndsAreTokenCharacters", "a\r\nb c", {{"a\r\nb", 1}, {"c", 0}}},
        TokCase{"LongToken", std::string(1023, 'k'), {{std::string(1023, 'k'), 0}}}),
    [](const auto &info) { return std::string(info.param.name); });

// Once the text is used up, every further call returns 0 with a single blank in tok, and pos never
// passes size.
TEST(ParamTokenTest, ReadingPastTheEndKeepsGivingOneBlank) {
  sParamBlock b = block_of("x ");
  char tok[PARAM_TEXT_MAX];
  EXPECT_EQ(param_next_token(&b, tok), 1);
  for (int i = 0; i < 5; i++) {
    EXPECT_EQ(param_next_token(&b, tok), 0);
    EXPECT_STREQ(tok, " ");
  }
  EXPECT_LE(b.pos, b.size);
}

// A size beyond the buffer, a negative position and text with no terminator must not send the
// tokeniser outside b.text. It ends within PARAM_TEXT_MAX tokens with pos inside the buffer.
TEST(ParamTokenTest, OutOfRangeSizesAndPositionsStayInsideTheBuffer) {
  sParamBlock b = block_of("a b ");
  char tok[PARAM_TEXT_MAX];
  b.size = 5000;
  std::memset(b.text, 'w', sizeof b.text);
  b.pos = -7;
  int n = 0;
  while (param_next_token(&b, tok) && n < 5000) n++;
  EXPECT_LT(n, PARAM_TEXT_MAX);
  EXPECT_LE(b.pos, PARAM_TEXT_MAX - 1);
}

struct KeyCase {
  const char *name;
  std::string text;
  const char *key;
  int found;
  const char *value;  // the next token after a find (when found)
};

class ParamKeyTest : public ::testing::TestWithParam<KeyCase> {};

// On success, pos is left just after the key, so the next token is its value. On failure, pos is
// reset to 0. The key must be a whole token of the same case, and text must follow it. A bare ":b"
// at the end counts as absent, while ":b " is found and its value is the blank.
TEST_P(ParamKeyTest, FindsTheFirstWholeExactKeyWithTextAfterIt) {
  const KeyCase &c = GetParam();
  sParamBlock b = block_of(c.text);
  b.pos = 3;  // every search starts again from the beginning
  EXPECT_EQ(param_find_key(&b, c.key), c.found);
  if (!c.found) {
    EXPECT_EQ(b.pos, 0);
    return;
  }
  char tok[PARAM_TEXT_MAX];
  param_next_token(&b, tok);
  EXPECT_STREQ(tok, c.value);
}

// The quoted key matches because quotes are stripped from tokens. The nested-parentheses case
// shows that searching steps over the tokens inside "(1 2)".
INSTANTIATE_TEST_SUITE_P(Cases, ParamKeyTest,
                         ::testing::Values(KeyCase{"First", " :a 1 :b 2 ", ":a", 1, "1"},
                                           KeyCase{"AnyOrder", " :a 1 :b 2 ", ":b", 1, "2"},
                                           KeyCase{"FirstOccurrenceOnly", " :a 1 :a 2 ", ":a", 1, "1"},
                                           KeyCase{"CaseSensitive", " :Type 4 ", ":type", 0, ""},
                                           KeyCase{"CapitalForm", " :type 3 :Type 4 ", ":Type", 1, "4"},
                                           KeyCase{"WholeTokenOnly", " :typed 1 ", ":type", 0, ""},
                                           KeyCase{"KeyAsLastTokenIsAbsent", " :a 1 :b", ":b", 0, ""},
                                           KeyCase{"KeyAsLastTokenWithBlank", " :a 1 :b ", ":b", 1, " "},
                                           KeyCase{"Missing", " :a 1 ", ":z", 0, ""},
                                           KeyCase{"EmptyText", "", ":a", 0, ""},
                                           KeyCase{"QuotedKeyMatches", " \":a\" 9 ", ":a", 1, "9"},
                                           KeyCase{"NestedParens", " :path (1 2) :n 3 ", ":n", 1, "3"}),
                         [](const auto &info) { return std::string(info.param.name); });

struct IntCase {
  const char *name;
  std::string text;  // read from the start
  int result;
  int32_t value;  // stored (out starts as 12345)
};

class ParamIntTest : public ::testing::TestWithParam<IntCase> {};

TEST_P(ParamIntTest, ReadsIntsAndTruthWords) {
  const IntCase &c = GetParam();
  sParamBlock b = block_of(c.text);
  int32_t v = 12345;
  EXPECT_EQ(param_read_int(&b, &v), c.result);
  EXPECT_EQ(v, c.value);
}

// A token starting with t or T reads as 1, and one starting with f or F reads as 0. Anything else
// is read like atoi, so "12ab" gives 12 and "abc" gives 0. Values out of range are held at the
// int32 limits. When the value is the final token, the result is 0 and out keeps 12345.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParamIntTest,
    ::testing::Values(IntCase{"Decimal", "42 ", 1, 42}, IntCase{"Negative", "-17 ", 1, -17},
                      IntCase{"Plus", "+8 ", 1, 8}, IntCase{"TrailingLetters", "12ab ", 1, 12},
                      IntCase{"NotANumber", "abc ", 1, 0}, IntCase{"True", "true ", 1, 1},
                      IntCase{"T", "T ", 1, 1}, IntCase{"TAnything", "tomato ", 1, 1},
                      IntCase{"False", "false ", 1, 0}, IntCase{"FAnything", "F99 ", 1, 0},
                      IntCase{"Saturates", "99999999999 ", 1, INT32_MAX},
                      IntCase{"SaturatesLow", "-99999999999 ", 1, INT32_MIN},
                      // The very last token with nothing after it stores nothing.
                      IntCase{"LastTokenStoresNothing", "42", 0, 12345}, IntCase{"Empty", "", 0, 12345}),
    [](const auto &info) { return std::string(info.param.name); });

// The short and byte readers keep only the low bits. For example, 70000 - 65536 gives 4464, and
// 300 - 256 gives 44. After the three values, only the trailing blank remains, so both readers
// return 0 and leave their outputs alone.
TEST(ParamReaders, ShortAndByteKeepTheLowBits) {
  sParamBlock b = block_of("70000 -1 300 ");
  int16_t s = 0;
  uint8_t u = 0;
  EXPECT_EQ(param_read_short(&b, &s), 1);
  EXPECT_EQ(s, static_cast<int16_t>(70000 - 65536));
  EXPECT_EQ(param_read_short(&b, &s), 1);
  EXPECT_EQ(s, -1);
  EXPECT_EQ(param_read_byte(&b, &u), 1);
  EXPECT_EQ(u, 300 - 256);
  s = 5;
  u = 6;
  EXPECT_EQ(param_read_short(&b, &s), 0);
  EXPECT_EQ(param_read_byte(&b, &u), 0);
  EXPECT_EQ(s, 5);
  EXPECT_EQ(u, 6);
}

struct FloatCase {
  std::string text;
  float value;
};

class ParamFloatTest : public ::testing::TestWithParam<FloatCase> {};

// A blank is appended so the value is never the last token. A reader returns 0 without storing
// when the value is the last token.
TEST_P(ParamFloatTest, ReadsAsAtof) {
  sParamBlock b = block_of(GetParam().text + " ");
  float f = -99.0f;
  EXPECT_EQ(param_read_float(&b, &f), 1);
  EXPECT_FLOAT_EQ(f, GetParam().value);
}

// The reader accepts decimals, exponents and trailing junk as atof does. It gives 0 for "inf",
// "nan" and hex, and it holds overflow at the largest float. Unlike the int reader, "T" reads as
// 0.0.
INSTANTIATE_TEST_SUITE_P(Cases, ParamFloatTest,
                         ::testing::Values(FloatCase{"1.5", 1.5f}, FloatCase{"-2", -2.0f},
                                           FloatCase{".25", 0.25f}, FloatCase{"3.", 3.0f},
                                           FloatCase{"1e2", 100.0f}, FloatCase{"2.5x", 2.5f},
                                           FloatCase{"abc", 0.0f}, FloatCase{"inf", 0.0f},
                                           FloatCase{"nan", 0.0f}, FloatCase{"0x10", 0.0f},
                                           FloatCase{"1e999", 3.40282347e38f},
                                           FloatCase{"-1e999", -3.40282347e38f}, FloatCase{"T", 0.0f}));

// Both calls see the quoted value as the last token. The word reader still copies it into word
// while returning 0, but the float reader leaves f unchanged.
TEST(ParamReaders, WordsAndFloatsStoreNothingAtTheEnd) {
  sParamBlock b = block_of(":name \"red car\"");
  char word[PARAM_TEXT_MAX];
  ASSERT_EQ(param_find_key(&b, ":name"), 1);
  EXPECT_EQ(param_read_word(&b, word), 0);  // the quoted value is the last token
  EXPECT_STREQ(word, "red car");
  float f = 7.0f;
  EXPECT_EQ(param_read_float(&b, &f), 0);
  EXPECT_EQ(f, 7.0f);
}

// Blanks, tabs and line ends before the number are skipped. A lone "-" or "." gives 0, and "1e"
// stops before the incomplete exponent.
TEST(ParamReaders, AtoiAndAtofSkipLeadingWhiteSpace) {
  EXPECT_EQ(param_atoi(" \r\n-12x"), -12);
  EXPECT_EQ(param_atoi("-"), 0);
  EXPECT_DOUBLE_EQ(param_atof("\t+1.25e1"), 12.5);
  EXPECT_DOUBLE_EQ(param_atof("1e"), 1.0);
  EXPECT_DOUBLE_EQ(param_atof("."), 0.0);
}

}  // namespace

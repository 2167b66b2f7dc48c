// The symbol table: names folded to lower case, the 32-character comparison, nil, insertion,
// the walk, and tidy-up.
#include "core/sym.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Each test gets a freshly initialised table, and all symbols are freed afterwards.
class SymTest : public ::testing::Test {
 protected:
  void SetUp() override { sym_init(); }
  void TearDown() override { sym_free_all(); }
};

struct SameCase {
  const char *a, *b;
  bool same;
};

class SymSameTest : public SymTest, public ::testing::WithParamInterface<SameCase> {};

// Interning must return the same symbol exactly when sym_name_equal, given the full SYM_NAME_MAX,
// calls the names equal.
TEST_P(SymSameTest, InternGivesOneSymbolPerNameWhateverTheCase) {
  const SameCase &c = GetParam();
  sSymbol *a = sym_intern(c.a);
  sSymbol *b = sym_intern(c.b);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a == b, c.same) << c.a << " / " << c.b;
  EXPECT_EQ(sym_name_equal(c.a, c.b, SYM_NAME_MAX), c.same ? 1 : 0);
}

// The lengths sit around the 32-character limit. s32x and s32y differ in the case of their first
// 31 characters and in the 32nd character.
const std::string s31(31, 'q'), s32(32, 'q'), s33(33, 'q'), s40(40, 'q');
const std::string s32x = std::string(31, 'Q') + "x", s32y = std::string(31, 'q') + "y";

// '[' and '{' differ by the same bit as upper and lower case, yet they must not match, because
// only letters fold.
INSTANTIATE_TEST_SUITE_P(
    Names, SymSameTest,
    ::testing::Values(SameCase{"Lamps", "LAMPS", true}, SameCase{"Lamps", "lamps", true},
                      SameCase{"WayPoint", "waypoint", true}, SameCase{"Lamps", "Lamp", false},
                      SameCase{"Lamp", "Lamps", false}, SameCase{"a_b", "A_B", true},
                      SameCase{"a[", "A{", false},  // only letters fold: "[" is not "{"
                      SameCase{"", "", true}, SameCase{s31.c_str(), s31.c_str(), true},
                      SameCase{s32.c_str(), s32.c_str(), true},  // exactly 32 characters: found again
                      SameCase{s32x.c_str(), s32y.c_str(), false},
                      // Longer than 32: never equal, even to itself.
                      SameCase{s33.c_str(), s33.c_str(), false}, SameCase{s40.c_str(), s40.c_str(), false},
                      SameCase{s32.c_str(), s33.c_str(), false}));

// A name over 32 characters never compares equal, so lookup never finds it. Each intern then
// inserts another symbol, and the walk counts two 'z' names.
TEST_F(SymTest, LongNamesGetANewSymbolOnEveryInternAndAllStayInTheTable) {
  std::string name(33, 'z');
  sSymbol *a = sym_intern(name.c_str());
  sSymbol *b = sym_intern(name.c_str());
  EXPECT_NE(a, b);
  EXPECT_EQ(sym_lookup(&sym_table, name.c_str()), nullptr);
  int count = 0;
  sym_for_each([](sSymbol *s, void *arg) { *static_cast<int *>(arg) += s->name && s->name[0] == 'z'; },
               &count);
  EXPECT_EQ(count, 2);
}

TEST_F(SymTest, NilIsCreatedAtStartAndStandsForItself) {
  sSymbol *nil = sym_nil();
  ASSERT_NE(nil, nullptr);
  EXPECT_STREQ(nil->name, "nil");
  EXPECT_EQ(sym_intern("nil"), nil);
  EXPECT_EQ(sym_intern("NIL"), nil);
  EXPECT_EQ(sym_lookup(&sym_table, "Nil"), nil);
  // Nil's value, class and spare cells are tagged SYM_NIL and hold nil itself, while its message
  // index is the integer 0. sym_nil_cell is tagged SYM_NIL and holds the nil symbol as well.
  for (const sSymValue *cell : {&nil->value, &nil->cls, &nil->spare}) {
    EXPECT_EQ(cell->tag, SYM_NIL);
    EXPECT_EQ(cell->value, reinterpret_cast<intptr_t>(nil));
  }
  EXPECT_EQ(nil->msg_index.tag, SYM_INT);
  EXPECT_EQ(nil->msg_index.value, 0);
  EXPECT_EQ(sym_nil_cell.tag, SYM_NIL);
  EXPECT_EQ(sym_nil_cell.value, reinterpret_cast<intptr_t>(nil));
}

TEST_F(SymTest, NewSymbolsStartWithNilCellsAndKeepTheirOwnNameCopy) {
  std::string name = "Train";
  sSymbol *s = sym_intern(name.c_str());
  name[0] = 'X';  // the table keeps its own copies
  EXPECT_STREQ(s->name, "Train");
  EXPECT_EQ(sym_lookup(&sym_table, "train"), s);
  EXPECT_EQ(s->value.tag, SYM_NIL);
  EXPECT_EQ(s->cls.value, reinterpret_cast<intptr_t>(sym_nil()));
  EXPECT_EQ(s->msg_index.tag, SYM_INT);
  EXPECT_EQ(sym_lookup(&sym_table, "Xrain"), nullptr);
}

// sym_insert leaves an existing name bound to its first symbol. The test frees other itself
// afterwards.
TEST_F(SymTest, InsertingAPresentNameKeepsTheExistingBinding) {
  sSymbol *first = sym_intern("Flock");
  sSymbol *other = sym_new();
  sym_insert(&sym_table, "FLOCK", other);
  EXPECT_EQ(sym_intern("flock"), first);
  sym_free(other);
}

// Bytes above 127 are summed as values from 0 to 255, so "\xFF\xFF\xFF" hashes to 765 modulo the
// table size. They are never case-folded, so the two accented names stay distinct.
TEST_F(SymTest, BytesAbove127HashIntoTheTableAndAreNotFolded) {
  const char upper[] = "Caf\xC9";  // Latin-1 capital E acute
  const char lower[] = "caf\xE9";  // small e acute
  int h = sym_hash(upper);
  EXPECT_GE(h, 0);
  EXPECT_LT(h, SYM_HASH_SIZE);
  EXPECT_EQ(sym_hash("\xFF\xFF\xFF"), (3 * 255) % SYM_HASH_SIZE);
  sSymbol *a = sym_intern(upper);
  EXPECT_EQ(sym_intern("CAF\xC9"), a);  // ASCII letters still fold
  EXPECT_NE(sym_intern(lower), a);      // the byte above 127 does not
}

// For example, "AB" folds to 97 + 98 = 195, and 195 modulo 131 gives bucket 64.
TEST_F(SymTest, HashIsTheSumOfLowerCasedBytesModulo131) {
  EXPECT_EQ(sym_hash(""), 0);
  EXPECT_EQ(sym_hash("a"), 'a' % 131);
  EXPECT_EQ(sym_hash("AB"), ('a' + 'b') % 131);
  EXPECT_EQ(sym_hash("Lamps"), sym_hash("lAMPS"));
}

// The walk goes through buckets in ascending order: "nil" in 61, "ab" and "ba" both in 64, and
// "zz" in 113. Within a bucket, the newest symbol comes first. The stable sort keeps "ba" ahead of
// "ab", and the anonymous symbol is never visited.
TEST_F(SymTest, ForEachWalksBucketsInOrderAndChainsNewestFirst) {
  // "ab" and "ba" share a bucket; the one interned later comes first in it.
  sym_intern("ab");
  sym_intern("ba");
  sym_intern("zz");
  sSymbol *anon = sym_new_anonymous();
  std::vector<std::string> seen;
  sym_for_each(
      [](sSymbol *s, void *arg) { static_cast<std::vector<std::string> *>(arg)->push_back(s->name); }, &seen);
  std::vector<std::string> expect;
  std::vector<std::pair<int, std::string>> by_bucket = {
      {sym_hash("nil"), "nil"}, {sym_hash("ba"), "ba"}, {sym_hash("ab"), "ab"}, {sym_hash("zz"), "zz"}};
  std::stable_sort(by_bucket.begin(), by_bucket.end(),
                   [](const auto &x, const auto &y) { return x.first < y.first; });
  for (auto &p : by_bucket) expect.push_back(p.second);
  EXPECT_EQ(seen, expect);
  sym_free(anon);
}

// sym_free_all removes every named symbol, nil included. An anonymous symbol stays valid and must
// be freed by its owner. sym_init is called again so that TearDown has a table to free.
TEST_F(SymTest, FreeAllEmptiesTheTableButLeavesAnonymousSymbols) {
  sSymbol *anon = sym_new_anonymous();
  anon->msg_index = sym_value_int(7);
  sym_intern("Bomber");
  sym_free_all();
  EXPECT_EQ(sym_nil(), nullptr);
  int count = 0;
  sym_for_each([](sSymbol *, void *arg) { ++*static_cast<int *>(arg); }, &count);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(anon->msg_index.value, 7);  // still valid
  EXPECT_EQ(anon->name, nullptr);
  sym_free(anon);
  sym_init();  // for tear-down
  EXPECT_EQ(sym_lookup(&sym_table, "Bomber"), nullptr);
}

// Each maker sets its tag, and sym_value_of gives back the stored integer, object id or pointer.
TEST_F(SymTest, CellMakersTagTheirValues) {
  int dummy = 0;
  sSymValue i = sym_value_int(-5), o = sym_value_object(42), c = sym_value_class(&dummy);
  EXPECT_EQ(i.tag, SYM_INT);
  EXPECT_EQ(sym_value_of(i), -5);
  EXPECT_EQ(o.tag, SYM_OBJECT);
  EXPECT_EQ(sym_value_of(o), 42);
  EXPECT_EQ(c.tag, SYM_CLASS);
  EXPECT_EQ(sym_value_of(c), reinterpret_cast<intptr_t>(&dummy));
}

TEST_F(SymTest, NullNamesAreRefused) {
  EXPECT_EQ(sym_intern(nullptr), nullptr);
  EXPECT_EQ(sym_lookup(&sym_table, nullptr), nullptr);
}

}  // namespace

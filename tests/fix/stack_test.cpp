// The renderer's matrix stack: pushes and pops beyond either end only move the counter, and the
// current matrix never leaves the ten entries.
#include "tests/fix/fix_fixture.h"

namespace {

class FixStack : public FixTest {
 protected:
  void SetUp() override {
    fix_mat_depth = 0;
    fix_mat_reset();
  }
  void TearDown() override {
    fix_mat_depth = 0;
    fix_mat_reset();
  }
  static bool inside() {
    return fix_mat_current >= &fix_mat_stack[0] && fix_mat_current <= &fix_mat_stack[FIX_MAT_STACK_SIZE - 1];
  }
  static sMatrix tagged(int32_t tag) {
    sMatrix m = fix_identity;
    m.trans = {tag, tag, tag};
    return m;
  }
};

TEST_F(FixStack, ResetLoadsIdentityIntoEntryZero) {
  fix_mat_stack[0] = tagged(99);
  fix_mat_depth = 3;
  fix_mat_reset();
  EXPECT_EQ(fix_mat_current, &fix_mat_stack[0]);
  EXPECT_EQ(fix_mat_current->m[4], 4096);
  EXPECT_EQ(fix_mat_current->trans.x, 0);
  EXPECT_EQ(fix_mat_depth, 3);  // the counter is left alone
}

TEST_F(FixStack, PushCopiesTheGivenMatrixOrTheEntryBelow) {
  sMatrix a = tagged(7);
  fix_mat_push(&a);
  EXPECT_EQ(fix_mat_depth, 1);
  EXPECT_EQ(fix_mat_current, &fix_mat_stack[1]);
  EXPECT_EQ(fix_mat_current->trans.x, 7);
  fix_mat_push(nullptr);
  EXPECT_EQ(fix_mat_current, &fix_mat_stack[2]);
  EXPECT_EQ(fix_mat_current->trans.y, 7);
  fix_mat_current->trans.z = 8;
  fix_mat_pop();
  EXPECT_EQ(fix_mat_current, &fix_mat_stack[1]);
  EXPECT_EQ(fix_mat_current->trans.z, 7);  // the pushed copy was its own entry
}

TEST_F(FixStack, TwelvePushesAndPopsStayInside) {
  // Fill the stack with tags, then push past the top: only the counter moves.
  for (int i = 1; i <= 12; i++) {
    sMatrix m = tagged(i);
    fix_mat_push(&m);
    EXPECT_EQ(fix_mat_depth, i);
    ASSERT_TRUE(inside()) << i;
    EXPECT_EQ(fix_mat_current, &fix_mat_stack[i < 10 ? i : 9]) << i;
  }
  EXPECT_EQ(fix_mat_stack[9].trans.x, 9);  // pushes 10 to 12 wrote nothing
  for (int i = 11; i >= 0; i--) {
    fix_mat_pop();
    EXPECT_EQ(fix_mat_depth, i);
    ASSERT_TRUE(inside()) << i;
    EXPECT_EQ(fix_mat_current, &fix_mat_stack[i < 10 ? i : 9]) << i;
  }
  EXPECT_EQ(fix_mat_current, &fix_mat_stack[0]);
}

TEST_F(FixStack, PopsBelowTheBottomAreCountedAndHarmless) {
  fix_mat_pop();
  fix_mat_pop();
  EXPECT_EQ(fix_mat_depth, -2);
  EXPECT_EQ(fix_mat_current, &fix_mat_stack[0]);
  // Pushing back up below the bottom touches nothing; reaching entry 0 with no matrix keeps it.
  fix_mat_push(nullptr);
  EXPECT_EQ(fix_mat_depth, -1);
  EXPECT_EQ(fix_mat_current, &fix_mat_stack[0]);
  fix_mat_push(nullptr);
  EXPECT_EQ(fix_mat_depth, 0);
  EXPECT_EQ(fix_mat_current, &fix_mat_stack[0]);
  EXPECT_EQ(fix_mat_current->m[0], 4096);
  // A given matrix is copied into entry 0.
  fix_mat_pop();
  sMatrix m = tagged(5);
  fix_mat_push(&m);
  EXPECT_EQ(fix_mat_stack[0].trans.x, 5);
  fix_mat_push(nullptr);
  EXPECT_EQ(fix_mat_current, &fix_mat_stack[1]);
  EXPECT_EQ(fix_mat_current->trans.x, 5);
}

TEST_F(FixStack, TranslateApplyAndPremultiply) {
  sMatrix quarter = {{0, 0, 4096, 0, 4096, 0, -4096, 0, 0}, {1, 1, 1}};
  fix_mat_push(&quarter);
  // The translation is replaced by the rotated offset, kept with 12 extra fraction bits.
  fix_mat_translate(1, 2, 3);
  EXPECT_EQ(fix_mat_current->trans.x, -3 * 4096);
  EXPECT_EQ(fix_mat_current->trans.y, 2 * 4096);
  EXPECT_EQ(fix_mat_current->trans.z, 1 * 4096);
  sVector v = {-1, 2, 3}, out{};
  fix_mat_apply(&v, &out);
  EXPECT_EQ(out.x, -3);
  EXPECT_EQ(out.y, 2);
  EXPECT_EQ(out.z, -1);
  // current := m · current; the translation stays.
  sMatrix eighth = {{2897, 0, 2897, 0, 4096, 0, -2897, 0, 2897}, {0, 0, 0}};
  fix_mat_current->m[0] = 2897;
  fix_mat_current->m[2] = 2897;
  fix_mat_current->m[6] = -2897;
  fix_mat_current->m[8] = 2897;
  fix_mat_premul(&eighth);
  const int32_t want[9] = {0, 0, 4097, 0, 4096, 0, -4097, 0, 0};
  for (int i = 0; i < 9; i++) EXPECT_EQ(fix_mat_current->m[i], want[i]) << i;
  EXPECT_EQ(fix_mat_current->trans.x, -3 * 4096);
  fix_mat_premul(fix_mat_current);  // by itself
  const int32_t twice[9] = {-4098, 0, 0, 0, 4096, 0, 0, 0, -4098};
  for (int i = 0; i < 9; i++) EXPECT_EQ(fix_mat_current->m[i], twice[i]) << i;
}

}  // namespace

// The .SUR run-length reader: values, runs, runs cut at their block's end, interleaving steps, the
// read-ahead refills and a source that runs out.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "graphics/picture.h"
#include "tools/sample/sample.h"

namespace {

// Byte source for the read-ahead: each call copies at most count bytes from pos, counts itself in
// reads, and returns fewer bytes, down to 0, once the bytes run out.
struct MemorySource {
  std::vector<uint8_t> bytes;
  size_t pos = 0;
  int reads = 0;
  static int read(void *context, uint8_t *buffer, int count) {
    auto *m = static_cast<MemorySource *>(context);
    m->reads++;
    const size_t n = std::min(static_cast<size_t>(count), m->bytes.size() - m->pos);
    std::memcpy(buffer, m->bytes.data() + m->pos, n);
    m->pos += n;
    return static_cast<int>(n);
  }
};

// result is the expected return of the first decode, 1 for a full block and 0 when the source ends
// first; next checks where the reader stands after that block.
struct RleCase {
  const char *what;
  std::vector<uint8_t> input;
  size_t count;  // values of the first block
  std::vector<uint8_t> expected;
  int result;
  std::vector<uint8_t> next;  // the values of a following one-value-per-byte block, if any
};

class RleTest : public ::testing::TestWithParam<RleCase> {};

TEST_P(RleTest, DecodesBlock) {
  const RleCase &c = GetParam();
  MemorySource src{c.input};
  sSurfaceReadAhead ra;
  ssurface_read_ahead_init(&ra, MemorySource::read, &src);
  // Filled with 0xAA so that any value the decoder fails to write shows in the comparison; the
  // last argument of the decode is the output step.
  std::vector<uint8_t> out(c.count, 0xAA);
  ASSERT_EQ(ssurface_rle_decode(&ra, out.data(), c.count, 1), c.result);
  if (c.result) {
    EXPECT_EQ(out, c.expected);
  }
  if (!c.next.empty()) {
    std::vector<uint8_t> next(c.next.size());
    ASSERT_EQ(ssurface_rle_decode(&ra, next.data(), next.size(), 1), 1);
    EXPECT_EQ(next, c.next);
  }
}

std::vector<uint8_t> repeat(size_t n, uint8_t v) { return std::vector<uint8_t>(n, v); }

// A byte above 0xC0 is a run of that byte less 0xC0 copies of the next byte, so 0xC5 gives five
// copies and 0xFF sixty-three, while 0xC0 itself is a plain value. When a run is cut, the two
// leftover nines are dropped and the next block begins with 4.
INSTANTIATE_TEST_SUITE_P(
    Runs, RleTest,
    ::testing::Values(RleCase{"plain values", {1, 2, 192}, 3, {1, 2, 192}, 1, {}},
                      RleCase{"0xC0 is the single value 192", {0xC0}, 1, {192}, 1, {}},
                      RleCase{"0xC1 then 0xC0 is one 192", {0xC1, 0xC0, 5}, 1, {192}, 1, {5}},
                      RleCase{"0xFF then 7 is 63 sevens", {0xFF, 7}, 63, repeat(63, 7), 1, {}},
                      RleCase{"a run stops at its block's end", {0xC5, 9, 4}, 3, {9, 9, 9}, 1, {4}},
                      RleCase{"source ends inside the block", {1, 2}, 3, {}, 0, {}},
                      RleCase{"source ends after a run byte", {0xC4}, 4, {}, 0, {}},
                      RleCase{"an empty block reads nothing", {7}, 0, {}, 1, {7}}),
    [](const ::testing::TestParamInfo<RleCase> &info) {
      // Parameter names may hold only letters, digits and underscores, so the descriptions are
      // rewritten.
      std::string n = info.param.what;
      for (char &ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

TEST(RleStep, InterleavesPlanesIntoPixels) {
  // Two planes of three values each, decoded into two-byte pixels.
  MemorySource src{{0xC3, 5, 1, 2, 3}};
  sSurfaceReadAhead ra;
  ssurface_read_ahead_init(&ra, MemorySource::read, &src);
  std::vector<uint8_t> pixels(6, 0);
  // With step 2 each block fills every second byte: the run 0xC3 5 puts fives at 0, 2 and 4, and
  // the second block puts 1, 2, 3 at 1, 3 and 5.
  ASSERT_EQ(ssurface_rle_decode(&ra, pixels.data(), 3, 2), 1);
  ASSERT_EQ(ssurface_rle_decode(&ra, pixels.data() + 1, 3, 2), 1);
  EXPECT_EQ(pixels, (std::vector<uint8_t>{5, 1, 5, 2, 5, 3}));
}

TEST(RleStep, BlocksLongerThanTheReadAheadRefillIt) {
  // 20000 values written by the sample encoder: several 4096-byte refills, every run kind.
  std::vector<uint8_t> values(20000);
  for (size_t i = 0; i < values.size(); i++)
    values[i] = static_cast<uint8_t>((i / 7) * 37 + (i % 3 == 0 ? 200 : 0));
  MemorySource src{sample_sur_rle(values.data(), values.size())};
  sSurfaceReadAhead ra;
  ssurface_read_ahead_init(&ra, MemorySource::read, &src);
  std::vector<uint8_t> out(values.size());
  ASSERT_EQ(ssurface_rle_decode(&ra, out.data(), out.size(), 1), 1);
  EXPECT_EQ(out, values);
  // At least two source reads show that the read-ahead was refilled.
  EXPECT_GE(src.reads, 2);
}

}  // namespace

// Pixel formats: matching against the table, pack and unpack of every row and key mode, spans.
#include "graphics/pixfmt.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gfx_fixture.h"

namespace {

// Each layout gives a shift and a width for alpha, red, green and blue in that order. L565 puts
// red at bit 11 with 5 bits, green at bit 5 with 6 bits and blue at bit 0 with 5 bits, with no
// alpha.
constexpr sChannelLayout L555 = {0, 0, 10, 5, 5, 5, 0, 5};
constexpr sChannelLayout L565 = {0, 0, 11, 5, 5, 6, 0, 5};
constexpr sChannelLayout L1555 = {15, 1, 10, 5, 5, 5, 0, 5};
constexpr sChannelLayout L4444 = {12, 4, 8, 4, 4, 4, 0, 4};
constexpr sChannelLayout BGR565 = {0, 0, 0, 5, 5, 6, 11, 5};    // other layout, no alpha
constexpr sChannelLayout RGBA5551 = {0, 1, 11, 5, 6, 5, 1, 5};  // one alpha bit at bit 0
constexpr sChannelLayout A2R4 = {14, 2, 10, 4, 5, 5, 0, 5};     // several alpha bits
constexpr sChannelLayout NONE = {0, 0, 0, 0, 0, 0, 0, 0};

// Builds a surface for format matching. The key mode goes in flags, which gfx_match_pixel_format
// reads to pick modes[mode] of the matched row, and the default palette backs the palettised
// cases.
sSurface make_surface(uint32_t format, sChannelLayout layout, uint16_t mode) {
  sSurface s{};
  s.format = format;
  s.layout = layout;
  s.flags = mode;
  s.palette = &gfx_default_palette_record;
  return s;
}

// One table case: a format word and layout, and the gfx_pixel_formats row expected to match.
struct MatchCase {
  const char *what;
  uint32_t format;
  sChannelLayout layout;
  int row;  // -1: no match
};

class PixfmtMatch : public GfxTest, public ::testing::WithParamInterface<MatchCase> {};

TEST_P(PixfmtMatch, TakesTheFirstMatchingRowForEveryKeyMode) {
  const MatchCase &c = GetParam();
  // Key modes 0, 1 and 2 must all match the same row and take that mode's pack and unpack
  // routines; a case with no match must fail in every mode.
  for (uint16_t mode = 0; mode < 3; mode++) {
    sSurface s = make_surface(c.format, c.layout, mode);
    int ok = gfx_match_pixel_format(&s);
    if (c.row < 0) {
      EXPECT_EQ(ok, 0) << c.what;
      continue;
    }
    ASSERT_EQ(ok, 1) << c.what;
    EXPECT_EQ(s.pack, gfx_pixel_formats[c.row].modes[mode].pack) << c.what << " mode " << mode;
    EXPECT_EQ(s.unpack, gfx_pixel_formats[c.row].modes[mode].unpack) << c.what << " mode " << mode;
  }
}

// Rows 0 to 3 hold the exact 5-5-5, 5-6-5, 1-5-5-5 and 4-4-4-4 layouts. Rows 4 to 6 take the other
// layouts tried here by their alpha bits: none, one or several. Row 7 is the 8-bit palette. 0x90
// differs from 0x10 only by 0x80 and still matches row 1, while the 4-, 24- and 32-bit formats
// match nothing.
INSTANTIATE_TEST_SUITE_P(Table, PixfmtMatch,
                         ::testing::Values(MatchCase{"5-5-5", 0x10, L555, 0},
                                           MatchCase{"5-6-5", 0x10, L565, 1},
                                           MatchCase{"other 16-bit without alpha", 0x10, BGR565, 4},
                                           MatchCase{"1-5-5-5 alpha at bit 15", 0x110, L1555, 2},
                                           MatchCase{"one alpha bit elsewhere", 0x110, RGBA5551, 5},
                                           MatchCase{"4-4-4-4", 0x210, L4444, 3},
                                           MatchCase{"other several-alpha layout", 0x210, A2R4, 6},
                                           MatchCase{"8-bit palettised", 0x48, NONE, 7},
                                           MatchCase{"colour-key flag is not part of the key", 0x90, L565, 1},
                                           MatchCase{"4-bit palettised", 0x44, NONE, -1},
                                           MatchCase{"24-bit", 0x18, L565, -1},
                                           MatchCase{"32-bit", 0x20, L565, -1}));

// On a match, the span routines are stored through driver_data: the palettised format gets
// gfx_span_rows[4], and 16-bit 5-6-5 gets gfx_span_rows[0].
TEST_F(GfxTest, MatchStoresTheSpanRowInTheDriverData) {
  sSurfaceDriverHead head{nullptr};
  sSurface s = make_surface(0x48, NONE, 0);
  s.driver_data = &head;
  ASSERT_EQ(gfx_match_pixel_format(&s), 1);
  EXPECT_EQ(head.spans, &gfx_span_rows[4]);
  s = make_surface(0x10, L565, 0);
  s.driver_data = &head;
  ASSERT_EQ(gfx_match_pixel_format(&s), 1);
  EXPECT_EQ(head.spans, &gfx_span_rows[0]);
}

TEST_F(GfxTest, KeyModeThreeFromAPictureHeaderUsesTheAlphaPair) {
  // Key mode 3 is not one of the three table modes; on a 4-4-4-4 surface it takes the pack of mode
  // 2.
  sSurface s = make_surface(0x210, L4444, 3);
  ASSERT_EQ(gfx_match_pixel_format(&s), 1);
  EXPECT_EQ(s.pack, gfx_pixel_formats[3].modes[2].pack);
}

// ---- pack and unpack ---------------------------------------------------------------------------

constexpr sColour C = {64, 128, 255, 255};  // blue 64, green 128, red 255, opaque
constexpr sColour K = {0, 0, 0, 255};       // opaque black
constexpr sColour T = {255, 255, 255, 0};   // transparent white
constexpr sColour HALF = {0, 0, 0, 0x80};   // black at half alpha
constexpr sColour ZERO = {0, 0, 0, 0};

// One packing case: surface format, layout and key mode, the input colour and the exact packed
// word.
struct PackCase {
  const char *what;
  uint32_t format;
  sChannelLayout layout;
  uint16_t mode;
  sColour colour;
  uint32_t packed;
};

class PixfmtPack : public GfxTest, public ::testing::WithParamInterface<PackCase> {};

TEST_P(PixfmtPack, PacksToTheWorkedValue) {
  const PackCase &c = GetParam();
  sSurface s = make_surface(c.format, c.layout, c.mode);
  ASSERT_EQ(gfx_match_pixel_format(&s), 1);
  EXPECT_EQ(s.pack(&s, &c.colour), c.packed) << c.what;
}

// Worked 5-6-5: 255 >> 3 = 31 at bit 11 gives 0xF800, 128 >> 2 = 32 at bit 5 gives 0x400, and 64
// >> 3 = 8 gives 0x8, for a total of 0xFC08. In key mode 1, and for 5-5-5 in mode 2, a transparent
// colour packs to 0. Opaque black moves to the lowest blue bit (1, or 0x800 when blue sits at bit
// 11), while layouts with alpha bits keep black nonzero through alpha. 4-4-4-4 in mode 2 keeps the
// colour under alpha 0, giving 0x0FFF. Palette packs give indices: white 29, black 10, keyed red
// 210.
INSTANTIATE_TEST_SUITE_P(
    Rows, PixfmtPack,
    ::testing::Values(PackCase{"555 plain", 0x10, L555, 0, C, 0x7E08},
                      PackCase{"555 plain black", 0x10, L555, 0, K, 0},
                      PackCase{"555 plain ignores alpha", 0x10, L555, 0, T, 0x7FFF},
                      PackCase{"555 keyed black moves to 1", 0x10, L555, 1, K, 1},
                      PackCase{"555 keyed transparent", 0x10, L555, 1, T, 0},
                      PackCase{"555 alpha mode keys", 0x10, L555, 2, K, 1},
                      PackCase{"565 plain", 0x10, L565, 0, C, 0xFC08},
                      PackCase{"565 plain white", 0x10, L565, 0, T, 0xFFFF},
                      PackCase{"565 keyed opaque black", 0x10, L565, 1, K, 1},
                      PackCase{"565 keyed transparent", 0x10, L565, 1, T, 0},
                      PackCase{"1555 plain", 0x110, L1555, 0, C, 0xFE08},
                      PackCase{"1555 plain black", 0x110, L1555, 0, K, 0x8000},
                      PackCase{"1555 keyed black keeps its alpha bit", 0x110, L1555, 1, K, 0x8000},
                      PackCase{"1555 keyed transparent", 0x110, L1555, 1, T, 0},
                      PackCase{"4444 plain", 0x210, L4444, 0, C, 0xFF84},
                      PackCase{"4444 plain black", 0x210, L4444, 0, K, 0xF000},
                      PackCase{"4444 keyed transparent", 0x210, L4444, 1, T, 0},
                      PackCase{"4444 alpha", 0x210, L4444, 2, C, 0xFF84},
                      PackCase{"4444 alpha half", 0x210, L4444, 2, HALF, 0x8000},
                      PackCase{"4444 alpha transparent white", 0x210, L4444, 2, T, 0x0FFF},
                      PackCase{"general plain", 0x10, BGR565, 0, C, 0x441F},
                      PackCase{"general plain black", 0x10, BGR565, 0, K, 0},
                      PackCase{"general keyed black moves to the blue bit", 0x10, BGR565, 1, K, 0x800},
                      PackCase{"general keyed transparent", 0x10, BGR565, 1, T, 0},
                      PackCase{"one-alpha plain", 0x110, RGBA5551, 0, C, 0xFC11},
                      PackCase{"one-alpha keyed black", 0x110, RGBA5551, 1, K, 1},
                      PackCase{"one-alpha keyed transparent", 0x110, RGBA5551, 2, T, 0},
                      PackCase{"several-alpha plain", 0x210, A2R4, 0, C, 0xFE08},
                      PackCase{"several-alpha keyed black", 0x210, A2R4, 1, K, 0xC000},
                      PackCase{"several-alpha keyed transparent", 0x210, A2R4, 1, T, 0},
                      PackCase{"several-alpha alpha half", 0x210, A2R4, 2, HALF, 0x8000},
                      PackCase{"palette white is the ramp's white", 0x48, NONE, 0, {255, 255, 255, 255}, 29},
                      PackCase{"palette black is the ramp's black", 0x48, NONE, 0, K, 10},
                      PackCase{"palette keyed transparent", 0x48, NONE, 1, T, 0},
                      PackCase{"palette keyed red", 0x48, NONE, 1, {0, 0, 255, 255}, 30 + 36 * 5}));

// One unpacking case: surface set-up, the packed word, and the four channels expected.
struct UnpackCase {
  const char *what;
  uint32_t format;
  sChannelLayout layout;
  uint16_t mode;
  uint32_t value;
  sColour colour;
};

class PixfmtUnpack : public GfxTest, public ::testing::WithParamInterface<UnpackCase> {};

TEST_P(PixfmtUnpack, UnpacksToTheWorkedColour) {
  const UnpackCase &c = GetParam();
  sSurface s = make_surface(c.format, c.layout, c.mode);
  ASSERT_EQ(gfx_match_pixel_format(&s), 1);
  // out starts nonzero in every channel, so unpack must write each channel, including those
  // expected as 0.
  sColour out{1, 2, 3, 4};
  s.unpack(&s, c.value, &out);
  EXPECT_EQ(out.red, c.colour.red) << c.what;
  EXPECT_EQ(out.green, c.colour.green) << c.what;
  EXPECT_EQ(out.blue, c.colour.blue) << c.what;
  EXPECT_EQ(out.alpha, c.colour.alpha) << c.what;
}

// Colour channels widen by a plain left shift with no bit copying, so 5-bit red 31 unpacks to
// 0xF8, not 0xFF. Alpha in mode 2 widens differently: the 4-4-4-4 nibble 8 becomes 136 (0x88),
// while two alpha bits of value 2 give 0x80. In key mode 1, 0 in the low 16 bits reads as ZERO,
// and so do these cases' words with all alpha bits clear, such as 4-4-4-4 below 0x1000; a set
// alpha field reads fully opaque.
INSTANTIATE_TEST_SUITE_P(
    Rows, PixfmtUnpack,
    ::testing::Values(UnpackCase{"555 plain", 0x10, L555, 0, 0x7E08, {0x40, 0x80, 0xF8, 255}},
                      UnpackCase{"555 plain zero is opaque black", 0x10, L555, 0, 0, K},
                      UnpackCase{"555 keyed zero", 0x10, L555, 1, 0, ZERO},
                      UnpackCase{"555 keyed looks at the low 16 bits", 0x10, L555, 1, 0x10000, ZERO},
                      UnpackCase{"565 plain", 0x10, L565, 0, 0xFC08, {0x40, 0x80, 0xF8, 255}},
                      UnpackCase{"565 keyed zero", 0x10, L565, 1, 0, ZERO},
                      UnpackCase{"565 keyed one is opaque near-black", 0x10, L565, 1, 1, {8, 0, 0, 255}},
                      UnpackCase{"1555 plain", 0x110, L1555, 0, 0x7FFF, {0xF8, 0xF8, 0xF8, 255}},
                      UnpackCase{"1555 keyed without alpha bit", 0x110, L1555, 1, 0x7FFF, ZERO},
                      UnpackCase{"1555 keyed with alpha bit", 0x110, L1555, 1, 0x8000, K},
                      UnpackCase{"4444 plain", 0x210, L4444, 0, 0xFF84, {0x40, 0x80, 0xF0, 255}},
                      UnpackCase{"4444 keyed below 4096", 0x210, L4444, 1, 0x0FFF, ZERO},
                      UnpackCase{"4444 keyed at 4096", 0x210, L4444, 1, 0x1000, K},
                      UnpackCase{"4444 alpha replicates the nibble", 0x210, L4444, 2, 0x8000, {0, 0, 0, 136}},
                      UnpackCase{"4444 alpha full", 0x210, L4444, 2, 0xFF84, {0x40, 0x80, 0xF0, 255}},
                      UnpackCase{"general plain", 0x10, BGR565, 0, 0x441F, {0x40, 0x80, 0xF8, 255}},
                      UnpackCase{"general keyed zero", 0x10, BGR565, 1, 0, ZERO},
                      UnpackCase{"one-alpha keyed clear bit", 0x110, RGBA5551, 1, 0xFC10, ZERO},
                      UnpackCase{
                          "one-alpha keyed set bit", 0x110, RGBA5551, 1, 0xFC11, {0x40, 0x80, 0xF8, 255}},
                      UnpackCase{"several-alpha keyed without alpha", 0x210, A2R4, 1, 0x3E08, ZERO},
                      UnpackCase{"several-alpha alpha", 0x210, A2R4, 2, 0x8000, {0, 0, 0, 0x80}},
                      UnpackCase{"palette entry as stored", 0x48, NONE, 0, 0, ZERO},
                      UnpackCase{"palette ramp white", 0x48, NONE, 0, 29, {255, 255, 255, 255}},
                      UnpackCase{"palette keyed index 0", 0x48, NONE, 1, 0, ZERO},
                      UnpackCase{"palette keyed grey", 0x48, NONE, 1, 11, {13, 13, 13, 255}}));

// Packing then unpacking keeps the top bits of every channel on the two plain 16-bit layouts.
TEST_F(GfxTest, PlainLayoutsRoundTripTheirTopBits) {
  for (const sChannelLayout &l : {L555, L565}) {
    sSurface s = make_surface(0x10, l, 0);
    ASSERT_EQ(gfx_match_pixel_format(&s), 1);
    // v steps by 7 from 0 to 252, and each channel takes a different function of v, so the three
    // channels vary apart.
    for (int v = 0; v < 256; v += 7) {
      sColour in{static_cast<uint8_t>(v), static_cast<uint8_t>(255 - v), static_cast<uint8_t>(v ^ 0x5A), 255},
          out;
      s.unpack(&s, s.pack(&s, &in), &out);
      EXPECT_EQ(out.red, in.red & 0xF8);
      EXPECT_EQ(out.green, in.green & (l.green_bits == 6 ? 0xFC : 0xF8));
      EXPECT_EQ(out.blue, in.blue & 0xF8);
    }
  }
}

// Layouts are the driver's to describe; even nonsense shifts and widths give defined results.
TEST_F(GfxTest, AnyLayoutPacksWithoutUndefinedShifts) {
  // No result is checked here. Each odd layout is matched, packed and unpacked in all three
  // formats and key modes, then an all-ones word is unpacked; the test passes if these calls
  // complete.
  const sChannelLayout odd[] = {{255, 255, 255, 255, 255, 255, 255, 255}, {31, 33, 32, 9, 40, 39, 7, 16}};
  for (const sChannelLayout &l : odd)
    for (uint32_t format : {0x10u, 0x110u, 0x210u})
      for (uint16_t mode = 0; mode < 3; mode++) {
        sSurface s = make_surface(format, l, mode);
        ASSERT_EQ(gfx_match_pixel_format(&s), 1);
        sColour out;
        s.unpack(&s, s.pack(&s, &C), &out);
        s.unpack(&s, 0xFFFFFFFFu, &out);
      }
}

// ---- span routines -----------------------------------------------------------------------------

sLockDesc raw_lock(sSurface *s, uint8_t *pixels, int32_t pitch) {
  // Wraps a plain byte buffer as a locked surface with the given pitch, so span routines can be
  // called directly on it.
  sLockDesc d{};
  d.surface = s;
  d.pixels = pixels;
  d.pitch = pitch;
  return d;
}

TEST_F(GfxTest, PackedDepthsWriteOnlyTheirOwnBits) {
  sSurface s = make_surface(0x48, NONE, 0);
  ASSERT_EQ(gfx_match_pixel_format(&s), 1);
  struct Case {
    int row, x;
    std::vector<uint8_t> indices;
    uint8_t before, after;
  };
  // Rows 1 to 3 of gfx_span_rows hold 1, 2 and 4 bits per pixel, with pixel x at the lowest bits
  // first. Each case writes into byte 0, checks that byte 1 is untouched, and reads the indices
  // back.
  const Case cases[] = {
      {1, 5, {1, 0, 1}, 0x5F, 0xBF},  // 1 bit: bits 5, 6, 7 become 1, 0, 1
      {2, 1, {3, 0}, 0xF0, 0xCC},     // 2 bits: pixel 1 at bits 2-3, pixel 2 at bits 4-5
      {3, 1, {0xA}, 0x0F, 0xAF},      // 4 bits: the odd pixel in the high nibble
      {3, 0, {0x3}, 0xF0, 0xF3},      // the even pixel in the low nibble
  };
  for (const Case &c : cases) {
    uint8_t row[4] = {c.before, 0x77, 0x77, 0x77};
    sLockDesc d = raw_lock(&s, row, 4);
    gfx_span_rows[c.row].write_indices(&d, c.x, 0, static_cast<int32_t>(c.indices.size()), c.indices.data());
    EXPECT_EQ(row[0], c.after) << "row " << c.row << " x " << c.x;
    EXPECT_EQ(row[1], 0x77);
    std::vector<uint8_t> back(c.indices.size());
    gfx_span_rows[c.row].read_indices(&d, c.x, 0, static_cast<int32_t>(back.size()), back.data());
    EXPECT_EQ(back, c.indices);
  }
}

TEST_F(GfxTest, CountZeroWritesNothing) {
  sSurface s = make_surface(0x10, L565, 0);
  ASSERT_EQ(gfx_match_pixel_format(&s), 1);
  // A count of 0 must leave the row untouched on both the 16-bit row 0 and the 8-bit row 4.
  uint8_t row[4] = {9, 9, 9, 9};
  sLockDesc d = raw_lock(&s, row, 4);
  gfx_span_rows[0].write_colours(&d, 0, 0, 0, &C);
  gfx_span_rows[4].write_colours(&d, 0, 0, 0, &C);
  EXPECT_EQ(row[0], 9);
  EXPECT_EQ(row[3], 9);
}

// The inline packing of the plain layouts gives what their pack routines give; other layouts go
// through the routine.
TEST_F(GfxTest, SixteenBitSpansPackAsTheSurfaceDoes) {
  for (const sChannelLayout &l : {L555, L565, BGR565}) {
    // Key mode 1 is used and every fifth colour has alpha 0, so keyed transparent pixels are
    // included. Forty pixels go from x 3, filling bytes 6 to 85 of a 96-byte row, and bytes 0 and
    // 86 must stay 0xEE.
    sSurface s = make_surface(0x10, l, 1);
    ASSERT_EQ(gfx_match_pixel_format(&s), 1);
    std::vector<sColour> colours;
    for (int i = 0; i < 40; i++)
      colours.push_back(sColour{static_cast<uint8_t>(i * 37), static_cast<uint8_t>(i * 91),
                                static_cast<uint8_t>(i * 13), static_cast<uint8_t>(i % 5 ? 255 : 0)});
    std::vector<uint8_t> row(2 * 48, 0xEE);
    sLockDesc d = raw_lock(&s, row.data(), static_cast<int32_t>(row.size()));
    gfx_span_rows[0].write_colours(&d, 3, 0, 40, colours.data());
    for (int i = 0; i < 40; i++) {
      uint16_t v;
      std::memcpy(&v, &row[2 * (3 + i)], 2);
      // Only the low 16 bits of pack's result are compared, since each pixel is two bytes.
      EXPECT_EQ(v, s.pack(&s, &colours[i]) & 0xFFFF);
    }
    EXPECT_EQ(row[0], 0xEE);
    EXPECT_EQ(row[2 * 43], 0xEE);
    std::vector<sColour> back(40);
    gfx_span_rows[0].read_colours(&d, 3, 0, 40, back.data());
    for (int i = 0; i < 40; i++) {
      sColour want;
      s.unpack(&s, s.pack(&s, &colours[i]), &want);
      // Reading back must equal unpack of the packed value, compared over all four bytes of the
      // colour.
      EXPECT_EQ(std::memcmp(&back[i], &want, 4), 0);
    }
  }
}

// The inline unpacking of the plain layouts reads every 16-bit value as their unpack routines do,
// opaque and colour-keyed.
TEST_F(GfxTest, SixteenBitSpansUnpackEveryValueAsTheSurfaceDoes) {
  for (uint16_t mode : {0, 1})
    for (const sChannelLayout &l : {L555, L565, BGR565}) {
      sSurface s = make_surface(0x10, l, mode);
      ASSERT_EQ(gfx_match_pixel_format(&s), 1);
      std::vector<uint8_t> row(2 * 65536);
      for (uint32_t v = 0; v < 65536; v++) {
        // Each 16-bit value is stored low byte first, so pixel v holds the value v.
        row[2 * v] = static_cast<uint8_t>(v);
        row[2 * v + 1] = static_cast<uint8_t>(v >> 8);
      }
      sLockDesc d = raw_lock(&s, row.data(), static_cast<int32_t>(row.size()));
      std::vector<sColour> back(65536);
      gfx_span_rows[0].read_colours(&d, 0, 0, 65536, back.data());
      int differ = 0;
      for (uint32_t v = 0; v < 65536; v++) {
        sColour want;
        s.unpack(&s, v, &want);
        // Only the first three mismatches are reported, but differ counts all of them.
        if (std::memcmp(&back[v], &want, 4) != 0 && differ++ < 3) ADD_FAILURE() << "value " << v;
      }
      EXPECT_EQ(differ, 0) << "key mode " << mode;
    }
}

TEST_F(GfxTest, SixteenBitIndexSpansGoThroughThePalette) {
  sSurface s = make_surface(0x10, L565, 1);
  s.palette = &gfx_default_palette_record;
  ASSERT_EQ(gfx_match_pixel_format(&s), 1);
  uint8_t row[8] = {};
  sLockDesc d = raw_lock(&s, row, 8);
  const uint8_t in[4] = {0, 29, 30 + 36 * 5, 10};  // transparent, white, red, ramp black
  // Index spans on a 16-bit surface write each index's palette colour, so index 29 becomes 0xFFFF
  // on 5-6-5; reading maps each pixel back to a palette index.
  gfx_span_rows[0].write_indices(&d, 0, 0, 4, in);
  uint16_t white;
  std::memcpy(&white, &row[2], 2);
  EXPECT_EQ(white, 0xFFFF);
  uint8_t out[4];
  gfx_span_rows[0].read_indices(&d, 0, 0, 4, out);
  EXPECT_EQ(out[0], 0);  // alpha 0 reads as index 0
  EXPECT_EQ(out[1], 29);
  EXPECT_EQ(out[2], 30 + 36 * 5);
  EXPECT_EQ(out[3], 10);  // opaque black: the ramp's black, the first usable match
}

TEST_F(GfxTest, EightBitSpansCopyIndicesAndUnpackColours) {
  sSurface s = make_surface(0x48, NONE, 0);
  ASSERT_EQ(gfx_match_pixel_format(&s), 1);
  uint8_t rows[2][6] = {};
  sLockDesc d = raw_lock(&s, &rows[0][0], 6);
  const uint8_t in[3] = {29, 11, 0};
  // Row 4 copies indices byte for byte; with pitch 6 and y 1 they land in rows[1] from column 2.
  // Reading colours goes through the palette, and writing a colour stores its palette index, with
  // white as 29.
  gfx_span_rows[4].write_indices(&d, 2, 1, 3, in);
  EXPECT_EQ(rows[1][2], 29);
  EXPECT_EQ(rows[1][4], 0);
  sColour c[3];
  gfx_span_rows[4].read_colours(&d, 2, 1, 3, c);
  EXPECT_EQ(c[0].red, 255);
  EXPECT_EQ(c[1].green, 13);
  const sColour w[1] = {{255, 255, 255, 255}};
  gfx_span_rows[4].write_colours(&d, 0, 0, 1, w);
  EXPECT_EQ(rows[0][0], 29);
}

}  // namespace

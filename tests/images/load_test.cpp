// Loading .SUR pictures into memory-driver surfaces: every version, coding and pixel kind checked
// texel by texel, dropped and fitted levels, palettes, key modes, reloads and refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "tests/images/images_fixture.h"

namespace {

// One stored picture to load: version, coding and pixel_kind go into its single format record,
// with pixel_kind 0 meaning palette indices and 2 colours (kind 1 is among the refusals), and
// texture asks for SURF_TEXTURE so that all four levels are loaded and compared, not level 0
// alone.
struct LoadCase {
  const char *what;
  uint16_t version, coding, pixel_kind;
  bool texture;
};

class LoadPicture : public ImagesTest, public ::testing::WithParamInterface<LoadCase> {};

// A 16 x 8 picture with levels 0-3 (the last one 2 x 1), in one stored format.
sample_sur coded_picture(const LoadCase &c) {
  // Each level halves both sides, so mips 3 gives 16 x 8, 8 x 4, 4 x 2 and 2 x 1, and the file's
  // scale 3 is expected back as 3 * 1024 on texture surfaces.
  sample_sur sur;
  sur.version = c.version;
  sur.width = 16;
  sur.height = 8;
  sur.mips = 3;
  sur.scale = 3;
  sur.palette.resize(256);
  for (int i = 0; i < 256; i++) sur.palette[i] = static_cast<uint32_t>(i * 0x010203);
  // Index pictures take their texels from coded_index and colour pictures from coded_texel, whose
  // values survive 4-4-4-4 exactly.
  sur.texel = c.pixel_kind == 0 ? sample_texel_fn(coded_index) : sample_texel_fn(coded_texel);
  // The record has an empty external name and no texel function of its own; only pixel kind and
  // coding change from case to case.
  sur.formats = {{2, c.pixel_kind, 0, c.coding, "", nullptr}};
  return sur;
}

TEST_P(LoadPicture, EveryTexelOfEveryLevel) {
  const LoadCase &c = GetParam();
  // Colour pictures load into the 16-bit 4-4-4-4 format, while index pictures stay on the
  // fixture's 8-bit index format, where raw reads one byte per texel.
  if (c.pixel_kind == 2) use_format(FMT_4444, LAYOUT_4444);
  write("pics/p.SUR", sample_sur_bytes(coded_picture(c)));
  sSurface *s = load_ssurface(pics, "p.SUR", c.texture ? SURF_TEXTURE : 0);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->width, 16);
  EXPECT_EQ(s->height, 8);
  // Only texture loads keep levels past 0, so last_level and scale are checked just for them, and
  // compare walks level 0 alone on a plain picture.
  if (c.texture) {
    EXPECT_EQ(s->last_level, 3);
    EXPECT_EQ(s->scale, 3u * 1024u);
  }
  // For index pictures the last argument makes compare match each raw byte with the low 8 bits of
  // coded_index instead of packing a colour.
  EXPECT_EQ(compare(s, c.pixel_kind == 0 ? sample_texel_fn(coded_index) : sample_texel_fn(coded_texel), 0,
                    c.pixel_kind == 0),
            "");
  ssurface_destroy(s);
}

// Version 2 appears only with coding 0 because run-length coding under version 2 is one of the
// refusals; the last two cases load without SURF_TEXTURE.
INSTANTIATE_TEST_SUITE_P(
    Stored, LoadPicture,
    ::testing::Values(
        LoadCase{"v3_plain_indices", 3, 0, 0, true}, LoadCase{"v3_plain_colours", 3, 0, 2, true},
        LoadCase{"v3_level_rle_indices", 3, 1, 0, true}, LoadCase{"v3_level_rle_colours", 3, 1, 2, true},
        LoadCase{"v3_row_rle_indices", 3, 2, 0, true}, LoadCase{"v3_row_rle_colours", 3, 2, 2, true},
        LoadCase{"v1_plain_indices", 1, 0, 0, true}, LoadCase{"v1_level_rle_colours", 1, 1, 2, true},
        LoadCase{"v1_row_rle_indices", 1, 2, 0, true}, LoadCase{"v2_rows_indices", 2, 0, 0, true},
        LoadCase{"v2_rows_colours", 2, 0, 2, true}, LoadCase{"v3_picture_colours", 3, 1, 2, false},
        LoadCase{"v2_picture_indices", 2, 0, 0, false}),
    [](const ::testing::TestParamInfo<LoadCase> &info) { return std::string(info.param.what); });

// ---- refusals ---------------------------------------------------------------------------------
struct RefuseCase {
  // edit spoils one field of an otherwise valid version 3, plain, colour texture picture.
  const char *what;
  void (*edit)(sample_sur &sur);
};

class RefusePicture : public ImagesTest, public ::testing::WithParamInterface<RefuseCase> {};

// The surface list must also be empty, so a refused load may leave no half-built surface
// registered.
TEST_P(RefusePicture, GivesNoSurface) {
  sample_sur sur = coded_picture({"", 3, 0, 2, true});
  GetParam().edit(sur);
  write("pics/p.SUR", sample_sur_bytes(sur));
  EXPECT_EQ(load_ssurface(pics, "p.SUR", SURF_TEXTURE), nullptr);
  EXPECT_EQ(list_count(gfx_surface_list), 0);
}

// Refused: run-length coding under version 2, codings 3 and 7, colours in 16 bits, indices in 32,
// pixel kind 1, no format record, a width of 8192, and an external name of 16 characters.
INSTANTIATE_TEST_SUITE_P(
    Bad, RefusePicture,
    ::testing::Values(RefuseCase{"v2_with_run_length",
                                 [](sample_sur &s) { s.version = 2, s.formats[0].coding = 1; }},
                      RefuseCase{"coding_3", [](sample_sur &s) { s.formats[0].coding = 3; }},
                      RefuseCase{"coding_7", [](sample_sur &s) { s.formats[0].coding = 7; }},
                      RefuseCase{"colours_in_16_bits", [](sample_sur &s) { s.formats[0].bpp = 16; }},
                      RefuseCase{"indices_in_32_bits",
                                 [](sample_sur &s) { s.formats[0].pixel_kind = 0, s.formats[0].bpp = 32; }},
                      RefuseCase{"pixel_kind_1", [](sample_sur &s) { s.formats[0].pixel_kind = 1; }},
                      RefuseCase{"no_format", [](sample_sur &s) { s.formats.clear(); }},
                      RefuseCase{"too_wide", [](sample_sur &s) { s.width = 8192, s.mips = 0; }},
                      RefuseCase{"external_name_fills_field",
                                 [](sample_sur &s) { s.formats[0].external = "abcdefghijkl.pcx"; }}),
    [](const ::testing::TestParamInfo<RefuseCase> &info) { return std::string(info.param.what); });

// Each accepted version and coding pair is cut at fixed offsets, at half its length and one byte
// short of whole, so the file ends inside different parts of the picture, and no cut may give a
// surface.
TEST_F(ImagesTest, ATruncatedPictureIsRefusedAtEveryLength) {
  use_format(FMT_4444, LAYOUT_4444);
  for (uint16_t version : {1, 2, 3})
    for (uint16_t coding : {0, 1, 2}) {
      if (version == 2 && coding) continue;
      const sample_bytes whole = sample_sur_bytes(coded_picture({"", version, coding, 2, true}));
      for (size_t cut :
           {size_t{0}, size_t{100}, size_t{256}, size_t{270}, whole.size() / 2, whole.size() - 1}) {
        write("pics/p.SUR", sample_bytes(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(cut)));
        EXPECT_EQ(load_ssurface(pics, "p.SUR", SURF_TEXTURE), nullptr)
            << version << " " << coding << " " << cut;
      }
    }
  EXPECT_EQ(list_count(gfx_surface_list), 0);
}

TEST_F(ImagesTest, MissingFileAndNarrowPicturesGiveNoSurface) {
  EXPECT_EQ(load_ssurface(pics, "none.SUR", SURF_TEXTURE), nullptr);
  write("pics/p.SUR", sample_sur_bytes(coded_picture({"", 3, 0, 0, true})));
  // The 16 x 8 picture is narrower than a minimum size of 32, so the same file that loads in the
  // parameterised cases is refused here.
  gfx_min_texture_size = 32;
  EXPECT_EQ(load_ssurface(pics, "p.SUR", SURF_TEXTURE), nullptr);
}

// A lock failure is forced on the plain version 2 and 3 paths and then on the version 3 row
// run-length path; each must give no surface and leave none registered.
TEST_F(ImagesTest, AFailedLockRefusesThePictureOnEveryPath) {
  for (uint16_t version : {2, 3}) {
    write("pics/p.SUR", sample_sur_bytes(coded_picture({"", version, 0, 0, true})));
    memdrv_fail_lock = 1;
    EXPECT_EQ(load_ssurface(pics, "p.SUR", SURF_TEXTURE), nullptr) << version;
    memdrv_fail_lock = 0;
  }
  sample_sur sur = coded_picture({"", 3, 2, 0, true});
  write("pics/p.SUR", sample_sur_bytes(sur));
  memdrv_fail_lock = 1;
  EXPECT_EQ(load_ssurface(pics, "p.SUR", SURF_TEXTURE), nullptr);
  memdrv_fail_lock = 0;
  EXPECT_EQ(list_count(gfx_surface_list), 0);
}

// ---- dropped levels -------------------------------------------------------------------------
struct DropCase {
  // width sets both sides of a square picture and extra its extra_levels; drop and min_size become
  // texture_level_drop and gfx_min_texture_size; width_out, last and offset are what the surface
  // must show.
  const char *what;
  uint16_t version, coding, width, mips, extra;
  int32_t drop, min_size;
  int32_t width_out, last, offset;  // offset: file level of the surface's level 0
};

class DropLevels : public ImagesTest, public ::testing::WithParamInterface<DropCase> {};

// Take v2_drop1: a 32-wide file with mips 5 holds 32, 16, 8, 4, 2 and 1. Dropping one leaves 16
// down to 1, so width 16, last level 4, and file level 1 as level 0. With min_size 4,
// v2_keeps_fewer_levels stops at 16, 8 and 4, so last level 2.
TEST_P(DropLevels, SurfaceLevelsAreTheKeptFileLevels) {
  const DropCase &c = GetParam();
  sample_sur sur;
  sur.version = c.version;
  sur.width = sur.height = c.width;
  sur.mips = c.mips;
  sur.extra_levels = c.extra;
  sur.scale = 1;
  sur.texel = coded_index;
  sur.palette.assign(256, 0x336699);
  sur.formats = {{0, 0, 0, c.coding, "", nullptr}};
  write("pics/p.SUR", sample_sur_bytes(sur));
  texture_level_drop = c.drop;
  gfx_min_texture_size = c.min_size;
  sSurface *s = load_ssurface(pics, "p.SUR", SURF_TEXTURE);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->width, c.width_out);
  EXPECT_EQ(s->height, c.width_out);
  EXPECT_EQ(s->last_level, c.last);
  // Because the file scale is 1, the surface scale tells how many file levels were dropped.
  EXPECT_EQ(s->scale, 1024u << c.offset);
  EXPECT_EQ(compare(s, coded_index, c.offset, true), "");
  // Nothing of a dropped level is written: every lock is of a kept level.
  for (const sMemCall &call : memdrv_calls_of("lock")) EXPECT_LE(call.args[1], c.last);
  ssurface_destroy(s);
}

INSTANTIATE_TEST_SUITE_P(
    Drops, DropLevels,
    ::testing::Values(DropCase{"v2_drop1_skips_first_level_of_each_record", 2, 0, 32, 5, 0, 1, 1, 16, 4, 1},
                      DropCase{"v2_keeps_fewer_levels_and_skips_the_rest", 2, 0, 16, 4, 0, 0, 4, 16, 2, 0},
                      DropCase{"v2_drop_and_fewer_levels", 2, 0, 32, 5, 0, 1, 4, 16, 2, 1},
                      DropCase{"v3_row_rle_drop1_decodes_and_discards_level0", 3, 2, 32, 3, 2, 1, 1, 16, 3,
                               1},
                      DropCase{"v3_level_rle_drop2", 3, 1, 32, 2, 3, 2, 1, 8, 2, 2},
                      DropCase{"v3_plain_drop1", 3, 0, 32, 3, 2, 1, 1, 16, 3, 1},
                      DropCase{"v1_level_rle_drop1", 1, 1, 32, 3, 0, 1, 1, 16, 2, 1}),
    [](const ::testing::TestParamInfo<DropCase> &info) { return std::string(info.param.what); });

TEST_F(ImagesTest, AVersion3DropPastTheStoredLevelsIsRefused) {
  // The chain allows the drop, but the file holds no level beyond its mip count.
  sample_sur sur;
  sur.width = sur.height = 32;
  sur.mips = 3;
  sur.texel = coded_index;
  sur.formats = {{0, 0, 0, 1, "", nullptr}};
  write("pics/p.SUR", sample_sur_bytes(sur));
  texture_level_drop = 1;
  EXPECT_EQ(load_ssurface(pics, "p.SUR", SURF_TEXTURE), nullptr);
}

// ---- palettes, key modes, reloads --------------------------------------------------------------
TEST_F(ImagesTest, APalettisedPictureAlwaysHasATransparentEntry0) {
  // Every entry is stored as opaque red, yet entry 0 comes back with alpha 0 and keeps its red;
  // entry 7 shows the stored 0xRRGGBB split into channels with full alpha.
  sample_sur sur = coded_picture({"", 3, 0, 0, true});
  sur.palette.assign(256, 0xFF0000);  // entry 0 stored as opaque red
  sur.palette[7] = 0x102030;
  write("pics/p.SUR", sample_sur_bytes(sur));
  sSurface *s = load_ssurface(pics, "p.SUR", SURF_TEXTURE);
  ASSERT_NE(s, nullptr);
  const sColour *e = s->palette->entries;
  EXPECT_EQ(e[0].red, 255);
  EXPECT_EQ(e[0].alpha, 0);
  EXPECT_EQ(e[7].red, 0x10);
  EXPECT_EQ(e[7].green, 0x20);
  EXPECT_EQ(e[7].blue, 0x30);
  EXPECT_EQ(e[7].alpha, 255);
  EXPECT_EQ(e[255].alpha, 255);
  ssurface_destroy(s);
}

// file_flags go into the picture, caller_flags into load_ssurface, and expected_flags is the
// surface's whole flag word.
struct KeyCase {
  uint32_t file_flags, caller_flags, expected_flags;
};

class KeyModes : public ImagesTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyModes, FileKeyModeWinsUnlessTheCallerSaysOtherwise) {
  sample_sur sur = coded_picture({"", 3, 0, 2, true});
  sur.flags = GetParam().file_flags;
  use_format(FMT_4444, LAYOUT_4444);
  write("pics/p.SUR", sample_sur_bytes(sur));
  sSurface *s = load_ssurface(pics, "p.SUR", GetParam().caller_flags);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->flags, GetParam().expected_flags);
  ssurface_destroy(s);
}

// Without SSURFACE_CALLER_KEY the file's mode replaces the caller's, so caller 1 with file 2 gives
// 6, not 7, and file bits 0x100 and 0x300 are kept; with SSURFACE_CALLER_KEY the caller's mode
// stands, and a caller with no mode bits clears the file's 1.
INSTANTIATE_TEST_SUITE_P(Flags, KeyModes,
                         ::testing::Values(KeyCase{1, SURF_TEXTURE, 5}, KeyCase{2, SURF_TEXTURE | 1, 6},
                                           KeyCase{0x101, 0x2 | SURF_TEXTURE, 0x105},
                                           KeyCase{1, SSURFACE_CALLER_KEY | SURF_TEXTURE | 2, 0x2006},
                                           KeyCase{0x0301, SSURFACE_CALLER_KEY | SURF_TEXTURE, 0x2304}));

TEST_F(ImagesTest, TheLoaderReadsThePictureAgainWhenTheSurfaceIsRecreated) {
  use_format(FMT_4444, LAYOUT_4444);
  write("pics/p.SUR", sample_sur_bytes(coded_picture({"", 3, 1, 2, true})));
  sSurface *s = load_ssurface(pics, "p.SUR", SURF_TEXTURE);
  ASSERT_NE(s, nullptr);
  // As after a screen change: the pixels are gone and the loader runs again (opening the file).
  for (int k = 0; k <= 3; k++)
    std::memset(memdrv_level_pixels(s, k), 0, static_cast<size_t>(memdrv_level_pitch(s, k)) * (8 >> k));
  // With the levels zeroed, the loader reopens the file through loader_arg, refills every level
  // and returns 1; once the file is deleted, the same call returns 0.
  ASSERT_EQ(s->loader(s, s->loader_arg), 1);
  EXPECT_EQ(compare(s, coded_texel), "");
  std::filesystem::remove(dir + "/pics/p.SUR");
  EXPECT_EQ(s->loader(s, s->loader_arg), 0);
  ssurface_destroy(s);
}

TEST_F(ImagesTest, TextureClassChoosesTheStoredFormatThatIsLoaded) {
  // Kind 1 holds indices, kind 3 colours: class 2 takes kind 1, class 0 kind 3.
  sample_sur sur = coded_picture({"", 3, 0, 0, true});
  // The first record, kind 1, draws its indices from sur.texel, and the second, kind 3, stores
  // run-length coded colours from its own coded_texel, so each compare shows which record was
  // loaded.
  sur.formats = {{1, 0, 0, 0, "", nullptr}, {3, 2, 0, 1, "", coded_texel}};
  sur.texel = coded_index;
  write("pics/p.SUR", sample_sur_bytes(sur));
  gfx_driver_caps = caps_for_class[2];
  sSurface *s = load_ssurface(pics, "p.SUR", SURF_TEXTURE);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(compare(s, coded_index, 0, true), "");
  ssurface_destroy(s);
  use_format(FMT_4444, LAYOUT_4444);
  gfx_driver_caps = caps_for_class[0];
  s = load_ssurface(pics, "p.SUR", SURF_TEXTURE);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(compare(s, coded_texel), "");
  ssurface_destroy(s);
}

}  // namespace

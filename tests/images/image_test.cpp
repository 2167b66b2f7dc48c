// PCX and TARGA images behind .SUR pictures: mip strips, dropped levels, rows upright, the file
// name's extension, palettes, run-length details, and the fatal texts for unsupported images.
#include <gtest/gtest.h>

#include "tests/images/images_fixture.h"

namespace {

// The three reader paths: PCX written with three planes, PCX with one plane of palette indices,
// and TARGA.
enum class Ext { PcxRgb, PcxIndexed, Targa };

struct StripCase {
  const char *what;
  Ext ext;
  // Value put into texture_level_drop before the picture is loaded.
  int32_t drop;
  // offset is how many levels past level 0 the loaded surface starts; the test expects a width of
  // width >> offset.
  int32_t width, mips, extra, last, offset;  // extra: levels the strip holds past the mip count
};

class ExternalStrip : public ImagesTest, public ::testing::WithParamInterface<StripCase> {};

// A picture whose pixels are a strip of its levels in an external image.
void write_strip(ImagesTest &t, Ext ext, int width, int mips, int extra = 0) {
  const bool indexed = ext == Ext::PcxIndexed;
  // Indexed images hold palette indices from coded_index and get one plane; the others hold
  // coded_texel colours.
  const sample_texel_fn texel = indexed ? sample_texel_fn(coded_index) : sample_texel_fn(coded_texel);
  const std::string image = ext == Ext::Targa ? "strip.tga" : "strip.pcx";
  sample_sur sur;
  sur.width = sur.height = static_cast<uint16_t>(width);
  sur.mips = static_cast<uint16_t>(mips);
  sur.formats = {{2, 2, 0, 0, image, nullptr}};
  // Levels sit side by side, each half as wide as the one before. For example, 16 pixels with 4
  // mips makes a strip 16 + 8 + 4 + 2 + 1 = 31 wide, the odd width one case checks.
  const int strip = sample_mip_strip_width(width, mips + extra);
  const sample_pixel_fn pixel = sample_mip_strip(texel, width, width, mips + extra);
  if (ext == Ext::Targa) {
    t.write("pics/" + image, sample_tga_bytes({strip, width, 32, 2, pixel}));
  } else {
    sample_pcx pcx;
    pcx.width = strip;
    pcx.height = width;
    pcx.planes = indexed ? 1 : 3;
    // Every palette entry is 0x445566, so any entry the test reads must have red 0x44.
    pcx.palette.assign(256, 0x445566);
    pcx.pixel = pixel;
    t.write("pics/" + image, sample_pcx_bytes(pcx));
  }
  // The .SUR names the strip image in its format, so loading it goes through the image reader.
  t.write("pics/p.SUR", sample_sur_bytes(sur));
}

// compare yields an empty string when the surface's levels match the texels, taken offset levels
// further down the strip.
TEST_P(ExternalStrip, EachLevelComesFromItsPlaceInTheStrip) {
  const StripCase &c = GetParam();
  // Direct-colour images are checked in the 4444 format; the indexed image keeps the fixture's
  // format.
  if (c.ext != Ext::PcxIndexed) use_format(FMT_4444, LAYOUT_4444);
  write_strip(*this, c.ext, c.width, c.mips, c.extra);
  texture_level_drop = c.drop;
  sSurface *s = load_ssurface(pics, "p.SUR", SURF_TEXTURE);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->last_level, c.last);
  // For example, 32 wide with one level dropped loads 16 wide.
  EXPECT_EQ(s->width, c.width >> c.offset);
  const bool indexed = c.ext == Ext::PcxIndexed;
  EXPECT_EQ(
      compare(s, indexed ? sample_texel_fn(coded_index) : sample_texel_fn(coded_texel), c.offset, indexed),
      "");
  if (indexed) {
    // The image's palette became the surface's, entry 0 transparent.
    EXPECT_EQ(s->palette->entries[9].red, 0x44);
    // Entries other than 0 come out opaque.
    EXPECT_EQ(s->palette->entries[9].alpha, 255);
    EXPECT_EQ(s->palette->entries[0].alpha, 0);
  }
  ssurface_destroy(s);
}

// With drop 1, a 32-pixel picture of 3 mips loads from its 16-pixel level. The strip holds one
// level past the mip count, so the last level stays at 3 after the drop. Drop 2 with two extra
// levels likewise keeps last level 2, at 8 pixels.
INSTANTIATE_TEST_SUITE_P(Strips, ExternalStrip,
                         ::testing::Values(
                             // 64 x 64 with last level 2 from a 112-pixel strip: columns 0-63, 64-95, 96-111.
                             StripCase{"pcx_rgb_three_levels", Ext::PcxRgb, 0, 64, 2, 0, 2, 0},
                             StripCase{"pcx_indexed_three_levels", Ext::PcxIndexed, 0, 64, 2, 0, 2, 0},
                             StripCase{"targa_three_levels_upright", Ext::Targa, 0, 64, 2, 0, 2, 0},
                             StripCase{"pcx_rgb_odd_strip_width", Ext::PcxRgb, 0, 16, 4, 0, 4, 0},
                             StripCase{"pcx_drop1_starts_past_level0", Ext::PcxRgb, 1, 32, 3, 1, 3, 1},
                             StripCase{"targa_drop1_starts_past_level0", Ext::Targa, 1, 32, 3, 1, 3, 1},
                             StripCase{"pcx_indexed_drop2", Ext::PcxIndexed, 2, 32, 2, 2, 2, 2}),
                         [](const ::testing::TestParamInfo<StripCase> &info) {
                           return std::string(info.param.what);
                         });

// A plain (not texture) surface filled from an image by the loader with a given first row.
sSurface *image_surface(sFFRoot *root, int32_t width, int32_t height, const char *name, int32_t y) {
  // The trailing argument is the first image row read into the surface; every other argument is
  // fixed for each caller here.
  return gfx_surface_create_from_file(0, width, height, 0, 0, 256, root, name, 0, y);
}

TEST_F(ImagesTest, TargaRowsStandUprightFromAnyFirstRow) {
  use_format(FMT_4444, LAYOUT_4444);
  // Height 100 read for y = 10, h = 20: stored rows 0-69 (image rows 99-30) are passed over.
  write("pics/tall.tga",
        sample_tga_bytes({4, 100, 32, 2, [](int x, int y) { return coded_texel(y / 15, x, y % 15); }}));
  // Reads a 4 x 20 window starting at image row 10 of the 100-row file.
  sSurface *s = gfx_surface_create_from_file(0, 4, 20, 0, 0, 256, pics, "tall.tga", 0, 10);
  ASSERT_NE(s, nullptr);
  // Colours change every 15 rows, so a row taken from the wrong place or order shows up. Surface
  // row 0 must equal image row 10, which is band 0, position 10.
  EXPECT_EQ(compare(s, [](int, int x, int y) { return coded_texel((y + 10) / 15, x, (y + 10) % 15); }), "");
  ssurface_destroy(s);
}

struct ExtCase {
  const char *name;
  // True when the file is written as PCX; otherwise it is written as TARGA.
  bool pcx;
};

class ImageExtension : public ImagesTest, public ::testing::WithParamInterface<ExtCase> {};

// Only the final three characters decide the reader, in any letter case. "b.PcX" is read as PCX,
// "d.xyz" goes to the TARGA reader, and "epcx", with no dot, is still PCX.
TEST_P(ImageExtension, TheLastThreeLettersDecideTheReader) {
  use_format(FMT_4444, LAYOUT_4444);
  const sample_pixel_fn pixel = [](int x, int y) { return coded_texel(0, x, y); };
  sample_pcx pcx;
  pcx.width = 6;
  pcx.height = 3;
  pcx.planes = 3;
  pcx.pixel = pixel;
  write(std::string("pics/") + GetParam().name,
        GetParam().pcx ? sample_pcx_bytes(pcx) : sample_tga_bytes({6, 3, 32, 2, pixel}));
  sSurface *s = gfx_surface_create_from_file(0, 6, 3, 0, 0, 256, pics, GetParam().name, 0, 0);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(compare(s, coded_texel), "");
  ssurface_destroy(s);
}

INSTANTIATE_TEST_SUITE_P(Names, ImageExtension,
                         ::testing::Values(ExtCase{"a.pcx", true}, ExtCase{"b.PcX", true},
                                           ExtCase{"c.tga", false}, ExtCase{"d.xyz", false},
                                           ExtCase{"epcx", true}),
                         [](const ::testing::TestParamInfo<ExtCase> &info) {
                           // Test names may not contain dots, so they become underscores: "a.pcx"
                           // runs as "a_pcx".
                           std::string n = info.param.name;
                           for (char &ch : n)
                             if (ch == '.') ch = '_';
                           return n;
                         });

TEST_F(ImagesTest, MissingImageGivesNoSurface) {
  // The failed load also leaves nothing on gfx_surface_list.
  EXPECT_EQ(image_surface(pics, 4, 4, "none.pcx", 0), nullptr);
  EXPECT_EQ(list_count(gfx_surface_list), 0);
}

TEST_F(ImagesTest, AFailedLevelLockFailsTheImageSurface) {
  // A one-mip, 8-pixel indexed strip; the level lock is then made to fail.
  write_strip(*this, Ext::PcxIndexed, 8, 1);
  memdrv_fail_lock = 1;
  EXPECT_EQ(load_ssurface(pics, "p.SUR", SURF_TEXTURE), nullptr);
  // The partly built surface is taken off gfx_surface_list as well as not returned.
  EXPECT_EQ(list_count(gfx_surface_list), 0);
}

// ---- PCX details -------------------------------------------------------------------------------
sample_bytes pcx_header(int width, int height, int planes, int bits = 8, int bytes_per_line = -1) {
  sample_pcx p;
  p.width = width;
  p.height = height;
  p.planes = planes;
  p.bits = bits;
  p.palette_marker = false;
  p.pixel = [](int, int) { return 0u; };
  sample_bytes b = sample_pcx_bytes(p);
  b.resize(PCX_HEADER_BYTES);
  if (bytes_per_line >= 0) {
    b[66] = static_cast<uint8_t>(bytes_per_line);
    b[67] = static_cast<uint8_t>(bytes_per_line >> 8);
  }
  return b;
}

TEST_F(ImagesTest, PcxRunsPastTheWidthAreDroppedAndPadBytesSkipped) {
  // 3 x 3, one plane: a run of five 7s (two dropped) and a pad byte; a zero-length run; plain bytes.
  sample_bytes b = pcx_header(3, 3, 1, 8);
  // 0xC1 0xC3 is a run of one, the way a value of 0xC0 or more is stored, and it gives 0xC3 at (2,
  // 2). 0xC0 9 paints nothing, so 4 follows the first pad byte directly.
  for (uint8_t v : {0xC5, 7, 0, 0xC0, 9, 4, 5, 6, 0, 1, 2, 0xC1, 0xC3, 0}) b.push_back(v);
  write("pics/r.pcx", b);
  sSurface *s = image_surface(pics, 3, 3, "r.pcx", 0);
  ASSERT_NE(s, nullptr);
  const uint32_t want[3][3] = {{7, 7, 7}, {4, 5, 6}, {1, 2, 0xC3}};
  for (int y = 0; y < 3; y++)
    for (int x = 0; x < 3; x++) EXPECT_EQ(raw(s, 0, x, y), want[y][x]) << x << "," << y;
  ssurface_destroy(s);
}

TEST_F(ImagesTest, PcxWithoutPaletteMarkerLeavesThePalette) {
  sample_pcx p;
  // Long enough that the byte 769 before the end exists, and never 12.
  p.width = 40;
  p.height = 30;
  p.palette_marker = false;
  p.pixel = [](int x, int y) { return static_cast<uint32_t>((x + 40 * y) % 11 + 1); };
  write("pics/n.pcx", sample_pcx_bytes(p));
  sSurface *s = image_surface(pics, 40, 30, "n.pcx", 0);
  ASSERT_NE(s, nullptr);
  // The surface still points at the default palette's entries.
  EXPECT_EQ(s->palette->entries, gfx_default_palette_record.entries);
  // (3 + 40 * 1) % 11 + 1 = 11, so the indices were read normally even though the palette was left
  // alone.
  EXPECT_EQ(raw(s, 0, 3, 1), 11u);
  ssurface_destroy(s);
}

TEST_F(ImagesTest, PcxWithAnotherEncodingDrawsNothing) {
  sample_pcx p;
  p.width = 4;
  p.height = 2;
  p.pixel = [](int, int) { return 9u; };
  sample_bytes b = sample_pcx_bytes(p);
  // Byte 2 is the PCX encoding field. At 0 the surface is still made, but its pixels stay 0
  // instead of 9.
  b[2] = 0;
  write("pics/e.pcx", b);
  sSurface *s = image_surface(pics, 4, 2, "e.pcx", 0);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(raw(s, 0, 1, 1), 0u);
  ssurface_destroy(s);
}

TEST_F(ImagesTest, ATruncatedImageKeepsWhatWasThere) {
  use_format(FMT_4444, LAYOUT_4444);
  const sample_pixel_fn pixel = [](int x, int y) { return coded_texel(0, x, y); };
  sample_pcx p;
  p.width = 5;
  p.height = 4;
  p.planes = 3;
  p.pixel = pixel;
  for (const sample_bytes &whole : {sample_pcx_bytes(p), sample_tga_bytes({5, 4, 32, 2, pixel})}) {
    // PCX files start with the manufacturer byte 10, which tells the two buffers apart.
    const bool pcx = whole[0] == 10;
    // Each cut keeps the whole header plus part of the pixel data, growing in steps of 7 bytes,
    // and every cut must still give a surface.
    for (size_t cut = pcx ? PCX_HEADER_BYTES : TGA_HEADER_BYTES; cut < whole.size(); cut += 7) {
      write(pcx ? "pics/t.pcx" : "pics/t.tga",
            sample_bytes(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(cut)));
      sSurface *s = image_surface(pics, 5, 4, pcx ? "t.pcx" : "t.tga", 0);
      ASSERT_NE(s, nullptr) << cut;
      ssurface_destroy(s);
    }
  }
}

// ---- fatal texts -------------------------------------------------------------------------------
struct FatalCase {
  const char *what;
  const char *name;
  sample_bytes (*bytes)();
  // The exact text the program must end with.
  const char *text;
};

class ImageFatal : public ImagesTest, public ::testing::WithParamInterface<FatalCase> {};

// The surface is created without a loader, and load_surface_callback is then called directly with
// a descriptor naming the file. fatal_text_of runs it and returns the text the program ended with.
TEST_P(ImageFatal, EndsTheProgramWithItsText) {
  write(std::string("pics/") + GetParam().name, GetParam().bytes());
  // A listed surface without a loader, filled by calling the loader as the surface code would.
  sSurface *s = gfx_surface_create(0, 4, 4, 0, 0, 256, nullptr, nullptr);
  ASSERT_NE(s, nullptr);
  sSurfaceFile desc{pics, {}, nullptr, 0, 0};
  // snprintf keeps the name within desc.name and terminated.
  std::snprintf(desc.name, sizeof desc.name, "%s", GetParam().name);
  EXPECT_EQ(fatal_text_of([&] { load_surface_callback(s, &desc); }), GetParam().text);
}

// Offsets follow the TARGA header: byte 0 is the id length, 1 the colour-map type, 2 the image
// type and 16 the bits per pixel. The rest of a valid 32-bit image of the given width and 2 rows
// is kept.
sample_bytes tga(int id, int cmap, int type, int bpp, int width = 4) {
  sample_bytes b = sample_tga_bytes({width, 2, 32, 2, [](int, int) { return 0u; }});
  b[0] = static_cast<uint8_t>(id);
  b[1] = static_cast<uint8_t>(cmap);
  b[2] = static_cast<uint8_t>(type);
  b[16] = static_cast<uint8_t>(bpp);
  return b;
}

// Each case breaks one rule. For TARGA: 24 bits, an id, a colour map, type 10, a width of 4103 and
// a 10-byte header are all refused. For PCX: manufacturer 11, version 3 and two planes are
// refused, as are a bytes-per-line of 6 against a width of 4, a 6000-pixel line, and a 20-byte
// header.
INSTANTIATE_TEST_SUITE_P(
    Unsupported, ImageFatal,
    ::testing::Values(FatalCase{"targa_24_bits", "p.tga", [] { return tga(0, 0, 2, 24); },
                                "Not 32 bit pixels in p.tga"},
                      FatalCase{"targa_with_id", "p.tga", [] { return tga(5, 0, 2, 32); },
                                "Not a supported TARGA image file p.tga"},
                      FatalCase{"targa_with_colour_map", "p.tga", [] { return tga(0, 1, 2, 32); },
                                "Not a supported TARGA image file p.tga"},
                      FatalCase{"targa_run_length", "p.tga", [] { return tga(0, 0, 10, 32); },
                                "Bad TARGA image type: p.tga: 10"},
                      FatalCase{"targa_wider_than_row_buffer", "p.tga", [] { return tga(0, 0, 2, 32, 4103); },
                                "Not a supported TARGA image file p.tga"},
                      FatalCase{"targa_short_header", "p.tga", [] { return sample_bytes(10, 0); },
                                "Not a supported TARGA image file p.tga"},
                      FatalCase{"pcx_manufacturer", "p.pcx",
                                [] {
                                  sample_bytes b = pcx_header(4, 4, 1);
                                  b[0] = 11;
                                  return b;
                                },
                                "Not recognised as a PCX image file"},
                      FatalCase{"pcx_version_3", "p.pcx",
                                [] {
                                  sample_bytes b = pcx_header(4, 4, 1);
                                  b[1] = 3;
                                  return b;
                                },
                                "Bad PCX version: 3"},
                      FatalCase{"pcx_two_planes", "p.pcx", [] { return pcx_header(4, 4, 2); },
                                "Not recognised as a PCX image file"},
                      FatalCase{"pcx_line_not_image_width", "p.pcx", [] { return pcx_header(4, 4, 3, 8, 6); },
                                "Not recognised as a PCX image file"},
                      FatalCase{"pcx_line_beyond_buffer", "p.pcx", [] { return pcx_header(6000, 4, 3); },
                                "Not recognised as a PCX image file"},
                      FatalCase{"pcx_short_header", "p.pcx", [] { return sample_bytes(20, 10); },
                                "Not recognised as a PCX image file"}),
    [](const ::testing::TestParamInfo<FatalCase> &info) { return std::string(info.param.what); });

// A null descriptor and a descriptor whose name is empty end the program with the same text.
TEST_F(ImagesTest, ALoaderDescriptorWithoutANameIsFatal) {
  sSurface *s = gfx_surface_create(0, 4, 4, 0, 0, 256, nullptr, nullptr);
  ASSERT_NE(s, nullptr);
  const char *text = "load_surface_callback: Invalid filename in sSurface descriptor.";
  EXPECT_EQ(fatal_text_of([&] { load_surface_callback(s, nullptr); }), text);
  sSurfaceFile empty{pics, {}, nullptr, 0, 0};
  EXPECT_EQ(fatal_text_of([&] { load_surface_callback(s, &empty); }), text);
}

}  // namespace

// PCX and TARGA images: the file-backed surface loader, the work buffers and the two readers.
#include "graphics/image.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/base/fatal.h"
#include "core/base/ff.h"
#include "core/base/pool.h"
#include "core/base/stream.h"
#include "graphics/drv.h"

// ---- current image state ------------------------------------------------------------------------
static uint8_t *expand_buffer = nullptr;   // allocated with the others; no reader needs it
static uint8_t *merge_buffer = nullptr;    // allocated with the others; no reader needs it
static uint8_t *rgb_buffer = nullptr;      // one decoded three-plane PCX line or one TARGA row
static uint8_t *rgb_buffer2 = nullptr;     // allocated with the others; no reader needs it
static sColour *colour_buffer = nullptr;   // one converted row
static sFFStream *image_stream = nullptr;  // the image being read
static sLockDesc image_lock;               // the level being filled, reused for every level
static int image_locked = 0;               // 1 while image_lock holds a level of image_surface
// The surface whose level image_lock holds while image_locked is 1. lock_width and lock_height
// compare against it, so a reader called for any other surface gets a zero rectangle and writes
// nothing.
static sSurface *image_surface = nullptr;

// Never returns null: a failed pool allocation ends the program through fatal_error with the given
// message.
static void *alloc_or_die(size_t size, const char *message) {
  void *p = pool_alloc_sized(size);
  if (!p) fatal_error("%s", message);
  return p;
}

// Returns each non-null buffer to the pool and then nulls all five pointers, so a second call, or
// a call before any allocation, frees nothing.
static void buffers_free() {
  for (void *p : {static_cast<void *>(expand_buffer), static_cast<void *>(merge_buffer),
                  static_cast<void *>(rgb_buffer), static_cast<void *>(rgb_buffer2),
                  static_cast<void *>(colour_buffer)})
    if (p) pool_free_sized(p);
  expand_buffer = merge_buffer = rgb_buffer = rgb_buffer2 = nullptr;
  colour_buffer = nullptr;
}

// No earlier buffer is freed here, so callers run buffers_free first. Any failed allocation is
// fatal, so when this returns none of the five pointers is null.
static void buffers_alloc() {
  expand_buffer = static_cast<uint8_t *>(alloc_or_die(IMAGE_EXPAND_BYTES, "No memory for expand buffer"));
  merge_buffer = static_cast<uint8_t *>(alloc_or_die(IMAGE_MERGE_BYTES, "No memory for merge buffer"));
  rgb_buffer = static_cast<uint8_t *>(alloc_or_die(IMAGE_RGB_BYTES, "No memory for rgb buffer"));
  rgb_buffer2 = static_cast<uint8_t *>(alloc_or_die(IMAGE_RGB_BYTES, "No memory for rgb buffer 2"));
  colour_buffer = static_cast<sColour *>(
      alloc_or_die(IMAGE_COLOUR_COUNT * sizeof(sColour), "No memory for sColour buffer"));
}

// If any buffer is missing, the set is first freed and allocated. It is then freed and allocated
// once more in every case, so a return always leaves five freshly allocated buffers.
void image_buffers_renew() {
  if (!expand_buffer || !merge_buffer || !rgb_buffer || !rgb_buffer2 || !colour_buffer) {
    buffers_free();
    buffers_alloc();
  }
  buffers_free();
  buffers_alloc();
}

// Readers call this first, to drop a stream left open by an earlier call, and again on every way
// out.
static void close_image() {
  if (image_stream) ff_fclose(image_stream);
  image_stream = nullptr;
}

// The rectangle a reader may write: the lock's, when it holds a level of this surface.
static int32_t lock_width(const sSurface *surface) {
  // For example, while a 64 x 32 level of surface S is locked, lock_width(S) is 64 and lock_width
  // of any other surface is 0. A zero width makes the reader's wc 0, so it writes no column.
  return image_locked && image_surface == surface ? image_lock.width : 0;
}
static int32_t lock_height(const sSurface *surface) {
  return image_locked && image_surface == surface ? image_lock.height : 0;
}

// ---- buffered byte reading ----------------------------------------------------------------------
namespace {
// Lets the decoder take the stream one byte at a time without a read call per byte. pos indexes
// the next unread byte and fill counts the valid bytes in buffer.
struct ByteReader {
  sFFStream *stream;
  uint8_t buffer[4096];
  int pos = 0, fill = 0;
  explicit ByteReader(sFFStream *s) : stream(s) {}
  // The next byte, or -1 at the end of the data.
  int next() {
    if (pos >= fill) {
      // A negative read result counts as zero bytes, that is, the end of the data.
      fill = std::max(0, ff_read_bytes(stream, buffer, static_cast<int>(sizeof buffer)));
      pos = 0;
      if (fill == 0) return -1;
    }
    return buffer[pos++];
  }
};

// Decodes one PCX line of count values, handing each to sink(index, value); a run that reaches
// past the line is cut there. 0 when the data ended first.
template <typename Sink>
int pcx_decode(ByteReader &in, int64_t count, Sink &&sink) {
  int64_t i = 0;
  while (i < count) {
    const int b = in.next();
    if (b < 0) return 0;
    int64_t run = 1;
    int value = b;
    // A byte with both top bits set is a run header: its low six bits give the count (0 to 63) and
    // the next byte gives the value. For example, 0xC5 0x07 yields five 7s, and a header of 0xC0
    // yields nothing.
    if ((b & 0xC0) == 0xC0) {
      run = b & 0x3F;
      value = in.next();
      if (value < 0) return 0;
    }
    // With count 10, i at 8 and a run of 5, only indices 8 and 9 reach the sink; the rest of the
    // run is dropped.
    for (const int64_t end = std::min(count, i + run); i < end; i++) sink(i, static_cast<uint8_t>(value));
  }
  return 1;
}
}  // namespace

// ---- PCX ----------------------------------------------------------------------------------------
static uint16_t get_u16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// Skips y whole lines, then writes hc lines from image column x into level rows 0 onwards, so
// level row r takes image row y + r.
int load_pcx(sFFRoot *root, const char *name, sSurface *surface, int32_t x, int32_t y, int32_t w, int32_t h) {
  close_image();
  image_stream = ff_fopen(root, name, "rb");
  if (!image_stream) return 0;
  uint8_t header[PCX_HEADER_BYTES];
  // A short read or a first byte other than 10 is fatal rather than a 0 return; only a missing
  // file returns 0.
  if (ff_read_bytes(image_stream, header, PCX_HEADER_BYTES) != PCX_HEADER_BYTES || header[0] != 10) {
    close_image();
    fatal_error("Not recognised as a PCX image file");
  }
  if (header[1] != 5 && header[1] != 2) {
    close_image();
    fatal_error("Bad PCX version: %d", header[1]);
  }
  const int encoding = header[2], bits = header[3], planes = header[65];
  // The header holds inclusive window corners: x minimum at 4, y minimum at 6, x maximum at 8 and
  // y maximum at 10. For example, 0 and 63 give a width of 64.
  const int32_t width = int32_t{get_u16(header + 8)} - get_u16(header + 4) + 1;
  const int32_t height = int32_t{get_u16(header + 10)} - get_u16(header + 6) + 1;
  const int32_t bytes_per_line = get_u16(header + 66);
  if (bits == 8 && planes == 1) {
    // The 256-colour palette sits after the marker 12, 769 bytes before the end.
    uint8_t marker = 0, triples[768];
    // If the seek, either read or the marker check fails, the palette is left unchanged and
    // decoding still goes on.
    if (ff_fseek(image_stream, SEEK_END, -769) && ff_read_bytes(image_stream, &marker, 1) == 1 &&
        marker == 12 && ff_read_bytes(image_stream, triples, 768) == 768) {
      sColour colours[256];
      // The triple's bytes go into sColour in reverse order, the same order the three-plane rows
      // use. Index 0 gets alpha 0 and every other index gets 255.
      for (int i = 0; i < 256; i++)
        colours[i] = {triples[3 * i + 2], triples[3 * i + 1], triples[3 * i],
                      static_cast<uint8_t>(i ? 255 : 0)};
      gfx_palette_set_entries(surface, 0, 256, colours);
    }
    // The palette probe left the stream near the end, so it is moved back to the first byte after
    // the header.
    ff_fseek(image_stream, SEEK_SET, PCX_HEADER_BYTES);
  }
  // Only run-length data (encoding 1) of a non-empty image whose width and height reach at least x
  // and y is decoded. Otherwise the file is closed and 1 is still returned.
  if (width >= x && height >= y && encoding == 1 && width > 0 && height > 0) {
    // Only one plane of indices, or three planes as wide as the image within the line buffer.
    if ((planes != 1 && planes != 3) ||
        (planes == 3 && (bytes_per_line != width || 3 * bytes_per_line > IMAGE_RGB_BYTES))) {
      close_image();
      fatal_error("Not recognised as a PCX image file");
    }
    // For example, with w 64, width 100, x 50 and a lock width of 64, wc is 50. hc is clipped the
    // same way by the image and the level height.
    const int32_t wc = std::min({w, width - x, lock_width(surface), IMAGE_COLOUR_COUNT});
    const int32_t hc = std::min({h, height - y, lock_height(surface)});
    ByteReader in(image_stream);
    const int64_t skip_line = int64_t{planes} * bytes_per_line;
    bool more = true;
    // Lines above y go to an empty sink. A skipped line holds planes x bytes_per_line bytes plus
    // one dropped byte when that total is odd. Once the data ends, more stays false and stops
    // every later loop.
    for (int32_t r = 0; r < y && more; r++) {
      more = pcx_decode(in, skip_line, [](int64_t, uint8_t) {}) != 0;
      if (more && (skip_line & 1)) more = in.next() >= 0;
    }
    for (int32_t r = 0; r < hc && more; r++) {
      if (planes == 1) {
        const int32_t row = r;
        // One-plane lines decode width indices and ignore bytes_per_line. Only columns x to x + wc
        // - 1 are written, one index at a time, at column minus x.
        more = pcx_decode(in, width, [&](int64_t column, uint8_t value) {
                 if (column >= x && column < x + wc && image_lock.write_indices)
                   image_lock.write_indices(&image_lock, static_cast<int32_t>(column - x), row, 1, &value);
               }) != 0;
        if (more && (width & 1)) more = in.next() >= 0;
        continue;
      }
      // Here bytes_per_line equals width, so rgb_buffer holds the red plane at 0, green at width
      // and blue at 2 x width.
      more = pcx_decode(in, 3 * int64_t{bytes_per_line},
                        [&](int64_t i, uint8_t value) { rgb_buffer[i] = value; }) != 0;
      if (more && (width & 1)) more = in.next() >= 0;
      // A line is still decoded when wc is 0, which keeps the stream in step, but nothing is
      // written.
      if (!more || wc <= 0) continue;
      for (int32_t c = 0; c < wc; c++)
        colour_buffer[c] = {rgb_buffer[2 * width + x + c], rgb_buffer[width + x + c], rgb_buffer[x + c], 255};
      if (image_lock.write_colours) image_lock.write_colours(&image_lock, 0, r, wc, colour_buffer);
    }
  }
  // A file whose data ends early still returns 1; the rows not reached keep what the level held.
  close_image();
  return 1;
}

// ---- TARGA --------------------------------------------------------------------------------------
int load_targa(sFFRoot *root, const char *name, sSurface *surface, int32_t x, int32_t y, int32_t w,
               int32_t h) {
  close_image();
  image_stream = ff_fopen(root, name, "rb");
  if (!image_stream) return 0;
  uint8_t header[TGA_HEADER_BYTES];
  // Bytes 0 and 1 must both be 0, so the pixel data starts right after the 18-byte header.
  if (ff_read_bytes(image_stream, header, TGA_HEADER_BYTES) != TGA_HEADER_BYTES || header[0] != 0 ||
      header[1] != 0) {
    close_image();
    fatal_error("Not a supported TARGA image file %s", name);
  }
  if (header[16] != 32) {
    close_image();
    fatal_error("Not 32 bit pixels in %s", name);
  }
  if (header[2] != 2) {
    close_image();
    fatal_error("Bad TARGA image type: %s: %d", name, header[2]);
  }
  // Both sizes are little-endian, at bytes 12 and 14. The row check below accepts widths up to
  // 4102.
  const int32_t width = get_u16(header + 12), height = get_u16(header + 14);
  // A row must fit the row buffer.
  if (4 * width > IMAGE_RGB_BYTES) {
    close_image();
    fatal_error("Not a supported TARGA image file %s", name);
  }
  if (width >= x && height >= y) {
    const int32_t wc = std::min({w, width - x, lock_width(surface), IMAGE_COLOUR_COUNT});
    const int32_t hc = std::min(h, height - y);
    const int32_t row_bytes = 4 * width;
    // Rows are stored bottom first: skip those below the rectangle, then fill it bottom up.
    const int64_t below = int64_t{height} - y - std::max(hc, 0);
    // The skip is made only when its byte count fits a 32-bit offset; otherwise more is false and
    // no row is read.
    bool more = below * row_bytes <= 0x7FFFFFFF &&
                ff_fseek(image_stream, SEEK_CUR, static_cast<long>(below * row_bytes));
    for (int32_t r = hc - 1; r >= 0 && more; r--) {
      more = ff_read_bytes(image_stream, rgb_buffer, row_bytes) == row_bytes;
      // Unlike PCX, hc is not clipped to the lock height, so rows past it are read to keep the
      // stream in place but are not written.
      if (!more || wc <= 0 || r >= lock_height(surface)) continue;
      for (int32_t c = 0; c < wc; c++) {
        const uint8_t *p = rgb_buffer + 4 * (x + c);
        colour_buffer[c] = {p[0], p[1], p[2], p[3]};
      }
      if (image_lock.write_colours) image_lock.write_colours(&image_lock, 0, r, wc, colour_buffer);
    }
  }
  close_image();
  return 1;
}

// ---- the loader ---------------------------------------------------------------------------------
int image_load_mips(sSurface *surface, sFFRoot *root, const char *name, int32_t x, int32_t y) {
  // Only a texture walks its mip levels; any other surface loads level 0 alone at its full size.
  const bool texture = (surface->flags & SURF_TEXTURE) != 0;
  const int32_t last = texture ? surface->last_level : 0;
  char extension[4] = {0, 0, 0, 0};
  ff_file_extension(name, extension);
  // Any extension other than PCX is read as TARGA.
  const bool pcx = std::strcmp(extension, "PCX") == 0;
  int result = 0;
  for (int32_t level = 0; level <= last; level++) {
    // For example, a 256 x 128 texture with last_level 2 reads 256 x 128 at x, then 128 x 64 at x
    // + 256, then 64 x 32 at x + 384. Levels 16 and beyond get size 0.
    const int32_t w = texture ? (level < 16 ? surface->width >> level : 0) : surface->width;
    const int32_t h = texture ? (level < 16 ? surface->height >> level : 0) : surface->height;
    image_buffers_renew();
    // The descriptor is cleared for each level, so nothing from the previous level's lock carries
    // over.
    image_lock = sLockDesc{};
    image_lock.flags = LOCK_WRITE_ONLY | LOCK_WHOLE_LEVEL;
    image_lock.level = static_cast<uint32_t>(level);
    // A level that cannot be locked fails the surface before anything is written.
    if (!gfx_surface_lock(surface, &image_lock)) return 0;
    if (!image_lock.pixels) {
      drv_unlock(&image_lock);
      return 0;
    }
    // These two are set only around the reader call, so lock_width and lock_height see a lock only
    // while this level is held.
    image_locked = 1;
    image_surface = surface;
    result = pcx ? load_pcx(root, name, surface, x, y, w, h) : load_targa(root, name, surface, x, y, w, h);
    image_locked = 0;
    image_surface = nullptr;
    gfx_surface_unlock(&image_lock);
    x += w;
  }
  // The file is reopened for each level, and only the last level's result is returned.
  return result;
}

int load_surface_callback(sSurface *surface, void *descriptor) {
  auto *desc = static_cast<sSurfaceFile *>(descriptor);
  // The name must be non-empty and end inside its 16-byte field; anything else is fatal.
  if (!desc || !desc->name[0] || !std::memchr(desc->name, 0, sizeof desc->name))
    fatal_error("load_surface_callback: Invalid filename in sSurface descriptor.");
  return image_load_mips(surface, desc->root, desc->name, desc->x_offset, desc->y_offset);
}

sSurface *gfx_surface_create_from_file(uint16_t flags, int32_t width, int32_t height, int32_t last_level,
                                       uint32_t scale, int32_t palette_size, sFFRoot *root, const char *name,
                                       int32_t x_offset, int32_t spare) {
  // A name of 16 characters or more cannot fit with its terminator, so null is returned before
  // anything is allocated.
  if (!name || std::strlen(name) >= sizeof(sSurfaceFile::name)) return nullptr;
  // Zeroed, so stream stays null for a file-backed surface.
  auto *desc = static_cast<sSurfaceFile *>(pool_alloc_zeroed(sizeof(sSurfaceFile)));
  if (!desc) return nullptr;
  desc->root = root;
  std::strcpy(desc->name, name);
  desc->x_offset = x_offset;
  desc->y_offset = spare;
  // load_surface_callback receives desc when the surface's pixels are loaded.
  sSurface *surface =
      gfx_surface_create(flags, width, height, last_level, scale, palette_size, load_surface_callback, desc);
  // A surface that failed keeps no descriptor.
  if (!surface) pool_free(desc, sizeof(sSurfaceFile));
  return surface;
}

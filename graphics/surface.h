// Surfaces and palettes: every image the graphics library handles (the display's back page,
// textures, full-screen pictures, movie frames) is an sSurface with its palette, its pixel format
// and a part owned by the installed driver. Picture readers, the texture cache and the drivers
// create, lock and blit surfaces through the functions below.
#pragma once
#include <cstdint>

#include "core/base/list.h"

// A colour as four bytes: blue, green, red, alpha. In palette entries the alpha byte doubles as
// a flag byte that the colour searches test.
struct sColour {
  uint8_t blue;
  uint8_t green;
  uint8_t red;
  uint8_t alpha;
};

// A rectangle {x, y, width, height} in pixels.
struct sRect {
  int32_t x;
  int32_t y;
  int32_t width;
  int32_t height;
};

struct sSurface;
struct sLockDesc;

// A palette of count colours. Its entries share the default palette's array until the first
// write (copy-on-write).
struct sPalette {
  uint16_t count;    // always 256
  sColour *entries;  // the default palette's array until this palette owns one
  uint8_t *inverse;  // 32768-byte 5-5-5 lookup; only the default palette may have one
  sSurface *owner;   // the surface it belongs to; null for the default palette
  void *device;      // the driver's palette object
};

// Bit positions and widths of a pixel's channels (a shift is the channel's lowest bit).
struct sChannelLayout {
  uint8_t alpha_shift, alpha_bits;
  uint8_t red_shift, red_bits;
  uint8_t green_shift, green_bits;
  uint8_t blue_shift, blue_bits;
};

// One pixel: colour to pixel value and back, by format and key mode.
using gfx_pack_fn = uint32_t (*)(const sSurface *surface, const sColour *colour);
using gfx_unpack_fn = void (*)(const sSurface *surface, uint32_t value, sColour *out);

// Span routines: count pixels of row y from column x of a locked level, through the lock.
using gfx_span_write_colours_fn = void (*)(const sLockDesc *lock, int32_t x, int32_t y, int32_t count,
                                           const sColour *colours);
using gfx_span_read_colours_fn = void (*)(const sLockDesc *lock, int32_t x, int32_t y, int32_t count,
                                          sColour *colours);
using gfx_span_write_indices_fn = void (*)(const sLockDesc *lock, int32_t x, int32_t y, int32_t count,
                                           const uint8_t *indices);
using gfx_span_read_indices_fn = void (*)(const sLockDesc *lock, int32_t x, int32_t y, int32_t count,
                                          uint8_t *indices);

// Fills the pixels after the driver part exists; 1 success, 0 failure.
using gfx_surface_loader_fn = int (*)(sSurface *surface, void *arg);

// Surface flags.
constexpr uint16_t SURF_KEY_MASK = 0x3;  // key mode: 0 opaque, 1 colour-keyed, 2 alpha
constexpr uint16_t SURF_TEXTURE = 0x4;   // texture with mip levels

// Format code bits.
constexpr uint32_t PIXFMT_DEPTH_MASK = 0x3F;  // bits per pixel
constexpr uint32_t PIXFMT_PALETTISED = 0x40;
constexpr uint32_t PIXFMT_ALPHA1 = 0x100;  // one alpha bit
constexpr uint32_t PIXFMT_ALPHAN = 0x200;  // several alpha bits

struct sSurface {
  uint16_t flags;  // key mode (bits 0-1), SURF_TEXTURE, picture header bits
  uint16_t width;  // of level 0
  uint16_t height;
  gfx_surface_loader_fn loader;  // null: left as the driver made it
  void *loader_arg;
  sPalette *palette;
  int16_t log2_width;   // textures only
  uint16_t last_level;  // index of the smallest mip level (textures only)
  uint32_t scale;       // textures only: the picture's scale
  uint32_t last_use;    // gfx_frame_count when last selected as a texture
  uint32_t format;      // format code (PIXFMT_*)
  sChannelLayout layout;
  gfx_pack_fn pack;
  gfx_unpack_fn unpack;
  sList *locks;       // the sLockDesc records locked on this surface
  void *driver_data;  // owned by the driver; begins with an sSurfaceDriverHead
};

// The common head of every driver's per-surface record: gfx_match_pixel_format stores the span
// routines there and the driver's lock copies them into each lock descriptor.
struct sSpanRow {
  gfx_span_write_colours_fn write_colours;
  gfx_span_read_colours_fn read_colours;
  gfx_span_write_indices_fn write_indices;
  gfx_span_read_indices_fn read_indices;
};
struct sSurfaceDriverHead {
  const sSpanRow *spans;
};

// Lock descriptor flags.
constexpr uint32_t LOCK_READ_ONLY = 0x1;
constexpr uint32_t LOCK_WRITE_ONLY = 0x2;
constexpr uint32_t LOCK_READER = 0x4;       // passed by picture readers; means nothing to drivers
constexpr uint32_t LOCK_WHOLE_LEVEL = 0x8;  // the driver sets the rectangle to the whole level
constexpr uint32_t LOCK_FAILED = 0x10;      // set by the driver when a lock failed

// A lock of one mip level (or a rectangle of it), the caller's record filled by drv_lock.
struct sLockDesc {
  uint32_t flags;
  uint32_t level;
  int32_t x, y, width, height;
  uint8_t *pixels;  // first pixel of the locked rectangle
  int32_t pitch;    // bytes from one row to the next
  gfx_span_write_colours_fn write_colours;
  gfx_span_read_colours_fn read_colours;
  gfx_span_write_indices_fn write_indices;
  gfx_span_read_indices_fn read_indices;
  sSurface *surface;  // the locked surface
};

// ---- shared state ---------------------------------------------------------------------------
// The shared default palette (its entries are built by gfx_default_palette).
extern sPalette gfx_default_palette_record;
// Every surface made by gfx_surface_create, newest first.
extern sList *gfx_surface_list;
// The static record of the display's back page; drivers reset it and point gfx_screen_surface
// at it. It is never listed nor destroyed here.
extern sSurface gfx_screen_record;

// Fills the shared default palette: black 0-9 and 246-255, a grey ramp 10-29, a colour cube.
void gfx_default_palette();
// Creates the empty surface list.
void gfx_surface_list_init();
// A new surface, or null when the driver part or the loader failed; fatal when out of memory.
// The palette size is always 256 and not used.
sSurface *gfx_surface_create(uint16_t flags, int32_t width, int32_t height, int32_t last_level,
                             uint32_t scale, int32_t palette_size, gfx_surface_loader_fn loader,
                             void *loader_arg);
// Destroys a surface; null and gfx_screen_surface are ignored.
void gfx_surface_destroy(sSurface *surface);
// Destroys every listed surface, then the list.
void gfx_surface_destroy_all();
// Copies count colours into the surface's palette from index first; fatal when out of range.
void gfx_palette_set_entries(sSurface *surface, int32_t first, int32_t count, const sColour *colours);
// Locks a level or rectangle after checking the arguments; 1, or 0 with a warning.
int gfx_surface_lock(sSurface *surface, sLockDesc *desc);
// Unlocks a descriptor locked by gfx_surface_lock; 1, or 0 with a warning.
int gfx_surface_unlock(sLockDesc *desc);
// Stretch-copies a source rectangle onto a destination rectangle (level 0 of each), each clipped
// to its surface; a null surface means gfx_screen_surface.
void gfx_surface_blit(sSurface *src, int32_t sx, int32_t sy, int32_t sw, int32_t sh, sSurface *dst,
                      int32_t dx, int32_t dy, int32_t dw, int32_t dh);
// The palette index nearest to a colour (low 8 bits).
int gfx_nearest_colour(const sPalette *palette, const sColour *colour);
// The searches behind gfx_nearest_colour.
int gfx_nearest_in_screen_palette(const sPalette *palette, const sColour *colour);
int gfx_nearest_in_default(const sColour *colour);
int gfx_nearest_in_palette(const sPalette *palette, const sColour *colour);
// Frees the default palette's inverse table when present (gfx_tidyup).
void gfx_free_inverse_table();

// Graphics warnings: a title and a text; discarded.
void gfx_warning(const char *title, const char *format, ...) __attribute__((format(printf, 2, 3)));

// Pixel formats: the table of the eight known 16-bit and 8-bit formats with their pack and unpack
// routines per key mode, and the span routines that lock descriptors hand out. Drivers call
// gfx_match_pixel_format from drv_surface_create; everything else converts pixels only through
// the surface's pack/unpack pair and a lock's span routines.
#pragma once
#include <cstdint>

#include "graphics/surface.h"

// One pack/unpack pair.
struct sPackPair {
  gfx_pack_fn pack;
  gfx_unpack_fn unpack;
};

// One known format: key (compared with the format code & 0x358), channel layout (all zero for a
// wildcard row that matches on the key alone), and a pair for each key mode 0, 1, 2.
struct sPixelFormat {
  uint32_t key;
  sChannelLayout layout;
  sPackPair modes[3];
};

constexpr int PIXFMT_ROWS = 8;
constexpr uint32_t PIXFMT_KEY_MASK = 0x358;
constexpr int SPAN_ROWS = 5;

// The known formats, searched in order.
extern const sPixelFormat gfx_pixel_formats[PIXFMT_ROWS];
// Span routines: row 0 every 16-bit surface, rows 1-4 palettised surfaces of 1, 2, 4, 8 bits.
extern const sSpanRow gfx_span_rows[SPAN_ROWS];

// Matches the surface's format code and layout against the table; on success stores the pack and
// unpack pair for its key mode and (when the driver data exists) the span row in the driver data's
// head; 1, or 0 when no row matches.
int gfx_match_pixel_format(sSurface *surface);
// The span row a matched surface uses (row 0 when the driver data is missing).
const sSpanRow *gfx_surface_spans(const sSurface *surface);
// Copies a span row's four routines into a lock descriptor (drivers' drv_lock).
void gfx_lock_set_spans(sLockDesc *desc, const sSpanRow *row);

// Pixel formats: the known-format table, matching, the pack/unpack routines of every row and key
// mode, and the span routines for 16-bit and palettised levels.
#include "graphics/pixfmt.h"

#include <cstddef>
#include <cstring>

#include "core/fix.h"

namespace {

// ---- helpers ---------------------------------------------------------------------------------

// A byte channel narrowed to bits (0..8; wider layouts get the byte shifted up) at shift.
uint32_t narrow(uint8_t c, uint8_t bits, uint8_t shift) {
  // Narrows an 8-bit channel to its field: up to 8 bits it keeps the top bits, wider fields get
  // the byte shifted up. A missing channel (0 bits) or a shift outside the word gives 0. Example:
  // red 200 in a 5-bit field at shift 10 is 200 >> 3 = 25, then 25 << 10 = 25600.
  if (bits == 0 || shift >= 32 || bits >= 40) return 0;
  uint32_t v = bits <= 8 ? static_cast<uint32_t>(c) >> (8 - bits) : static_cast<uint32_t>(c) << (bits - 8);
  return v << shift;
}
// A channel of pixel value v widened to a byte by shifting alone.
uint8_t widen(uint32_t v, uint8_t bits, uint8_t shift) {
  // Widening shifts the field's top bit to bit 7 and leaves the low bits zero, so a full 5-bit
  // field (31) reads back as 248, not 255. The cast to a byte drops the bits of higher channels.
  // Fields wider than 8 bits keep only their top 8.
  uint32_t c = shift < 32 ? v >> shift : 0;
  if (bits <= 8) return static_cast<uint8_t>(c << (8 - bits));
  return bits < 40 ? static_cast<uint8_t>(c >> (bits - 8)) : 0;
}
// All-ones mask of the alpha field's width, e.g. 4 bits gives 0xF; 32 or more gives the whole
// word.
uint32_t alpha_field(uint8_t bits) { return bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1; }

void set(sColour *out, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  out->red = r;
  out->green = g;
  out->blue = b;
  out->alpha = a;
}
// Transparent black: what every keyed unpack returns for a key pixel.
void clear(sColour *out) { set(out, 0, 0, 0, 0); }

// ---- row 0: RGB 5-5-5 ------------------------------------------------------------------------
uint32_t pack_555(const sSurface *, const sColour *c) {
  // Keeps each channel's top 5 bits: red in bits 10-14, green 5-9, blue 0-4, bit 15 zero. Example:
  // (255, 128, 0) gives 31 << 10 | 16 << 5 = 0x7E00.
  return ((c->red >> 3u) << 10) | ((c->green >> 3u) << 5) | (c->blue >> 3u);
}
uint32_t pack_555_keyed(const sSurface *s, const sColour *c) {
  // In keyed mode the value 0 is the key, so alpha 0 packs to 0. An opaque colour that would also
  // pack to 0 (every channel below 8) becomes 1, the lowest blue step, so it does not read back as
  // transparent.
  if (c->alpha == 0) return 0;
  uint32_t v = pack_555(s, c);
  return v ? v : 1;
}
// Moves each field to the top of its byte. Example: 0x7E00 gives red (0x7E00 >> 7) & 0xF8 = 248,
// green 0x80 = 128 and blue 0, with alpha always 255.
void unpack_555(const sSurface *, uint32_t v, sColour *out) {
  set(out, static_cast<uint8_t>((v >> 7) & 0xF8), static_cast<uint8_t>((v >> 2) & 0xF8),
      static_cast<uint8_t>(v << 3), 255);
}
void unpack_555_keyed(const sSurface *s, uint32_t v, sColour *out) {
  // Only the low 16 bits are compared with the key.
  if ((v & 0xFFFF) == 0) return clear(out);
  unpack_555(s, v, out);
}

// ---- row 1: RGB 5-6-5 ------------------------------------------------------------------------
uint32_t pack_565(const sSurface *, const sColour *c) {
  // As 5-5-5 but with a 6-bit green in bits 5-10 and red in bits 11-15.
  return ((c->red >> 3u) << 11) | ((c->green >> 2u) << 5) | (c->blue >> 3u);
}
uint32_t pack_565_keyed(const sSurface *s, const sColour *c) {
  if (c->alpha == 0) return 0;
  uint32_t v = pack_565(s, c);
  return v ? v : 1;
}
void unpack_565(const sSurface *, uint32_t v, sColour *out) {
  set(out, static_cast<uint8_t>((v >> 8) & 0xF8), static_cast<uint8_t>((v >> 3) & 0xFC),
      static_cast<uint8_t>(v << 3), 255);
}
void unpack_565_keyed(const sSurface *s, uint32_t v, sColour *out) {
  if ((v & 0xFFFF) == 0) return clear(out);
  unpack_565(s, v, out);
}

// ---- row 2: ARGB 1-5-5-5 ---------------------------------------------------------------------
uint32_t pack_1555(const sSurface *s, const sColour *c) { return pack_555(s, c) | 0x8000; }
// Bit 15 marks every non-transparent colour, so no opaque value can be 0 and the 5-5-5 nudge to 1
// is not needed.
uint32_t pack_1555_keyed(const sSurface *s, const sColour *c) { return c->alpha == 0 ? 0 : pack_1555(s, c); }
void unpack_1555_keyed(const sSurface *s, uint32_t v, sColour *out) {
  // A clear bit 15 means transparent, whatever the colour bits hold.
  if (!(v & 0x8000)) return clear(out);
  unpack_555(s, v, out);
}

// ---- row 3: ARGB 4-4-4-4 ---------------------------------------------------------------------
uint32_t pack_4444_rgb(const sColour *c) {
  // Top nibble of each channel: red in bits 8-11, green 4-7, blue 0-3. The alpha nibble is added
  // by the callers.
  return ((c->red >> 4u) << 8) | ((c->green >> 4u) << 4) | (c->blue >> 4u);
}
uint32_t pack_4444(const sSurface *, const sColour *c) { return pack_4444_rgb(c) | 0xF000; }
uint32_t pack_4444_keyed(const sSurface *s, const sColour *c) { return c->alpha == 0 ? 0 : pack_4444(s, c); }
uint32_t pack_4444_alpha(const sSurface *, const sColour *c) {
  // Alpha's top nibble goes to bits 12-15, e.g. alpha 128 becomes 8.
  return ((c->alpha >> 4u) << 12) | pack_4444_rgb(c);
}
// Example: 0xF8C4 gives red (0xF8C >> 0) & 0xF0 = 0x80, green 0xC0 and blue 0x40.
void unpack_4444(const sSurface *, uint32_t v, sColour *out) {
  set(out, static_cast<uint8_t>((v >> 4) & 0xF0), static_cast<uint8_t>(v & 0xF0),
      static_cast<uint8_t>(v << 4), 255);
}
void unpack_4444_keyed(const sSurface *s, uint32_t v, sColour *out) {
  // Values below 0x1000 have a zero alpha nibble and are the key. Any nonzero alpha nibble counts
  // as opaque.
  if ((v & 0xFFFF) < 4096) return clear(out);
  unpack_4444(s, v, out);
}
void unpack_4444_alpha(const sSurface *s, uint32_t v, sColour *out) {
  unpack_4444(s, v, out);
  // Multiplying the nibble by 17 maps 0..15 exactly onto 0..255: 15 gives 255, 8 gives 136.
  out->alpha = static_cast<uint8_t>(((v >> 12) & 0xF) * 17);
}

// ---- rows 4-6: any 16-bit layout, read from the surface --------------------------------------
uint32_t pack_general(const sSurface *s, const sColour *c) {
  // Wildcard rows hold an all-zero layout, so these routines read the surface's own layout. The
  // sum equals an OR as long as the fields do not overlap.
  const sChannelLayout &l = s->layout;
  return narrow(c->red, l.red_bits, l.red_shift) + narrow(c->green, l.green_bits, l.green_shift) +
         narrow(c->blue, l.blue_bits, l.blue_shift);
}
uint32_t pack_general_keyed(const sSurface *s, const sColour *c) {
  if (c->alpha == 0) return 0;
  uint32_t v = pack_general(s, c);
  // An opaque colour that packs to 0 is nudged to the lowest blue step, so it stays distinct from
  // the key.
  if (v) return v;
  return s->layout.blue_shift < 32 ? 1u << s->layout.blue_shift : 0;
}
// Lowest bit of the alpha field; for a 1-bit alpha that bit is the whole field.
uint32_t alpha_one(const sSurface *s) { return s->layout.alpha_shift < 32 ? 1u << s->layout.alpha_shift : 0; }
uint32_t pack_general_a1(const sSurface *s, const sColour *c) { return pack_general(s, c) + alpha_one(s); }
uint32_t pack_general_a1_keyed(const sSurface *s, const sColour *c) {
  return c->alpha == 0 ? 0 : pack_general_a1(s, c);
}
// The full alpha field in place, e.g. 4 bits at shift 12 give 0xF000.
uint32_t alpha_all(const sSurface *s) {
  return s->layout.alpha_shift < 32 ? alpha_field(s->layout.alpha_bits) << s->layout.alpha_shift : 0;
}
uint32_t pack_general_an(const sSurface *s, const sColour *c) { return pack_general(s, c) + alpha_all(s); }
uint32_t pack_general_an_keyed(const sSurface *s, const sColour *c) {
  return c->alpha == 0 ? 0 : pack_general_an(s, c);
}
uint32_t pack_general_an_alpha(const sSurface *s, const sColour *c) {
  // Alpha is narrowed to its field like the colour channels.
  return pack_general(s, c) + narrow(c->alpha, s->layout.alpha_bits, s->layout.alpha_shift);
}
void unpack_general(const sSurface *s, uint32_t v, sColour *out) {
  const sChannelLayout &l = s->layout;
  set(out, widen(v, l.red_bits, l.red_shift), widen(v, l.green_bits, l.green_shift),
      widen(v, l.blue_bits, l.blue_shift), 255);
}
void unpack_general_keyed(const sSurface *s, uint32_t v, sColour *out) {
  // The whole 32-bit value is compared with the key here, not just its low 16 bits.
  if (v == 0) return clear(out);
  unpack_general(s, v, out);
}
void unpack_general_a1_keyed(const sSurface *s, uint32_t v, sColour *out) {
  // Transparent when the lowest alpha bit is clear.
  if (!(v & alpha_one(s))) return clear(out);
  unpack_general(s, v, out);
}
void unpack_general_an_keyed(const sSurface *s, uint32_t v, sColour *out) {
  // Transparent only when every alpha bit is clear; any set bit counts as opaque.
  if (!(v & alpha_all(s))) return clear(out);
  unpack_general(s, v, out);
}
void unpack_general_an_alpha(const sSurface *s, uint32_t v, sColour *out) {
  unpack_general(s, v, out);
  // Alpha widens like the colours, so a 4-bit 15 gives 240 here, where unpack_4444_alpha gives
  // 255.
  out->alpha = widen(v, s->layout.alpha_bits, s->layout.alpha_shift);
}

// ---- row 7: 8-bit palette indices ------------------------------------------------------------
uint32_t pack_index(const sSurface *s, const sColour *c) {
  // The palette entry gfx_nearest_colour picks for the colour, cut to a byte index.
  return static_cast<uint32_t>(gfx_nearest_colour(s->palette, c)) & 0xFF;
}
uint32_t pack_index_keyed(const sSurface *s, const sColour *c) {
  // In keyed modes index 0 is the key, so transparent colours pack to it.
  return c->alpha == 0 ? 0 : pack_index(s, c);
}
void unpack_index(const sSurface *s, uint32_t v, sColour *out) {
  const sPalette *p = s->palette;
  uint32_t i = v & 0xFF;
  // No palette, or an index past its entries, gives transparent black rather than a read beyond
  // the entries.
  if (!p || !p->entries || i >= p->count) return clear(out);
  *out = p->entries[i];
}
void unpack_index_keyed(const sSurface *s, uint32_t v, sColour *out) {
  // Index 0 is the key whatever palette entry 0 holds.
  if ((v & 0xFF) == 0) return clear(out);
  unpack_index(s, v, out);
}

// ---- span routines ---------------------------------------------------------------------------

// Address of the byte holding pixel x of row y of a lock, for a depth of bpp bits.
uint8_t *pixel_byte(const sLockDesc *lock, int32_t x, int32_t y, int bpp) {
  // Rows step by the lock's pitch in bytes; ptrdiff_t keeps y * pitch from overflowing int.
  // Sub-byte depths divide x by the pixels per byte (2-bit, x = 5 gives byte 1). Any depth other
  // than 16, 8, 4 or 2 is treated as 1 bit.
  std::ptrdiff_t offset = static_cast<std::ptrdiff_t>(y) * lock->pitch;
  switch (bpp) {
    case 16: offset += 2 * static_cast<std::ptrdiff_t>(x); break;
    case 8: offset += x; break;
    case 4: offset += x >> 1; break;
    case 2: offset += x >> 2; break;
    default: offset += x >> 3; break;
  }
  return lock->pixels + offset;
}
// Every span routine does nothing for a null lock, pixels or surface, or for a count of zero or
// less.
bool usable(const sLockDesc *lock, int32_t count) {
  return lock && lock->pixels && lock->surface && count > 0;
}
// memcpy reads the 16-bit pixel in native byte order without needing an aligned address.
uint16_t load16(const uint8_t *p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
void store16(uint8_t *p, uint32_t v) {
  uint16_t w = static_cast<uint16_t>(v);
  std::memcpy(p, &w, 2);
}
sColour palette_entry(const sSurface *s, uint8_t index) {
  const sPalette *p = s->palette;
  // An out-of-range index gives transparent black, like unpack_index.
  if (!p || !p->entries || index >= p->count) return sColour{0, 0, 0, 0};
  return p->entries[index];
}

// Row 0: 16-bit direct colour.
void span16_write_colours(const sLockDesc *lock, int32_t x, int32_t y, int32_t count, const sColour *c) {
  if (!usable(lock, count)) return;
  const sSurface *s = lock->surface;
  uint8_t *p = pixel_byte(lock, x, y, 16);
  // The two plain layouts pack inline; the result equals their pack routines'.
  if (s->pack == pack_555) {
    for (int32_t i = 0; i < count; i++, p += 2)
      store16(p, ((c[i].red >> 3u) << 10) | ((c[i].green >> 3u) << 5) | (c[i].blue >> 3u));
  } else if (s->pack == pack_565) {
    for (int32_t i = 0; i < count; i++, p += 2)
      store16(p, ((c[i].red >> 3u) << 11) | ((c[i].green >> 2u) << 5) | (c[i].blue >> 3u));
  } else if (s->pack) {
    for (int32_t i = 0; i < count; i++, p += 2) store16(p, s->pack(s, &c[i]));
  }
}
void span16_read_colours(const sLockDesc *lock, int32_t x, int32_t y, int32_t count, sColour *c) {
  if (!usable(lock, count) || !lock->surface->unpack) return;
  const sSurface *s = lock->surface;
  const uint8_t *p = pixel_byte(lock, x, y, 16);
  // The two plain layouts unpack inline; the result equals their unpack routines'.
  if (s->unpack == unpack_565) {
    for (int32_t i = 0; i < count; i++, p += 2) {
      const uint32_t v = load16(p);
      set(&c[i], static_cast<uint8_t>((v >> 8) & 0xF8), static_cast<uint8_t>((v >> 3) & 0xFC),
          static_cast<uint8_t>(v << 3), 255);
    }
  } else if (s->unpack == unpack_555) {
    for (int32_t i = 0; i < count; i++, p += 2) {
      const uint32_t v = load16(p);
      set(&c[i], static_cast<uint8_t>((v >> 7) & 0xF8), static_cast<uint8_t>((v >> 2) & 0xF8),
          static_cast<uint8_t>(v << 3), 255);
    }
  } else {
    // Any other layout or key mode unpacks through the surface's routine, pixel by pixel.
    for (int32_t i = 0; i < count; i++, p += 2) s->unpack(s, load16(p), &c[i]);
  }
}
void span16_write_indices(const sLockDesc *lock, int32_t x, int32_t y, int32_t count, const uint8_t *idx) {
  if (!usable(lock, count) || !lock->surface->pack) return;
  const sSurface *s = lock->surface;
  uint8_t *p = pixel_byte(lock, x, y, 16);
  for (int32_t i = 0; i < count; i++, p += 2) {
    // Indices reach a 16-bit surface through the palette: index, then entry colour, then pack. A
    // missing entry becomes transparent black, which a keyed pack turns into the key.
    sColour c = palette_entry(s, idx[i]);
    store16(p, s->pack(s, &c));
  }
}
void span16_read_indices(const sLockDesc *lock, int32_t x, int32_t y, int32_t count, uint8_t *idx) {
  if (!usable(lock, count) || !lock->surface->unpack) return;
  const sSurface *s = lock->surface;
  const uint8_t *p = pixel_byte(lock, x, y, 16);
  for (int32_t i = 0; i < count; i++, p += 2) {
    sColour c;
    s->unpack(s, load16(p), &c);
    // Transparent pixels read back as index 0. Any other pixel reads back as the palette entry
    // nearest its unpacked colour, not a stored index.
    idx[i] = c.alpha == 0 ? 0 : static_cast<uint8_t>(gfx_nearest_colour(s->palette, &c));
  }
}

// Rows 1-3: 1, 2 and 4 bits per pixel, the lowest pixel in the lowest bits of its byte.
template <int BPP>
uint8_t get_packed(const sLockDesc *lock, int32_t x, int32_t y) {
  constexpr int per_byte = 8 / BPP;
  const uint8_t *p = pixel_byte(lock, x, y, BPP);
  // Example: 2 bits and x = 5 give 4 pixels per byte, byte 1, shift 2 * (5 & 3) = 2 and mask 3.
  int shift = BPP * (x & (per_byte - 1));
  return static_cast<uint8_t>((*p >> shift) & ((1 << BPP) - 1));
}
// Indices wider than the depth are cut to it, so a pixel never spills into its neighbours.
template <int BPP>
void put_packed(const sLockDesc *lock, int32_t x, int32_t y, uint32_t index) {
  constexpr int per_byte = 8 / BPP;
  constexpr uint32_t mask = (1u << BPP) - 1;
  uint8_t *p = pixel_byte(lock, x, y, BPP);
  int shift = BPP * (x & (per_byte - 1));
  *p = static_cast<uint8_t>((*p & ~(mask << shift)) | ((index & mask) << shift));
}
template <int BPP>
void spanp_write_colours(const sLockDesc *lock, int32_t x, int32_t y, int32_t count, const sColour *c) {
  if (!usable(lock, count) || !lock->surface->pack) return;
  const sSurface *s = lock->surface;
  // The packed value is cut to the depth by put_packed.
  for (int32_t i = 0; i < count; i++) put_packed<BPP>(lock, x + i, y, s->pack(s, &c[i]));
}
template <int BPP>
void spanp_read_colours(const sLockDesc *lock, int32_t x, int32_t y, int32_t count, sColour *c) {
  if (!usable(lock, count) || !lock->surface->unpack) return;
  const sSurface *s = lock->surface;
  for (int32_t i = 0; i < count; i++) s->unpack(s, get_packed<BPP>(lock, x + i, y), &c[i]);
}
template <int BPP>
void spanp_write_indices(const sLockDesc *lock, int32_t x, int32_t y, int32_t count, const uint8_t *idx) {
  if (!usable(lock, count)) return;
  // Indices are stored raw, with no palette lookup, cut to the depth.
  for (int32_t i = 0; i < count; i++) put_packed<BPP>(lock, x + i, y, idx[i]);
}
template <int BPP>
void spanp_read_indices(const sLockDesc *lock, int32_t x, int32_t y, int32_t count, uint8_t *idx) {
  if (!usable(lock, count)) return;
  for (int32_t i = 0; i < count; i++) idx[i] = get_packed<BPP>(lock, x + i, y);
}

// Row 4: 8 bits per pixel.
void span8_write_colours(const sLockDesc *lock, int32_t x, int32_t y, int32_t count, const sColour *c) {
  if (!usable(lock, count) || !lock->surface->pack) return;
  const sSurface *s = lock->surface;
  uint8_t *p = pixel_byte(lock, x, y, 8);
  // The pack result is cut to a byte.
  for (int32_t i = 0; i < count; i++) p[i] = static_cast<uint8_t>(s->pack(s, &c[i]));
}
void span8_read_colours(const sLockDesc *lock, int32_t x, int32_t y, int32_t count, sColour *c) {
  if (!usable(lock, count) || !lock->surface->unpack) return;
  const sSurface *s = lock->surface;
  const uint8_t *p = pixel_byte(lock, x, y, 8);
  for (int32_t i = 0; i < count; i++) s->unpack(s, p[i], &c[i]);
}
void span8_write_indices(const sLockDesc *lock, int32_t x, int32_t y, int32_t count, const uint8_t *idx) {
  if (!usable(lock, count)) return;
  // Indices are copied straight in; nothing here checks x + count against the row's width.
  std::memcpy(pixel_byte(lock, x, y, 8), idx, static_cast<size_t>(count));
}
void span8_read_indices(const sLockDesc *lock, int32_t x, int32_t y, int32_t count, uint8_t *idx) {
  if (!usable(lock, count)) return;
  std::memcpy(idx, pixel_byte(lock, x, y, 8), static_cast<size_t>(count));
}

// Byte-wise comparison: every shift and bit count must match.
bool same_layout(const sChannelLayout &a, const sChannelLayout &b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

// ---- tables ----------------------------------------------------------------------------------
const sPixelFormat gfx_pixel_formats[PIXFMT_ROWS] = {
    {0x10,
     {0, 0, 10, 5, 5, 5, 0, 5},
     {{pack_555, unpack_555}, {pack_555_keyed, unpack_555_keyed}, {pack_555_keyed, unpack_555_keyed}}},
    {0x10,
     {0, 0, 11, 5, 5, 6, 0, 5},
     {{pack_565, unpack_565}, {pack_565_keyed, unpack_565_keyed}, {pack_565_keyed, unpack_565_keyed}}},
    {0x110,
     {15, 1, 10, 5, 5, 5, 0, 5},
     {{pack_1555, unpack_555}, {pack_1555_keyed, unpack_1555_keyed}, {pack_1555_keyed, unpack_1555_keyed}}},
    {0x210,
     {12, 4, 8, 4, 4, 4, 0, 4},
     {{pack_4444, unpack_4444}, {pack_4444_keyed, unpack_4444_keyed}, {pack_4444_alpha, unpack_4444_alpha}}},
    {0x10,
     {0, 0, 0, 0, 0, 0, 0, 0},
     {{pack_general, unpack_general},
      {pack_general_keyed, unpack_general_keyed},
      {pack_general_keyed, unpack_general_keyed}}},
    {0x110,
     {0, 0, 0, 0, 0, 0, 0, 0},
     {{pack_general_a1, unpack_general},
      {pack_general_a1_keyed, unpack_general_a1_keyed},
      {pack_general_a1_keyed, unpack_general_a1_keyed}}},
    {0x210,
     {0, 0, 0, 0, 0, 0, 0, 0},
     {{pack_general_an, unpack_general},
      {pack_general_an_keyed, unpack_general_an_keyed},
      {pack_general_an_alpha, unpack_general_an_alpha}}},
    {0x48,
     {0, 0, 0, 0, 0, 0, 0, 0},
     {{pack_index, unpack_index},
      {pack_index_keyed, unpack_index_keyed},
      {pack_index_keyed, unpack_index_keyed}}},
};

// The order matters: gfx_match_pixel_format picks the row by index, 0 for direct colour and 1-4
// for palettised depths 1, 2, 4 and 8.
const sSpanRow gfx_span_rows[SPAN_ROWS] = {
    {span16_write_colours, span16_read_colours, span16_write_indices, span16_read_indices},
    {spanp_write_colours<1>, spanp_read_colours<1>, spanp_write_indices<1>, spanp_read_indices<1>},
    {spanp_write_colours<2>, spanp_read_colours<2>, spanp_write_indices<2>, spanp_read_indices<2>},
    {spanp_write_colours<4>, spanp_read_colours<4>, spanp_write_indices<4>, spanp_read_indices<4>},
    {span8_write_colours, span8_read_colours, span8_write_indices, span8_read_indices},
};

int gfx_match_pixel_format(sSurface *surface) {
  if (!surface) return 0;
  // Rows are searched in order. A fixed row needs its key and its whole layout to match; a
  // wildcard row (red_bits 0) needs only the key. So a 16-bit 5-6-5 surface with key 0x10 fails
  // row 0, matches row 1 and never reaches row 4.
  uint32_t key = surface->format & PIXFMT_KEY_MASK;
  const sPixelFormat *row = nullptr;
  for (const sPixelFormat &f : gfx_pixel_formats) {
    if (f.key == key && (f.layout.red_bits == 0 || same_layout(f.layout, surface->layout))) {
      row = &f;
      break;
    }
  }
  if (!row) return 0;
  // Key mode 3 is not a mode of its own: it selects the alpha pair like mode 2.
  unsigned mode = surface->flags & SURF_KEY_MASK;
  // Key modes above 2 use the mode-2 pair.
  if (mode > 2) mode = 2;
  surface->pack = row->modes[mode].pack;
  surface->unpack = row->modes[mode].unpack;
  // Direct-colour surfaces use span row 0. Palettised ones take log2 of their depth plus one,
  // clamped to the last row.
  int span = 0;
  if (surface->format & PIXFMT_PALETTISED)
    span = fix_log2(static_cast<int32_t>(surface->format & PIXFMT_DEPTH_MASK)) + 1;
  if (span >= SPAN_ROWS) span = SPAN_ROWS - 1;
  // Without driver data the pair is still stored and 1 returned; only the span row is not
  // recorded, and gfx_surface_spans then hands out row 0.
  if (surface->driver_data)
    static_cast<sSurfaceDriverHead *>(surface->driver_data)->spans = &gfx_span_rows[span];
  return 1;
}

const sSpanRow *gfx_surface_spans(const sSurface *surface) {
  // A null surface, missing driver data, or a head with no row recorded all fall back to the
  // 16-bit row.
  if (!surface || !surface->driver_data) return &gfx_span_rows[0];
  const sSpanRow *row = static_cast<const sSurfaceDriverHead *>(surface->driver_data)->spans;
  return row ? row : &gfx_span_rows[0];
}

void gfx_lock_set_spans(sLockDesc *desc, const sSpanRow *row) {
  // A null descriptor or row leaves the lock's routines as they were.
  if (!desc || !row) return;
  desc->write_colours = row->write_colours;
  desc->read_colours = row->read_colours;
  desc->write_indices = row->write_indices;
  desc->read_indices = row->read_indices;
}

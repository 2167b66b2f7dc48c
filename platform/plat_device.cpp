// The 3-D device stand-in: its capability record, render and light states, scenes, texture
// handles, materials and viewports. Drawing turns the render states into the rasteriser's state
// (plat_raster.cpp) and hands it each primitive.
#include "platform/plat_device.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/plat_display_private.h"
#include "platform/plat_raster.h"

// The 16 bytes that plat_device_enumerate reports and plat_device_create requires back;
// is_device_id compares all 16 with memcmp, so a caller must hand back exactly these contents.
const uint8_t plat_device_id[16] = {'K', 'V', 'R', 'G', 'B', 'D', 'E', 'V', 1, 0, 0, 0, 0, 0, 0, 1};

// Render states are 32-bit words, so float-valued states such as the fog end and density carry the
// float's bit pattern, copied with memcpy; plat_rs_to_float reverses it exactly, e.g. 1.0f becomes
// 0x3F800000 and back.
uint32_t plat_rs_float(float f) {
  uint32_t w;
  std::memcpy(&w, &f, sizeof w);
  return w;
}
float plat_rs_to_float(uint32_t word) {
  float f;
  std::memcpy(&f, &word, sizeof f);
  return f;
}

namespace {

// One level of a texture as the rasteriser reads it, copied from the level's surface.
struct TexLevel {
  // Compared by texture_of with the surface's current version; a mismatch makes it recopy this
  // level through copy_level.
  uint32_t version;  // surface version the copies were made from
  std::vector<uint32_t> argb;
  std::vector<uint8_t> keyed;
  // Empty until make_quads builds them; copy_level empties them, so blocks built from old texels
  // never outlive a refresh.
  std::vector<uint32_t> quads;  // built on demand (see sRasterTexture)
  std::vector<uint8_t> quads_keyed;
  sRasterTexture rt;
};

// A texture handle's view of its surface and, for a mip-mapped texture, of every smaller level
// the driver loaded; refreshed level by level when a surface's pixels change.
struct TexEntry {
  // A null surface also marks the slot free, and plat_texture_get_handle reuses such slots.
  sPlatSurface *surface;  // level 0; null once forgotten
  // While 0, texture_of recopies every level whatever the versions say; a newly assigned level
  // holds version 0, which could match a surface's version by chance.
  int32_t fresh;          // the copies were made at least once
  std::vector<TexLevel> levels;
};

}  // namespace

// A device draws into one target page; every entry point first checks the pointer is still in
// devices, so a released device is refused rather than used.
struct sPlatDevice {
  sPlatSurface *target;  // the page drawn into; null once it is released
  // Indexed by state id; id 0 is never written by plat_device_set_render_state, which rejects it.
  uint32_t rs[PLAT_RS_COUNT];
  // Light states 1 to 7; index 0 stays unused.
  uint32_t ls[8];
  uint32_t calls;                                // render-state calls received
  // Only written by a draw that passed every check, so a rejected draw keeps the previous
  // primitive here.
  sPlatTLVertex last[PLAT_DEVICE_MAX_VERTICES];  // the vertices of the last primitive drawn (tests)
  int32_t last_count;
  // Set by plat_device_begin_scene and cleared by plat_device_end_scene; drawing is refused while
  // it is 0.
  int32_t in_scene;
  // The viewport target_of clips to; released or deleted viewports are cleared from here.
  sPlatViewport *current;
  // Handle 0 therefore means no texture, which texture_of turns into a null texture.
  std::vector<TexEntry> textures;  // handle = index + 1
};

struct sPlatViewport {
  // A viewport belongs to at most one device; releasing that device resets this to null.
  sPlatDevice *added_to;  // the device it was added to, or null
  // Until plat_viewport_set succeeds, the viewport neither clips drawing nor can be cleared.
  int32_t has_desc;
  sPlatViewportDesc desc;
  // 0 means none; plat_viewport_clear then clears to black.
  uint32_t background;  // material handle
};

struct sPlatMaterial {
  sPlatMaterialDesc desc;
  // Its index in materials plus one, fixed for the material's life.
  uint32_t handle;
};

// ---- device state -----------------------------------------------------------------------------
static std::vector<sPlatDevice *> devices;      // live devices
// Raw pointers to live objects; live_in checks membership before any pointer handed in is used.
static std::vector<sPlatViewport *> viewports;  // live viewports
// Released slots stay in place as null so later handles keep their numbers; plat_material_create
// refills the first null slot.
static std::vector<sPlatMaterial *> materials;  // material handle = index + 1; null when released

// Linear search; a null pointer is never live.
template <typename T>
static bool live_in(const std::vector<T *> &v, const T *p) {
  return p && std::find(v.begin(), v.end(), p) != v.end();
}

// ---- capability record ------------------------------------------------------------------------
static void describe_hardware(sPlatDeviceDesc *d) {
  *d = {};
  // The flags say which fields of the record are filled in.
  d->flags = PLAT_DD_COLOUR_MODEL | PLAT_DD_DEVICE_CAPS | PLAT_DD_LINE_CAPS | PLAT_DD_TRIANGLE_CAPS |
             PLAT_DD_RENDER_DEPTHS | PLAT_DD_ZBUFFER_DEPTHS;
  d->colour_model = PLAT_COLOUR_RGB;
  d->device_caps =
      PLAT_DEVCAPS_DRAW_TL_VERTEX | PLAT_DEVCAPS_TEXTURE_SYSTEM_MEMORY | PLAT_DEVCAPS_TEXTURE_VIDEO_MEMORY;
  sPlatPrimCaps p = {};
  p.raster = PLAT_RASTER_SUBPIXEL | PLAT_RASTER_SUBPIXEL_X | PLAT_RASTER_FOG_VERTEX;
  p.z_compare = 0xFF;  // every comparison
  p.src_blend = PLAT_BLENDCAPS_ZERO | PLAT_BLENDCAPS_ONE | PLAT_BLENDCAPS_SRC_ALPHA |
                PLAT_BLENDCAPS_INV_SRC_ALPHA | PLAT_BLENDCAPS_DEST_COLOUR | PLAT_BLENDCAPS_INV_DEST_COLOUR;
  p.dst_blend = PLAT_BLENDCAPS_ZERO | PLAT_BLENDCAPS_ONE | PLAT_BLENDCAPS_SRC_COLOUR |
                PLAT_BLENDCAPS_INV_SRC_COLOUR | PLAT_BLENDCAPS_SRC_ALPHA | PLAT_BLENDCAPS_INV_SRC_ALPHA;
  p.shade = PLAT_SHADE_COLOUR_FLAT_RGB | PLAT_SHADE_COLOUR_GOURAUD_RGB | PLAT_SHADE_SPECULAR_FLAT_RGB |
            PLAT_SHADE_SPECULAR_GOURAUD_RGB | PLAT_SHADE_ALPHA_FLAT_BLEND | PLAT_SHADE_ALPHA_GOURAUD_BLEND |
            PLAT_SHADE_FOG_FLAT | PLAT_SHADE_FOG_GOURAUD;
  p.texture = PLAT_TEXCAPS_PERSPECTIVE | PLAT_TEXCAPS_ALPHA | PLAT_TEXCAPS_TRANSPARENCY;
  // Minified triangles read the mip level nearest their texel size (no blend between levels).
  p.filter = PLAT_FILTERCAPS_NEAREST | PLAT_FILTERCAPS_LINEAR | PLAT_FILTERCAPS_MIP_NEAREST |
             PLAT_FILTERCAPS_MIP_LINEAR;
  p.texture_blend = PLAT_TBLENDCAPS_DECAL | PLAT_TBLENDCAPS_MODULATE | PLAT_TBLENDCAPS_MODULATE_ALPHA;
  p.texture_address = PLAT_TADDRESSCAPS_WRAP | PLAT_TADDRESSCAPS_CLAMP;
  d->line = p;
  d->triangle = p;
  // Only 16-bit rendering and depth, matching plat_device_create's demand for an RGB565 target.
  d->render_depths = PLAT_DEPTH_16;
  d->zbuffer_depths = PLAT_DEPTH_16;
  d->min_texture_width = d->min_texture_height = 1;
  d->max_texture_width = d->max_texture_height = PLAT_SURFACE_MAX_SIZE;
}

// The display counts as open when its capability query succeeds; enumeration is refused before
// that.
static bool display_open() {
  sPlatDisplayCaps caps;
  return plat_display_get_caps(&caps, nullptr) == PLAT_OK;
}

static bool is_device_id(const uint8_t *id) { return id && std::memcmp(id, plat_device_id, 16) == 0; }

// Reports exactly one device, with a hardware record and an all-zero emulation record; the
// callback's return value is not looked at.
PlatResult plat_device_enumerate(plat_device_enum_fn fn, void *ctx) {
  if (!fn) return PLAT_ERR_INVALID_PARAMS;
  if (!display_open()) return PLAT_ERR_INVALID_OBJECT;
  sPlatDeviceDesc hw, emu = {};
  describe_hardware(&hw);
  fn(plat_device_id, "Kravolt rasteriser", "RGB device", &hw, &emu, ctx);
  return PLAT_OK;
}

namespace {

// Puts every render state back to its starting value.
void plat_device_reset_states(sPlatDevice *d) {
  // Zeroes every state first, so any state not named below starts at 0: texture handle none,
  // blending, fog, specular and colour key off.
  if (!live_in(devices, d)) return;
  std::fill(std::begin(d->rs), std::end(d->rs), 0u);
  std::fill(std::begin(d->ls), std::end(d->ls), 0u);
  d->rs[PLAT_RS_TEXTURE_ADDRESS] = PLAT_ADDRESS_WRAP;
  d->rs[PLAT_RS_TEXTURE_ADDRESS_U] = PLAT_ADDRESS_WRAP;
  d->rs[PLAT_RS_TEXTURE_ADDRESS_V] = PLAT_ADDRESS_WRAP;
  d->rs[PLAT_RS_PERSPECTIVE] = 1;
  // Depth testing starts on only when the target had a z-buffer at the time of the reset.
  d->rs[PLAT_RS_Z_ENABLE] = (d->target && d->target->zbuffer) ? 1 : 0;
  d->rs[PLAT_RS_FILL_MODE] = PLAT_FILL_SOLID;
  d->rs[PLAT_RS_SHADE_MODE] = PLAT_SHADE_MODE_GOURAUD;
  d->rs[PLAT_RS_ROP2] = 13;
  d->rs[PLAT_RS_PLANE_MASK] = 0xFFFFFFFFu;
  d->rs[PLAT_RS_Z_WRITE_ENABLE] = 1;
  d->rs[PLAT_RS_LAST_PIXEL] = 1;
  d->rs[PLAT_RS_TEXTURE_MAG] = PLAT_FILTER_NEAREST;
  d->rs[PLAT_RS_TEXTURE_MIN] = PLAT_FILTER_NEAREST;
  d->rs[PLAT_RS_SRC_BLEND] = PLAT_BLEND_ONE;
  d->rs[PLAT_RS_DST_BLEND] = PLAT_BLEND_ZERO;
  d->rs[PLAT_RS_TEXTURE_BLEND] = PLAT_TBLEND_MODULATE;
  d->rs[PLAT_RS_CULL_MODE] = PLAT_CULL_CCW;
  d->rs[PLAT_RS_Z_FUNC] = PLAT_CMP_LESS_EQUAL;
  d->rs[PLAT_RS_ALPHA_FUNC] = PLAT_CMP_ALWAYS;
  // Float-valued states are stored as bit patterns, so these read back as 1.0f through
  // plat_rs_to_float.
  d->rs[PLAT_RS_FOG_TABLE_END] = plat_rs_float(1.0f);
  d->rs[PLAT_RS_FOG_TABLE_DENSITY] = plat_rs_float(1.0f);
}

}  // namespace

// Leaves *out null on every failure; the target must describe itself, carry the 3-D device
// capability and be exactly RGB565.
PlatResult plat_device_create(const uint8_t *device_id, sPlatSurface *target, sPlatDevice **out) {
  if (!out) return PLAT_ERR_INVALID_PARAMS;
  *out = nullptr;
  if (!is_device_id(device_id)) return PLAT_ERR_INVALID_PARAMS;
  sPlatSurfaceDesc desc;
  if (!target || plat_surface_describe(target, &desc) != PLAT_OK) return PLAT_ERR_INVALID_PARAMS;
  if (!(desc.caps & PLAT_SURF_3D_DEVICE) || !plat_format_equal(&desc.format, &plat_format_rgb565))
    return PLAT_ERR_INVALID_CAPS;
  auto *d = new (std::nothrow) sPlatDevice{};
  if (!d) return PLAT_ERR_OUT_OF_MEMORY;
  d->target = target;
  devices.push_back(d);
  // Must follow the push_back: plat_device_reset_states returns at once for a device not yet in
  // devices, which would leave every state 0.
  plat_device_reset_states(d);
  *out = d;
  return PLAT_OK;
}

// Viewports added to this device are detached so they can be added to another; the device's
// texture entries go with it, while materials, which are not tied to a device, stay.
void plat_device_release(sPlatDevice *device) {
  if (!live_in(devices, device)) return;
  for (sPlatViewport *v : viewports)
    if (v->added_to == device) v->added_to = nullptr;
  devices.erase(std::remove(devices.begin(), devices.end(), device), devices.end());
  delete device;
}

PlatResult plat_device_get_caps(const sPlatDevice *device, sPlatDeviceDesc *hardware,
                                sPlatDeviceDesc *emulation) {
  if (!live_in(devices, device)) return PLAT_ERR_INVALID_OBJECT;
  if (hardware) describe_hardware(hardware);
  // The emulation record is always all zero, as in enumeration.
  if (emulation) *emulation = {};
  return PLAT_OK;
}

PlatResult plat_device_enum_texture_formats(const sPlatDevice *device, plat_texture_format_fn fn, void *ctx) {
  if (!live_in(devices, device)) return PLAT_ERR_INVALID_OBJECT;
  if (!fn) return PLAT_ERR_INVALID_PARAMS;
  // Offers three formats in this order and stops as soon as the callback returns 0.
  for (const sPlatPixelFormat *f : {&plat_format_rgb565, &plat_format_argb1555, &plat_format_argb4444})
    if (!fn(f, ctx)) break;
  return PLAT_OK;
}

// ---- scenes and states ------------------------------------------------------------------------
PlatResult plat_device_begin_scene(sPlatDevice *device) {
  if (!live_in(devices, device)) return PLAT_ERR_INVALID_OBJECT;
  // Scenes do not nest: a second begin without an end is refused.
  if (device->in_scene) return PLAT_ERR_SCENE_IN_SCENE;
  device->in_scene = 1;
  return PLAT_OK;
}

PlatResult plat_device_end_scene(sPlatDevice *device) {
  if (!live_in(devices, device)) return PLAT_ERR_INVALID_OBJECT;
  if (!device->in_scene) return PLAT_ERR_SCENE_NOT_IN_SCENE;
  device->in_scene = 0;
  return PLAT_OK;
}

PlatResult plat_device_set_render_state(sPlatDevice *device, uint32_t id, uint32_t value) {
  if (!live_in(devices, device)) return PLAT_ERR_INVALID_OBJECT;
  // Ids outside 1 to PLAT_RS_COUNT - 1 are refused before the call counter moves, so calls counts
  // only accepted calls.
  if (id < 1 || id >= PLAT_RS_COUNT) return PLAT_ERR_INVALID_PARAMS;
  ++device->calls;
  device->rs[id] = value;
  // The combined address state also sets U and V; state_of reads only U and V, so a later set of U
  // or V alone overrides it for that axis.
  if (id == PLAT_RS_TEXTURE_ADDRESS)
    device->rs[PLAT_RS_TEXTURE_ADDRESS_U] = device->rs[PLAT_RS_TEXTURE_ADDRESS_V] = value;
  return PLAT_OK;
}

PlatResult plat_device_get_render_state(const sPlatDevice *device, uint32_t id, uint32_t *value) {
  if (!live_in(devices, device)) return PLAT_ERR_INVALID_OBJECT;
  if (id < 1 || id >= PLAT_RS_COUNT || !value) return PLAT_ERR_INVALID_PARAMS;
  *value = device->rs[id];
  return PLAT_OK;
}

PlatResult plat_device_set_light_state(sPlatDevice *device, uint32_t id, uint32_t value) {
  if (!live_in(devices, device)) return PLAT_ERR_INVALID_OBJECT;
  // Light states are not counted in calls.
  if (id < 1 || id >= 8) return PLAT_ERR_INVALID_PARAMS;
  device->ls[id] = value;
  return PLAT_OK;
}

uint32_t plat_device_state_calls(const sPlatDevice *device) {
  // A released or unknown device reads as 0 calls.
  return live_in(devices, device) ? device->calls : 0;
}

int32_t plat_device_test_last_vertices(const sPlatDevice *device, const sPlatTLVertex **out) {
  if (!live_in(devices, device)) return 0;
  *out = device->last;
  // The pointer aims into the device and holds the vertices of the last accepted draw; count is 0
  // before any.
  return device->last_count;
}

// ---- textures ---------------------------------------------------------------------------------
PlatResult plat_texture_get_handle(sPlatDevice *device, sPlatSurface *texture, uint32_t *handle) {
  // *handle is 0 on every failure.
  if (!handle) return PLAT_ERR_INVALID_PARAMS;
  *handle = 0;
  if (!live_in(devices, device)) return PLAT_ERR_INVALID_OBJECT;
  sPlatSurfaceDesc desc;
  if (!texture || plat_surface_describe(texture, &desc) != PLAT_OK) return PLAT_ERR_INVALID_PARAMS;
  if (!(desc.caps & PLAT_SURF_TEXTURE)) return PLAT_ERR_INVALID_CAPS;
  // Starts past the end, meaning no free slot found yet.
  size_t free_slot = device->textures.size();
  for (size_t i = 0; i < device->textures.size(); ++i) {
    // A surface that already has a handle gets the same one back.
    if (device->textures[i].surface == texture) {
      *handle = static_cast<uint32_t>(i + 1);
      return PLAT_OK;
    }
    // Only the first free slot is kept, so with handles 1 to 3 and 2 freed, a new surface gets 2.
    if (!device->textures[i].surface && free_slot == device->textures.size()) free_slot = i;
  }
  if (free_slot == device->textures.size()) device->textures.emplace_back();
  TexEntry &e = device->textures[free_slot];
  // Starts from an empty entry so no level copies of a former occupant survive.
  e = TexEntry{};
  e.surface = texture;
  *handle = static_cast<uint32_t>(free_slot + 1);
  return PLAT_OK;
}

// Handle 0 and handles past the end are ignored; the slot may go to the next new surface, after
// which the old handle names that surface.
void plat_texture_free_handle(sPlatDevice *device, uint32_t handle) {
  if (!live_in(devices, device) || handle == 0 || handle > device->textures.size()) return;
  device->textures[handle - 1] = TexEntry{};
}

PlatResult plat_texture_load(sPlatSurface *dst, sPlatSurface *src) {
  sPlatSurfaceDesc dd, sd;
  if (!dst || !src || plat_surface_describe(dst, &dd) != PLAT_OK ||
      plat_surface_describe(src, &sd) != PLAT_OK)
    return PLAT_ERR_INVALID_PARAMS;
  // Sizes and formats must match exactly; no conversion takes place.
  if (dd.width != sd.width || dd.height != sd.height || !plat_format_equal(&dd.format, &sd.format))
    return PLAT_ERR_INVALID_PARAMS;
  if (dst->lost || src->lost) return PLAT_ERR_SURFACE_LOST;
  // Row by row because the two pitches may differ; each row copies width times bytes per pixel,
  // never the padding.
  for (int32_t y = 0; y < dst->height; ++y)
    std::memcpy(dst->pixels + static_cast<size_t>(y) * static_cast<size_t>(dst->pitch),
                src->pixels + static_cast<size_t>(y) * static_cast<size_t>(src->pitch),
                static_cast<size_t>(dst->width * dst->bytes_per_pixel));
  // Reports the new pixels, as drawing and clearing do for their target.
  plat_surface_changed(dst);
  return PLAT_OK;
}

PlatResult plat_texture_palette_changed(sPlatSurface *texture, int32_t first, int32_t count) {
  sPlatSurfaceDesc d;
  if (!texture || plat_surface_describe(texture, &d) != PLAT_OK) return PLAT_ERR_INVALID_PARAMS;
  // Written as count > 256 - first so first + count cannot overflow; the palette itself is not
  // read, only the surface is reported changed, since copy_level reads 8-bit texels through it.
  if (first < 0 || count < 0 || first > 256 || count > 256 - first) return PLAT_ERR_INVALID_PARAMS;
  plat_surface_changed(texture);
  return PLAT_OK;
}

// A channel of mask bits widened to 8 bits by repeating its bits (so full intensity stays 255).
static uint32_t widen(uint32_t value, int bits) {
  // No channel at all reads as full intensity; 8 or more bits keep their top 8.
  if (bits <= 0) return 255;
  if (bits >= 8) return (value >> (bits - 8)) & 0xFF;
  uint32_t r = 0;
  // Repeats the code down the byte: for 5 bits, 0x10 gives 0x80 at pos 3 and 0x04 at pos -2, so
  // 0x84, and 0x1F gives 0xF8 | 0x07 = 0xFF.
  for (int pos = 8; pos > 0;) {
    pos -= bits;
    r |= pos >= 0 ? value << pos : value >> -pos;
  }
  return r & 0xFF;
}

// One channel of a 16-bit format (at most 8 bits, as every format made here): its mask, shift and
// the widened value of each of its codes.
struct ChannelTable {
  uint32_t mask = 0;
  int shift = 0;
  uint8_t value[256] = {};
  // Only the low 16 bits of the mask count; the shift and bit count come from the mask, and at
  // most 256 codes are tabled.
  explicit ChannelTable(uint32_t m) : mask(m & 0xFFFF) {
    if (!mask) return;
    shift = std::countr_zero(mask);
    int bits = std::popcount(mask);
    for (uint32_t v = 0; v < (1u << bits) && v < 256; ++v) value[v] = static_cast<uint8_t>(widen(v, bits));
  }
  // A missing channel reads as 255, so a format without alpha gives opaque texels.
  uint32_t of(uint32_t px) const { return mask ? value[((px & mask) >> shift) & 0xFF] : 255; }
};

// Copies one surface's texels into a level (0xAARRGGBB and the colour-key flags). The colour key
// is the texture's, that of its top level (keyed to): a smaller level keys out the same colours.
static void copy_level(TexLevel &l, const sPlatSurface *s, const sPlatSurface *keyed_to) {
  // Key from the top level for every level, so smaller levels key out the same codes.
  const bool has_key = keyed_to->has_key != 0;
  const sPlatColourKey key = keyed_to->key;
  size_t n = static_cast<size_t>(s->width) * static_cast<size_t>(s->height);
  l.argb.resize(n);
  // No key leaves keyed empty, and rt.keyed becomes null below.
  l.keyed.assign(has_key ? n : 0, 0);
  const sPlatPixelFormat &f = s->format;
  const ChannelTable red(f.red_mask), green(f.green_mask), blue(f.blue_mask);
  // The alpha mask counts only with the alpha-pixels flag; otherwise alpha reads as 255.
  const ChannelTable alpha((f.flags & PLAT_PF_ALPHA_PIXELS) ? f.alpha_mask : 0);
  for (int32_t y = 0; y < s->height; ++y) {
    const uint8_t *row = s->pixels + static_cast<size_t>(y) * static_cast<size_t>(s->pitch);
    for (int32_t x = 0; x < s->width; ++x) {
      size_t i = static_cast<size_t>(y) * static_cast<size_t>(s->width) + static_cast<size_t>(x);
      uint32_t px;
      // One byte per pixel is a palette index, opaque; without a palette every texel is black. Any
      // other size is read as a 16-bit word.
      if (s->bytes_per_pixel == 1) {
        px = row[x];
        const sPlatPaletteEntry &pe = s->palette ? s->palette->entries[px] : sPlatPaletteEntry{0, 0, 0, 0};
        l.argb[i] = 0xFF000000u | (uint32_t{pe.red} << 16) | (uint32_t{pe.green} << 8) | pe.blue;
      } else {
        uint16_t v;
        std::memcpy(&v, row + 2 * x, 2);
        px = v;
        l.argb[i] = (alpha.of(px) << 24) | (red.of(px) << 16) | (green.of(px) << 8) | blue.of(px);
      }
      // The key compares the raw code, palette index or 16-bit word, inclusive at both ends, not
      // the widened colour.
      if (has_key) l.keyed[i] = px >= key.low && px <= key.high;
    }
  }
  // These pointers aim into the vectors just resized, so they must be set after any resize.
  l.rt.argb = l.argb.data();
  l.rt.keyed = has_key ? l.keyed.data() : nullptr;
  // Blocks were built from the old texels; make_quads rebuilds them when a filtered draw needs
  // them.
  l.quads = {};
  l.quads_keyed = {};
  l.rt.quads = nullptr;
  l.rt.quads_keyed = nullptr;
  l.rt.width = s->width;
  l.rt.height = s->height;
  l.rt.has_alpha = (f.flags & PLAT_PF_ALPHA_PIXELS) != 0;
  // Recorded last, once the copy is complete.
  l.version = s->version;
}

// The texture behind a handle, its copies brought up to date; null for no texture. A mip-mapped
// surface brings its whole chain, so that minified triangles read the levels the driver loaded.
static const sRasterTexture *texture_of(sPlatDevice *d, uint32_t handle) {
  // Handle 0, or one past the end, means no texture.
  if (handle == 0 || handle > d->textures.size()) return nullptr;
  TexEntry &e = d->textures[handle - 1];
  sPlatSurface *top = e.surface;
  if (!top || top->lost) return nullptr;
  size_t count = 0;
  // Follows next only while a surface has the mip-map capability, stopping at a lost or empty
  // level; a chain whose third level is lost counts 2.
  for (const sPlatSurface *s = top; s && !s->lost && s->width > 0 && s->height > 0;
       s = (s->caps & PLAT_SURF_MIPMAP) ? s->next : nullptr)
    ++count;
  if (count == 0) return nullptr;
  // A new level count replaces every level and forces a full copy.
  if (e.levels.size() != count) {
    e.levels.assign(count, TexLevel{});
    e.fresh = 0;
  }
  // A change of the top level (its key with it) refreshes every level.
  const bool all = !e.fresh || e.levels[0].version != top->version;
  size_t k = 0;
  // Links every level to the next smaller one again on each call, so the chain of rt.smaller
  // always matches the current levels.
  for (const sPlatSurface *s = top; k < count; s = s->next, ++k) {
    TexLevel &l = e.levels[k];
    if (all || l.version != s->version) copy_level(l, s, top);
    l.rt.smaller = nullptr;
    if (k > 0) e.levels[k - 1].rt.smaller = &l.rt;
  }
  e.fresh = 1;
  // Drawing reads level 0 and reaches smaller levels through rt.smaller.
  return &e.levels[0].rt;
}

// ---- drawing ----------------------------------------------------------------------------------
// The target's drawing rectangle: the current viewport's, inside the page.
static sRasterTarget target_of(const sPlatDevice *d) {
  // Starts as the whole page; depth is used only when the target has a z-buffer that is not lost.
  sPlatSurface *s = d->target;
  sRasterTarget t = {s->pixels, s->pitch, nullptr, 0, 0, 0, s->width, s->height};
  if (s->zbuffer && !s->zbuffer->lost) {
    t.z = s->zbuffer->pixels;
    t.z_pitch = s->zbuffer->pitch;
  }
  const sPlatViewport *v = d->current;
  // A viewport clips only when it has a description and is added to this very device.
  if (v && v->has_desc && v->added_to == d) {
    // 64-bit so x plus width cannot overflow; e.g. x -10 and width 50 on a 640-wide page give left
    // 0 and right 40, and right never falls below left.
    int64_t l = v->desc.x, tp = v->desc.y;
    int64_t r = l + v->desc.width, b = tp + v->desc.height;
    t.clip_left = static_cast<int32_t>(std::clamp<int64_t>(l, 0, s->width));
    t.clip_top = static_cast<int32_t>(std::clamp<int64_t>(tp, 0, s->height));
    t.clip_right = static_cast<int32_t>(std::clamp<int64_t>(r, t.clip_left, s->width));
    t.clip_bottom = static_cast<int32_t>(std::clamp<int64_t>(b, t.clip_top, s->height));
  }
  return t;
}

// Builds the 2 x 2 blocks (see sRasterTexture) of every level of the texture behind a handle;
// texture_of has brought its levels up to date.
static void make_quads(sPlatDevice *d, uint32_t handle) {
  // Each texel's block holds itself and its right, lower and lower-right neighbours, wrapping at
  // the edges: with width 4, x 3 pairs with x 0. Levels already built are skipped.
  for (TexLevel &l : d->textures[handle - 1].levels) {
    if (l.rt.quads) continue;
    const size_t w = static_cast<size_t>(l.rt.width), h = static_cast<size_t>(l.rt.height);
    l.quads.resize(4 * w * h);
    const bool keyed = l.rt.keyed != nullptr;
    l.quads_keyed.assign(keyed ? w * h : 0, 0);
    for (size_t y = 0; y < h; ++y) {
      const size_t y1 = (y + 1) % h;
      for (size_t x = 0; x < w; ++x) {
        const size_t x1 = (x + 1) % w;
        uint32_t *c = &l.quads[4 * (y * w + x)];
        c[0] = l.argb[y * w + x];
        c[1] = l.argb[y * w + x1];
        c[2] = l.argb[y1 * w + x];
        c[3] = l.argb[y1 * w + x1];
        // A block counts as keyed when any of its four texels is.
        if (keyed)
          l.quads_keyed[y * w + x] =
              l.keyed[y * w + x] | l.keyed[y * w + x1] | l.keyed[y1 * w + x] | l.keyed[y1 * w + x1];
      }
    }
    l.rt.quads_keyed = keyed ? l.quads_keyed.data() : nullptr;
    l.rt.quads = l.quads.data();
  }
}

static sRasterState state_of(sPlatDevice *d) {
  const uint32_t *rs = d->rs;
  sRasterState s = {};
  // Runs on every draw, so changed texture surfaces are recopied before the primitive is drawn.
  s.texture = texture_of(d, rs[PLAT_RS_TEXTURE_HANDLE]);
  s.texture_blend = rs[PLAT_RS_TEXTURE_BLEND];
  s.address_u = rs[PLAT_RS_TEXTURE_ADDRESS_U];
  s.address_v = rs[PLAT_RS_TEXTURE_ADDRESS_V];
  s.mag_filter = rs[PLAT_RS_TEXTURE_MAG];
  s.min_filter = rs[PLAT_RS_TEXTURE_MIN];
  // Blocks are built only when a filter other than nearest is chosen.
  if (s.texture && (s.mag_filter != PLAT_FILTER_NEAREST || s.min_filter != PLAT_FILTER_NEAREST))
    make_quads(d, rs[PLAT_RS_TEXTURE_HANDLE]);
  s.perspective = rs[PLAT_RS_PERSPECTIVE] != 0;
  // Every shade mode except flat counts as Gouraud.
  s.gouraud = rs[PLAT_RS_SHADE_MODE] != PLAT_SHADE_MODE_FLAT;
  s.colour_key = rs[PLAT_RS_COLOUR_KEY_ENABLE] != 0;
  s.alpha_blend = rs[PLAT_RS_ALPHA_BLEND_ENABLE] != 0;
  s.src_blend = rs[PLAT_RS_SRC_BLEND];
  s.dst_blend = rs[PLAT_RS_DST_BLEND];
  s.fog = rs[PLAT_RS_FOG_ENABLE] != 0;
  s.fog_colour = rs[PLAT_RS_FOG_COLOUR];
  s.specular = rs[PLAT_RS_SPECULAR_ENABLE] != 0;
  s.z_enable = rs[PLAT_RS_Z_ENABLE] != 0;
  s.z_write = rs[PLAT_RS_Z_WRITE_ENABLE] != 0;
  s.z_func = rs[PLAT_RS_Z_FUNC];
  s.cull = rs[PLAT_RS_CULL_MODE];
  return s;
}

// The flags argument is not read. The vertex count and primitive type are checked before the scene
// and the target.
PlatResult plat_device_draw_primitive(sPlatDevice *device, uint32_t type, const sPlatTLVertex *v,
                                      int32_t count, uint32_t) {
  if (!live_in(devices, device)) return PLAT_ERR_INVALID_OBJECT;
  if (!v || count < 1 || count > PLAT_DEVICE_MAX_VERTICES) return PLAT_ERR_INVALID_PARAMS;
  switch (type) {
    case PLAT_PRIM_POINT_LIST: break;
    case PLAT_PRIM_LINE_LIST:
      if (count % 2) return PLAT_ERR_INVALID_PARAMS;
      break;
    case PLAT_PRIM_TRIANGLE_LIST:
      if (count % 3) return PLAT_ERR_INVALID_PARAMS;
      break;
    case PLAT_PRIM_TRIANGLE_FAN:
      // Fans need three vertices; anything else, strips included, is refused by the default case.
      if (count < 3) return PLAT_ERR_INVALID_PARAMS;
      break;
    default: return PLAT_ERR_INVALID_PARAMS;
  }
  if (!device->in_scene) return PLAT_ERR_SCENE_NOT_IN_SCENE;
  if (!device->target) return PLAT_ERR_INVALID_OBJECT;
  if (device->target->lost) return PLAT_ERR_SURFACE_LOST;
  // Recorded only after every check passed, before rasterising.
  std::copy(v, v + count, device->last);
  device->last_count = count;
  sRasterTarget t = target_of(device);
  sRasterState s = state_of(device);
  switch (type) {
    case PLAT_PRIM_POINT_LIST:
      for (int32_t i = 0; i < count; ++i) raster_point(t, s, v[i]);
      break;
    case PLAT_PRIM_LINE_LIST:
      for (int32_t i = 0; i + 1 < count; i += 2) raster_line(t, s, v[i], v[i + 1]);
      break;
    case PLAT_PRIM_TRIANGLE_LIST:
      for (int32_t i = 0; i + 2 < count; i += 3) raster_triangle(t, s, v[i], v[i + 1], v[i + 2]);
      break;
    default:
      // Fan triangles share vertex 0: five vertices give (0,1,2), (0,2,3) and (0,3,4).
      for (int32_t i = 1; i + 1 < count; ++i) raster_triangle(t, s, v[0], v[i], v[i + 1]);
      break;
  }
  // Reports the drawn pixels for the target page.
  plat_surface_changed(device->target);
  return PLAT_OK;
}

// ---- materials --------------------------------------------------------------------------------
PlatResult plat_material_create(sPlatDevice *device, sPlatMaterial **out) {
  if (!out) return PLAT_ERR_INVALID_PARAMS;
  *out = nullptr;
  if (!live_in(devices, device)) return PLAT_ERR_INVALID_OBJECT;
  auto *m = new (std::nothrow) sPlatMaterial{};
  if (!m) return PLAT_ERR_OUT_OF_MEMORY;
  // Alpha starts at 1.0; every other field starts at zero.
  m->desc.alpha = 1.0f;
  // The first freed slot is reused, so a released material's handle number can come back for a new
  // one.
  auto slot = std::find(materials.begin(), materials.end(), nullptr);
  if (slot == materials.end()) slot = materials.insert(materials.end(), nullptr);
  *slot = m;
  m->handle = static_cast<uint32_t>(slot - materials.begin() + 1);
  *out = m;
  return PLAT_OK;
}

PlatResult plat_material_set(sPlatMaterial *material, const sPlatMaterialDesc *desc) {
  if (!live_in(materials, material) || !desc) return PLAT_ERR_INVALID_PARAMS;
  material->desc = *desc;
  return PLAT_OK;
}

PlatResult plat_material_get_handle(sPlatMaterial *material, sPlatDevice *device, uint32_t *handle) {
  if (!handle) return PLAT_ERR_INVALID_PARAMS;
  *handle = 0;
  // A material's handle is the same for every device; the device is only checked to be live.
  if (!live_in(materials, material) || !live_in(devices, device)) return PLAT_ERR_INVALID_PARAMS;
  *handle = material->handle;
  return PLAT_OK;
}

void plat_material_release(sPlatMaterial *material) {
  if (!live_in(materials, material)) return;
  // The slot goes null; a viewport whose background still names it clears to black, as
  // plat_viewport_clear checks the slot.
  materials[material->handle - 1] = nullptr;
  delete material;
}

// ---- viewports --------------------------------------------------------------------------------
PlatResult plat_viewport_create(sPlatDevice *device, sPlatViewport **out) {
  if (!out) return PLAT_ERR_INVALID_PARAMS;
  *out = nullptr;
  if (!live_in(devices, device)) return PLAT_ERR_INVALID_OBJECT;
  // A new viewport belongs to no device until plat_device_add_viewport.
  auto *v = new (std::nothrow) sPlatViewport{};
  if (!v) return PLAT_ERR_OUT_OF_MEMORY;
  viewports.push_back(v);
  *out = v;
  return PLAT_OK;
}

void plat_viewport_release(sPlatViewport *viewport) {
  if (!live_in(viewports, viewport)) return;
  // A device using this viewport as its current one falls back to drawing on the whole page.
  for (sPlatDevice *d : devices)
    if (d->current == viewport) d->current = nullptr;
  viewports.erase(std::remove(viewports.begin(), viewports.end(), viewport), viewports.end());
  delete viewport;
}

PlatResult plat_device_add_viewport(sPlatDevice *device, sPlatViewport *viewport) {
  if (!live_in(devices, device) || !live_in(viewports, viewport)) return PLAT_ERR_INVALID_PARAMS;
  // Refused when added to any device, this one included.
  if (viewport->added_to) return PLAT_ERR_SURFACE_ALREADY_ATTACHED;
  viewport->added_to = device;
  return PLAT_OK;
}

PlatResult plat_device_delete_viewport(sPlatDevice *device, sPlatViewport *viewport) {
  if (!live_in(devices, device) || !live_in(viewports, viewport)) return PLAT_ERR_INVALID_PARAMS;
  // Only the device that holds the viewport can delete it.
  if (viewport->added_to != device) return PLAT_ERR_NOT_FOUND;
  viewport->added_to = nullptr;
  if (device->current == viewport) device->current = nullptr;
  return PLAT_OK;
}

PlatResult plat_device_set_current_viewport(sPlatDevice *device, sPlatViewport *viewport) {
  if (!live_in(devices, device) || !live_in(viewports, viewport)) return PLAT_ERR_INVALID_PARAMS;
  // Only a viewport added to this device can become current.
  if (viewport->added_to != device) return PLAT_ERR_NOT_FOUND;
  device->current = viewport;
  return PLAT_OK;
}

PlatResult plat_viewport_set(sPlatViewport *viewport, const sPlatViewportDesc *desc) {
  if (!live_in(viewports, viewport) || !desc) return PLAT_ERR_INVALID_PARAMS;
  // Negative sizes are refused; the position may be anything, since target_of clips it to the
  // page.
  if (desc->width < 0 || desc->height < 0) return PLAT_ERR_INVALID_PARAMS;
  viewport->desc = *desc;
  viewport->has_desc = 1;
  return PLAT_OK;
}

PlatResult plat_viewport_set_background(sPlatViewport *viewport, uint32_t material_handle) {
  if (!live_in(viewports, viewport)) return PLAT_ERR_INVALID_PARAMS;
  // Handle 0 removes the background; any other must name a live material.
  if (material_handle > materials.size() || (material_handle && !materials[material_handle - 1]))
    return PLAT_ERR_INVALID_PARAMS;
  viewport->background = material_handle;
  return PLAT_OK;
}

// Non-finite values give 0; others are clamped and rounded, so 0.5 gives 128.
static int32_t unit_to_byte(float f) {
  if (!std::isfinite(f)) return 0;
  return static_cast<int32_t>(std::clamp(f, 0.0f, 1.0f) * 255.0f + 0.5f);
}

PlatResult plat_viewport_clear(sPlatViewport *viewport, int32_t count, const sPlatRect *rects,
                               uint32_t flags) {
  if (!live_in(viewports, viewport) || count < 0 || (count && !rects)) return PLAT_ERR_INVALID_PARAMS;
  sPlatDevice *d = viewport->added_to;
  if (!d || !viewport->has_desc) return PLAT_ERR_INVALID_OBJECT;
  if (!d->target) return PLAT_ERR_INVALID_OBJECT;
  if (d->target->lost) return PLAT_ERR_SURFACE_LOST;
  sPlatMaterialDesc m = {};
  if (viewport->background && materials[viewport->background - 1])
    m = materials[viewport->background - 1]->desc;
  int32_t r = unit_to_byte(m.red), g = unit_to_byte(m.green), b = unit_to_byte(m.blue);
  // Keeps the top 5, 6 and 5 bits: r 255, g 128, b 0 gives 0xF800 | 0x400 = 0xFC00.
  auto colour = static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
  // Makes this viewport current just long enough for target_of to clip to it, then restores the
  // device's current viewport.
  sPlatViewport *saved = d->current;
  d->current = viewport;
  sRasterTarget base = target_of(d);
  d->current = saved;
  // Each rectangle is clipped to the viewport; with count 0 nothing is cleared, yet the target is
  // still reported changed.
  for (int32_t i = 0; i < count; ++i) {
    sRasterTarget t = base;
    t.clip_left = std::clamp(rects[i].left, base.clip_left, base.clip_right);
    t.clip_right = std::clamp(rects[i].right, t.clip_left, base.clip_right);
    t.clip_top = std::clamp(rects[i].top, base.clip_top, base.clip_bottom);
    t.clip_bottom = std::clamp(rects[i].bottom, t.clip_top, base.clip_bottom);
    // Depth is cleared to 0xFFFF, the largest 16-bit value.
    raster_clear(t, (flags & PLAT_CLEAR_TARGET) != 0, colour, (flags & PLAT_CLEAR_ZBUFFER) != 0, 0xFFFF);
  }
  plat_surface_changed(d->target);
  return PLAT_OK;
}

// ---- display hook -----------------------------------------------------------------------------
void plat_device_forget_surface(sPlatSurface *surface) {
  // Drops every reference to a surface: a device losing its target refuses to draw, and a texture
  // entry is emptied, freeing its handle for reuse.
  for (sPlatDevice *d : devices) {
    if (d->target == surface) d->target = nullptr;
    for (TexEntry &e : d->textures)
      if (e.surface == surface) e = TexEntry{};
  }
}

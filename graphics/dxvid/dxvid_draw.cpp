// The Direct3D driver's drawing and render states: projected vertices become transformed-and-lit
// vertices drawn as fans, point lists and line lists; the blend states follow the polygon's mode,
// the selected texture and the polygon blend mode; every render state goes through a shadow copy
// so that the device hears only of changes.
#include <cmath>
#include <cstring>

#include "core/view.h"
#include "graphics/drv.h"
#include "graphics/dxvid/dxvid_local.h"

// Bit 0x1 is maintained by translucency_bits and bit 0x2 by the RF_TEXTURE_SHADE flag;
// begin_primitive masks a vertex mode with it to index dxvid_blend_table.
uint32_t dxvid_blend_bits;
sDxBlend dxvid_blend_table[16];

namespace {

// Polygons with more than this many vertices are dropped, and points are sent in batches of this
// size.
constexpr int VERTEX_BUFFER = 32;
// A vertex z is scaled by 2^8 before it divides the near distance in reciprocal_w.
constexpr int DEPTH_SHIFT = 8;  // the depth shift s

// The last value sent for each render state id. dxvid_set_rs compares against it to skip unchanged
// writes, and id 0 is never written.
uint32_t shadow[PLAT_RS_COUNT];
uint32_t light_shadow[4];
sPlatTLVertex buffer[VERTEX_BUFFER];

int32_t scene_state = SCENE_CLOSED;
double near_n = VIEW_NEAR_DISTANCE;  // N
// Depth-buffer value = A*(1 - N/w). With N=1 and F=101, A=1.01, so w=N gives 0 and w=F gives
// 1.01*100/101 = 1.
double depth_a = 1.0;                // A = F / (F - N)
// Kept in the caller's units and returned as the previous value by set_state.
int32_t fog_start, fog_end, fog_density;

struct BlendPair {
  uint32_t src, dst;
};
// begin_primitive picks slot 0 or 1 through a blend table entry; apply_poly_mode fills both slots.
BlendPair slots[2];  // 0 opaque slot, 1 translucent slot

uint32_t flag(uint32_t bit) { return (gfx_driver_render_flags & bit) ? 1 : 0; }
bool stipples() { return (dxvid.driver_flags & DXF_STIPPLE) != 0; }

uint32_t float_word(double v) { return plat_rs_float(static_cast<float>(v)); }

// Uses the same mapping as the depth buffer, and distances of 0 or less give 0. With N=1 and
// A=1.01, d=51 gives 1.01*50/51, about 0.99.
double fog_distance(int32_t d) { return d > 0 ? depth_a * (1.0 - near_n / d) : 0.0; }

// With mipmaps off, each mip code drops to the base filter named by its within-level sampling, for
// example LINEAR_MIP_NEAREST becomes NEAREST. Unknown codes become nearest.
uint32_t filter_state(int32_t code) {
  switch (code) {
    case FILTER_LINEAR: return PLAT_FILTER_LINEAR;
    case FILTER_MIP_NEAREST: return dxvid.mip_off ? PLAT_FILTER_NEAREST : PLAT_FILTER_MIP_NEAREST;
    case FILTER_MIP_LINEAR: return dxvid.mip_off ? PLAT_FILTER_LINEAR : PLAT_FILTER_MIP_LINEAR;
    case FILTER_LINEAR_MIP_NEAREST:
      return dxvid.mip_off ? PLAT_FILTER_NEAREST : PLAT_FILTER_LINEAR_MIP_NEAREST;
    case FILTER_LINEAR_MIP_LINEAR: return dxvid.mip_off ? PLAT_FILTER_LINEAR : PLAT_FILTER_LINEAR_MIP_LINEAR;
    default: return PLAT_FILTER_NEAREST;
  }
}

// Modes 1 and 2 blend translucently only when the render mask allows RF_ALPHA. Mode 3 turns
// additive when RF_ADDITIVE is also allowed. Every other mode, or a mask without alpha, is opaque.
BlendPair pair_of_mode(int32_t mode) {
  const BlendPair opaque = {PLAT_BLEND_ONE, PLAT_BLEND_ZERO};
  const BlendPair translucent = {PLAT_BLEND_SRC_ALPHA, PLAT_BLEND_INV_SRC_ALPHA};
  const BlendPair additive = {PLAT_BLEND_SRC_ALPHA, PLAT_BLEND_ONE};
  const bool alpha = gfx_render_mask & RF_ALPHA;
  switch (mode) {
    case 1:
    case 2: return alpha ? translucent : opaque;
    case 3: return alpha ? ((gfx_render_mask & RF_ADDITIVE) ? additive : translucent) : opaque;
    default: return opaque;
  }
}

// Recomputes bit 0x1 from the current driver render flags and turns stippled alpha on only when
// that bit is set on a stippling device.
void translucency_bits() {
  dxvid_blend_bits &= ~0x1u;
  if ((gfx_driver_render_flags & RF_TRANSLUCENT) && (gfx_driver_render_flags & RF_COLOUR_KEY) &&
      (stipples() || (gfx_driver_render_flags & RF_ALPHA)))
    dxvid_blend_bits |= 0x1;
  dxvid_set_rs(PLAT_RS_STIPPLED_ALPHA, ((dxvid_blend_bits & 1) && stipples()) ? 1 : 0);
}

// Index bits b0..b3: alpha is on for b0 or b3, or for b2 unless the device draws TL vertices; slot
// 1 is used for b0 or b3. The texture blend is translucent for b0 with b3, lit for b1, and opaque
// otherwise, with alpha variants under b3. For example, 0xA gives alpha 1, slot 1,
// blend_lit_alpha. The blend fields are read only when this runs.
void build_blend_table() {
  for (uint32_t i = 0; i < 16; i++) {
    sDxBlend &e = dxvid_blend_table[i];
    const bool b0 = i & 1, b1 = i & 2, b2 = i & 4, b3 = i & 8;
    e.alpha = (b0 || b3 || (b2 && !(dxvid.driver_flags & DXF_DRAWS_TL))) ? 1 : 0;
    e.slot = (b0 || b3) ? 1 : 0;
    if (b0 && b3)
      e.texture_blend = dxvid.blend_translucent;
    else if (b1)
      e.texture_blend = b3 ? dxvid.blend_lit_alpha : dxvid.blend_lit;
    else
      e.texture_blend = b3 ? dxvid.blend_opaque_alpha : dxvid.blend_opaque;
  }
}

// ---- state operations ------------------------------------------------------------------------

int32_t set_state(int32_t id, int32_t value) {
  // Returns the previous value, or -1 for an id it does not handle.
  switch (id) {
    // The device scene is begun only on entering 3D and ended only on leaving it, so repeated 2D
    // or 3D requests make no device calls. Closing an already closed scene only warns.
    case DRV_STATE_SCENE: {
      int32_t previous = scene_state;
      if (value == SCENE_2D) {
        if (scene_state == SCENE_3D) dxvid_end_device_scene();
      } else if (value == SCENE_3D) {
        if (scene_state != SCENE_3D) dxvid_begin_device_scene();
      } else if (value == SCENE_CLOSED) {
        if (scene_state == SCENE_3D) dxvid_end_device_scene();
        if (scene_state == SCENE_CLOSED) gfx_warning("WARNING", "End of scene when already at end of scene");
      } else {
        dxvid_fatal(0, "Illegal scene type requested");
      }
      scene_state = value;
      return previous;
    }
    case DRV_STATE_FOG_COLOUR: {
      int32_t previous = static_cast<int32_t>(shadow[PLAT_RS_FOG_COLOUR]);
      dxvid_set_rs(PLAT_RS_FOG_COLOUR, static_cast<uint32_t>(value));
      return previous;
    }
    // Stored raw but sent as a depth-scale float through fog_distance.
    case DRV_STATE_FOG_START:
    case DRV_STATE_FOG_END: {
      int32_t &d = id == DRV_STATE_FOG_START ? fog_start : fog_end;
      int32_t previous = d;
      d = value;
      dxvid_set_rs(id == DRV_STATE_FOG_START ? PLAT_RS_FOG_TABLE_START : PLAT_RS_FOG_TABLE_END,
                   float_word(fog_distance(value)));
      return previous;
    }
    case DRV_STATE_FOG_DENSITY: {
      int32_t previous = fog_density;
      fog_density = value;
      // Density 0..255 is sent as 0..1; for example 128 gives about 0.502.
      dxvid_set_rs(PLAT_RS_FOG_TABLE_DENSITY, float_word(value / 255.0));
      return previous;
    }
    case DRV_STATE_FOG_MODE: return 0;
    case DRV_STATE_FILL_MODE: {
      int32_t previous = static_cast<int32_t>(shadow[PLAT_RS_FILL_MODE]);
      dxvid_set_rs(PLAT_RS_FILL_MODE, static_cast<uint32_t>(value));
      return previous;
    }
    default: return -1;
  }
}

// Returns the previous 0 or 1. When the flag already has the requested state, nothing is sent, so
// the device hears only of real changes.
int32_t set_render_flag(uint32_t bit, int32_t on) {
  const int32_t previous = (gfx_driver_render_flags & bit) ? 1 : 0;
  if (previous == (on ? 1 : 0)) return previous;
  if (on)
    gfx_driver_render_flags |= bit;
  else
    gfx_driver_render_flags &= ~bit;
  switch (bit) {
    case RF_SUBPIXEL: dxvid_set_rs(PLAT_RS_SUBPIXEL, flag(bit)); break;
    case RF_SUBPIXEL_X: dxvid_set_rs(PLAT_RS_SUBPIXEL_X, flag(bit)); break;
    case RF_DITHER: dxvid_set_rs(PLAT_RS_DITHER_ENABLE, flag(bit)); break;
    case RF_PERSPECTIVE: dxvid_set_rs(PLAT_RS_PERSPECTIVE, flag(bit)); break;
    // The texture blend bits are recomputed before the translucency bit, which depends on the same
    // flags.
    case RF_COLOUR_KEY:
    case RF_ALPHA:
      dxvid_texture_blend_bits();
      translucency_bits();
      break;
    case RF_ZBUFFER: dxvid_set_rs(PLAT_RS_Z_ENABLE, flag(bit)); break;
    // Turning Z_ALWAYS off restores the compare chosen by dxvid_check_device.
    case RF_Z_ALWAYS: dxvid_set_rs(PLAT_RS_Z_FUNC, on ? PLAT_CMP_ALWAYS : dxvid.depth_compare); break;
    case RF_TEXTURE_SHADE:
      if (on)
        dxvid_blend_bits |= 0x2;
      else
        dxvid_blend_bits &= ~0x2u;
      break;
    case RF_TRANSLUCENT: translucency_bits(); break;
    case RF_SPECULAR: dxvid_set_rs(PLAT_RS_SPECULAR_ENABLE, flag(bit)); break;
    case RF_FOG:
      dxvid_set_rs(PLAT_RS_FOG_ENABLE, flag(bit));
      // Fog off also clears the table mode, and fog on restores the device's chosen table mode.
      if (!on) {
        if (shadow[PLAT_RS_FOG_TABLE_MODE] != PLAT_FOG_NONE)
          dxvid_set_rs(PLAT_RS_FOG_TABLE_MODE, PLAT_FOG_NONE);
      } else if (shadow[PLAT_RS_FOG_TABLE_MODE] != dxvid.fog_table_mode) {
        dxvid_set_rs(PLAT_RS_FOG_TABLE_MODE, dxvid.fog_table_mode);
      }
      break;
    case RF_GOURAUD:
      dxvid_set_rs(PLAT_RS_SHADE_MODE, on ? PLAT_SHADE_MODE_GOURAUD : PLAT_SHADE_MODE_FLAT);
      break;
    default: break;
  }
  return previous;
}

// Walks all 32 bits and applies each differing bit through set_render_flag, so the side effects
// happen in ascending bit order.
uint32_t set_render_flags(uint32_t flags) {
  const uint32_t previous = gfx_driver_render_flags;
  for (uint32_t bit = 1; bit; bit <<= 1)
    if ((flags ^ gfx_driver_render_flags) & bit) set_render_flag(bit, (flags & bit) ? 1 : 0);
  return previous;
}

void set_shading(int32_t mag, int32_t min) {
  dxvid_set_rs(PLAT_RS_TEXTURE_MAG, filter_state(mag));
  dxvid_set_rs(PLAT_RS_TEXTURE_MIN, filter_state(min));
  gfx_driver_mag_filter = mag;
  gfx_driver_min_filter = min;
}

// ---- drawing ---------------------------------------------------------------------------------

void projection_changed(int32_t, int32_t, int32_t, int32_t, int32_t near_dist, int32_t far_dist) {
  // The near distance is updated even when the depth range is empty.
  near_n = near_dist;
  // An empty depth range would divide by zero: the depth scale then stays as it was.
  if (far_dist != near_dist)
    depth_a = static_cast<double>(far_dist) / (static_cast<double>(far_dist) - near_dist);
}

// The background material is recoloured only when the packed colour changes and a background
// exists. last_background is updated only on success, so a failed update is retried at the next
// clear. The whole screen is cleared, including the z-buffer when one exists.
void clear(const sColour *colour) {
  if (!colour || !dxvid.viewport) return;
  const uint32_t word = uint32_t{colour->alpha} << 24 | uint32_t{colour->red} << 16 |
                        uint32_t{colour->green} << 8 | colour->blue;
  if (word != dxvid.last_background && dxvid.background) {
    sPlatMaterialDesc m = {colour->red / 255.0f, colour->green / 255.0f, colour->blue / 255.0f, 1.0f, 0, 1};
    if (dxvid_ok(plat_material_set(dxvid.background, &m))) dxvid.last_background = word;
  }
  sPlatRect r = {0, 0, gfx_screen_width, gfx_screen_height};
  dxvid_ok(plat_viewport_clear(dxvid.viewport, 1, &r,
                               PLAT_CLEAR_TARGET | (dxvid.zbuffer ? uint32_t{PLAT_CLEAR_ZBUFFER} : 0u)));
}

void apply_poly_mode() {
  // Modes 0..3 use one pair for both slots; any other mode restores slot 0 opaque and slot 1 from
  // mode 1.
  if (gfx_poly_mode < 0 || gfx_poly_mode > 3) {
    slots[0] = pair_of_mode(0);
    slots[1] = pair_of_mode(1);
  } else {
    slots[0] = slots[1] = pair_of_mode(gfx_poly_mode);
  }
}

const sDxBlend &begin_primitive(const sVertex &first, bool polygon) {
  // The vertex mode gets bits 0x4 and 0x8 forced on before masking. For example, mode 0x1 with
  // blend bits 0x3 gives (0xD & 0x3) = 1, so entry 1 is used.
  const sDxBlend &e = dxvid_blend_table[((first.mode | 0xC) & dxvid_blend_bits) & 0xF];
  dxvid_set_rs(PLAT_RS_ALPHA_BLEND_ENABLE, e.alpha);
  dxvid_set_rs(PLAT_RS_SRC_BLEND, slots[e.slot].src);
  dxvid_set_rs(PLAT_RS_DST_BLEND, slots[e.slot].dst);
  // The texture blend is set only for polygons while a texture is selected.
  if (polygon && dxvid_selected) dxvid_set_rs(PLAT_RS_TEXTURE_BLEND, e.texture_blend);
  return e;
}

uint32_t colour_word(const sColour &c) {
  return uint32_t{c.alpha} << 24 | uint32_t{c.red} << 16 | uint32_t{c.green} << 8 | c.blue;
}

// N/(z*256); for example N=1 and z=1 give 1/256.
float reciprocal_w(int32_t z) {
  return static_cast<float>(near_n / std::ldexp(static_cast<double>(z), DEPTH_SHIFT));
}

// Screen positions are in quarter pixels and u, v are 16.16 fixed point. Depth is A*(1 - rhw),
// clamped at 0.
void convert(const sVertex &in, sPlatTLVertex *out, bool textured) {
  out->x = static_cast<float>(in.x) / 4.0f;
  out->y = static_cast<float>(in.y) / 4.0f;
  out->rhw = reciprocal_w(in.z);
  float depth = static_cast<float>(out->rhw * -depth_a + depth_a);
  out->z = depth < 0.0f ? 0.0f : depth;
  out->colour = colour_word(in.colour);
  out->specular = in.specular;
  out->u = textured ? static_cast<float>(in.u) / 65536.0f : 0.0f;
  out->v = textured ? static_cast<float>(in.v) / 65536.0f : 0.0f;
}

void draw_polygon(int32_t count, const sVertex *v) {
  // A polygon with too many vertices, or with any vertex at z<=0, is dropped before any state
  // change.
  if (!dxvid.device || !v || count < 3 || count > VERTEX_BUFFER) return;
  for (int32_t i = 0; i < count; i++)
    if (v[i].z <= 0) return;
  begin_primitive(v[0], true);
  const bool textured = dxvid_selected != nullptr;
  for (int32_t i = 0; i < count; i++) convert(v[i], &buffer[i], textured);
  dxvid_ok(plat_device_draw_primitive(dxvid.device, PLAT_PRIM_TRIANGLE_FAN, buffer, count,
                                      PLAT_DP_DO_NOT_CLIP | PLAT_DP_DO_NOT_UPDATE_EXTENTS));
}

bool fog_table_on() { return shadow[PLAT_RS_FOG_TABLE_MODE] != PLAT_FOG_NONE; }

// Position and colours of a point or line vertex; depth only while table fog needs it.
void convert_plain(const sVertex &in, sPlatTLVertex *out) {
  out->x = static_cast<float>(in.x) / 4.0f;
  out->y = static_cast<float>(in.y) / 4.0f;
  out->z = 0.0f;
  out->rhw = 1.0f;
  out->colour = colour_word(in.colour);
  out->specular = in.specular;
  out->u = out->v = 0.0f;
  // Depth is computed only while table fog needs it and z is positive; otherwise z stays 0 and rhw
  // stays 1.
  if (fog_table_on() && in.z > 0) {
    out->rhw = reciprocal_w(in.z);
    float depth = static_cast<float>(out->rhw * -depth_a + depth_a);
    out->z = depth < 0.0f ? 0.0f : depth;
  }
}

void draw_points(int32_t count, const sVertex *v) {
  if (!dxvid.device || !v || count <= 0) return;
  // The first point's blend state applies to every batch. For example, 70 points are sent as 32,
  // 32 and 6.
  begin_primitive(v[0], false);
  for (int32_t done = 0; done < count;) {
    int32_t n = count - done < VERTEX_BUFFER ? count - done : VERTEX_BUFFER;
    for (int32_t i = 0; i < n; i++) convert_plain(v[done + i], &buffer[i]);
    dxvid_ok(plat_device_draw_primitive(dxvid.device, PLAT_PRIM_POINT_LIST, buffer, n,
                                        PLAT_DP_DO_NOT_CLIP | PLAT_DP_DO_NOT_UPDATE_EXTENTS));
    done += n;
  }
}

void draw_line3d(const sVertex *a, const sVertex *b) {
  if (!dxvid.device || !a || !b) return;
  begin_primitive(*a, false);
  convert_plain(*a, &buffer[0]);
  convert_plain(*b, &buffer[1]);
  buffer[1].z = buffer[0].z;  // both depths from the first vertex
  dxvid_ok(plat_device_draw_primitive(dxvid.device, PLAT_PRIM_LINE_LIST, buffer, 2,
                                      PLAT_DP_DO_NOT_CLIP | PLAT_DP_DO_NOT_UPDATE_EXTENTS));
}

// A device without line capability draws no points or 3-D lines.
void no_points(int32_t, const sVertex *) {}
void no_line3d(const sVertex *, const sVertex *) {}

}  // namespace

void dxvid_set_rs(uint32_t id, uint32_t value) {
  // Ids 0 and out of range are ignored. The shadow is updated even without a device, so the value
  // is not sent later unless it changes.
  if (id == 0 || id >= PLAT_RS_COUNT || shadow[id] == value) return;
  shadow[id] = value;
  if (dxvid.device) dxvid_ok(plat_device_set_render_state(dxvid.device, id, value));
}

void dxvid_set_ls(uint32_t id, uint32_t value) {
  if (id == 0 || id >= 4 || light_shadow[id] == value) return;
  light_shadow[id] = value;
  if (dxvid.device) dxvid_ok(plat_device_set_light_state(dxvid.device, id, value));
}

// Ids out of range read as 0.
uint32_t dxvid_get_rs(uint32_t id) { return id < PLAT_RS_COUNT ? shadow[id] : 0; }

void dxvid_install_render_states() {
  drv_set_state = set_state;
  drv_set_render_flag = set_render_flag;
  drv_set_render_flags = set_render_flags;
  drv_set_shading = set_shading;
  dxvid_selected = nullptr;

  // The driver flags are those requested, allowed by the mask and enabled.
  gfx_driver_render_flags = gfx_render_flags & gfx_render_mask & gfx_render_enable;

  int32_t mag = gfx_mag_filter, min = gfx_min_filter;
  // The mag filter cannot be mipmapped, so mip codes map to their base filter. If the filter mask
  // lacks the result, linear and nearest are swapped; for example, MIP_LINEAR becomes LINEAR, or
  // NEAREST without LINEAR.
  if (mag == FILTER_MIP_LINEAR || mag == FILTER_LINEAR_MIP_LINEAR) mag = FILTER_LINEAR;
  if (mag == FILTER_MIP_NEAREST || mag == FILTER_LINEAR_MIP_NEAREST) mag = FILTER_NEAREST;
  if (!(static_cast<uint32_t>(mag) & gfx_filter_mask))
    mag = mag == FILTER_LINEAR ? FILTER_NEAREST : FILTER_LINEAR;
  if (!(static_cast<uint32_t>(min) & gfx_filter_mask)) {
    if ((gfx_driver_caps & 0x4) && (gfx_filter_mask & FILTER_MIP_LINEAR))
      min = FILTER_MIP_LINEAR;
    else if (!(gfx_filter_mask & FILTER_MIP_NEAREST) && min != 0 && (gfx_filter_mask & FILTER_LINEAR))
      min = FILTER_LINEAR;
    else
      min = FILTER_MIP_NEAREST;
  }
  gfx_driver_mag_filter = mag;
  gfx_driver_min_filter = min;

  // The same test as translucency_bits, but without sending state, because the shadow is filled
  // below.
  dxvid_blend_bits = 0;
  if ((gfx_driver_render_flags & RF_TRANSLUCENT) && (gfx_driver_render_flags & RF_COLOUR_KEY) &&
      (stipples() || (gfx_driver_render_flags & RF_ALPHA)))
    dxvid_blend_bits |= 0x1;
  if (gfx_driver_render_flags & RF_TEXTURE_SHADE) dxvid_blend_bits |= 0x2;

  // The depth scale changes only when far lies beyond near.
  near_n = view_near_dist > 0 ? view_near_dist : VIEW_NEAR_DISTANCE;
  if (view_far_dist > near_n) depth_a = view_far_dist / (view_far_dist - near_n);
  fog_start = gfx_fog.start;
  fog_end = gfx_fog.end;
  fog_density = gfx_fog.density;

  dxvid_begin_device_scene();
  // The shadows are cleared inside a device scene and refilled with the full starting state.
  std::memset(shadow, 0, sizeof shadow);
  std::memset(light_shadow, 0, sizeof light_shadow);
  shadow[PLAT_RS_TEXTURE_ADDRESS] = dxvid.clamp_address;
  shadow[PLAT_RS_PERSPECTIVE] = flag(RF_PERSPECTIVE);
  shadow[PLAT_RS_Z_ENABLE] = flag(RF_ZBUFFER);
  shadow[PLAT_RS_FILL_MODE] = static_cast<uint32_t>(gfx_fill_mode);
  shadow[PLAT_RS_SHADE_MODE] = flag(RF_GOURAUD) ? PLAT_SHADE_MODE_GOURAUD : PLAT_SHADE_MODE_FLAT;
  shadow[PLAT_RS_MONO_ENABLE] = (gfx_screen_flags & GFX_CFG_MONO_MODEL) ? 1 : 0;
  shadow[PLAT_RS_ROP2] = 13;
  shadow[PLAT_RS_PLANE_MASK] = 0xFFFFFFFFu;
  shadow[PLAT_RS_Z_WRITE_ENABLE] = 1;
  shadow[PLAT_RS_TEXTURE_MAG] = filter_state(mag);
  shadow[PLAT_RS_TEXTURE_MIN] = filter_state(min);
  shadow[PLAT_RS_SRC_BLEND] = PLAT_BLEND_ONE;
  shadow[PLAT_RS_DST_BLEND] = PLAT_BLEND_ZERO;
  shadow[PLAT_RS_TEXTURE_BLEND] = dxvid.blend_lit;
  shadow[PLAT_RS_CULL_MODE] = PLAT_CULL_NONE;
  shadow[PLAT_RS_Z_FUNC] = flag(RF_Z_ALWAYS) ? PLAT_CMP_ALWAYS : dxvid.depth_compare;
  shadow[PLAT_RS_ALPHA_FUNC] = PLAT_CMP_ALWAYS;
  shadow[PLAT_RS_DITHER_ENABLE] = flag(RF_DITHER);
  shadow[PLAT_RS_FOG_ENABLE] = flag(RF_FOG);
  shadow[PLAT_RS_SPECULAR_ENABLE] = flag(RF_SPECULAR);
  shadow[PLAT_RS_SUBPIXEL] = flag(RF_SUBPIXEL);
  shadow[PLAT_RS_SUBPIXEL_X] = flag(RF_SUBPIXEL_X);
  shadow[PLAT_RS_STIPPLED_ALPHA] = ((dxvid_blend_bits & 1) && stipples()) ? 1 : 0;
  shadow[PLAT_RS_FOG_COLOUR] = gfx_fog.colour;
  // Table fog starts on only with fog enabled, caps bit 0x40000, and fog type 2 or 4.
  shadow[PLAT_RS_FOG_TABLE_MODE] =
      (flag(RF_FOG) && (gfx_driver_caps & 0x40000) && (gfx_fog.type == 2 || gfx_fog.type == 4))
          ? dxvid.fog_table_mode
          : PLAT_FOG_NONE;
  shadow[PLAT_RS_FOG_TABLE_START] = float_word(fog_distance(fog_start));
  shadow[PLAT_RS_FOG_TABLE_END] = float_word(fog_distance(fog_end));
  shadow[PLAT_RS_FOG_TABLE_DENSITY] = float_word(fog_density / 255.0);
  // Ids 1..41 are sent unconditionally, bypassing dxvid_set_rs's comparison, so the device matches
  // the shadow.
  if (dxvid.device)
    for (uint32_t id = 1; id <= 41; id++)
      dxvid_ok(plat_device_set_render_state(dxvid.device, id, shadow[id]));
  dxvid_end_device_scene();
  // Left closed, so the next 3D scene request begins a device scene.
  scene_state = SCENE_CLOSED;
}

void dxvid_install_drawing() {
  build_blend_table();
  slots[0] = pair_of_mode(0);
  slots[1] = pair_of_mode(1);
  drv_projection_changed = projection_changed;
  drv_clear = clear;
  drv_draw_polygon = draw_polygon;
  drv_apply_poly_mode = apply_poly_mode;
  // Without DXC_LINES, points and 3-D lines are installed as functions that do nothing.
  drv_draw_points = (gfx_driver_caps & DXC_LINES) ? draw_points : no_points;
  drv_draw_line3d = (gfx_driver_caps & DXC_LINES) ? draw_line3d : no_line3d;
}

// The scene state the driver holds (tests).
int32_t dxvid_scene_state() { return scene_state; }

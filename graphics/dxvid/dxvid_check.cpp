// The Direct3D driver's device capability check, and the card fix-ups that amend a device's
// capability records for graphics cards known to misreport them.
#include <cstring>

#include "graphics/dxvid/dxvid_local.h"

namespace {

// ---- card fix-ups ----------------------------------------------------------------------------

using card_check_fn = void (*)(uint32_t config_flags, int primary, int hardware, sPlatDeviceDesc *desc);
using card_format_fn = void (*)(sPlatPixelFormat *format);

// Set by dxvid_select_card and cleared only by dxvid_forget_card; while it is null,
// dxvid_run_card_hook does nothing and the hardware description is read exactly as the device
// reported it.
card_check_fn card_check;    // run before every capability check
card_format_fn card_format;  // run on every texture format the device offers

// On a hardware device that is not the primary driver, drops the both-source-alpha source blend,
// so dxvid_check_device can reach translucent blending only through the separate SRC_ALPHA and
// INV_SRC_ALPHA pair.
void check_3dfx(uint32_t, int primary, int hardware, sPlatDeviceDesc *d) {
  if (hardware && !primary) d->triangle.src_blend &= ~PLAT_BLENDCAPS_BOTH_SRC_ALPHA;
}
// Acts only on the primary hardware device: it removes three of the mipmapped filter capabilities,
// leaving MIP_NEAREST's neighbour MIP_LINEAR, and removes decal, so blend_opaque then falls back
// to modulate or modulate-alpha.
void check_ati(uint32_t, int primary, int hardware, sPlatDeviceDesc *d) {
  if (!hardware || !primary) return;
  d->triangle.filter &=
      ~(PLAT_FILTERCAPS_MIP_NEAREST | PLAT_FILTERCAPS_LINEAR_MIP_NEAREST | PLAT_FILTERCAPS_LINEAR_MIP_LINEAR);
  d->triangle.texture_blend &= ~PLAT_TBLENDCAPS_DECAL;
}
// A format with any alpha mask bit set is marked as having alpha pixels.
void format_ati(sPlatPixelFormat *f) {
  if (f->alpha_mask) f->flags |= PLAT_PF_ALPHA_PIXELS;
}
// The smallest texture becomes 8 (the device's own minimum may raise it again afterwards).
void check_matrox(uint32_t, int, int, sPlatDeviceDesc *) { gfx_min_texture_size = 8; }
// On the primary hardware device decal is removed, so the opaque blend choice falls back to
// modulate or modulate-alpha.
void check_rendition(uint32_t, int primary, int hardware, sPlatDeviceDesc *d) {
  if (hardware && primary) d->triangle.texture_blend &= ~PLAT_TBLENDCAPS_DECAL;
}
// Replaces both blend sets instead of masking them. With exactly this pair, dxvid_check_device
// finds the SRC_ALPHA/INV_SRC_ALPHA pair, and the additive test fails because the destination set
// has no ONE.
void check_s3(uint32_t, int primary, int hardware, sPlatDeviceDesc *d) {
  if (!hardware || !primary) return;
  d->triangle.src_blend = PLAT_BLENDCAPS_ONE | PLAT_BLENDCAPS_SRC_ALPHA;
  d->triangle.dst_blend = PLAT_BLENDCAPS_ZERO | PLAT_BLENDCAPS_INV_SRC_ALPHA;
}

// A name prefix with optional hooks; an entry with neither hook is recognised but changes nothing.
struct Card {
  const char *name;
  card_check_fn check;
  card_format_fn format;
};
// Searched in order, and the first entry whose name is a prefix of the card word wins.
const Card cards[] = {
    {"3DFX", check_3dfx, nullptr},     {"3DLABS", nullptr, nullptr}, {"ATI", check_ati, format_ati},
    {"MATROX", check_matrox, nullptr}, {"PVR", nullptr, nullptr},    {"RENDITION", check_rendition, nullptr},
    {"S3", check_s3, nullptr},
};

// True when word shares at least one bit with bits.
bool has(uint32_t word, uint32_t bits) { return (word & bits) != 0; }

}  // namespace

// Compares only the first strlen(name) characters, so "ATI RAGE" matches "ATI". Returns 1 only
// when the match installs at least one hook. A null word, no match, or a hook-less entry such as
// "PVR" returns 0. A hook of the kind the new card lacks stays installed: selecting "ATI" and then
// "3DFX" leaves format_ati with check_3dfx.
int dxvid_select_card(const char *word) {
  if (!word) return 0;
  for (const Card &c : cards) {
    if (std::strncmp(word, c.name, std::strlen(c.name)) != 0) continue;
    if (!c.check && !c.format) return 0;
    if (c.check) card_check = c.check;
    if (c.format) card_format = c.format;
    return 1;
  }
  return 0;
}

// Test support: forgets the selected card.
void dxvid_forget_card() {
  card_check = nullptr;
  card_format = nullptr;
}

namespace {

// Lets the card hook amend the hardware description.
void dxvid_run_card_hook(uint32_t config_flags) {
  // The hardware argument is whether the hardware description has any flags. The hook edits
  // dxvid.hardware_desc in place, so its changes persist into every later check.
  if (card_check)
    card_check(config_flags, dxvid.driver_is_primary, dxvid.hardware_desc.flags != 0, &dxvid.hardware_desc);
}

}  // namespace

void dxvid_run_format_hook(sPlatPixelFormat *format) {
  if (card_format) card_format(format);
}

// The hardware description is used whenever it reports any flags; otherwise the emulation
// description is used.
const sPlatDeviceDesc *dxvid_desc() {
  return dxvid.hardware_desc.flags ? &dxvid.hardware_desc : &dxvid.emulation_desc;
}

// ---- the capability check --------------------------------------------------------------------

int dxvid_check_device(uint32_t *config_flags, uint32_t *caps_out, uint32_t *render_out,
                       uint32_t *filter_out) {
  // The card hook runs first so that every test below reads the amended capabilities.
  dxvid_run_card_hook(*config_flags);
  const bool hardware = dxvid.hardware_desc.flags != 0;
  const sPlatDeviceDesc &d = *dxvid_desc();
  // The display caps come from the same side, hardware or emulation, as the device description.
  const sPlatDisplayCaps &dc = hardware ? dxvid.driver_caps : dxvid.emulation_caps;
  const sPlatPrimCaps &tri = d.triangle;
  // Works on a copy: the caller's config flags and the three outputs are written only on success.
  // An early return 0 leaves them untouched, although dxvid.driver_flags has already been reset
  // and may be partly rebuilt.
  uint32_t flags = *config_flags;

  dxvid.driver_flags = 0;
  // caps, render and filter are built up as bit sets from these starting values; 0x200 is among
  // the starting caps bits.
  uint32_t caps = 0x1001218, render = RF_TEXTURE, filter = 0;
  caps |= dxvid.driver_is_primary ? 0x40 : 0x2;

  if (hardware) {
    caps |= 0x4;
    // A hardware device that lists render depths must include 16 bits per pixel. One that lists
    // none passes this test.
    if ((dxvid.hardware_desc.flags & PLAT_DD_RENDER_DEPTHS) &&
        !(dxvid.hardware_desc.render_depths & PLAT_DEPTH_16)) {
      dxvid_report(0, "Hardware driver does not support 16 bits per pixel modes");
      return 0;
    }
    render |= 0x4;
  }
  // Tested on the hardware driver caps even when the emulation description is in use.
  if (dxvid.driver_caps.caps & PLAT_DCAPS_NO_HARDWARE) {
    dxvid_report(0, "Unable to use Direct 3D device as no hardware support");
    return 0;
  }
  const uint32_t needed = PLAT_DD_COLOUR_MODEL | PLAT_DD_DEVICE_CAPS | PLAT_DD_TRIANGLE_CAPS;
  // All three of colour model, device caps and triangle caps must be present.
  if ((d.flags & needed) != needed) {
    dxvid_report(0, "Direct 3D device capabilities not complete, unable to use");
    return 0;
  }

  if (d.device_caps & PLAT_DEVCAPS_DRAW_TL_VERTEX) dxvid.driver_flags |= DXF_DRAWS_TL;
  if (dc.caps & PLAT_DCAPS_BANK_SWITCHED) dxvid.driver_flags |= DXF_BANK_SWITCHED;
  if (dxvid.emulation_caps.ckey_caps & PLAT_CKEYCAPS_SRC_BLT) dxvid.driver_flags |= DXF_EMULATION_KEYS;

  // The minimum texture size only grows here. For example, after the Matrox hook sets 8, a device
  // minimum of 16x4 gives 16.
  if (d.min_texture_width > gfx_min_texture_size) gfx_min_texture_size = d.min_texture_width;
  if (d.min_texture_height > gfx_min_texture_size) gfx_min_texture_size = d.min_texture_height;

  // Textures go to video memory when the device cannot texture from system memory, and either it
  // can texture from video memory or it is a hardware device.
  if (!(d.device_caps & PLAT_DEVCAPS_TEXTURE_SYSTEM_MEMORY) &&
      ((d.device_caps & PLAT_DEVCAPS_TEXTURE_VIDEO_MEMORY) || hardware))
    caps |= DXC_TEXTURES_IN_VIDEO;
  if (d.device_caps & PLAT_DEVCAPS_EXECUTE_VIDEO_MEMORY) dxvid.driver_flags |= DXF_EXECUTE_VIDEO;

  const bool mono = d.colour_model & PLAT_COLOUR_MONO, rgb = d.colour_model & PLAT_COLOUR_RGB;
  // An emulated mono device adds further caps bits, and it keeps the starting bit 0x200 only when
  // ramp palettes are configured.
  if (!hardware && mono) {
    caps |= 0x10180;
    if (!(flags & GFX_CFG_RAMP_PALETTES)) caps &= ~0x200u;
  }
  // Bit 0x400 is set for RGB or for any colour model that is not mono, and 0x800 is set for mono.
  // A mono-only device therefore lacks 0x400, which the mono-model choice below turns into a
  // forced mono model.
  if (mono) {
    caps |= 0x800;
    if (rgb) caps |= 0x400;
  } else {
    caps |= 0x400;
  }

  // Lines are offered when the device reports line caps or any line shading.
  if ((d.flags & PLAT_DD_LINE_CAPS) || d.line.shade) caps |= DXC_LINES;

  dxvid.fog_table_mode = PLAT_FOG_NONE;
  // Fog is considered only on hardware, and the table mode starts at none on every call.
  if (hardware) {
    bool vertex_fog =
        (tri.raster & PLAT_RASTER_FOG_VERTEX) && has(tri.shade, PLAT_SHADE_FOG_FLAT | PLAT_SHADE_FOG_GOURAUD);
    bool table_fog = tri.raster & PLAT_RASTER_FOG_TABLE;
    if (vertex_fog) caps |= 0x80000, render |= RF_FOG;
    if (table_fog) caps |= 0x40000, render |= RF_FOG;
    // When both kinds of fog are available, vertex fog wins: the table caps bit is removed and
    // fog_table_mode stays none. Table fog alone selects linear table fog.
    if (vertex_fog && table_fog) caps &= ~0x40000u;
    if (table_fog && !vertex_fog) dxvid.fog_table_mode = PLAT_FOG_LINEAR;
  }

  // Colour-keyed textures need source-blit colour keys on the chosen display caps and texture
  // transparency in the triangle caps.
  if ((dc.ckey_caps & PLAT_CKEYCAPS_SRC_BLT) && (tri.texture & PLAT_TEXCAPS_TRANSPARENCY)) {
    caps |= 0x4000;
    render |= RF_COLOUR_KEY;
    dxvid.driver_flags |= DXF_KEYED_TEXTURES;
  }

  if (!has(tri.filter, PLAT_FILTERCAPS_NEAREST | PLAT_FILTERCAPS_LINEAR)) {
    dxvid_report(0, "Driver does not support point or bi-linear filtering");
    return 0;
  }
  // Keeps the low six filter capability bits. The bits under 0x3C survive only on a hardware
  // device whose surfaces support mipmaps, and any survivor marks DXC_MIPMAP.
  filter = tri.filter & 0x3F;
  if (!((dc.surface_caps & PLAT_SURF_MIPMAP) && hardware)) filter &= ~0x3Cu;
  if (filter & 0x3C) caps |= DXC_MIPMAP;

  if (tri.raster & PLAT_RASTER_SUBPIXEL) render |= RF_SUBPIXEL;
  if (tri.raster & PLAT_RASTER_SUBPIXEL_X) render |= RF_SUBPIXEL_X;
  if (tri.raster & PLAT_RASTER_DITHER) render |= RF_DITHER;
  if (tri.texture & PLAT_TEXCAPS_PERSPECTIVE) render |= RF_PERSPECTIVE;

  const uint32_t tb = tri.texture_blend;
  const bool decal = tb & PLAT_TBLENDCAPS_DECAL, modulate = tb & PLAT_TBLENDCAPS_MODULATE,
             modulate_alpha = tb & PLAT_TBLENDCAPS_MODULATE_ALPHA;
  if (!decal && !modulate && !modulate_alpha) {
    dxvid_report(0, "Device does not handle required texture blend modes");
    return 0;
  }
  // Each blend choice falls back in the order written: opaque prefers decal, lit prefers modulate,
  // and translucent prefers modulate-alpha. A device offering only modulate gets modulate for all
  // three.
  dxvid.blend_opaque = decal      ? PLAT_TBLEND_DECAL
                       : modulate ? PLAT_TBLEND_MODULATE
                                  : PLAT_TBLEND_MODULATE_ALPHA;
  dxvid.blend_lit = modulate         ? PLAT_TBLEND_MODULATE
                    : modulate_alpha ? PLAT_TBLEND_MODULATE_ALPHA
                                     : PLAT_TBLEND_DECAL;
  if (modulate_alpha) {
    dxvid.blend_translucent = PLAT_TBLEND_MODULATE_ALPHA;
    render |= 0x80000;
  } else {
    dxvid.blend_translucent = modulate ? PLAT_TBLEND_MODULATE : PLAT_TBLEND_DECAL;
  }
  // Without texture alpha, both alpha variants use the translucent blend.
  if (tri.texture & PLAT_TEXCAPS_ALPHA) {
    dxvid.blend_opaque_alpha = dxvid.blend_opaque;
    dxvid.blend_lit_alpha = dxvid.blend_lit;
  } else {
    dxvid.blend_opaque_alpha = dxvid.blend_lit_alpha = dxvid.blend_translucent;
  }
  // Texture shading is offered unless lit blending fell back to decal, which happens only when
  // decal is the one blend mode present.
  if (dxvid.blend_lit != PLAT_TBLEND_DECAL) render |= RF_TEXTURE_SHADE;

  const uint32_t sb = tri.src_blend, db = tri.dst_blend;
  // pair needs the two separate factors; both needs the single combined source factor. Either one
  // enables the translucent-blend bits.
  const bool pair = (sb & PLAT_BLENDCAPS_SRC_ALPHA) && (db & PLAT_BLENDCAPS_INV_SRC_ALPHA);
  const bool both = sb & PLAT_BLENDCAPS_BOTH_SRC_ALPHA;
  if (pair || both) {
    render |= 0xC0;
    caps |= 0xC000;
  }
  // Additive needs ONE as a destination factor, and both the source and destination sets must
  // offer some factor outside those listed. The S3 fix-up's sets fail this test.
  if ((db & PLAT_BLENDCAPS_ONE) &&
      (sb & ~(PLAT_BLENDCAPS_ZERO | PLAT_BLENDCAPS_ONE | PLAT_BLENDCAPS_SRC_ALPHA |
              PLAT_BLENDCAPS_BOTH_SRC_ALPHA)) &&
      (db & ~(PLAT_BLENDCAPS_ZERO | PLAT_BLENDCAPS_ONE | PLAT_BLENDCAPS_INV_SRC_ALPHA |
              PLAT_BLENDCAPS_BOTH_SRC_ALPHA)))
    render |= RF_ADDITIVE;
  // Recorded when only the combined form exists, for example a device with BOTH_SRC_ALPHA but no
  // INV_SRC_ALPHA destination.
  if (both && !pair) dxvid.driver_flags |= DXF_BOTH_SRC_ALPHA_ONLY;

  // True blending needs alpha-blend shading and RF_ALPHA already set in render. Failing that,
  // stippled alpha is the fallback, recorded in DXF_STIPPLE.
  if (has(tri.shade, PLAT_SHADE_ALPHA_FLAT_BLEND | PLAT_SHADE_ALPHA_GOURAUD_BLEND) && (render & RF_ALPHA)) {
    render |= RF_TRANSLUCENT;
    if (tri.shade & PLAT_SHADE_ALPHA_GOURAUD_BLEND) render |= 0x40000;
  } else if (has(tri.shade, PLAT_SHADE_ALPHA_FLAT_STIPPLED | PLAT_SHADE_ALPHA_GOURAUD_STIPPLED)) {
    render |= 0x20800;
    dxvid.driver_flags |= DXF_STIPPLE;
    if (tri.shade & PLAT_SHADE_ALPHA_GOURAUD_STIPPLED) render |= 0x40000;
  }

  if (tb & PLAT_TBLENDCAPS_COPY) caps |= 0x200000;

  // A requested mono model is kept only if the device offers mono, and then 0x400 is cleared so
  // shading below reads the mono caps; otherwise the request is dropped. Without a request, mono
  // is forced when 0x400 is absent.
  if (flags & GFX_CFG_MONO_MODEL) {
    if (mono)
      caps &= ~0x400u;
    else
      flags &= ~GFX_CFG_MONO_MODEL;
  } else if (!(caps & 0x400)) {
    flags |= GFX_CFG_MONO_MODEL;
  }

  // Gouraud and specular shading are read from the RGB caps or the mono caps, following 0x400.
  if (caps & 0x400) {
    if (tri.shade & PLAT_SHADE_COLOUR_GOURAUD_RGB) render |= RF_GOURAUD;
    if (has(tri.shade, PLAT_SHADE_SPECULAR_FLAT_RGB | PLAT_SHADE_SPECULAR_GOURAUD_RGB)) render |= RF_SPECULAR;
  } else {
    if (tri.shade & PLAT_SHADE_COLOUR_GOURAUD_MONO) render |= RF_GOURAUD;
    if (has(tri.shade, PLAT_SHADE_SPECULAR_FLAT_MONO | PLAT_SHADE_SPECULAR_GOURAUD_MONO))
      render |= RF_SPECULAR;
  }

  if ((flags & GFX_CFG_PALETTISED) && !(caps & 0x100)) {
    dxvid_report(0, "Driver is not capable of running in palettised modes");
    return 0;
  }

  // Mipmaps are off when the config disables them or the device lacks them. Each base filter then
  // gains its mip code and the linear-mip codes are removed, so the caller still sees mip codes
  // that filter_state maps back to base filters.
  dxvid.mip_off = !(!(flags & GFX_CFG_NO_MIPMAP) && (caps & DXC_MIPMAP));
  if (dxvid.mip_off) {
    if (filter & FILTER_NEAREST) filter |= FILTER_MIP_NEAREST;
    if (filter & FILTER_LINEAR) filter |= FILTER_MIP_LINEAR;
    filter &= ~static_cast<uint32_t>(FILTER_LINEAR_MIP_NEAREST | FILTER_LINEAR_MIP_LINEAR);
    caps &= ~DXC_MIPMAP;
  }

  const uint32_t ta = tri.texture_address;
  // The clamp address prefers clamp, then mirror, then wrap. The wrap address is wrap when
  // supported and otherwise equals the clamp address.
  dxvid.clamp_address = (ta & PLAT_TADDRESSCAPS_CLAMP)    ? PLAT_ADDRESS_CLAMP
                        : (ta & PLAT_TADDRESSCAPS_MIRROR) ? PLAT_ADDRESS_MIRROR
                                                          : PLAT_ADDRESS_WRAP;
  dxvid.wrap_address = dxvid.clamp_address;
  if (ta & PLAT_TADDRESSCAPS_WRAP) {
    dxvid.wrap_address = PLAT_ADDRESS_WRAP;
    caps |= 0x800000;
  }

  // Copy blending is honoured only with caps bit 0x200000 from the COPY texture blend; otherwise
  // the request is removed from the config flags. When honoured, all five blend fields become copy
  // and filter bits 0x3A are cleared.
  if (flags & GFX_CFG_COPY_BLEND) {
    if (caps & 0x200000) {
      if (!(dxvid.driver_flags & DXF_KEYED_TEXTURES)) {
        caps &= ~0x4000u;
        render &= ~RF_COLOUR_KEY;
      }
      render &= ~(0x80u | 0x400u | 0x800u | 0x1000u | 0x2000u | 0x4000u);
      filter &= ~0x3Au;
      dxvid.blend_opaque = dxvid.blend_opaque_alpha = dxvid.blend_lit = dxvid.blend_lit_alpha =
          dxvid.blend_translucent = PLAT_TBLEND_COPY;
    } else {
      flags &= ~GFX_CFG_COPY_BLEND;
    }
  }

  // Depth testing needs LESS or LESS_EQUAL. Z-bufferless hidden-surface removal, or z-buffer
  // surfaces with a 16, 24 or 32-bit depth, sets 0x2000000 plus one bit for each listed depth.
  // RF_ZBUFFER is added only when the config asks for it.
  if (has(tri.z_compare, PLAT_CMPCAPS_LESS | PLAT_CMPCAPS_LESS_EQUAL)) {
    if (tri.raster & PLAT_RASTER_ZBUFFERLESS_HSR) {
      caps |= 0x2000000;
    } else if ((dc.surface_caps & PLAT_SURF_ZBUFFER) &&
               has(d.zbuffer_depths, PLAT_DEPTH_16 | PLAT_DEPTH_24 | PLAT_DEPTH_32)) {
      caps |= 0x2000000;
      if (d.zbuffer_depths & PLAT_DEPTH_16) caps |= 0x4000000;
      if (d.zbuffer_depths & PLAT_DEPTH_24) caps |= 0x8000000;
      if (d.zbuffer_depths & PLAT_DEPTH_32) caps |= 0x10000000;
    }
    if ((caps & 0x2000000) && (flags & GFX_CFG_ZBUFFER)) {
      render |= RF_ZBUFFER;
      if (tri.z_compare & PLAT_CMPCAPS_ALWAYS) render |= RF_Z_ALWAYS;
    }
    // LESS_EQUAL is preferred whenever the device offers it.
    dxvid.depth_compare = (tri.z_compare & PLAT_CMPCAPS_LESS_EQUAL) ? PLAT_CMP_LESS_EQUAL : PLAT_CMP_LESS;
  } else {
    dxvid.depth_compare = PLAT_CMP_LESS;
  }

  *config_flags = flags;
  *caps_out = caps;
  *render_out = render;
  *filter_out = filter;
  return 1;
}

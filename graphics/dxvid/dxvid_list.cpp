// The Direct3D driver's device list and screen choice: every usable device of every display
// driver becomes a type-5 descriptor of gfx_driver_list with its capabilities and display modes;
// dxvid_choose picks one for a requested configuration and resolves the configuration against it.
#include <cstdio>
#include <cstring>

#include "core/base/pool.h"
#include "graphics/dxvid/dxvid_local.h"

namespace {

// Size of every descriptor name buffer; free_descriptor hands the same size back to pool_free, so
// the two must stay equal.
constexpr size_t NAME_SIZE = 128;

// Context passed through plat_display_enum_modes to keep_mode: the list being built and the
// accepted depths as bit values, where 24 allows both 8 and 16.
struct ModeWalk {
  sList *modes;
  uint32_t depth_mask;  // 8 and/or 16
};

// Keeps RGB modes of an allowed depth in descending order of width, height and depth, without
// duplicates; standard VGA modes only when 8-bit, 320 wide or 200 high.
int keep_mode(const sPlatDisplayMode *m, void *ctx) {
  auto *walk = static_cast<ModeWalk *>(ctx);
  const sPlatPixelFormat &f = m->format;
  if (!(f.flags & PLAT_PF_RGB)) return 1;  // palettised modes carry the RGB flag too
  if (f.flags & (PLAT_PF_ALPHA_ONLY | PLAT_PF_FOURCC)) return 1;
  int32_t bpp = static_cast<int32_t>(f.bits);
  if (!((bpp == 8 && (walk->depth_mask & 8)) || (bpp == 16 && (walk->depth_mask & 16)))) return 1;
  if ((m->flags & PLAT_MODE_STANDARD_VGA) && !(bpp == 8 || m->width == 320 || m->height == 200)) return 1;
  // n stops on the first record smaller than the new mode, or on the head, and the new record is
  // inserted before it so the order stays descending. Example: with 800x600x16 and 640x480x8
  // listed, 640x480x16 passes the first and stops at the second (same size, lower depth), landing
  // between them.
  sListNode *n = walk->modes->next;
  for (; !list_is_head(n); n = n->next) {
    auto *o = reinterpret_cast<sDisplayMode *>(n->data);
    // An exact duplicate of width, height and depth is dropped.
    if (o->width == m->width && o->height == m->height && o->bpp == bpp) return 1;
    bool after = o->width < m->width || (o->width == m->width && o->height < m->height) ||
                 (o->width == m->width && o->height == m->height && o->bpp < bpp);
    if (after) break;
  }
  // Every path returns 1, including allocation or insertion failures, where only this mode is
  // lost.
  auto *rec = static_cast<sDisplayMode *>(pool_alloc(sizeof(sDisplayMode)));
  if (!rec) return 1;
  *rec = {m->width, m->height, bpp};
  if (!list_insert_before(reinterpret_cast<uintptr_t>(rec), n)) pool_free(rec, sizeof(sDisplayMode));
  return 1;
}

void free_modes(sList *modes) {
  if (!modes) return;
  // Each record is popped and returned to the pool before the list itself is destroyed.
  while (!list_is_head(modes->next)) {
    auto *m = reinterpret_cast<sDisplayMode *>(list_pop_front(modes));
    if (m) pool_free(m, sizeof(sDisplayMode));
  }
  list_destroy(modes);
}

// Also handles a partly built descriptor: a null name is skipped and free_modes accepts a null
// list.
void free_descriptor(sDriverDesc *d) {
  if (d->name) pool_free(d->name, NAME_SIZE);
  free_modes(d->modes);
  pool_free(d, sizeof(sDriverDesc));
}

// Builds one descriptor per device; every exit returns 1, so a rejected or failed device is simply
// left out of gfx_driver_list.
int list_device(const uint8_t *device_id, const char *, const char *name, const sPlatDeviceDesc *hardware,
                const sPlatDeviceDesc *emulation, void *) {
  // Cleared first so that a null description leaves zeros instead of the previous device's values.
  std::memset(&dxvid.hardware_desc, 0, sizeof dxvid.hardware_desc);
  std::memset(&dxvid.emulation_desc, 0, sizeof dxvid.emulation_desc);
  if (hardware) dxvid.hardware_desc = *hardware;
  if (emulation) dxvid.emulation_desc = *emulation;

  auto *desc = static_cast<sDriverDesc *>(pool_alloc_zeroed(sizeof(sDriverDesc)));
  if (!desc) return 1;
  uint32_t flags = 0;
  // A device that fails the check, or whose caps have bit 0x2 without bit 0x4, is dropped.
  if (!dxvid_check_device(&flags, &desc->caps, &desc->render_mask, &desc->filter_mask) ||
      (desc->caps & 0x6) == 0x2) {
    pool_free(desc, sizeof(sDriverDesc));
    return 1;
  }
  desc->name = static_cast<char *>(pool_alloc_zeroed(NAME_SIZE));
  // The name reads "device (driver description)"; if its buffer could not be allocated the
  // descriptor is still kept, with a null name.
  if (desc->name) std::snprintf(desc->name, NAME_SIZE, "%s (%s)", name ? name : "", dxvid.driver_description);
  // identity holds the driver id in bytes 0..15 and the device id in bytes 16..31; dxvid_choose
  // splits it back the same way.
  if (!dxvid.driver_is_primary) std::memcpy(desc->identity, dxvid.driver_id, 16);
  if (device_id) std::memcpy(desc->identity + 16, device_id, 16);

  desc->modes = list_new();
  // Caps bit 0x100 admits 8-bit as well as 16-bit modes; otherwise only 16-bit modes are kept.
  ModeWalk walk = {desc->modes, (desc->caps & 0x100) ? 24u : 16u};
  bool ok = desc->modes != nullptr;
  if (ok)
    ok = dxvid_ok(plat_display_set_cooperative(PLAT_COOP_FULLSCREEN | PLAT_COOP_EXCLUSIVE |
                                               PLAT_COOP_NO_WINDOW_CHANGES | PLAT_COOP_ALLOW_MODEX));
  if (ok) {
    PlatResult r;
    if (walk.depth_mask & 8) {
      r = plat_display_enum_modes(PLAT_ENUM_STANDARD_VGA, keep_mode, &walk);
      // If the standard-VGA walk is refused as invalid, the plain walk is tried instead.
      if (r == PLAT_ERR_INVALID_PARAMS) r = plat_display_enum_modes(0, keep_mode, &walk);
    } else {
      r = plat_display_enum_modes(0, keep_mode, &walk);
    }
    ok = dxvid_ok(r);
    plat_display_set_cooperative(PLAT_COOP_NORMAL);
  }
  if (!ok) {
    free_descriptor(desc);
    return 1;
  }
  desc->type = GFX_SCREEN_D3D;
  // Descriptors are pushed at the front, so the device listed last is the first that find meets.
  if (!list_push_front(reinterpret_cast<uintptr_t>(desc), gfx_driver_list)) free_descriptor(desc);
  return 1;
}

// Stores the driver's id, description and primary flag in dxvid for list_device; devices are only
// listed when driver or emulation caps report PLAT_DCAPS_3D, and the driver is closed either way.
int list_display_driver(const uint8_t *driver_id, const char *description, const char *, void *) {
  dxvid.driver_is_primary = driver_id == nullptr;
  std::memset(dxvid.driver_id, 0, sizeof dxvid.driver_id);
  if (driver_id) std::memcpy(dxvid.driver_id, driver_id, 16);
  std::snprintf(dxvid.driver_description, sizeof dxvid.driver_description, "%s",
                description ? description : "");
  if (!dxvid_ok(plat_display_open(driver_id))) return 1;
  std::memset(&dxvid.driver_caps, 0, sizeof dxvid.driver_caps);
  std::memset(&dxvid.emulation_caps, 0, sizeof dxvid.emulation_caps);
  if (dxvid_ok(plat_display_get_caps(&dxvid.driver_caps, &dxvid.emulation_caps)) &&
      ((dxvid.driver_caps.caps | dxvid.emulation_caps.caps) & PLAT_DCAPS_3D))
    plat_device_enumerate(list_device, nullptr);
  plat_display_close();
  return 1;
}

bool all_zero(const uint8_t *p, size_t n) {
  for (size_t i = 0; i < n; i++)
    if (p[i]) return false;
  return true;
}

// The first type-5 descriptor that the test accepts.
template <typename Test>
sDriverDesc *find(Test test) {
  if (!gfx_driver_list) return nullptr;
  for (sListNode *n = gfx_driver_list->next; !list_is_head(n); n = n->next) {
    auto *d = reinterpret_cast<sDriverDesc *>(n->data);
    if (d && d->type == GFX_SCREEN_D3D && test(*d)) return d;
  }
  return nullptr;
}

// Preference order: an exact identity match, then a ramp device, then for separate-card hardware
// caps bits 0x6 both set, then for hardware bit 0x4 alone before both, and finally a device with
// neither bit 0x4 nor DXC_RAMP; null if nothing matches.
sDriverDesc *pick(const sScreenConfig *c) {
  sDriverDesc *d = nullptr;
  if (c->flags & GFX_CFG_IDENTITY)
    d = find([&](const sDriverDesc &x) { return std::memcmp(x.identity, c->identity, 32) == 0; });
  if (!d && (c->flags & GFX_CFG_RAMP))
    d = find([](const sDriverDesc &x) { return (x.caps & DXC_RAMP) != 0; });
  if (!d && (c->flags & GFX_CFG_SEPARATE_CARD) && (c->flags & GFX_CFG_HARDWARE))
    d = find([](const sDriverDesc &x) { return (x.caps & 6) == 6; });
  if (!d && (c->flags & GFX_CFG_HARDWARE)) {
    d = find([](const sDriverDesc &x) { return (x.caps & 6) == 4; });
    if (!d) d = find([](const sDriverDesc &x) { return (x.caps & 6) == 6; });
  }
  if (!d) d = find([](const sDriverDesc &x) { return (x.caps & (0x4 | DXC_RAMP)) == 0; });
  return d;
}

// Walks the modes from the largest, remembering each of the depth, up to and including the first
// mode not larger than the request; the last remembered mode, or null.
const sDisplayMode *walk_modes(const sDriverDesc *d, int32_t w, int32_t h, int32_t bpp) {
  const sDisplayMode *found = nullptr;
  if (!d->modes) return nullptr;
  for (sListNode *n = d->modes->next; !list_is_head(n); n = n->next) {
    auto *m = reinterpret_cast<const sDisplayMode *>(n->data);
    if (m->bpp == bpp) found = m;
    // Example with 800x600x16, 800x600x8, 640x480x16, 640x480x8 listed: a 700x500 8-bit request
    // stops at 640x480x16 before reaching 640x480x8, so it returns 800x600x8.
    bool not_larger = m->width < w || (m->width == w && m->height < h) ||
                      (m->width == w && m->height == h && m->bpp <= bpp);
    if (not_larger) break;
  }
  return found;
}

}  // namespace

// Without gfx_driver_list there is nowhere to store descriptors, so nothing is enumerated.
void dxvid_list_devices() {
  if (!gfx_driver_list) return;
  plat_display_enumerate(list_display_driver, nullptr);
}

void dxvid_free_descriptors() {
  if (!gfx_driver_list) return;
  sListNode *n = gfx_driver_list->next;
  while (!list_is_head(n)) {
    // next is taken before unlinking because the node is removed from the list; entries of other
    // types stay.
    sListNode *next = n->next;
    auto *d = reinterpret_cast<sDriverDesc *>(n->data);
    if (d && d->type == GFX_SCREEN_D3D) {
      // Cleared so gfx_current_driver never points at a freed descriptor.
      if (gfx_current_driver == d) gfx_current_driver = nullptr;
      list_unlink(n);
      free_descriptor(d);
    }
    n = next;
  }
}

// Resolves c in place against the picked device and returns 1, or returns 0 when no device or mode
// fits; a 0 return may still leave the palettised flag adjusted by bpp.
int dxvid_choose(sScreenConfig *c) {
  // Kept unchanged to decide gfx_config_changed after resolution.
  const sScreenConfig request = *c;
  if (c->bpp == 8) c->flags |= GFX_CFG_PALETTISED;
  if (c->bpp == 16) c->flags &= ~GFX_CFG_PALETTISED;

  sDriverDesc *d = pick(c);
  if (!d) return 0;

  if (c->flags & GFX_CFG_ZBUFFER) {
    const uint32_t depths = GFX_CFG_Z16 | GFX_CFG_Z24 | GFX_CFG_Z32;
    // Caps bit 0x2000000 is required, each requested depth needs its own bit, and with no depth
    // named a device showing any of bits 0x1C000000 is refused.
    bool ok = (d->caps & 0x2000000) != 0;
    if ((c->flags & GFX_CFG_Z16) && !(d->caps & 0x4000000)) ok = false;
    if ((c->flags & GFX_CFG_Z24) && !(d->caps & 0x8000000)) ok = false;
    if ((c->flags & GFX_CFG_Z32) && !(d->caps & 0x10000000)) ok = false;
    if (!(c->flags & depths) && (d->caps & 0x1C000000)) ok = false;
    if (!ok) return 0;
  }

  const bool hardware = d->caps & 0x4, ramp = d->caps & DXC_RAMP;
  // The device-describing flags are rebuilt from the descriptor rather than taken from the
  // request.
  uint32_t flags = c->flags & ~(GFX_CFG_SEPARATE_CARD | GFX_CFG_HARDWARE | GFX_CFG_RAMP);
  if (ramp) flags |= GFX_CFG_RAMP;
  if (d->caps & 0x2) flags |= GFX_CFG_SEPARATE_CARD;
  if (hardware) flags = (flags | GFX_CFG_HARDWARE | GFX_CFG_NO_SYSMEM_BACK) & ~GFX_CFG_TRIPLE;
  if (ramp) flags &= ~GFX_CFG_NO_MIPMAP;

  int32_t bpp;
  // 8-bit is used only when asked for and caps bit 0x100 is set; otherwise 16-bit without a
  // palette.
  if (((flags & GFX_CFG_PALETTISED) || c->bpp == 8) && (d->caps & 0x100)) {
    bpp = 8;
    flags |= GFX_CFG_PALETTISED;
  } else {
    bpp = 16;
    flags &= ~GFX_CFG_PALETTISED;
  }
  if (bpp != dxvid.desktop_bpp || !(d->caps & 0x40)) flags |= GFX_CFG_FULLSCREEN;

  // Mono model is cleared without bit 0x800 and then set without bit 0x400, so a device lacking
  // both ends with it set.
  if (!(d->caps & 0x200000)) flags &= ~GFX_CFG_COPY_BLEND;
  if (!(d->caps & 0x800)) flags &= ~GFX_CFG_MONO_MODEL;
  if (!(d->caps & 0x400)) flags |= GFX_CFG_MONO_MODEL;

  int32_t w = c->width, h = c->height;
  // A zero width or height selects 640x480 for hardware, else 512x384.
  if (w == 0 || h == 0) {
    w = hardware ? 640 : 512;
    h = hardware ? 480 : 384;
  }
  if (flags & GFX_CFG_FULLSCREEN) {
    const sDisplayMode *m = walk_modes(d, w, h, bpp);
    if (m) {
      w = m->width;
      h = m->height;
    } else if (bpp == 8 && (m = walk_modes(d, w, h, 16)) != nullptr) {
      w = m->width;
      h = m->height;
      bpp = 16;
    } else {
      return 0;
    }
  } else if (w >= dxvid.desktop_width || h >= dxvid.desktop_height) {
    w = hardware ? 640 : 512;
    h = hardware ? 480 : 384;
  }

  // 1 marks a plain reconfiguration, 2 that the result differs from a value the request named.
  gfx_config_changed = 1;
  if ((request.bpp && request.bpp != bpp) || (request.width && request.width != w) ||
      (request.height && request.height != h) || ((request.flags ^ flags) & 0x3A) ||
      ((request.flags & GFX_CFG_IDENTITY) && std::memcmp(request.identity, d->identity, 32) != 0))
    gfx_config_changed = 2;

  std::memcpy(c->identity, d->identity, sizeof c->identity);
  flags |= GFX_CFG_IDENTITY;

  uint32_t filters = d->filter_mask;
  if (request.flags & GFX_CFG_COPY_BLEND) filters &= ~0x3Au;
  // When mipmaps are disabled or unsupported, nearest mipmapping is forced on and the
  // linear-mip-nearest and linear-mip-linear filters are removed.
  if ((flags & GFX_CFG_NO_MIPMAP) || !(filters & FILTER_MIP_NEAREST)) {
    filters |= FILTER_MIP_NEAREST;
    if (filters & FILTER_LINEAR) filters |= FILTER_MIP_LINEAR;
    filters &= ~static_cast<uint32_t>(FILTER_LINEAR_MIP_NEAREST | FILTER_LINEAR_MIP_LINEAR);
  }
  if (c->render_flags == 0) c->render_flags = hardware ? 0x6CFF : ramp ? 0x0C70 : 0x4C70;
  if (c->mag_filter == 0 || !(static_cast<uint32_t>(c->mag_filter) & filters))
    c->mag_filter = (hardware && (filters & FILTER_MIP_LINEAR)) ? FILTER_MIP_LINEAR : FILTER_MIP_NEAREST;
  // An unsupported or zero minifying filter copies the magnifying one.
  if (c->min_filter == 0 || !(static_cast<uint32_t>(c->min_filter) & filters)) c->min_filter = c->mag_filter;

  c->width = w;
  c->height = h;
  c->bpp = bpp;
  c->flags = flags;

  d->caps |= 0x1;
  gfx_current_driver = d;
  gfx_screen_type = c->type;
  gfx_screen_flags = c->flags;
  gfx_screen_width = c->width;
  gfx_screen_height = c->height;
  gfx_screen_bpp = c->bpp;
  gfx_render_flags = c->render_flags;
  gfx_mag_filter = c->mag_filter;
  gfx_min_filter = c->min_filter;
  // The selected ids are published for later display and device opening.
  dxvid.driver_is_primary = all_zero(d->identity, 16);
  std::memcpy(dxvid.driver_id, d->identity, 16);
  std::memcpy(dxvid.device_id, d->identity + 16, 16);
  return 1;
}

// Applies keep_mode's filtering and ordering to an array of modes; release the result with
// dxvid_mode_list_free.
sList *dxvid_mode_list_of(const sPlatDisplayMode *modes, int count, uint32_t depth_mask) {
  ModeWalk walk = {list_new(), depth_mask};
  if (!walk.modes) return nullptr;
  for (int i = 0; i < count; i++) keep_mode(&modes[i], &walk);
  return walk.modes;
}

void dxvid_mode_list_free(sList *modes) { free_modes(modes); }

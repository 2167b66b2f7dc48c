// PENDING(direct3d): the Direct3D driver (display pages, device, texture formats, its 44
// operations, the device list and the choice of a device) arrives with the picture on screen.
// Until then set-up resolves the configuration as a hardware device on the primary display
// would and installs the null driver's operations, so that start-up passes; it lists no device,
// draws nothing, and its success is not earned.
#include <cstring>

#include "graphics/dxvid.h"
#include "graphics/gfx.h"
#include "graphics/null_driver.h"

namespace {

constexpr uint32_t HARDWARE_RENDER_FLAGS = 0x6CFF;
constexpr uint32_t HARDWARE_FILTERS = 0xF;  // nearest, linear and their mip-level forms
// Hardware device on the primary display, RGB model, colour-keyed and alpha textures, z-buffer.
constexpr uint32_t HARDWARE_CAPS = 0x4 | 0x40 | 0x400 | 0x4000 | 0x8000 | 0x2000000 | 0x4000000;

sDriverDesc pending_device = {GFX_SCREEN_D3D, nullptr, HARDWARE_CAPS, HARDWARE_RENDER_FLAGS, HARDWARE_FILTERS,
                              nullptr,        {}};

void resolve(sScreenConfig *c) {
  uint32_t asked = c->flags;
  int32_t w = c->width, h = c->height, bpp = c->bpp;
  c->flags &=
      ~(GFX_CFG_SEPARATE_CARD | GFX_CFG_HARDWARE | GFX_CFG_RAMP | GFX_CFG_TRIPLE | GFX_CFG_PALETTISED);
  c->flags |= GFX_CFG_HARDWARE | GFX_CFG_NO_SYSMEM_BACK | GFX_CFG_IDENTITY;
  if (!c->width || !c->height) c->width = 640, c->height = 480;
  c->bpp = 16;
  gfx_config_changed = 1;
  if ((bpp && bpp != c->bpp) || (w && w != c->width) || (h && h != c->height) ||
      ((asked ^ c->flags) & (GFX_CFG_FULLSCREEN | GFX_CFG_HARDWARE | GFX_CFG_RAMP | GFX_CFG_PALETTISED)))
    gfx_config_changed = 2;
  std::memcpy(c->identity, pending_device.identity, sizeof c->identity);
  if (!c->render_flags) c->render_flags = HARDWARE_RENDER_FLAGS;
  if (!c->mag_filter || !(c->mag_filter & HARDWARE_FILTERS)) c->mag_filter = FILTER_MIP_LINEAR;
  if (!c->min_filter || !(c->min_filter & HARDWARE_FILTERS)) c->min_filter = c->mag_filter;

  pending_device.caps |= 0x1;
  gfx_current_driver = &pending_device;
  gfx_screen_type = c->type;
  gfx_screen_flags = c->flags;
  gfx_screen_width = c->width;
  gfx_screen_height = c->height;
  gfx_screen_bpp = c->bpp;
  gfx_render_flags = c->render_flags;
  gfx_mag_filter = c->mag_filter;
  gfx_min_filter = c->min_filter;
  gfx_driver_caps = HARDWARE_CAPS;
  gfx_render_mask = HARDWARE_RENDER_FLAGS;
  gfx_filter_mask = HARDWARE_FILTERS;
  gfx_page_flipping = (c->flags & GFX_CFG_FULLSCREEN) ? 1 : 0;
}

// The screen surface as a driver resets it: no driver data, so it cannot be locked.
void reset_screen_surface() {
  sList *locks = gfx_screen_record.locks ? gfx_screen_record.locks : list_new();
  if (locks) list_clear(locks);
  gfx_screen_record = sSurface{};
  gfx_screen_record.width = static_cast<uint16_t>(gfx_screen_width);
  gfx_screen_record.height = static_cast<uint16_t>(gfx_screen_height);
  gfx_screen_record.palette = &gfx_default_palette_record;
  gfx_screen_record.locks = locks;
  gfx_screen_surface = &gfx_screen_record;
}

}  // namespace

int dxvid_setup(sScreenConfig *config) {
  resolve(config);
  reset_screen_surface();
  null_install();
  return 1;
}

int dxvid_config(sScreenConfig *config) {
  resolve(config);
  reset_screen_surface();
  return 1;
}

void dxvid_tidyup() { pending_device.caps &= ~0x1u; }
void dxvid_list_devices() {}
void dxvid_free_descriptors() {}

// PENDING(graphics): the screen API over the driver operations arrives with the graphics
// library. Until then gfx_setup resolves the configuration as a hardware Direct3D device would
// (flags 0x04, 0x10, 0x40 cleared, 0x08 and 0x80 set; render flags 0x6CFF) and draws nothing.
#include "graphics/gfx.h"

int32_t gfx_screen_width = 640, gfx_screen_height = 480;
uint32_t gfx_screen_flags = 0x2;
uint32_t gfx_render_flags = 0;
uint32_t gfx_render_mask = 0;
int gfx_ready = 0;

int gfx_setup(sScreenConfig *config) {
  config->flags = (config->flags & ~(0x04u | 0x10u | 0x40u)) | 0x08u | 0x80u | GFX_CFG_IDENTITY;
  if (!config->width) config->width = 640;
  if (!config->height) config->height = 480;
  if (!config->bpp) config->bpp = 16;
  gfx_screen_width = config->width;
  gfx_screen_height = config->height;
  gfx_screen_flags = config->flags;
  gfx_render_flags = 0x6CFF;
  gfx_render_mask = 0x6CFF;
  gfx_ready = 1;
  return 1;
}
int gfx_config(sScreenConfig *config) { return gfx_setup(config); }
void gfx_tidyup() { gfx_ready = 0; }
void gfx_build_driver_list() {}
void gfx_end_frame() {}
uint32_t gfx_set_render_flags(uint32_t flags) {
  uint32_t prev = gfx_render_flags;
  gfx_render_flags = flags;
  return prev;
}
int gfx_set_shading(int32_t, int32_t) { return 1; }

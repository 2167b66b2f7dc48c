// Display stand-in (placeholder bodies until the pages are built).
#include "platform/plat_display.h"

const sPlatPixelFormat plat_format_rgb565 = {PLAT_PF_RGB, 16, 0xF800, 0x07E0, 0x001F, 0};
const sPlatPixelFormat plat_format_rgb555 = {PLAT_PF_RGB, 16, 0x7C00, 0x03E0, 0x001F, 0};
const sPlatPixelFormat plat_format_argb1555 = {
    PLAT_PF_RGB | PLAT_PF_ALPHA_PIXELS, 16, 0x7C00, 0x03E0, 0x001F, 0x8000};
const sPlatPixelFormat plat_format_argb4444 = {
    PLAT_PF_RGB | PLAT_PF_ALPHA_PIXELS, 16, 0x0F00, 0x00F0, 0x000F, 0xF000};
const sPlatPixelFormat plat_format_pal8 = {PLAT_PF_PALETTE_INDEXED, 8, 0, 0, 0, 0};

int plat_format_equal(const sPlatPixelFormat *a, const sPlatPixelFormat *b) {
  return a->flags == b->flags && a->bits == b->bits && a->red_mask == b->red_mask &&
         a->green_mask == b->green_mask && a->blue_mask == b->blue_mask && a->alpha_mask == b->alpha_mask;
}

PlatResult plat_display_enumerate(plat_display_enum_fn, void *) { return PLAT_ERR_UNSUPPORTED; }
PlatResult plat_display_open(const uint8_t *) { return PLAT_ERR_UNSUPPORTED; }
void plat_display_close() {}
PlatResult plat_display_get_caps(sPlatDisplayCaps *, sPlatDisplayCaps *) { return PLAT_ERR_UNSUPPORTED; }
PlatResult plat_display_set_cooperative(uint32_t) { return PLAT_ERR_UNSUPPORTED; }
PlatResult plat_display_enum_modes(uint32_t, plat_mode_enum_fn, void *) { return PLAT_ERR_UNSUPPORTED; }
void plat_display_set_custom_mode(int32_t, int32_t) {}
PlatResult plat_display_set_mode(int32_t, int32_t, int32_t, uint32_t) { return PLAT_ERR_UNSUPPORTED; }
PlatResult plat_display_restore_mode() { return PLAT_ERR_UNSUPPORTED; }
void plat_display_desktop(sPlatDisplayMode *mode) { *mode = {640, 480, 0, plat_format_rgb565}; }
PlatResult plat_display_wait_vblank() { return PLAT_OK; }
PlatResult plat_display_flip_to_desktop() { return PLAT_OK; }
PlatResult plat_display_video_memory(uint32_t, uint32_t *, uint32_t *) { return PLAT_ERR_UNSUPPORTED; }
PlatResult plat_surface_create(const sPlatSurfaceDesc *, sPlatSurface **out) {
  *out = nullptr;
  return PLAT_ERR_UNSUPPORTED;
}
void plat_surface_release(sPlatSurface *) {}
PlatResult plat_surface_describe(const sPlatSurface *, sPlatSurfaceDesc *) { return PLAT_ERR_UNSUPPORTED; }
PlatResult plat_surface_get_attached(sPlatSurface *, uint32_t, sPlatSurface **) { return PLAT_ERR_NOT_FOUND; }
PlatResult plat_surface_attach(sPlatSurface *, sPlatSurface *) { return PLAT_ERR_UNSUPPORTED; }
PlatResult plat_surface_detach(sPlatSurface *, sPlatSurface *) { return PLAT_ERR_UNSUPPORTED; }
PlatResult plat_surface_set_colour_key(sPlatSurface *, const sPlatColourKey *) {
  return PLAT_ERR_UNSUPPORTED;
}
PlatResult plat_surface_set_palette(sPlatSurface *, sPlatPalette *) { return PLAT_ERR_UNSUPPORTED; }
PlatResult plat_surface_get_pixel_format(const sPlatSurface *, sPlatPixelFormat *) {
  return PLAT_ERR_UNSUPPORTED;
}
PlatResult plat_surface_set_clipper(sPlatSurface *, sPlatClipper *) { return PLAT_ERR_UNSUPPORTED; }
PlatResult plat_surface_lock(sPlatSurface *, const sPlatRect *, uint32_t, sPlatLock *) {
  return PLAT_ERR_UNSUPPORTED;
}
PlatResult plat_surface_unlock(sPlatSurface *, const void *) { return PLAT_ERR_NOT_LOCKED; }
PlatResult plat_surface_is_lost(const sPlatSurface *) { return PLAT_OK; }
PlatResult plat_surface_restore(sPlatSurface *) { return PLAT_OK; }
PlatResult plat_surface_flip(sPlatSurface *, uint32_t) { return PLAT_ERR_UNSUPPORTED; }
PlatResult plat_surface_blt(sPlatSurface *, const sPlatRect *, sPlatSurface *, const sPlatRect *, uint32_t,
                            uint32_t) {
  return PLAT_ERR_UNSUPPORTED;
}
PlatResult plat_clipper_create(sPlatClipper **out) {
  *out = nullptr;
  return PLAT_ERR_UNSUPPORTED;
}
PlatResult plat_clipper_set_window(sPlatClipper *) { return PLAT_ERR_UNSUPPORTED; }
void plat_clipper_release(sPlatClipper *) {}
PlatResult plat_palette_create(const sPlatPaletteEntry *, sPlatPalette **out) {
  *out = nullptr;
  return PLAT_ERR_UNSUPPORTED;
}
void plat_palette_release(sPlatPalette *) {}
PlatResult plat_palette_set_entries(sPlatPalette *, int32_t, int32_t, const sPlatPaletteEntry *) {
  return PLAT_ERR_UNSUPPORTED;
}
PlatResult plat_palette_get_entries(const sPlatPalette *, int32_t, int32_t, sPlatPaletteEntry *) {
  return PLAT_ERR_UNSUPPORTED;
}
void plat_display_test_lose_surfaces() {}
void plat_display_test_set_video_memory(uint32_t) {}
uint32_t plat_display_presented_frames() { return 0; }

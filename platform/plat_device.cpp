// 3-D device stand-in (placeholder bodies until the device is built).
#include "platform/plat_device.h"

#include <cstring>

const uint8_t plat_device_id[16] = {'K', 'V', 'R', 'G', 'B', 'D', 'E', 'V', 1, 0, 0, 0, 0, 0, 0, 1};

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

PlatResult plat_device_enumerate(plat_device_enum_fn, void *) { return PLAT_ERR_UNSUPPORTED; }
PlatResult plat_device_create(const uint8_t *, sPlatSurface *, sPlatDevice **out) {
  *out = nullptr;
  return PLAT_ERR_UNSUPPORTED;
}
void plat_device_release(sPlatDevice *) {}
PlatResult plat_device_get_caps(const sPlatDevice *, sPlatDeviceDesc *, sPlatDeviceDesc *) {
  return PLAT_ERR_UNSUPPORTED;
}
PlatResult plat_device_enum_texture_formats(const sPlatDevice *, plat_texture_format_fn, void *) {
  return PLAT_ERR_UNSUPPORTED;
}
PlatResult plat_device_begin_scene(sPlatDevice *) { return PLAT_ERR_UNSUPPORTED; }
PlatResult plat_device_end_scene(sPlatDevice *) { return PLAT_ERR_UNSUPPORTED; }
PlatResult plat_device_set_render_state(sPlatDevice *, uint32_t, uint32_t) { return PLAT_ERR_UNSUPPORTED; }
PlatResult plat_device_get_render_state(const sPlatDevice *, uint32_t, uint32_t *) {
  return PLAT_ERR_UNSUPPORTED;
}
PlatResult plat_device_set_light_state(sPlatDevice *, uint32_t, uint32_t) { return PLAT_ERR_UNSUPPORTED; }
uint32_t plat_device_state_calls(const sPlatDevice *) { return 0; }
void plat_device_reset_states(sPlatDevice *) {}
PlatResult plat_device_draw_primitive(sPlatDevice *, uint32_t, const sPlatTLVertex *, int32_t, uint32_t) {
  return PLAT_ERR_UNSUPPORTED;
}
PlatResult plat_texture_get_handle(sPlatDevice *, sPlatSurface *, uint32_t *) { return PLAT_ERR_UNSUPPORTED; }
void plat_texture_free_handle(sPlatDevice *, uint32_t) {}
PlatResult plat_texture_load(sPlatSurface *, sPlatSurface *) { return PLAT_ERR_UNSUPPORTED; }
PlatResult plat_texture_palette_changed(sPlatSurface *, int32_t, int32_t) { return PLAT_OK; }
PlatResult plat_material_create(sPlatDevice *, sPlatMaterial **out) {
  *out = nullptr;
  return PLAT_ERR_UNSUPPORTED;
}
PlatResult plat_material_set(sPlatMaterial *, const sPlatMaterialDesc *) { return PLAT_ERR_UNSUPPORTED; }
PlatResult plat_material_get(const sPlatMaterial *, sPlatMaterialDesc *) { return PLAT_ERR_UNSUPPORTED; }
PlatResult plat_material_get_handle(sPlatMaterial *, sPlatDevice *, uint32_t *) {
  return PLAT_ERR_UNSUPPORTED;
}
void plat_material_release(sPlatMaterial *) {}
PlatResult plat_viewport_create(sPlatDevice *, sPlatViewport **out) {
  *out = nullptr;
  return PLAT_ERR_UNSUPPORTED;
}
void plat_viewport_release(sPlatViewport *) {}
PlatResult plat_device_add_viewport(sPlatDevice *, sPlatViewport *) { return PLAT_ERR_UNSUPPORTED; }
PlatResult plat_device_delete_viewport(sPlatDevice *, sPlatViewport *) { return PLAT_ERR_UNSUPPORTED; }
PlatResult plat_device_set_current_viewport(sPlatDevice *, sPlatViewport *) { return PLAT_ERR_UNSUPPORTED; }
PlatResult plat_viewport_set(sPlatViewport *, const sPlatViewportDesc *) { return PLAT_ERR_UNSUPPORTED; }
PlatResult plat_viewport_set_background(sPlatViewport *, uint32_t) { return PLAT_ERR_UNSUPPORTED; }
PlatResult plat_viewport_clear(sPlatViewport *, int32_t, const sPlatRect *, uint32_t) {
  return PLAT_ERR_UNSUPPORTED;
}

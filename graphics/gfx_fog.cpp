// Fog set-up through the driver's state operation.
#include "graphics/drv.h"
#include "graphics/gfx.h"

sFogState gfx_fog;  // fog as last set

void gfx_set_fog(int32_t type, const sColour *colour, int32_t start, int32_t end, int32_t density) {
  // Type 0 only removes fog from the allowed render flags; gfx_fog and the driver's fog settings
  // keep their last values.
  if (type == 0) {
    gfx_render_enable &= ~RF_FOG;
    return;
  }
  const bool table = gfx_driver_caps & 0x40000, vertex = gfx_driver_caps & 0x80000;
  int32_t mode = 0;
  // With both kinds, type 2 picks table fog and any other type vertex fog; with one kind, asking
  // for the other gives mode 0.
  if (table && vertex)
    mode = type == 2 ? 2 : 1;
  else if (table)
    mode = type == 1 ? 0 : 2;
  else if (vertex)
    mode = type == 2 ? 0 : 1;

  uint32_t word = 0;
  if (colour)
    word = uint32_t{colour->blue} | uint32_t{colour->green} << 8 | uint32_t{colour->red} << 16 |
           uint32_t{colour->alpha} << 24;
  gfx_fog = {type, word, start, end, density, mode == 1 ? 1 : 0};

  // The states are sent inside a 3-D scene, and the earlier scene state is restored afterwards.
  int32_t previous = gfx_set_scene(SCENE_3D);
  drv_set_state(DRV_STATE_FOG_COLOUR, static_cast<int32_t>(word));
  drv_set_state(DRV_STATE_FOG_START, start);
  drv_set_state(DRV_STATE_FOG_END, end);
  drv_set_state(DRV_STATE_FOG_DENSITY, density);
  // With mode 0 the colour and distances still reach the driver, but fog is not enabled here.
  if (mode != 0) {
    gfx_render_enable |= RF_FOG;
    drv_set_state(DRV_STATE_FOG_MODE, mode);
  }
  gfx_set_scene(previous);
}

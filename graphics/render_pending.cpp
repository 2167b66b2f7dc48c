// PENDING(renderer): the scene renderer arrives with its own issue; until then a frame draws
// nothing but still gives the custom and overlay hooks their call.
#include "graphics/render.h"

#include "game/mainloop.h"

void render_frame() {
  if (render_overlay_hook) render_overlay_hook();
}
void render_custom_frame() {
  if (render_custom_hook) render_custom_hook();
  if (render_overlay_hook) render_overlay_hook();
}
void reset_draw_lists() { render_custom_hook = nullptr; }

// PENDING(renderer): the render settings set each view's camera position; until then both
// cameras stay at the origin.
sVector view_camera_pos[2];

// PENDING(renderer): the scene renderer arrives with its own issue; until then a frame draws
// nothing but still gives the custom and overlay hooks their call.
#include "game/mainloop.h"
#include "graphics/render.h"

sList *special_draw_list;
sList *standard_draw_list;
sShapeMesh *scenery_shape_list;
int split_screen;

void render_frame() {
  if (render_overlay_hook) render_overlay_hook();
}
void render_custom_frame() {
  if (render_custom_hook) render_custom_hook();
  if (render_overlay_hook) render_overlay_hook();
}
void reset_draw_lists() { render_custom_hook = nullptr; }

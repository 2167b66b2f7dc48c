// Render settings: view cameras, screen tints, fog, weather, the front end's screen position and
// full-screen pictures shown on both display pages.
#include <cstdio>

#include "core/base/ff.h"
#include "graphics/gfx.h"
#include "graphics/mesh.h"
#include "graphics/particle.h"
#include "graphics/picture.h"
#include "graphics/render.h"
#include "graphics/shape.h"

// ---- render settings ---------------------------------------------------------------------------
sVector view_camera_pos[RENDER_VIEWS];     // renderer units
sMatrix view_camera_matrix[RENDER_VIEWS];  // camera axes
sScreenTint screen_tint[RENDER_VIEWS];     // off until set
int fog_on;                                // vertex_fog works only while set
int weather_kind;                          // 0 none
int32_t weather_drop_count[RENDER_VIEWS];  // 0..300
int screen_pos_x, screen_pos_y;            // 0..64

void set_view_camera(int view, const sVector *position, const sMatrix *matrix) {
  if (view < 0 || view >= RENDER_VIEWS || !position || !matrix) return;
  view_camera_pos[view] = {position->x >> 3, position->y >> 3, position->z >> 3};
  view_camera_matrix[view] = *matrix;
}

void set_screen_tint(int on, int view, int blend, int alpha, int red, int green, int blue) {
  if (view < 0 || view >= RENDER_VIEWS) return;
  sScreenTint &tint = screen_tint[view];
  if (!on) {
    tint.on = 0;
    return;
  }
  tint = {1, blend, alpha, red, green, blue};
}

void show_picture(const char *name) {
  char file[FF_PATH_MAX];
  std::snprintf(file, sizeof file, "%s.SUR", name ? name : "");
  sSurface *picture = load_ssurface(ff_cwd_root, file, 0);
  if (picture) {
    // The second blit lands on the other page; it stays unpresented, so the next frame that
    // does not clear shows the picture as well.
    gfx_surface_blit(picture, 0, 0, picture->width, picture->height, gfx_screen_surface, 0, 0,
                     gfx_screen_width, gfx_screen_height);
    gfx_end_frame();
    gfx_surface_blit(picture, 0, 0, picture->width, picture->height, gfx_screen_surface, 0, 0,
                     gfx_screen_width, gfx_screen_height);
    ssurface_destroy(picture);
    return;
  }
  for (int page = 0; page < 2; page++) {
    gfx_set_scene(SCENE_3D);
    drv_clear(&gfx_black);
    gfx_set_scene(SCENE_2D);
    gfx_end_frame();
  }
}

void set_fog(int red, int green, int blue, int32_t start, int32_t end, int32_t density) {
  sColour colour = {static_cast<uint8_t>(blue), static_cast<uint8_t>(green), static_cast<uint8_t>(red), 255};
  gfx_set_fog(1, &colour, start, end, density);
  fog_on = 1;
}

void clear_fog() {
  gfx_set_fog(0, nullptr, 0, 0, 0);
  fog_on = 0;
}

void screen_pos_up() {
  if (screen_pos_y > 0) screen_pos_y--;
}
void screen_pos_down() {
  if (screen_pos_y < 64) screen_pos_y++;
}
void screen_pos_left() {
  if (screen_pos_x > 0) screen_pos_x--;
}
void screen_pos_right() {
  if (screen_pos_x < 64) screen_pos_x++;
}

void set_weather(int, int kind, uint32_t count, int reset) {
  weather_kind = kind;
  weather_drop_count[0] = count >= WEATHER_MAX_DROPS ? WEATHER_MAX_DROPS : static_cast<int32_t>(count);
  if (reset) reset_weather(0);
}

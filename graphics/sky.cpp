// Backgrounds and sky: the ".BGN" reader and the panorama drawn in screen space.
#include "graphics/sky.h"

#include <strings.h>

#include <cstdint>

#include "core/base/stream.h"
#include "core/fix_local.h"
#include "core/shell/app.h"
#include "core/view.h"
#include "game/options.h"
#include "graphics/gfx.h"
#include "graphics/render.h"
#include "graphics/sprite.h"
#include "graphics/texture.h"

// ---- sky state ---------------------------------------------------------------------------------
sBackground background_table[SKY_PANELS];  // filled by course loading
int sky_bio_course;                        // set by course loading for "bio"

namespace {

constexpr int SKY_NAME_SIZE = 33;                 // texture names of at most 32 characters
constexpr int32_t SKY_STEP = 65536 / SKY_PANELS;  // heading per panel
constexpr int32_t SKY_DEPTH = 5000;               // depth of every sky vertex
constexpr int32_t SKY_TOP_MARGIN = -48;           // the sky's top edge stays this far above the screen

// The next unsigned number of the file as a byte; false when there is none.
bool read_byte(sFFStream *f, uint8_t *out) {
  uint32_t value = 0;
  if (!ff_read_uint(f, &value)) return false;
  *out = static_cast<uint8_t>(value);
  return true;
}

bool read_bytes(sFFStream *f, uint8_t *out, int count) {
  for (int i = 0; i < count; i++)
    if (!read_byte(f, &out[i])) return false;
  return true;
}

sTexture *named_texture(const char *name) {
  if (strcasecmp(name, "nil") == 0) return nullptr;
  return load_texture(name, TEX_LEVEL);
}

// A panel index that is never negative, whatever the sum.
int panel(int k) { return ((k % SKY_PANELS) + SKY_PANELS) % SKY_PANELS; }

sColour colour_of(const uint8_t rgb[3]) { return {rgb[2], rgb[1], rgb[0], 255}; }

}  // namespace

void load_background(const char *name) {
  for (sBackground &b : background_table) b.texture_a = b.texture_b = nullptr;
  sFFStream *f = name ? ff_fopen(level_root, name, "r") : nullptr;
  if (!f) return;
  sBackground ignored = {};
  for (;;) {
    uint32_t index = 0;
    if (!ff_read_uint(f, &index)) break;
    // A record for a panel outside 0..9 is read into a scratch record and dropped.
    sBackground &b = index < SKY_PANELS ? background_table[index] : ignored;
    char name_a[SKY_NAME_SIZE] = "", name_b[SKY_NAME_SIZE] = "";
    if (!ff_read_word(f, name_a, SKY_NAME_SIZE) || !ff_read_word(f, name_b, SKY_NAME_SIZE)) break;
    if (!read_bytes(f, b.rect_a, 4) || !read_bytes(f, b.rect_b, 4)) break;
    b.texture_a = b.texture_b = nullptr;
    if (&b != &ignored) {
      b.texture_a = named_texture(name_a);
      b.texture_b = named_texture(name_b);
    }
    if (!read_bytes(f, &b.colours[0][0], 12)) break;
  }
  ff_fclose(f);
}

// ---- drawing -----------------------------------------------------------------------------------

void sky_quad(const sVertex corners[4]) {
  sVertex quad[4];
  bool outside = false;
  for (int i = 0; i < 4; i++) {
    quad[i] = corners[i];
    quad[i].z = SKY_DEPTH;
    quad[i].mode = 19;
    quad[i].colour.alpha = 255;
    quad[i].specular = 0xFF000000u;
    const sVertex &v = quad[i];
    outside = outside || v.x < view_viewport.left || v.x > view_viewport.right || v.y < view_viewport.top ||
              v.y > view_viewport.bottom;
  }
  if (!outside) {
    drv_draw_polygon(4, quad);
    return;
  }
  sVertex clipped[CLIP2D_MAX_VERTICES];
  const int n = clip_polygon_2d(quad, 4, clipped);
  if (n >= 3) drv_draw_polygon(n, clipped);
}

void sky_gradient(const sPoint corners[4], const sColour colours[4]) {
  sVertex quad[4] = {};
  for (int i = 0; i < 4; i++) {
    quad[i].x = corners[i].x;
    quad[i].y = corners[i].y;
    quad[i].colour = colours[i];
  }
  drv_select_texture(nullptr, 0);
  sky_quad(quad);
}

void sky_textured_quad(const sPoint corners[4], const uint8_t rect[4], sTexture *texture) {
  if (!texture || !texture->surface) return;
  // Texel centres of the rectangle: top-left, top-right, bottom-right, bottom-left.
  const int32_t us[4] = {rect[0], rect[2], rect[2], rect[0]}, vs[4] = {rect[1], rect[1], rect[3], rect[3]};
  sVertex quad[4] = {};
  for (int i = 0; i < 4; i++) {
    quad[i].x = corners[i].x;
    quad[i].y = corners[i].y;
    quad[i].u = us[i] * 256 + 128;
    quad[i].v = vs[i] * 256 + 128;
    quad[i].colour = gfx_white;
  }
  drv_select_texture(texture->surface, 0);
  sky_quad(quad);
}

void draw_sky() {
  const int32_t w = gfx_screen_width / 2;
  const float f = view_fov_factor * 0.5f;
  const auto h300 = static_cast<int32_t>(f * 300), h100 = static_cast<int32_t>(f * 100);
  const auto h200 = static_cast<int32_t>(f * 200), h80 = static_cast<int32_t>(f * 80);
  const int32_t *cm = view_camera_matrix[0].m;

  // The heading picks the panel under the screen's left-centre column and the scroll offset.
  const int32_t heading = fix_atan2(fixw::neg(cm[6]), cm[8]);
  int32_t a = fixw::sub(65536, heading);
  int k = 0;
  while (a > SKY_STEP) {
    k = k == SKY_PANELS ? 1 : k + 1;
    a -= SKY_STEP;
  }
  const int32_t m = fixw::neg(fixw::div(fixw::mul(a, w), SKY_STEP));

  sPoint grid[4][6];
  const int32_t rows[4] = {h80 - h100 - h300, h80 - h100, h80, sky_bio_course ? h80 - h200 : h80 - 2 * h100};
  for (int r = 0; r < 4; r++)
    for (int c = 0; c < 6; c++) grid[r][c] = {fixw::add(m, fixw::mul(c - 2, w)), rows[r]};

  // Roll: the y component of the camera's x axis is the sine of the roll.
  const int32_t s = cm[1];
  if (s != 0) {
    const int32_t mag = fixw::abs(s) > 4096 || fixw::abs(s) < 0 ? 4096 : fixw::abs(s);
    const int32_t angle = s > 0 ? 0x4000 - fix_arcsine[mag] : fix_arcsine[mag] - 0x4000;
    const int32_t c = fix_cos(angle);
    for (auto &row : grid)
      for (sPoint &p : row) {
        const int32_t x = p.x, y = p.y;
        p = {fixw::sub(fixw::mul(x, c), fixw::mul(y, s)) >> 12,
             fixw::add(fixw::mul(y, c), fixw::mul(x, s)) >> 12};
      }
  }

  // Pitch moves the whole sky; its top edge never comes below 48 pixels above the screen.
  int32_t t = 0;
  if (view_far_dist > 0) {
    const int64_t tilt = (static_cast<int64_t>(cm[7]) * view_far_dist) >> 12;
    t = static_cast<int32_t>(tilt * view_depth_scale / view_far_dist);
  }
  if (static_cast<int64_t>(rows[0]) + t + view_centre.y > SKY_TOP_MARGIN)
    t = SKY_TOP_MARGIN - rows[0] - view_centre.y;
  for (auto &row : grid)
    for (sPoint &p : row)
      p = {fixw::mul(4, fixw::add(p.x, view_centre.x)),
           fixw::add(fixw::mul(4, fixw::add(p.y, view_centre.y)), t)};

  const sBackground &first = background_table[0];
  if (s != 0) {
    const sPoint backdrop[4] = {{0, 0}, {view_viewport.right, 0}, {view_viewport.right, 400}, {0, 400}};
    const sColour c = colour_of(first.colours[0]);
    const sColour colours[4] = {c, c, c, c};
    sky_gradient(backdrop, colours);
  }

  for (int c = 0; c < 5; c++) {
    const sBackground &b = background_table[panel(k - 2 + c)];
    const sPoint corners[4] = {grid[0][c], grid[0][c + 1], grid[2][c + 1], grid[2][c]};
    sColour colours[4] = {colour_of(b.colours[0]), colour_of(b.colours[1]), colour_of(b.colours[3]),
                          colour_of(b.colours[2])};
    if (sky_variant_option)
      for (sColour &col : colours) col = colour_of(first.colours[0]);
    sky_gradient(corners, colours);
  }

  gfx_poly_mode = 1;
  drv_apply_poly_mode();
  for (int c = 0; c < 5; c++) {
    const sBackground &b = background_table[panel(k - 2 + c)];
    if (b.texture_a) {
      const sPoint corners[4] = {grid[1][c], grid[1][c + 1], grid[2][c + 1], grid[2][c]};
      sky_textured_quad(corners, b.rect_a, b.texture_a);
    }
    if (b.texture_b) {
      const int top = sky_bio_course ? 0 : 3, bottom = sky_bio_course ? 3 : 1;
      const sPoint corners[4] = {grid[top][c], grid[top][c + 1], grid[bottom][c + 1], grid[bottom][c]};
      sky_textured_quad(corners, b.rect_b, b.texture_b);
    }
  }
  gfx_poly_mode = 0;
  drv_apply_poly_mode();
}

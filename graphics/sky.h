// Backgrounds and sky: a screen-space panorama of ten panels around the full turn, each with a
// colour gradient and up to two translucent textured bands, scrolled by the camera's heading,
// shifted by its pitch and rotated by its roll. Course loading reads the panels from the course's
// ".BGN" text file; render_frame draws the sky first, straight through the driver.
#pragma once
#include <cstdint>

#include "graphics/drv.h"

struct sTexture;

constexpr int SKY_PANELS = 10;  // 36 degrees of heading each

// One panel.
struct sBackground {
  sTexture *texture_a;  // null: none
  sTexture *texture_b;
  uint8_t rect_a[4];  // texel rectangle of A: u left, v top, u right, v bottom
  uint8_t rect_b[4];
  uint8_t colours[4][3];  // gradient corners top-left, top-right, bottom-left, bottom-right (r, g, b)
};

// ---- sky state ---------------------------------------------------------------------------------
extern sBackground background_table[SKY_PANELS];
extern int sky_bio_course;  // the course is "bio": texture B's band moves

// Reads the panels from the ".BGN" file in level_root; a missing file leaves every panel
// untextured with the colours it had.
void load_background(const char *name);
// Draws the panorama for view 0.
void draw_sky();
// A screen-space quadrilateral (corners in quarter pixels with their u, v and colours), clipped
// to the viewport and drawn at once.
void sky_quad(const sVertex corners[4]);
// Untextured, with the corner colours (corners in quarter pixels, in drawing order).
void sky_gradient(const sPoint corners[4], const sColour colours[4]);
// White, textured over the texel rectangle (u left, v top, u right, v bottom).
void sky_textured_quad(const sPoint corners[4], const uint8_t rect[4], sTexture *texture);

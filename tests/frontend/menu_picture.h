// The menu frame rebuilt from the 2-D layer's quad queue as fe_render left it (the recording
// driver draws nothing): the sprites' texels are read back from their surfaces and the quads are
// laid in the driver's order (layer 7 first; within a layer the quad queued last first), each
// texel modulated by the vertex colour, colour-keyed texels skipped, translucent and additive
// quads blended as the driver blends them. Layout tests read the colours behind a text and the
// drawn shape of a sprite from it.
#pragma once
#include <cstdint>
#include <map>
#include <vector>

#include "frontend/fe_draw.h"
#include "graphics/surface.h"

struct MenuRgb {
  double r, g, b;  // 0-255
};

// WCAG 2 relative luminance of an sRGB colour (0 black to 1 white) and the contrast ratio of two
// luminances (1 to 21).
double menu_luminance(const MenuRgb &c);
double menu_contrast(double a, double b);

// The texels of a surface's top level, read once; opaque false where a colour-keyed surface is
// transparent.
struct MenuTexels {
  int width = 0, height = 0;
  std::vector<sColour> colour;
  std::vector<uint8_t> opaque;
  bool at(int u, int v, sColour *c = nullptr) const;
};
const MenuTexels &menu_texels(const sSurface *surface);
// Forgets the texels read (surfaces are freed between tests).
void menu_texels_forget();

class MenuPicture {
 public:
  // Takes the quads queued since the last fe_reset_quads.
  void take();
  // The quads drawn before quad `before` (an index into fe_quad_pool) that meet the pixels
  // [l, r) x [t, b), in drawing order, leaving out those for which skip is true.
  std::vector<int> under(int l, int t, int r, int b, int before, bool (*skip)(const sFeQuad &)) const;
  // The colour of pixel (x, y) laid from those quads.
  static MenuRgb colour_at(int x, int y, const std::vector<int> &quads);
  // The texel quad q draws at pixel (x, y) (modulated by its vertex colour); false when q
  // misses the pixel or the texel is keyed out. texels: those of q's sprite, when known.
  static bool texel_at(const sFeQuad &q, int x, int y, MenuRgb *out, const MenuTexels *texels = nullptr);

 private:
  std::vector<int> order_;  // quad indexes in drawing order
  std::vector<int> rank_;   // by quad index, its place in order_
};

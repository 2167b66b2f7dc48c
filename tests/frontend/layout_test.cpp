// The sample menus' layout in every language: every screen is drawn with each of its items
// selected (and in the states that add texts: the host's addresses, a question on each item
// that asks one, the quit box), and the texts the 2-D layer draws are checked against the
// screen's edges, against each other, against the items' and widgets' rectangles and against
// the face of their own item. The frame is rebuilt from the queued quads (menu_picture.h): the
// items' drawn shapes, rims included, must not lie on one another, a question's YES and NO must
// stand on the face of their item, no picture (the course panel's, the championship grid's
// marker) may lie on an item or under a text, and every text must reach TEXT_CONTRAST against
// the pixels behind it, a caption on its plate or bubble CAPTION_CONTRAST.
//
// With KV_FE_SHOTS naming a folder and a real window (run under xvfb-run with
// SDL_VIDEODRIVER=x11), MenuLayoutShots writes a picture of every screen of every language
// there instead (and of each room again with the network option set), for a person to look at.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <iomanip>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "frontend/fe_local.h"
#include "frontend/net/net.h"
#include "frontend/net/net_session.h"
#include "platform/plat_window.h"
#include "tests/frontend/fe_fixture.h"
#include "tests/frontend/menu_picture.h"
#include "tests/support/screen_read.h"

namespace {

struct Box {
  int l, t, r, b;  // right and bottom exclusive
  bool meets(const Box &o) const { return l < o.r && o.l < r && t < o.b && o.t < b; }
  bool holds(const Box &o) const { return o.l >= l && o.r <= r && o.t >= t && o.b <= b; }
};

struct Drawn {
  std::string text;
  Box box;
  int first_quad;  // its glyphs are the font quads queued from here on
};

std::vector<Drawn> drawn_texts;

void record(const char *text, int x, int y, int width) {
  if (text[0]) drawn_texts.push_back({text, {x, y, x + width, y + 16}, fe_quad_count});
}

int tank_shift(const sGuiScreen *s, const sGuiButton &b) {
  const int cls = vehicle_class >= 0 && vehicle_class <= 2 ? vehicle_class : 0;
  return b.tank && progress.special_tank[cls] && !s->two_player && s->kind != 14 ? 64 : 0;
}

std::string show(const Box &b) {
  std::ostringstream o;
  o << "(" << b.l << "," << b.t << ")-(" << b.r << "," << b.b << ")";
  return o.str();
}

// What one item covers on the screen: the badge of a tank item, the inner disc of a bubble,
// the flat plate of a plate item.
Box item_box(const sGuiScreen *s, const sGuiButton &b, int x, int y) {
  const int shift = tank_shift(s, b);
  const int cx = b.x + x, cy = b.y + y;
  if (b.tank) return {cx - 32 - shift, cy - 32, cx + 32 - shift, cy + 32};
  if (b.plate) return {cx - 64, cy - 24, cx + 64, cy + 24};
  return {cx - 54, cy - 54, cx + 54, cy + 54};
}

// What one widget covers: toggles, binding frames, bars and text fields.
bool widget_box(const sGuiWidget &w, int x, int y, Box *out) {
  const int cx = x + w.x, cy = y + w.y, L = cx - (w.width >> 1);
  switch (w.type) {
    case 1:
    case 2:
    case 3:
    case 8: *out = {L - 21, cy - 16, L + w.width + 21, cy + 16}; return true;
    case 4: *out = {cx - 58, cy - 16, cx + 59, cy + 16}; return true;
    case 5:
    case 10: *out = {cx - 43, cy - 24, cx + 43, cy + 24}; return true;
    default: return false;
  }
}

// The texts an item draws as its caption (each cut as the drawing cuts it).
bool is_caption_of(const sGuiButton &b, const std::string &t) {
  for (const char *c : {b.caption, b.caption2, b.caption3})
    if (c && t == std::string(c).substr(0, 16)) return true;
  return false;
}

// ---- drawn shapes ---------------------------------------------------------------------------
// One sprite as drawn: w x h texels from (u, v) laid one to one at (x, y), or a queued quad as
// the driver lays it (a stretched picture); an additive quad covers what it brightens.
struct Shape {
  const sSurface *sprite;
  int x, y, w, h, u, v;
  const sFeQuad *quad = nullptr;
  bool opaque(int px, int py) const {
    if (!sprite || px < x || py < y || px >= x + w || py >= y + h) return false;
    if (!quad) return menu_texels(sprite).at(u + px - x, v + py - y);
    MenuRgb c;
    if (!MenuPicture::texel_at(*quad, px, py, &c)) return false;
    return (quad->blend != 2 && quad->blend != 4) || std::max({c.r, c.g, c.b}) >= 16;
  }
};

Shape shape_of(const char *sprite, int x, int y, int w, int h, int u = 0, int v = 0) {
  const sTexture *t = fe_spr(sprite);
  return {t ? t->surface : nullptr, x, y, w, h, u, v};
}
Shape shape_of(const sTexture *t, int x, int y, int w, int h) {
  return {t ? t->surface : nullptr, x, y, w, h, 0, 0};
}
Shape shape_of(const sFeQuad &q) {
  const int l = q.vertices[0].x / 4, t = q.vertices[0].y / 4;
  return {q.surface, l, t, (q.vertices[2].x + 3) / 4 - l, (q.vertices[2].y + 3) / 4 - t, 0, 0, &q};
}

// The face of a plate or bubble, where its captions and a question's YES/NO belong: inside the
// rim, the colour of the sprite's topmost texel in its middle column (a ring of a bubble, the
// frame of a flat plate). A square sprite is round: its face is the disc around its middle
// that holds no rim texel. A flat one's face is the box of its texels other than the rim's.
struct Face {
  bool round = false, any = false;
  double cx = 0, cy = 0, r2 = 0;  // round: the middle (pixel coordinates) and the squared radius
  Box box{0, 0, 0, 0};            // flat
  bool holds(int px, int py) const {
    if (!any) return false;
    if (!round) return px >= box.l && px < box.r && py >= box.t && py < box.b;
    const double dx = px + 0.5 - cx, dy = py + 0.5 - cy;
    return dx * dx + dy * dy < r2;
  }
  bool holds(const Box &b) const {
    return holds(b.l, b.t) && holds(b.r - 1, b.t) && holds(b.l, b.b - 1) && holds(b.r - 1, b.b - 1);
  }
};

Face face_of(const Shape &s);
// The faces of shapes laid at (0, 0), read once per sprite and texel rectangle (forgotten with
// the sprites' texels).
std::map<std::tuple<const sSurface *, int, int, int, int>, Face> faces;
Face face_at_origin(const Shape &s) {
  const auto key = std::make_tuple(s.sprite, s.u, s.v, s.w, s.h);
  auto found = faces.find(key);
  if (found != faces.end()) return found->second;
  Shape origin = s;
  origin.x = origin.y = 0;
  return faces[key] = face_of(origin);
}
// The face of a shape where it is laid.
Face placed_face(const Shape &s) {
  Face f = face_at_origin(s);
  f.cx += s.x, f.cy += s.y;
  f.box = {f.box.l + s.x, f.box.t + s.y, f.box.r + s.x, f.box.b + s.y};
  return f;
}

Face face_of(const Shape &s) {
  Face f;
  if (!s.sprite) return f;
  const MenuTexels &t = menu_texels(s.sprite);
  sColour rim{}, c{};
  int top = 0;
  while (top < s.h && !t.at(s.u + s.w / 2, s.v + top, &rim)) top++;
  if (top == s.h) return f;
  auto same = [](const sColour &a, const sColour &b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
  };
  f.any = true;
  f.round = s.w == s.h;
  if (f.round) {
    f.cx = s.x + s.w / 2.0, f.cy = s.y + s.h / 2.0, f.r2 = 1e18;
    for (int j = 0; j < s.h; j++)
      for (int i = 0; i < s.w; i++)
        if (t.at(s.u + i, s.v + j, &c) && same(c, rim)) {
          const double dx = i + 0.5 - s.w / 2.0, dy = j + 0.5 - s.h / 2.0;
          f.r2 = std::min(f.r2, dx * dx + dy * dy);
        }
    return f;
  }
  f.box = {s.x + s.w, s.y + s.h, s.x, s.y};
  for (int j = 0; j < s.h; j++)
    for (int i = 0; i < s.w; i++)
      if (t.at(s.u + i, s.v + j, &c) && !same(c, rim)) {
        f.box.l = std::min(f.box.l, s.x + i), f.box.r = std::max(f.box.r, s.x + i + 1);
        f.box.t = std::min(f.box.t, s.y + j), f.box.b = std::max(f.box.b, s.y + j + 1);
      }
  return f;
}

// The plate or bubble an item is drawn on (the team or language badge of a tank or language
// item aside), as fe_draw_generic_screen places it; none for a disabled flat plate.
bool plate_of(const sGuiScreen *s, const sGuiButton &b, int x, int y, Shape *out) {
  if (!b.visible || b.kind > 2) return false;
  const int cx = b.x + x, cy = b.y + y;
  const bool clear = s->button_count && (s->buttons[0].tank || s->buttons[0].language);
  if (b.plate) {
    if (!b.enabled) return false;
    *out = shape_of("trek1", cx - 64, cy - 24, 128, 48);
  } else if (b.enabled) {
    *out = shape_of(clear ? "bubclear" : "bubble", cx - 64 - tank_shift(s, b), cy - 64, 128, 128);
  } else {
    *out = shape_of("gbubble", cx - 64, cy - 64, 128, 128);
  }
  return out->sprite != nullptr;
}

// Every shape an item draws: its plate and its badge.
std::vector<Shape> shapes_of(const sGuiScreen *s, const sGuiButton &b, int x, int y) {
  std::vector<Shape> out;
  Shape p;
  if (plate_of(s, b, x, y, &p)) out.push_back(p);
  if (!b.visible) return out;
  const int cx = b.x + x, cy = b.y + y;
  if (b.tank && s->buttons[0].tank)
    out.push_back(shape_of(fe_team_badge((b.tank - 1) % 5), cx - 32 - tank_shift(s, b), cy - 32, 64, 64));
  if (b.language && s->buttons[0].language)
    out.push_back(shape_of(fe_language_bubble(b.language), cx - 32, cy - 32, 64, 64));
  return out;
}

// The YES and NO of the question box standing on item b.
std::vector<Shape> question_shapes(const sGuiScreen *s, const sGuiButton &b, int x, int y) {
  static const char *const yes[4] = {"yes1", "yes2", "yes1", "yes3"};
  static const char *const no[4] = {"no2", "no1", "no3", "no1"};
  const uint32_t c = fe_confirm_choice < 4 ? fe_confirm_choice : 0;
  const int X = b.x + x - 64 - tank_shift(s, b), Y = b.y + y - 64;
  return {shape_of(yes[c], X, Y, 64, 64), shape_of(no[c], X + 64, Y, 64, 64)};
}

// ---- contrast -----------------------------------------------------------------------------------
// The luminance contrast (WCAG relative luminance) every menu text reaches against what is
// drawn behind it, on at least nine in ten of its glyph pixels (the rest may fall on a paper
// line or a highlight). The menus draw a selected caption white and any other black on the same
// plate dimmed to 72/128, a list's chosen line red among black lines on the paper, and the hint
// line white on the top bar's yellow: with those pairs no colour of plate or paper reaches the
// 3:1 asked of large text in both states (a plate at most 2.85:1, red and black on one paper
// 2.29:1, white on the bar 2.17:1), so the texts on the paper and the bar are held to 2:1, and
// the captions on the plates and bubbles, whose face is chosen for both of their colours, to
// 2.8:1.
constexpr double TEXT_CONTRAST = 2.0;
constexpr double CAPTION_CONTRAST = 2.8;
// The free pixels kept between the championship grid's marker, where it rests under its round,
// and every other round; and between the course panel's picture and the screen's sides.
constexpr int MARKER_CLEARANCE = 8;
constexpr int PICTURE_MARGIN = 16;
// The free pixels kept between an item's drawn shapes (a plate or bubble with its rim, a badge)
// and the screen's left and right sides (the settings screens' flat plates stand 6 pixels in).
constexpr int ITEM_MARGIN = 6;

bool is_glyph(const sFeQuad &q) {
  for (uint32_t f = 0; f < 3; f++)
    if (const sTexture *t = fe_font(f))
      if (q.surface == t->surface) return true;
  return false;
}

// How many of text d's drawn glyph pixels stand on a background that they do not contrast with
// by the ratio needed, of how many; the lowest ratio met.
struct Legibility {
  int pixels = 0, low = 0;
  double worst = 21;
};
std::map<std::string, Legibility> legibilities;  // forgotten with the sprites' texels
Legibility legibility(const MenuPicture &picture, size_t d, double needed) {
  Legibility out;
  const int end = d + 1 < drawn_texts.size() ? drawn_texts[d + 1].first_quad : fe_quad_count;
  int last = drawn_texts[d].first_quad;
  while (last < end && is_glyph(fe_quad_pool[last])) last++;
  if (last == drawn_texts[d].first_quad) return out;
  const Box &box = drawn_texts[d].box;
  const std::vector<int> behind =
      picture.under(box.l, box.t, box.r + 16, box.b, drawn_texts[d].first_quad, is_glyph);
  // A text drawn again alike over the same quads reads alike: measured once.
  std::ostringstream key;
  const sFeQuad &first = fe_quad_pool[drawn_texts[d].first_quad];
  key << needed << drawn_texts[d].text << show(box) << first.surface << ' '
      << int(first.vertices[0].colour.red) << ' ' << int(first.vertices[0].colour.green) << ' '
      << int(first.vertices[0].colour.blue);
  for (int i : behind) {
    const sFeQuad &q = fe_quad_pool[i];
    key << '|' << q.surface << ' ' << q.blend << ' ' << q.vertices[0].x << ' ' << q.vertices[0].y << ' '
        << q.vertices[2].x << ' ' << q.vertices[2].y << ' ' << q.vertices[0].u << ' ' << q.vertices[0].v
        << ' ' << int(q.vertices[0].colour.red) << ' ' << int(q.vertices[0].colour.green) << ' '
        << int(q.vertices[0].colour.blue) << ' ' << int(q.vertices[0].colour.alpha);
  }
  auto known = legibilities.find(key.str());
  if (known != legibilities.end()) return known->second;
  for (int g = drawn_texts[d].first_quad; g < last; g++) {
    const sFeQuad &q = fe_quad_pool[g];
    const MenuTexels &font = menu_texels(q.surface);
    const int l = q.vertices[0].x / 4, t = q.vertices[0].y / 4, r = (q.vertices[2].x + 3) / 4,
              b = (q.vertices[2].y + 3) / 4;
    for (int py = t; py < b; py++)
      for (int px = l; px < r; px++) {
        MenuRgb ink;
        if (!MenuPicture::texel_at(q, px, py, &ink, &font)) continue;
        const double ratio =
            menu_contrast(menu_luminance(ink), menu_luminance(MenuPicture::colour_at(px, py, behind)));
        out.pixels++;
        out.low += ratio < needed;
        out.worst = std::min(out.worst, ratio);
      }
  }
  return legibilities[key.str()] = out;
}

// Where the drawn shapes of the screen's items (plates, bubbles, badges, with their rims) and
// binding frames lie on one another; in FE_STATE_CONFIRM also where the question box's YES and
// NO leave the face of the item they stand on, or lie on another item or on the item's caption.
std::vector<std::string> overlap_faults(const sGuiScreen *s, int x, int y) {
  std::vector<std::string> out;
  struct Owner {
    std::string name;
    int item;  // -1 for a widget
    std::vector<Shape> shapes;
  };
  std::vector<Owner> owners;
  for (uint32_t i = 0; i < s->button_count; i++) {
    std::vector<Shape> shapes = shapes_of(s, s->buttons[i], x, y);
    if (!shapes.empty()) owners.push_back({"item " + std::to_string(i), int(i), shapes});
  }
  for (uint32_t j = 0; j < s->widget_count; j++) {
    const sGuiWidget &w = s->widgets[j];
    if (w.visible && (w.type == 5 || w.type == 10))
      owners.push_back({"binding frame " + std::to_string(j),
                        -1,
                        {shape_of("trek1", x + w.x - 43, y + w.y - 24, 86, 48, 0, 48)}});
  }
  // The pictures beside the items: the course panel's picture of the selected course as drawn,
  // and on a championship grid the marker under the selected round and on its way there along
  // the round's row (it comes in from the left edge).
  for (int q = 0; q < fe_quad_count; q++)
    for (int g = 0; g < 8; g++)
      if (const sTexture *t = fe_course_picture(g))
        if (fe_quad_pool[q].surface == t->surface) {
          const Shape p = shape_of(fe_quad_pool[q]);
          owners.push_back({"the course picture", -1, {p}});
          if (p.x < PICTURE_MARGIN || p.x + p.w > 640 - PICTURE_MARGIN)
            out.push_back("the course picture " + show({p.x, p.y, p.x + p.w, p.y + p.h}) + " within " +
                          std::to_string(PICTURE_MARGIN) + " pixels of the screen's side");
        }
  if (s->kind == 4 && fe_selection >= 0 && uint32_t(fe_selection) < s->button_count) {
    const sGuiButton &r = s->buttons[fe_selection];
    Owner marker{"the grid marker", -1, {}};
    for (int mx = -352; mx < r.x - 16; mx += 4)
      for (const char *sprite : {"tankside", "tsglow"})
        marker.shapes.push_back(shape_of(sprite, x + mx, y + r.y + 48, 32, 32));
    for (const char *sprite : {"tankside", "tsglow"})
      marker.shapes.push_back(shape_of(sprite, x + r.x - 16, y + r.y + 48, 32, 32));
    owners.push_back(marker);
  }
  // Which owner has drawn each pixel in this call (-1 none): an owner counts only when its
  // pixel carries this call's stamp.
  static std::vector<int> owner_at(size_t(640) * 480, -1);
  static std::vector<uint32_t> stamp_at(size_t(640) * 480, 0);
  static uint32_t stamp;
  stamp++;
  auto map = [](size_t i) -> int & {
    if (stamp_at[i] != stamp) stamp_at[i] = stamp, owner_at[i] = -1;
    return owner_at[i];
  };
  std::set<std::pair<int, int>> met;
  auto pixels = [](const Shape &sh, auto &&f) {
    for (int py = std::max(0, sh.y); py < std::min(480, sh.y + sh.h); py++)
      for (int px = std::max(0, sh.x); px < std::min(640, sh.x + sh.w); px++)
        if (sh.opaque(px, py)) f(px, py);
  };
  // Every item is drawn whole, clear of the screen's left and right sides: its drawn pixels are
  // looked at where the screen would cut them off too.
  for (const Owner &o : owners) {
    if (o.item < 0) continue;
    Box ink{100000, 100000, -100000, -100000};
    for (const Shape &sh : o.shapes)
      for (int py = sh.y; py < sh.y + sh.h; py++)
        for (int px = sh.x; px < sh.x + sh.w; px++)
          if (sh.opaque(px, py))
            ink = {std::min(ink.l, px), std::min(ink.t, py), std::max(ink.r, px + 1),
                   std::max(ink.b, py + 1)};
    if (ink.r >= 0 && (ink.l < ITEM_MARGIN || ink.r > 640 - ITEM_MARGIN || ink.b > 480))
      out.push_back(o.name + " drawn " + show(ink) + " within " + std::to_string(ITEM_MARGIN) +
                    " pixels of the screen's side or past its bottom");
  }
  // The resting marker keeps its distance from the rounds it does not belong to: the box of its
  // drawn pixels, widened by the clearance, holds no drawn pixel of theirs.
  if (s->kind == 4 && fe_selection >= 0 && uint32_t(fe_selection) < s->button_count) {
    const sGuiButton &r = s->buttons[fe_selection];
    Box ink{640, 480, -1, -1};
    for (const char *sprite : {"tankside", "tsglow"})
      pixels(shape_of(sprite, x + r.x - 16, y + r.y + 48, 32, 32), [&](int px, int py) {
        ink = {std::min(ink.l, px), std::min(ink.t, py), std::max(ink.r, px + 1), std::max(ink.b, py + 1)};
      });
    const Box near{ink.l - MARKER_CLEARANCE, ink.t - MARKER_CLEARANCE, ink.r + MARKER_CLEARANCE,
                   ink.b + MARKER_CLEARANCE};
    for (const Owner &o : owners) {
      if (o.item < 0 || o.item == fe_selection || ink.r < 0) continue;
      bool close = false;
      for (const Shape &sh : o.shapes)
        for (int py = std::max(near.t, sh.y); py < std::min(near.b, sh.y + sh.h) && !close; py++)
          for (int px = std::max(near.l, sh.x); px < std::min(near.r, sh.x + sh.w) && !close; px++)
            close = sh.opaque(px, py);
      if (close)
        out.push_back("the grid marker " + show(ink) + " within " + std::to_string(MARKER_CLEARANCE) +
                      " pixels of " + o.name);
    }
  }
  for (int o = 0; o < int(owners.size()); o++)
    for (const Shape &sh : owners[size_t(o)].shapes)
      pixels(sh, [&](int px, int py) {
        int &m = map(size_t(py) * 640 + size_t(px));
        if (m >= 0 && m != o && met.insert({m, o}).second)
          out.push_back(owners[size_t(m)].name + " and " + owners[size_t(o)].name + " overlap at (" +
                        std::to_string(px) + "," + std::to_string(py) + ")");
        m = o;
      });
  // No text on a picture as drawn (the marker where it rests): a text lies on the paper or on
  // its own plate.
  std::vector<Shape> pictures;
  for (int q = 0; q < fe_quad_count; q++) {
    const sFeQuad &f = fe_quad_pool[q];
    bool picture = false;
    for (int g = 0; g < 8; g++)
      if (const sTexture *t = fe_course_picture(g)) picture |= f.surface == t->surface;
    for (const char *sprite : {"tankside", "tsglow"})
      if (const sTexture *t = fe_spr(sprite)) picture |= f.surface == t->surface;
    if (picture) pictures.push_back(shape_of(f));
  }
  for (const Drawn &d : drawn_texts) {
    bool under = false;
    for (int py = std::max(0, d.box.t); py < std::min(480, d.box.b) && !under; py++)
      for (int px = std::max(0, d.box.l); px < std::min(640, d.box.r) && !under; px++)
        for (const Shape &p : pictures) under |= p.opaque(px, py);
    if (under) out.push_back("\"" + d.text + "\" " + show(d.box) + " over a picture");
  }
  if (fe_state != FE_STATE_CONFIRM || fe_selection < 0 || uint32_t(fe_selection) >= s->button_count)
    return out;
  const sGuiButton &b = s->buttons[fe_selection];
  int own = -1;
  for (int o = 0; o < int(owners.size()); o++)
    if (owners[size_t(o)].item == fe_selection) own = o;
  Shape p;
  const Face face = plate_of(s, b, x, y, &p) ? placed_face(p) : Face{};
  std::vector<Box> captions;
  for (const Drawn &d : drawn_texts)
    if (is_caption_of(b, d.text)) captions.push_back(d.box);
  std::set<std::string> said;
  auto fault = [&](const std::string &f) {
    if (said.insert(f).second) out.push_back("the question's YES/NO " + f);
  };
  for (const Shape &sh : question_shapes(s, b, x, y))
    pixels(sh, [&](int px, int py) {
      const int m = map(size_t(py) * 640 + size_t(px));
      if (m >= 0 && m != own) fault("over " + owners[size_t(m)].name);
      if (m == own && !face.holds(px, py)) fault("over the rim of its item");
      for (const Box &c : captions)
        if (c.meets({px, py, px + 1, py + 1})) fault("over its item's caption");
    });
  return out;
}

// The faults of one drawn frame of screen s (origin x, y), one line each. With overlaps set the
// items' drawn shapes are checked against each other too, and in FE_STATE_CONFIRM the question
// box on the selected item against them.
std::vector<std::string> faults_of(const sGuiScreen *s, int x, int y, bool overlaps = true) {
  std::vector<std::string> out;
  const Box screen{0, 0, 640, 480}, bar_text{256, 0, 640, 64};
  struct Owned {
    Box box;
    const sGuiButton *item;
    Face face;
  };
  std::vector<Owned> items;
  for (uint32_t i = 0; i < s->button_count; i++) {
    const sGuiButton &b = s->buttons[i];
    if (!(b.visible && (b.kind <= 2 || b.caption))) continue;
    Shape p;
    items.push_back({item_box(s, b, x, y), &b, plate_of(s, b, x, y, &p) ? placed_face(p) : Face{}});
  }
  std::vector<Box> widgets;
  for (uint32_t j = 0; j < s->widget_count; j++) {
    Box w;
    if (s->widgets[j].visible && widget_box(s->widgets[j], x, y, &w)) widgets.push_back(w);
  }
  const Box below_bar{0, 64, 640, 480};
  for (size_t i = 0; i < items.size(); i++) {
    if (!below_bar.holds(items[i].box))
      out.push_back("item " + show(items[i].box) + " past the screen's edge");
    for (size_t k = i + 1; k < items.size(); k++)
      if (items[i].box.meets(items[k].box))
        out.push_back("items overlap: " + show(items[i].box) + " " + show(items[k].box));
    for (const Box &w : widgets)
      if (items[i].box.meets(w)) out.push_back("item " + show(items[i].box) + " over widget " + show(w));
  }
  MenuPicture picture;
  picture.take();
  for (size_t i = 0; i < drawn_texts.size(); i++) {
    const Drawn &d = drawn_texts[i];
    const std::string name = "\"" + d.text + "\" " + show(d.box);
    if (!screen.holds(d.box)) out.push_back(name + " past the screen's edge");
    for (unsigned char ch : d.text)
      if (!fe_cmap[ch].present)
        out.push_back(name + " has a letter the menu font lacks: " + std::to_string(ch));
    if (d.box.t < 64 && !bar_text.holds(d.box)) out.push_back(name + " over the top bar's logo");
    for (size_t k = i + 1; k < drawn_texts.size(); k++)
      if (d.box.meets(drawn_texts[k].box)) out.push_back(name + " over \"" + drawn_texts[k].text + "\"");
    bool own = false;
    double needed = TEXT_CONTRAST;
    for (const Owned &o : items) {
      if (is_caption_of(*o.item, d.text) && o.box.meets(d.box)) {
        own = true;
        if (o.face.any) needed = CAPTION_CONTRAST;
        if (o.face.any ? !o.face.holds(d.box) : !o.box.holds(d.box))
          out.push_back(name + " outside the face of its item " + show(o.box));
      }
    }
    if (!own)
      for (const Owned &o : items)
        if (o.box.meets(d.box)) out.push_back(name + " over an item " + show(o.box));
    for (const Box &w : widgets)
      if (w.meets(d.box) && !w.holds(d.box)) out.push_back(name + " across a widget " + show(w));
    const Legibility l = legibility(picture, i, needed);
    if (l.low * 10 > l.pixels) {
      std::ostringstream o;
      o << name << " hard to read: " << l.low << " of " << l.pixels << " pixels under " << needed
        << ":1 (down to " << std::fixed << std::setprecision(2) << l.worst << ":1)";
      out.push_back(o.str());
    }
  }
  if (overlaps) {
    for (const std::string &f : overlap_faults(s, x, y)) out.push_back(f);
  }
  return out;
}

// Every unlock, so that every item is shown and can be selected.
void unlock_everything() {
  progress.highest_class = 2;
  for (int c = 0; c < 3; c++) progress.special_tank[c] = 1, progress.courses_unlocked[c] = 5;
  progress.awards = 0x7FFF;
  // Every round of a championship played, so that a question may stand on any of them.
  championship_race_count = 5;
  for (int c = 0; c < 3; c++)
    for (int k = 0; k < BEST_COURSES; k++) {
      progress.race[c][k][0] = {299999, {'W', 'W', 'W'}, 5};
      progress.lap[c][k][0] = {99999, {'W', 'W', 'W'}, 5};
    }
}

// A host with a TCP/IP connection and two addresses, as the host screen shows them.
void tcpip_host() {
  net_connection_count = 1;
  net_connections[0].provider = NET_PROVIDER_TCPIP;
  std::snprintf(net_connections[0].name, sizeof net_connections[0].name, "%s", "Internet TCP/IP (UDP)");
  fe_connection = 0;
  std::snprintf(net_host_name, sizeof net_host_name, "%s", "kravolt-host.local");
  const uint8_t a[2][4] = {{192, 168, 100, 200}, {10, 100, 200, 250}};
  for (int i = 0; i < 2; i++)
    for (int k = 0; k < 4; k++) net_host_addresses[i][k] = a[i][k];
  net_host_address_count = 1;
}

// Three games found by a player looking for one; a list box of games shows the second.
void games_found() {
  net_session_count = 3;
  const char *names[3] = {"kravolt-host", "Sunday race", "Arena night"};
  for (int i = 0; i < 3; i++)
    std::snprintf(net_sessions[i].name, sizeof net_sessions[i].name, "%s", names[i]);
}
void show_second_game(sGuiScreen *s) {
  for (uint32_t j = 0; j < s->widget_count; j++)
    if (s->widgets[j].type == 9 && s->widgets[j].source == 12) s->widgets[j].value = 1;
}

// The question an item asks in the yes/no box over it when chosen (null: none): leaving a
// championship from its grid, loading or saving the settings, the power-ups of a game mode.
const char *question_of(const sGuiScreen *s, const sGuiButton &b) {
  if (s->kind == 4) return gui_text(28);
  if (b.action == 1 || b.action == 2) return gui_text(27);
  if (b.kind == 1 && (b.action == 13 || b.action == 14 || b.action == 17 || b.action == 18))
    return gui_text(167);
  return nullptr;
}

// Draws screen i with selection sel (and picks sel, sel + 1 on a two-player screen).
void draw_screen(int i, int sel) {
  fe_screen = i;
  fe_view_at(i);
  fe_selection = sel;
  fe_pick_1 = sel;
  fe_pick_2 = sel + 1 < int(gui_screens[i].button_count) ? sel + 1 : 0;
  drawn_texts.clear();
  // A whole period of the glow's pulse and of the blinking: every frame is drawn alike.
  game_frame_ms = 1024;
  fe_render();
}

// On a championship grid, the marker resting under round sel, where the podium leaves it.
void rest_grid_marker(const sGuiScreen *s, int sel) {
  if (s->kind != 4 || sel < 0 || uint32_t(sel) >= s->button_count) return;
  fe_marker_x = fe_marker_target_x = s->buttons[sel].x - 16;
  fe_marker_y = fe_marker_target_y = s->buttons[sel].y + 48;
}

bool has_course_panel(const sGuiScreen *s) {
  for (uint32_t j = 0; j < s->widget_count; j++)
    if (s->widgets[j].type == 7) return true;
  return false;
}

// Where fe_draw_screen puts screen i when it is the current one.
void origin_of(int i, int *x, int *y) {
  const sGuiScreen *s = &gui_screens[i];
  *x = 640 * s->grid_x - fe_view_x + 320;
  *y = 416 * s->grid_y - fe_view_y + 272;
  if (fe_state == FE_STATE_QUIT_CONFIRM) *x = 320, *y = 272;
  if (s->centre) {
    int dx, dy;
    fe_screen_centre(s, &dx, &dy);
    *x -= dx, *y -= dy;
  }
}

struct LayoutTest : FeTest {
  void TearDown() override {
    fe_text_hook = nullptr;
    net_session_count = 0;
    menu_texels_forget();
    faces.clear();
    legibilities.clear();
    FeTest::TearDown();
  }
};

TEST_F(LayoutTest, NoFaultOnAnyScreenInAnyLanguage) {
  unlock_everything();
  tcpip_host();
  games_found();
  fe_text_hook = record;
  std::vector<std::string> faults;
  for (int lang = 1; lang <= 5; lang++) {
    language = lang;
    load_gui_file();
    load_cmap();
    for (int i = 0; i < gui_screen_count; i++) {
      sGuiScreen *s = &gui_screens[i];
      // The states a screen is seen in: the menu, a question over each item that asks one, and
      // the quit box over the quit screen.
      std::vector<int> states = {FE_STATE_MENU};
      for (uint32_t k = 0; k < s->button_count; k++)
        if (question_of(s, s->buttons[k])) {
          states.push_back(FE_STATE_CONFIRM);
          break;
        }
      if (i == fe_quit_screen) states = {FE_STATE_QUIT_CONFIRM};
      for (int state : states) {
        fe_state = state;
        fe_confirm_choice = 1;
        // A class screen's courses are checked against its class's order: the first class
        // whose order holds them all.
        for (vehicle_class = 0; vehicle_class < 2; vehicle_class++)
          if (fatal_text_of([&] { fe_item_states(s); }).empty()) break;
        fe_item_states(s);
        show_second_game(s);
        bool first = true;
        for (int sel = 0; sel < int(s->button_count) || sel == 0; sel++) {
          if (s->button_count && !(s->buttons[sel].enabled && s->buttons[sel].visible)) continue;
          if (state == FE_STATE_CONFIRM && !(fe_confirm_text = question_of(s, s->buttons[sel]))) continue;
          if (state == FE_STATE_QUIT_CONFIRM) fe_quit_choice = uint32_t(sel);
          rest_grid_marker(s, sel);
          draw_screen(i, s->button_count ? sel : -1);
          int x, y;
          origin_of(i, &x, &y);
          // The items' shapes do not move with the selection: checked once, and on every
          // question; the course panel's picture and the grid's marker do, checked on every
          // selection.
          const bool pictures = s->kind == 4 || has_course_panel(s);
          for (const std::string &f : faults_of(s, x, y, first || pictures || state == FE_STATE_CONFIRM)) {
            std::ostringstream o;
            o << "language " << lang << " screen " << i << " (kind " << s->kind << ") state " << state
              << " item " << sel << ": " << f;
            faults.push_back(o.str());
          }
          first = false;
        }
      }
    }
  }
  fe_state = FE_STATE_MENU;
  std::string all;
  for (const std::string &f : faults) all += f + "\n";
  EXPECT_TRUE(faults.empty()) << faults.size() << " faults:\n" << all;
}

// The check itself finds each kind of fault in a small menu of its own.
TEST_F(LayoutTest, TheCheckSeesEachKindOfFault) {
  struct Case {
    const char *what;
    int x, y, plate;
    const char *caption;  // '|' between its lines
    int second;           // a second item at (0, 0): 0 none, 1 a flat plate, 2 a bubble
    bool question;        // the first item asks a question
    bool fault;
  };
  // A second line 100 to 108 pixels wide: inside the square around a bubble's face, past its
  // round edge.
  const char *wide_second = "OK|ABCDEFGHIJ";
  const Case cases[] = {
      {"a short caption inside its plate", 0, 0, 1, "OK", 0, false, false},
      {"a caption wider than its plate", 0, 0, 1, "A VERY LONG CAPTION", 0, false, true},
      {"a caption wider than its bubble", 0, 0, 0, "MITWIRKENDE!", 0, false, true},
      {"a second line into its bubble's rim", 0, 0, 0, wide_second, 0, false, true},
      {"an item past the right edge", 300, 0, 1, "EDGE", 0, false, true},
      {"a bubble's rim at the right edge", 256, 0, 0, "EDGE", 0, false, true},
      {"a bubble clear of the right edge", 240, 0, 0, "EDGE", 0, false, false},
      {"two items on one another", 40, 0, 1, "TWO", 1, false, true},
      {"two items apart", 200, 0, 1, "TWO", 1, false, false},
      {"two bubbles whose rims meet", 116, 0, 0, "A", 2, false, true},
      {"two bubbles apart", 130, 0, 0, "A", 2, false, false},
      {"a question over a bubble's first of three lines", 0, 60, 0, "ONE|TWO|THREE", 0, true, true},
      {"a question over a bubble of one line", 0, 60, 0, "ONE", 0, true, false},
      {"a letter the menu font lacks", 0, 0, 1, "A\x81", 0, false, true},
  };
  fe_text_hook = record;
  for (const Case &c : cases) {
    sample_gui g = small_gui(1);
    std::vector<std::string> lines(1);
    for (const char *p = c.caption; *p; p++)
      if (*p == '|')
        lines.emplace_back();
      else
        lines.back() += *p;
    g.texts[30] = sample_gui_text(lines);
    g.texts[31] = sample_gui_text({"X"});
    sample_gui_button &a = add_item(g, c.x, c.y);
    a.caption = 31, a.plate = uint8_t(c.plate), a.enabled = a.visible = 1;
    if (lines.size() > 1) a.line2 = uint32_t(lines[0].size() + 1);
    if (lines.size() > 2) a.line3 = uint32_t(lines[0].size() + lines[1].size() + 2);
    if (c.second) {
      sample_gui_button &b = add_item(g, 0, 0);
      b.caption = 32, b.plate = c.second == 1, b.enabled = b.visible = 1;
    }
    load_gui(g);
    if (c.caption == wide_second) {
      const int w = fe_text_width(gui_screens[0].buttons[0].caption2);
      ASSERT_TRUE(w >= 100 && w <= 108) << w;
    }
    fe_state = c.question ? FE_STATE_CONFIRM : FE_STATE_MENU;
    fe_confirm_text = "SURE?";
    fe_confirm_choice = 1;
    fe_item_states(&gui_screens[0]);
    draw_screen(0, 0);
    int x, y;
    origin_of(0, &x, &y);
    const std::vector<std::string> f = faults_of(&gui_screens[0], x, y);
    EXPECT_EQ(!f.empty(), c.fault) << c.what << (f.empty() ? "" : ": " + f[0]);
  }
  fe_state = FE_STATE_MENU;
}

// The check sees a picture on an item: the course panel's picture of the selected course, and
// the championship grid's marker where it rests under the selected round or on its way there.
TEST_F(LayoutTest, TheCheckSeesAPictureOnAnItem) {
  struct Item {
    int x, y;
  };
  struct Case {
    const char *what;
    uint32_t kind;  // 0 a course screen (bubbles), 4 a championship grid (flat plates)
    std::vector<Item> items;
    int panel_y;  // the course panel's widget (0 none)
    int selected;
    bool fault;
    int panel_x = 0;
  };
  // A row whose plates' rim stands a few pixels below the resting marker of the row above.
  constexpr int NEAR_ROW = 0;
  const Case cases[] = {
      {"a course picture below its item", 0, {{0, -100}}, 100, 0, false},
      {"a course picture on its item", 0, {{0, -100}}, -40, 0, true},
      {"a marker under its round, clear of the next row", 4, {{-200, -100}, {-200, 100}}, 0, 0, false},
      {"a marker under its round, on the next row's item", 4, {{-200, -100}, {-200, -40}}, 0, 0, true},
      {"a marker on its way below a row", 4, {{-200, -100}, {0, -100}}, 0, 1, false},
      {"a marker on its way across an item", 4, {{-200, -40}, {0, -100}}, 0, 1, true},
      {"a marker under its round, just above the next row's item",
       4,
       {{-200, -100}, {-200, NEAR_ROW}},
       0,
       0,
       true},
      {"a course picture at the screen's side", 0, {{0, -100}}, 100, 0, true, -76},
  };
  championship_race_count = 5;
  fe_text_hook = record;
  for (const Case &c : cases) {
    sample_gui g = small_gui(1);
    g.screens[0].kind = c.kind;
    for (const Item &it : c.items) {
      sample_gui_button &b = add_item(g, it.x, it.y);
      b.course = "england";
      b.plate = c.kind == 4;
    }
    if (c.panel_y) {
      sample_gui_widget &panel = add_widget(g, 7);
      panel.x = int16_t(c.panel_x), panel.y = int16_t(c.panel_y);
    }
    load_gui(g);
    fe_state = FE_STATE_MENU;
    fe_item_states(&gui_screens[0]);
    rest_grid_marker(&gui_screens[0], c.selected);
    draw_screen(0, c.selected);
    int x, y;
    origin_of(0, &x, &y);
    std::vector<std::string> f;
    for (const std::string &fault : faults_of(&gui_screens[0], x, y))
      if (fault.find("picture") != std::string::npos || fault.find("marker") != std::string::npos)
        f.push_back(fault);
    EXPECT_EQ(!f.empty(), c.fault) << c.what << (f.empty() ? "" : ": " + f[0]);
  }
  championship_race_count = 0;
}

// A caption on its plate is held to the plates' contrast, a text on the paper to the texts':
// black "READ ME" on a background between the two ratios is a fault only as a caption.
TEST_F(LayoutTest, ACaptionOnItsPlateNeedsMoreContrastThanATextOnThePaper) {
  sample_gui g = small_gui(1);
  g.texts[30] = sample_gui_text({"READ ME"});
  sample_gui_button &b = add_item(g, 0, 0);
  b.caption = 31, b.plate = 1;
  load_gui(g);
  fe_item_states(&gui_screens[0]);
  const int w = fe_text_width("READ ME");
  struct Case {
    const char *what;
    int grey;  // the background, grey: black on 78 reaches 2.5:1, on 110 4.1:1
    int x, y;  // where the text is drawn, relative to the screen's origin
    bool fault;
  };
  const Case cases[] = {
      {"a caption at 2.5:1", 78, -(w >> 1), -6, true},
      {"a caption at 4.1:1", 110, -(w >> 1), -6, false},
      {"a text on the paper at 2.5:1", 78, 100, 150, false},
  };
  fe_text_hook = record;
  for (const Case &c : cases) {
    fe_reset_quads();
    drawn_texts.clear();
    fe_layer = 5;
    fe_draw_flat_quad(0, 0, 640, 480, c.grey, c.grey, c.grey);
    fe_layer = 2;
    fe_draw_text("READ ME", 320 + c.x, 272 + c.y, 0, 0, 0);
    std::vector<std::string> f;
    for (const std::string &fault : faults_of(&gui_screens[0], 320, 272, false))
      if (fault.find("hard to read") != std::string::npos) f.push_back(fault);
    EXPECT_EQ(!f.empty(), c.fault) << c.what << (f.empty() ? "" : ": " + f[0]);
  }
}

// The contrast check reads the colour behind every glyph: a text over a flat background of its
// own, in the menu font.
TEST_F(LayoutTest, TheContrastCheckReadsTheColourBehindEachText) {
  struct Case {
    const char *what;
    int ink;      // the text's colour as the menus pass it (128 full): 0 white, 1 black, 2 red
    int r, g, b;  // the background
    bool fault;
  };
  const Case cases[] = {
      {"white on cream", 0, 230, 225, 200, true},       {"white on dark blue", 0, 50, 70, 100, false},
      {"red on mid blue", 2, 62, 84, 112, true},        {"red on dark blue", 2, 50, 70, 100, false},
      {"black on mid grey", 1, 150, 150, 150, false},   {"black on dark green", 1, 10, 40, 10, true},
      {"white on pale orange", 0, 250, 200, 120, true},
  };
  static const int inks[3][3] = {{128, 128, 128}, {0, 0, 0}, {128, 0, 0}};
  fe_text_hook = record;
  gui_screens[0].button_count = gui_screens[0].widget_count = 0;
  for (const Case &c : cases) {
    fe_reset_quads();
    drawn_texts.clear();
    fe_layer = 5;
    fe_draw_flat_quad(0, 0, 640, 480, c.r, c.g, c.b);
    fe_layer = 2;
    const int *k = inks[c.ink];
    fe_draw_text("READ ME", 300, 200, k[0], k[1], k[2]);
    const std::vector<std::string> f = faults_of(&gui_screens[0], 320, 272, false);
    EXPECT_EQ(!f.empty(), c.fault) << c.what << (f.empty() ? "" : ": " + f[0]);
  }
}

// Whether text holds word as a word of its own (lower case as given: "Retour" is a key).
bool names_word(const std::string &text, const std::string &word) {
  auto letter = [](unsigned char c) { return std::isalpha(c) || c >= 0xC0; };
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
    const size_t end = at + word.size();
    if ((at == 0 || !letter(uint8_t(text[at - 1]))) && (end == text.size() || !letter(uint8_t(text[end]))))
      return true;
  }
  return false;
}

// The hints of the top bar (its hint line and the notice over it) tell one way back: two hints
// that both say how to go back may name two keys for it.
TEST_F(LayoutTest, TheTopBarTellsOneWayBack) {
  // "back" in each language, as the hints say it.
  const char *back[5] = {"back", "retour", "zur\374ck", "volver", "indietro"};
  unlock_everything();
  fe_text_hook = record;
  std::vector<std::string> faults;
  for (int lang = 1; lang <= 5; lang++) {
    language = lang;
    load_gui_file();
    load_cmap();
    for (int i = 0; i < gui_screen_count; i++) {
      const uint32_t kind = gui_screens[i].kind;
      // Session screens ask the network for their players on every pass.
      if (kind == 14 || kind == 15 || kind == 21) continue;
      fe_state = FE_STATE_MENU;
      for (vehicle_class = 0; vehicle_class < 2; vehicle_class++)
        if (fatal_text_of([&] { fe_item_states(&gui_screens[i]); }).empty()) break;
      fe_screen = i;
      fe_view_at(i);
      fe_selection = gui_screens[i].button_count ? 0 : -1;
      fe_widget = -1;
      fe_notice[0] = 0;
      // One pass as the game runs it: the tick sets the notice, the next frame draws it.
      game_frame_ms = 20;
      const std::string fatal = fatal_text_of([] { fe_tick(); });
      ASSERT_EQ(fatal, "") << "screen " << i;
      if (fe_screen != i || fe_state != FE_STATE_MENU) continue;
      drawn_texts.clear();
      fe_render();
      std::vector<std::string> told;
      for (const Drawn &d : drawn_texts) {
        if (d.box.t >= 64) continue;
        if (names_word(d.text, back[lang - 1])) told.push_back(d.text);
      }
      if (told.size() > 1)
        faults.push_back("language " + std::to_string(lang) + " screen " + std::to_string(i) + ": \"" +
                         told[0] + "\" and \"" + told[1] + "\"");
    }
  }
  std::string all;
  for (const std::string &f : faults) all += f + "\n";
  EXPECT_TRUE(faults.empty()) << faults.size() << " screens:\n" << all;
}

// A course picture's title stands out from the sky it is drawn on: every texel of the title band
// that is not sky reaches the menu texts' contrast with the sky (the first texel of the picture's
// left edge; rows above it may be clear).
TEST_F(LayoutTest, CoursePictureTitlesStandOutFromTheirSky) {
  for (const char *name :
       {"engcrop1", "mexcrop", "swacrop1", "eastcrop", "themcrop", "biocrop", "moncrop", "circrop"}) {
    const sTexture *t = fe_spr(name);
    ASSERT_TRUE(t && t->surface) << name;
    const MenuTexels &p = menu_texels(t->surface);
    sColour sky{}, c{};
    int top = 0;
    while (top < p.height / 2 && !p.at(0, top, &sky)) top++;
    ASSERT_LT(top, p.height / 2) << name << ": no sky";
    const double sky_l = menu_luminance({double(sky.red), double(sky.green), double(sky.blue)});
    int title = 0, low = 0;
    for (int v = 0; v < p.height / 2; v++)
      for (int u = 0; u < p.width; u++) {
        if (!p.at(u, v, &c) || (c.red == sky.red && c.green == sky.green && c.blue == sky.blue)) continue;
        title++;
        low += menu_contrast(menu_luminance({double(c.red), double(c.green), double(c.blue)}), sky_l) <
               TEXT_CONTRAST;
      }
    EXPECT_GT(title, 100) << name << ": no title";
    EXPECT_EQ(low, 0) << name << ": " << low << " of " << title << " title texels under " << TEXT_CONTRAST
                      << ":1";
  }
}

// Every paper style carries the menus' white, black and red texts: most of each style's texels
// reach the contrast with all three.
TEST_F(LayoutTest, EveryPaperCarriesWhiteBlackAndRedTexts) {
  const MenuRgb inks[3] = {{255, 255, 255}, {0, 0, 0}, {255, 0, 0}};
  for (int style = 0; style < 6; style++) {
    fe_paper_style = style;
    fe_load_paper();
    menu_texels_forget();
    for (int q = 0; q < 4; q++) {
      const sTexture *t = fe_paper_tiles[q];
      ASSERT_TRUE(t && t->surface) << fe_paper_styles[style][q];
      const MenuTexels &p = menu_texels(t->surface);
      int all = 0, low[3] = {0, 0, 0};
      sColour c{};
      for (int v = 0; v < p.height; v++)
        for (int u = 0; u < p.width; u++) {
          if (!p.at(u, v, &c)) continue;
          all++;
          const double l = menu_luminance({double(c.red), double(c.green), double(c.blue)});
          for (int k = 0; k < 3; k++) low[k] += menu_contrast(menu_luminance(inks[k]), l) < TEXT_CONTRAST;
        }
      for (int k = 0; k < 3; k++)
        EXPECT_LE(low[k] * 10, all) << fe_paper_styles[style][q] << " ink " << k << ": " << low[k] << " of "
                                    << all;
    }
  }
  fe_paper_style = 0;
  fe_load_paper();
  menu_texels_forget();
}

// A player who has opened nothing, with no connection, no game found and no second player, sees
// the courses and classes not yet open, the network choices and the room's START greyed: each of
// those items keeps its caption on the grey plate's face, on every screen in every language.
TEST_F(LayoutTest, GreyPlatesHoldTheirCaptions) {
  progress = {};
  const int connections = net_connection_count;
  net_connection_count = 0;
  net_session_count = 0;
  fe_text_hook = record;
  std::vector<std::string> faults;
  int greyed = 0;
  for (int lang = 1; lang <= 5; lang++) {
    language = lang;
    load_gui_file();
    load_cmap();
    for (int i = 0; i < gui_screen_count; i++) {
      sGuiScreen *s = &gui_screens[i];
      fe_state = FE_STATE_MENU;
      for (vehicle_class = 0; vehicle_class < 2; vehicle_class++)
        if (fatal_text_of([&] { fe_item_states(s); }).empty()) break;
      fe_item_states(s);
      draw_screen(i, s->button_count ? 0 : -1);
      int x, y;
      origin_of(i, &x, &y);
      for (uint32_t k = 0; k < s->button_count; k++) {
        const sGuiButton &b = s->buttons[k];
        Shape p;
        if (b.enabled || !plate_of(s, b, x, y, &p)) continue;
        greyed++;
        const Face face = placed_face(p);
        const Box item = item_box(s, b, x, y);
        for (const Drawn &d : drawn_texts)
          if (is_caption_of(b, d.text) && item.meets(d.box) && !face.holds(d.box))
            faults.push_back("language " + std::to_string(lang) + " screen " + std::to_string(i) + " item " +
                             std::to_string(k) + ": \"" + d.text + "\" " + show(d.box) +
                             " off its grey plate");
      }
    }
  }
  net_connection_count = connections;
  EXPECT_GT(greyed, 50);
  std::string all;
  for (const std::string &f : faults) all += f + "\n";
  EXPECT_TRUE(faults.empty()) << faults.size() << " faults:\n" << all;
}

// A course not yet open in the class shows as a grey bubble on the course screens; an open one
// as a bubble plate; whatever the progress, every course of the class stays shown.
TEST_F(LayoutTest, LockedCoursesShowGreyOnTheCourseScreens) {
  struct Case {
    int vehicle_class, unlocked;
  };
  const Case cases[] = {{0, 0}, {0, 1}, {1, 2}, {2, 5}};
  for (const Case &c : cases) {
    SCOPED_TRACE(::testing::Message() << "class " << c.vehicle_class << " unlocked " << c.unlocked);
    progress = {};
    progress.highest_class = 2;
    progress.courses_unlocked[c.vehicle_class] = c.unlocked;
    vehicle_class = c.vehicle_class;
    // The course screen of the class: the one whose first course item is the class's first.
    int screen = -1;
    for (int i = 0; i < gui_screen_count && screen < 0; i++) {
      const sGuiScreen &s = gui_screens[i];
      if (s.kind != 0 || !s.button_count || !s.buttons[0].course[0]) continue;
      if (std::string(s.buttons[0].course, strnlen(s.buttons[0].course, 8)) ==
          course_table[course_order[c.vehicle_class][0]])
        screen = i;
    }
    ASSERT_GE(screen, 0);
    sGuiScreen *s = &gui_screens[screen];
    fe_state = FE_STATE_MENU;
    fe_item_states(s);
    draw_screen(screen, 0);
    int x, y;
    origin_of(screen, &x, &y);
    const sSurface *grey = fe_spr("gbubble")->surface, *open = fe_spr("bubble")->surface;
    for (uint32_t k = 0; k < s->button_count; k++) {
      const sGuiButton &b = s->buttons[k];
      const bool locked = int(k) > c.unlocked;
      ASSERT_TRUE(b.visible) << k;
      EXPECT_EQ(b.enabled, locked ? 0 : 1) << k;
      int greys = 0, opens = 0;
      for (int q = 0; q < fe_quad_count; q++) {
        const sFeQuad &f = fe_quad_pool[q];
        if (f.vertices[0].x != 4 * (b.x + x - 64) || f.vertices[0].y != 4 * (b.y + y - 64)) continue;
        greys += f.surface == grey;
        opens += f.surface == open;
      }
      EXPECT_EQ(greys, locked ? 1 : 0) << "course item " << k;
      EXPECT_EQ(opens, locked ? 0 : 1) << "course item " << k;
    }
  }
}

// ---- pictures for a person ------------------------------------------------------------------
TEST(MenuLayoutShots, EveryScreenOfEveryLanguage) {
  const char *dir = std::getenv("KV_FE_SHOTS");
  if (!dir) GTEST_SKIP() << "pictures for a person: KV_FE_SHOTS names their folder";
  fatal_trap_install();
  pool_init();
  ASSERT_TRUE(plat_video_init());
  ff_init();
  app_screen_config = {GFX_SCREEN_D3D, 640, 480, 16, GFX_CFG_HARDWARE, 0, 0, 0, {}};
  app_create_window();
  app_active = 1;
  sScreenConfig config = app_screen_config;
  ASSERT_TRUE(gfx_setup(&config));
  app_frontend_mode = 1;
  app_display_options();
  fix_set_viewport(0, 639, 0, 479);
  reset_draw_lists();
  ff_cwd_dir = ff_add_base_dir(KV_SAMPLE_DIR, nullptr);
  ff_data_root = ff_open_root("data", ff_cwd_dir);
  input_init();
  controls_init();
  language = 1;
  enter_front_end();
  unlock_everything();
  tcpip_host();
  games_found();
  for (int lang = 1; lang <= 5; lang++) {
    language = lang;
    load_gui_file();
    load_cmap();
    load_credits();  // as a change of language reads them again
    for (int i = 0; i < gui_screen_count; i++) {
      sGuiScreen *s = &gui_screens[i];
      fe_state = i == fe_quit_screen ? FE_STATE_QUIT_CONFIRM : FE_STATE_MENU;
      for (vehicle_class = 0; vehicle_class < 2; vehicle_class++)
        if (fatal_text_of([&] { fe_item_states(s); }).empty()) break;
      fe_item_states(s);
      show_second_game(s);
      fe_screen = i;
      fe_view_at(i);
      fe_selection = fe_pick_1 = 0;
      fe_pick_2 = s->button_count > 1 ? 1 : 0;
      if (!s->button_count) fe_selection = -1;
      rest_grid_marker(s, 0);
      for (int k = 0; k < 2; k++) {
        game_frame_ms = 20;
        render_custom_frame();
        gfx_end_frame();
        app_pump_messages();
      }
      char name[64];
      std::snprintf(name, sizeof name, "/menu-%d-%02d.ppm", lang, i);
      screen_write_ppm(dir + std::string(name));
      // A room's line of the session's settings with the network option set too.
      if (s->kind == 14) {
        net_option_flag = 1;
        for (int k = 0; k < 2; k++) {
          game_frame_ms = 20;
          render_custom_frame();
          gfx_end_frame();
          app_pump_messages();
        }
        net_option_flag = 0;
        std::snprintf(name, sizeof name, "/menu-%d-%02d-option.ppm", lang, i);
        screen_write_ppm(dir + std::string(name));
      }
      // The questions the screen's items ask, each over its own item.
      for (uint32_t k = 0; k < s->button_count; k++) {
        const char *question = question_of(s, s->buttons[k]);
        if (!question || !s->buttons[k].visible || !s->buttons[k].enabled) continue;
        fe_state = FE_STATE_CONFIRM;
        fe_confirm_text = question;
        fe_confirm_choice = 1;
        fe_selection = int(k);
        rest_grid_marker(s, int(k));
        for (int f = 0; f < 2; f++) {
          game_frame_ms = 20;
          render_custom_frame();
          gfx_end_frame();
          app_pump_messages();
        }
        std::snprintf(name, sizeof name, "/menu-%d-%02d-q%u.ppm", lang, i, k);
        screen_write_ppm(dir + std::string(name));
      }
    }
  }
  app_tidyup();
  fatal_trap_remove();
}

}  // namespace

// The rest of the sample menus: the character map, the menu sprites and paper tiles (".SUR"
// pictures in the "GUI" folder), the result-page pictures, the credits texts and the extra race
// courses (copies of the sample circuit under the other courses' names).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "tools/sample/sample_gui_font.h"
#include "tools/sample/sample_gui_local.h"

namespace {

uint32_t rgb(int r, int g, int b, int a = 255) {
  return uint32_t(a) << 24 | uint32_t(r & 255) << 16 | uint32_t(g & 255) << 8 | uint32_t(b & 255);
}
constexpr uint32_t CLEAR = 0;

// The relative luminance (0 black, 1 white) of a colour made by rgb.
double luminance(uint32_t c) {
  auto lin = [](uint32_t v) {
    const double x = v / 255.0;
    return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * lin(c >> 16 & 255) + 0.7152 * lin(c >> 8 & 255) + 0.0722 * lin(c & 255);
}

const sample_gui_glyph *glyph(uint8_t c) {
  for (const sample_gui_glyph &g : sample_gui_glyphs)
    if (g.code == c) return &g;
  return nullptr;
}

struct Canvas {
  int w, h;
  std::vector<uint32_t> px;
  Canvas(int width, int height, uint32_t fill)
      : w(width), h(height), px(size_t(width) * size_t(height), fill) {}
  void set(int x, int y, uint32_t c) {
    if (x >= 0 && y >= 0 && x < w && y < h) px[size_t(y) * size_t(w) + size_t(x)] = c;
  }
  void box(int x0, int y0, int bw, int bh, uint32_t c) {
    for (int y = y0; y < y0 + bh; y++)
      for (int x = x0; x < x0 + bw; x++) set(x, y, c);
  }
  void frame(int x0, int y0, int bw, int bh, int t, uint32_t c) {
    box(x0, y0, bw, t, c);
    box(x0, y0 + bh - t, bw, t, c);
    box(x0, y0, t, bh, c);
    box(x0 + bw - t, y0, t, bh, c);
  }
  void disc(int cx, int cy, int r, uint32_t c) {
    for (int y = cy - r; y <= cy + r; y++)
      for (int x = cx - r; x <= cx + r; x++)
        if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) set(x, y, c);
  }
  // A stroke of width t from (x0, y0) to (x1, y1).
  void line(int x0, int y0, int x1, int y1, double t, uint32_t c) {
    const double dx = x1 - x0, dy = y1 - y0, len2 = dx * dx + dy * dy;
    for (int y = std::min(y0, y1) - int(t); y <= std::max(y0, y1) + int(t); y++)
      for (int x = std::min(x0, x1) - int(t); x <= std::max(x0, x1) + int(t); x++) {
        const double k = len2 > 0 ? std::clamp(((x - x0) * dx + (y - y0) * dy) / len2, 0.0, 1.0) : 0.0;
        const double ex = x - (x0 + k * dx), ey = y - (y0 + k * dy);
        if (ex * ex + ey * ey <= t * t / 4) set(x, y, c);
      }
  }
  void ring(int cx, int cy, int r0, int r1, uint32_t c) {
    for (int y = cy - r1; y <= cy + r1; y++)
      for (int x = cx - r1; x <= cx + r1; x++) {
        const int d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
        if (d <= r1 * r1 && d >= r0 * r0) set(x, y, c);
      }
  }
  // A soft spot whose brightness falls from the centre to radius r.
  void glow(int cx, int cy, int r, int cr, int cg, int cb) {
    for (int y = cy - r; y <= cy + r; y++)
      for (int x = cx - r; x <= cx + r; x++) {
        const int d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
        if (d2 >= r * r) continue;
        const int a = 255 - 255 * d2 / (r * r);
        set(x, y, rgb(cr * a / 255, cg * a / 255, cb * a / 255, 255));
      }
  }
  // Text in the menu font, one pixel per glyph pixel (scale 2 doubles it).
  int text(int x, int y, const std::string &s, uint32_t c, int scale = 1) {
    for (unsigned char ch : s) {
      const sample_gui_glyph *g = glyph(ch);
      if (!g) {
        x += 6 * scale;
        continue;
      }
      for (int r = 0; r < 16; r++)
        for (int col = 0; col < 16; col++)
          if (g->rows[r] & (0x8000 >> col)) box(x + col * scale, y + r * scale, scale, scale, c);
      x += g->advance * scale;
    }
    return x;
  }
  int text_width(const std::string &s, int scale = 1) const {
    int x = 0;
    for (unsigned char ch : s) {
      const sample_gui_glyph *g = glyph(ch);
      x += (g ? g->advance : 6) * scale;
    }
    return x;
  }
  void label(int x0, int y0, int bw, int bh, const std::string &s, uint32_t c, int scale = 1) {
    const int tw = text_width(s, scale);
    if (tw <= bw) {
      text(x0 + (bw - tw) / 2, y0 + (bh - 16 * scale) / 2, s, c, scale);
      return;
    }
    // Too wide for its box: drawn apart and narrowed column by column to fit, so that the
    // whole text shows instead of its middle.
    Canvas wide(tw, 16 * scale, CLEAR);
    wide.text(0, 0, s, c, scale);
    for (int y = 0; y < wide.h; y++)
      for (int x = 0; x < bw; x++) {
        const uint32_t p = wide.px[size_t(y) * size_t(wide.w) + size_t(x * tw / bw)];
        if (p != CLEAR) set(x0 + x, y0 + (bh - 16 * scale) / 2 + y, p);
      }
  }
};

struct Out {
  std::string dir;
  bool ok = true;
  // GUI\name.SUR, true colour, colour-keyed when key is set (transparent texels are skipped).
  void picture(const std::string &name, const Canvas &c, bool key = true) {
    sample_sur sur;
    sur.name = name;
    sur.width = uint16_t(c.w);
    sur.height = uint16_t(c.h);
    sur.flags = key ? 1 : 0;
    sur.formats = {{2, 2, 0, 0, "", nullptr}};
    const Canvas copy = c;
    sur.texel = [copy](int level, int x, int y) -> uint32_t {
      if (level != 0 || x < 0 || y < 0 || x >= copy.w || y >= copy.h) return 0;
      return copy.px[size_t(y) * size_t(copy.w) + size_t(x)];
    };
    ok &= sample_write_file(dir + "/GUI/" + name + ".SUR", sample_sur_bytes(sur));
  }
};

const uint32_t WHITE = rgb(255, 255, 255), BLACK = rgb(0, 0, 0);
const uint32_t YELLOW = rgb(190, 175, 22), DARK = rgb(40, 36, 30);
// The rim and the face of the bubbles and flat plates. A caption is drawn white on a selected
// plate and black on the others, which are dimmed to 72/128: this face gives both about the
// same contrast, 2.82:1 (the best one face can give, in the 16-bit textures, with the font's
// white).
const uint32_t FRAME = rgb(40, 70, 160), FACE = rgb(128, 148, 216);

// A glyph sheet: code c in the 16 x 16 cell (c mod 16, c / 16).
Canvas font_sheet(uint32_t colour) {
  Canvas c(256, 256, CLEAR);
  for (const sample_gui_glyph &g : sample_gui_glyphs)
    for (int r = 0; r < 16; r++)
      for (int col = 0; col < 16; col++)
        if (g.rows[r] & (0x8000 >> col)) c.set(16 * (g.code % 16) + col, 16 * (g.code / 16) + r, colour);
  return c;
}

void write_sprites(Out &o) {
  // Logo pieces of the top bar.
  {
    Canvas c(128, 128, CLEAR);
    c.box(0, 0, 96, 32, DARK);
    c.label(0, 0, 96, 32, "KRAVOLT", rgb(255, 220, 60), 1);
    c.box(0, 40, 96, 24, rgb(120, 20, 20));
    c.label(2, 40, 92, 24, "TANK RACING", WHITE);
    c.disc(24, 112, 14, rgb(255, 200, 0));
    c.disc(24, 112, 8, rgb(120, 20, 20));
    o.picture("glogo", c);
  }
  o.picture("gfont", font_sheet(WHITE));
  {
    Canvas c = font_sheet(WHITE);
    // The top bar's edge strip lives in this sheet at (0, 54), 64 x 10.
    c.box(0, 54, 64, 10, CLEAR);
    c.box(0, 54, 64, 4, rgb(120, 110, 14));
    c.box(0, 58, 64, 2, BLACK);
    o.picture("gfont2b", c);
  }
  o.picture("gfont3", font_sheet(rgb(255, 230, 120)));
  // Bubbles and glow.
  {
    // A thin rim around a wide face, so that two-line captions stay on the face. The face is a
    // mid tone: a selected caption is drawn white on it, another black on it dimmed.
    Canvas b(128, 128, CLEAR);
    b.disc(64, 64, 62, FRAME);
    b.disc(64, 64, 58, FACE);
    b.disc(40, 28, 7, rgb(170, 195, 235));
    o.picture("bubble", b);
    // Around a badge of radius 30, narrow enough that a row of badges 100 pixels apart keeps
    // its rings apart.
    Canvas c(128, 128, CLEAR);
    c.ring(64, 64, 44, 48, FRAME);
    o.picture("bubclear", c);
    // A disabled item's grey plate, a little smaller than a bubble, so that a room's START beside
    // a row of five tanks stays clear of the screen's edge; its face still holds the captions of
    // the items shown greyed.
    Canvas g(128, 128, CLEAR);
    g.disc(64, 64, 58, rgb(90, 90, 90));
    g.disc(64, 64, 54, rgb(150, 150, 150));
    o.picture("gbubble", g);
    Canvas glow(128, 128, CLEAR);
    glow.glow(64, 64, 63, 255, 255, 255);
    o.picture("bglow", glow);
  }
  // Player markers.
  const char *markers[4][2] = {{"1play", "1"}, {"2play", "2"}, {"1plays", "1"}, {"2plays", "2"}};
  for (int k = 0; k < 4; k++) {
    Canvas c(64, 64, CLEAR);
    const uint32_t col = k % 2 == 0 ? rgb(220, 30, 30) : rgb(30, 60, 220);
    c.disc(16, 16, 14, col);
    if (k >= 2) c.ring(16, 16, 14, 16, WHITE);
    c.label(0, 0, 32, 32, markers[k][1], WHITE);
    o.picture(markers[k][0], c);
  }
  // Widget parts.
  {
    Canvas knob(64, 64, CLEAR);
    knob.box(22, 10, 20, 44, rgb(200, 200, 210));
    knob.frame(22, 10, 20, 44, 2, BLACK);
    o.picture("slider", knob);
    Canvas bar(64, 64, CLEAR);
    // The track under a text field's text: white on it while edited, black on it dimmed.
    bar.box(0, 24, 64, 16, rgb(115, 140, 190));
    bar.box(0, 22, 64, 2, BLACK);
    bar.box(0, 40, 64, 2, BLACK);
    bar.box(4, 18, 6, 28, rgb(150, 150, 160));
    bar.box(54, 18, 6, 28, rgb(150, 150, 160));
    o.picture("bar", bar);
    Canvas ud(64, 64, CLEAR);
    for (int i = 0; i < 20; i++) {
      ud.box(32 - i, 6 + i, 2 * i, 1, rgb(255, 210, 40));
      ud.box(32 - i, 57 - i, 2 * i, 1, rgb(255, 210, 40));
    }
    o.picture("arrowud", ud);
    Canvas rl(64, 64, CLEAR);
    for (int i = 0; i < 20; i++) {
      rl.box(6 + i, 32 - i, 1, 2 * i, rgb(255, 210, 40));
      rl.box(57 - i, 32 - i, 1, 2 * i, rgb(255, 210, 40));
    }
    o.picture("arrowrl", rl);
    // The flat plate (the top 128 x 48: a face 124 x 42 inside a rim of 2) and the binding
    // frame (86 x 48 from row 48).
    Canvas trek(128, 128, CLEAR);
    trek.box(0, 1, 128, 46, FACE);
    trek.frame(0, 1, 128, 46, 2, FRAME);
    trek.frame(2, 50, 84, 44, 3, FRAME);
    o.picture("trek1", trek);
    Canvas onoff(64, 64, CLEAR);
    // Mid tones: the chosen side's text is white on it, the other's black on it dimmed.
    onoff.box(4, 4, 54, 24, rgb(60, 160, 60));
    onoff.box(4, 36, 54, 24, rgb(215, 95, 95));
    o.picture("onoff", onoff);
  }
  // Best-times markers.
  {
    Canvas e(64, 64, CLEAR);
    e.frame(0, 0, 64, 32, 2, rgb(255, 210, 40));
    o.picture("hienter", e);
    Canvas p1(32, 32, CLEAR);
    p1.label(0, 0, 32, 32, "P1", rgb(220, 30, 30));
    o.picture("hip1", p1);
    Canvas p2(32, 32, CLEAR);
    p2.label(0, 0, 32, 32, "P2", rgb(30, 60, 220));
    o.picture("hip2", p2);
    Canvas sel(32, 32, CLEAR);
    sel.ring(16, 16, 12, 15, rgb(255, 210, 40));
    o.picture("hisel", sel);
  }
  // Course pictures: sky, ground and road in the course's colours with its name.
  const struct {
    const char *name, *title;
    uint32_t sky, ground;
  } crops[8] = {{"engcrop1", "ENGLAND", rgb(120, 170, 230), rgb(60, 140, 50)},
                {"mexcrop", "MEXICO", rgb(250, 200, 120), rgb(200, 150, 80)},
                {"swacrop1", "SWAMP", rgb(120, 140, 110), rgb(70, 90, 50)},
                {"eastcrop", "FAR EAST", rgb(240, 160, 160), rgb(110, 150, 90)},
                {"themcrop", "THEME PARK", rgb(140, 200, 250), rgb(220, 120, 200)},
                {"biocrop", "BIO DOME", rgb(30, 60, 40), rgb(60, 180, 120)},
                {"moncrop", "MONACO", rgb(90, 160, 240), rgb(170, 170, 170)},
                {"circrop", "CIRCUIT", rgb(180, 200, 220), rgb(90, 120, 60)}};
  // The top rows stay clear: the course panel lays the picture just below the second row of
  // course bubbles, and the championship marker runs along under that row.
  const int clear_rows = 18;
  for (const auto &cr : crops) {
    Canvas c(128, 128, cr.sky);
    c.box(0, 0, 128, clear_rows, CLEAR);
    c.box(0, 64, 128, 64, cr.ground);
    for (int y = 64; y < 128; y++) {
      const int half = 4 + (y - 64) * 40 / 64;
      c.box(64 - half, y, 2 * half, 1, rgb(70, 70, 75));
    }
    // The menus show these pictures twice as wide as tall (the course panel doubles the width,
    // the best-times page halves the height), so the title is drawn twice as tall as wide.
    // White on a dark sky, near black on a light one.
    const uint32_t ink = luminance(cr.sky) < 0.18 ? WHITE : rgb(20, 20, 30);
    Canvas title(128, 16, CLEAR);
    title.label(0, 0, 128, 16, cr.title, ink);
    for (int y = 0; y < 16; y++)
      for (int x = 0; x < 128; x++)
        if (const uint32_t p = title.px[size_t(y) * 128 + size_t(x)])
          c.box(x, clear_rows + 4 + 2 * y, 1, 2, p);
    o.picture(cr.name, c);
  }
  // The yes/no buttons: plain, under the cursor, chosen. The menus lay them side by side over
  // the top half of the item asked about (yes left of its middle, no right of it): small
  // buttons on the item's face, clear of its rim and of the caption across its middle. One set
  // serves every language: a tick and a cross.
  for (int k = 0; k < 3; k++) {
    const uint32_t face[3] = {rgb(150, 150, 150), rgb(240, 220, 90), rgb(90, 220, 90)};
    Canvas y(64, 64, CLEAR), n(64, 64, CLEAR);
    y.disc(45, 35, 18, DARK);
    y.disc(45, 35, 16, face[k]);
    y.line(37, 35, 43, 42, 4, BLACK);
    y.line(43, 42, 54, 27, 4, BLACK);
    n.disc(19, 35, 18, DARK);
    n.disc(19, 35, 16, face[k]);
    n.line(12, 28, 26, 42, 4, BLACK);
    n.line(12, 42, 26, 28, 4, BLACK);
    o.picture("yes" + std::to_string(k + 1), y);
    o.picture("no" + std::to_string(k + 1), n);
  }
  // Championship grid marker and award pictures.
  {
    // The marker rests 48 pixels below the middle of its round's bubble: a low tank in rows 15
    // to 24, the gap between that bubble and the one of the next row (and, on the second row,
    // above the course panel's picture), and a glow as flat.
    Canvas t(32, 32, CLEAR);
    t.box(10, 15, 11, 3, rgb(70, 90, 50));
    t.box(21, 16, 10, 1, rgb(40, 40, 40));
    t.box(4, 18, 24, 3, rgb(90, 110, 60));
    t.box(3, 21, 26, 4, rgb(30, 30, 30));
    for (int w = 0; w < 5; w++) t.box(5 + 5 * w, 22, 2, 2, rgb(120, 120, 120));
    o.picture("tankside", t);
    Canvas g(32, 32, CLEAR);
    for (int y = 15; y <= 24; y++)
      for (int x = 0; x < 32; x++) {
        const double ex = (x - 15.5) / 16.0, ey = (y - 19.5) / 5.0, d2 = ex * ex + ey * ey;
        if (d2 >= 1) continue;
        const double a = 1 - d2;
        g.set(x, y, rgb(int(255 * a), int(200 * a), int(60 * a)));
      }
    o.picture("tsglow", g);
    const char *small[3] = {"rocket", "ufo32", "ice32"};
    const uint32_t cols[3] = {rgb(220, 80, 40), rgb(120, 220, 120), rgb(160, 220, 255)};
    for (int k = 0; k < 3; k++) {
      Canvas c(32, 32, CLEAR);
      c.disc(16, 16, 12, cols[k]);
      o.picture(small[k], c);
    }
  }
  // Team badges (large and small), language bubbles, tank pictures.
  const uint32_t team_colours[5] = {rgb(200, 40, 40), rgb(40, 90, 200), rgb(230, 190, 30), rgb(40, 160, 60),
                                    rgb(150, 60, 190)};
  const char *team_letters[5] = {"M", "E", "K", "C", "?"};
  for (int t = 0; t < 5; t++) {
    Canvas big(64, 64, CLEAR);
    big.disc(32, 32, 30, BLACK);
    big.disc(32, 32, 27, team_colours[t]);
    big.label(0, 0, 64, 64, team_letters[t], WHITE, 2);
    o.picture("team" + std::to_string(t + 1), big);
    Canvas mini(32, 32, CLEAR);
    mini.disc(12, 12, 11, team_colours[t]);
    mini.label(0, 0, 24, 24, team_letters[t], WHITE);
    o.picture("team" + std::to_string(t + 1) + "m", mini);
  }
  const char *languages[5][2] = {
      {"bubeng", "EN"}, {"bubfre", "FR"}, {"bubger", "DE"}, {"bubspa", "ES"}, {"bubita", "IT"}};
  for (auto &l : languages) {
    // The code sits in the badge's top; the item's name is drawn across its middle, over the
    // badge and the plate around it: the plates' face inside a thin rim.
    Canvas c(64, 64, CLEAR);
    c.disc(32, 32, 30, FRAME);
    c.disc(32, 32, 28, FACE);
    c.box(8, 2, 48, 18, rgb(40, 70, 160));
    c.label(0, 3, 64, 16, l[1], WHITE);
    o.picture(l[0], c);
  }
  for (int n = 1; n <= 15; n++) {
    Canvas c(64, 64, rgb(200, 210, 220));
    const uint32_t body = team_colours[(n - 1) % 5];
    c.box(8, 30, 48, 16, body);
    c.box(20, 20, 22, 10, body);
    c.box(40, 23, 22, 3, rgb(50, 50, 50));
    c.box(6, 46, 52, 8, rgb(40, 40, 40));
    for (int w = 0; w < 6; w++) c.disc(11 + 9 * w, 50, 3, rgb(120, 120, 120));
    c.text(2, 2, std::to_string(n), BLACK);
    o.picture("tank" + std::to_string(n), c, false);
  }
  {
    Canvas m1(32, 32, CLEAR);
    for (int i = 0; i < 10; i++) m1.box(4 + i, 16 - i, 1, 2 * i, rgb(255, 210, 40));
    o.picture("mini1", m1);
    Canvas m2(32, 32, CLEAR);
    for (int i = 0; i < 10; i++) m2.box(4 + i, 16 - i, 1, 2 * i, rgb(120, 200, 255));
    o.picture("mini2", m2);
    Canvas hoop(32, 32, CLEAR);
    hoop.ring(16, 16, 9, 14, WHITE);
    hoop.disc(16, 16, 4, WHITE);
    o.picture("hoop", hoop);
    Canvas pip(32, 32, CLEAR);
    pip.disc(7, 7, 6, rgb(255, 210, 40));
    o.picture("bubmicro", pip);
    Canvas err(64, 64, CLEAR);
    for (int i = 0; i < 28; i++) err.box(32 - i, 4 + 2 * i, 2 * i, 2, rgb(230, 60, 40));
    err.label(0, 20, 64, 40, "!", WHITE, 2);
    o.picture("error", err);
  }
}

// The paper tiles: four 64 x 64 quarters of a 128 x 128 pattern per style.
void write_paper(Out &o) {
  struct Style {
    const char *names[4];
    uint32_t base, line;
    int kind;  // 0 ruled paper, 1 wood grain, 2 logo, 3 checks, 4 marble
  };
  // Dark papers of one lightness (relative luminance 0.05 to 0.08, lines too): white texts, a
  // list's black lines and its red chosen line all read on them.
  const Style styles[6] = {{{"pap1", "pap2", "pap3", "pap4"}, rgb(48, 68, 96), rgb(56, 64, 104), 0},
                           {{"pap9", "pap10", "pap11", "pap12"}, rgb(45, 62, 160), rgb(50, 68, 175), 0},
                           {{"wood1", "wood2", "wood3", "wood4"}, rgb(104, 66, 36), rgb(92, 60, 34), 1},
                           {{"logo1", "logo2", "logo3", "logo4"}, rgb(70, 70, 86), rgb(85, 78, 22), 2},
                           {{"reppap1", "", "", ""}, rgb(96, 64, 64), rgb(104, 70, 68), 3},
                           {{"marb1", "marb2", "marb3", "marb4"}, rgb(72, 72, 80), rgb(78, 78, 86), 4}};
  for (const Style &s : styles) {
    Canvas whole(128, 128, s.base);
    for (int y = 0; y < 128; y++)
      for (int x = 0; x < 128; x++) {
        bool line = false;
        switch (s.kind) {
          case 0: line = y % 16 == 15 || x == 12; break;
          case 1: line = (y + (x * x / 97) % 7) % 9 == 0; break;
          case 2:
            line = ((x / 32 + y / 32) % 2 == 0) && (x % 32 > 8 && x % 32 < 24 && y % 32 > 8 && y % 32 < 24);
            break;
          case 3: line = (x / 8 + y / 8) % 2 == 0; break;
          case 4: line = ((x * 7 + y * 13 + (x * y) / 29) % 37) < 3; break;
        }
        if (line) whole.set(x, y, s.line);
      }
    if (s.kind == 3) {
      Canvas tile(64, 64, s.base);
      for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) tile.set(x, y, whole.px[size_t(y) * 128 + size_t(x)]);
      o.picture(s.names[0], tile, false);
      continue;
    }
    for (int q = 0; q < 4; q++) {
      Canvas tile(64, 64, s.base);
      const int ox = 64 * (q % 2), oy = 64 * (q / 2);
      for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) tile.set(x, y, whole.px[size_t(y + oy) * 128 + size_t(x + ox)]);
      o.picture(s.names[q], tile, false);
    }
  }
}

// The picture of the last result page: a chequered flag with a line of text.
void write_result_pictures(Out &o) {
  const char *names[3][2] = {
      {"over", "THE END OF THE ROAD"}, {"overfre", "FIN DE LA ROUTE"}, {"overspa", "FIN DEL CAMINO"}};
  for (auto &n : names) {
    Canvas c(256, 256, rgb(20, 20, 40));
    for (int y = 0; y < 128; y++)
      for (int x = 0; x < 256; x++)
        if (((x / 16) + (y / 16)) % 2 == 0) c.set(x, y, WHITE);
    c.label(0, 128, 256, 128, n[1], rgb(255, 210, 40));
    o.picture(n[0], c, false);
  }
}

// The credits page and the end credits of each language (Latin-1, in letters the menu font has).
// The game's name stays as it is; every other line is in the file's language.
void write_credits(const std::string &dir, bool &ok) {
  const char *short_names[5] = {"engcred.txt", "frecred.txt", "gercred.txt", "spacred.txt", "itacred.txt"};
  const char *end_names[5] = {"engcrede.txt", "frecrede.txt", "gercrede.txt", "spacrede.txt", "itacrede.txt"};
  const char *titles[5] = {"KRAVOLT", "KRAVOLT", "KRAVOLT", "KRAVOLT", "KRAVOLT"};
  const char *made[5] = {"Made by the Kravolt team", "R\351alis\351 par l'\351quipe Kravolt",
                         "Vom Kravolt-Team", "Hecho por el equipo Kravolt", "Fatto dal team Kravolt"};
  // Each role, then who filled it.
  const char *roles[5][5] = {
      {"Programming", "Tanks and tracks", "Menus", "Sound and music", "Testing"},
      {"Programmation", "Chars et circuits", "Conception des menus", "Son et musique", "Tests"},
      {"Programmierung", "Panzer und Strecken", "Men\374s", "Ton und Musik", "Tests"},
      {"Programaci\363n", "Tanques y circuitos", "Men\372s", "Sonido y m\372sica", "Pruebas"},
      {"Programmazione", "Carri armati e circuiti", "Menu", "Suono e musica", "Collaudo"}};
  const char *people[5][5] = {
      {"The engine crew", "The course crew", "The menu crew", "The sound crew", "Everyone who raced"},
      {"L'\351quipe du moteur", "L'\351quipe des circuits", "L'\351quipe des menus", "L'\351quipe du son",
       "Tous ceux qui ont couru"},
      {"Das Technik-Team", "Das Strecken-Team", "Das Men\374-Team", "Das Ton-Team",
       "Alle, die mitgefahren sind"},
      {"El equipo del motor", "El equipo de circuitos", "El equipo de men\372s", "El equipo de sonido",
       "Todos los que corrieron"},
      {"La squadra del motore", "La squadra dei circuiti", "La squadra dei menu", "La squadra del suono",
       "Tutti quelli che hanno corso"}};
  const char *thanks[5] = {"Thank you for playing", "Merci d'avoir jou\351", "Danke f\374rs Spielen",
                           "Gracias por jugar", "Grazie per aver giocato"};
  const char *the_end[5] = {"THE END", "FIN", "ENDE", "FIN", "FINE"};
  for (int l = 0; l < 5; l++) {
    std::string text = std::string(titles[l]) + "\r\n\r\n" + made[l] + "\r\n\r\n";
    for (int k = 0; k < 5; k++) text += std::string(roles[l][k]) + "\r\n" + people[l][k] + "\r\n\r\n";
    ok &= sample_write_text(dir + "/data/" + short_names[l], text);
    std::string end = text;
    for (int k = 0; k < 3; k++) end += std::string(thanks[l]) + "\r\n\r\n";
    end += std::string(the_end[l]) + "\r\n";
    ok &= sample_write_text(dir + "/data/" + end_names[l], end);
  }
}

// The text of cmap.dat for the menu fonts (code -> font 0 cell).
std::string sample_cmap_text() {
  std::string out =
      "# The menu fonts: \"character\" font u v advance, or \"special\" code font u v advance\n";
  char line[96];
  for (const sample_gui_glyph &g : sample_gui_glyphs) {
    const int u = 16 * (g.code % 16), v = 16 * (g.code / 16);
    if (g.code >= 128) {
      snprintf(line, sizeof line, "\"special\" %d 0 %d %d %d\n", g.code, u, v, g.advance);
    } else if (g.code == '"' || g.code == '\\') {
      snprintf(line, sizeof line, "\"\\%c\" 0 %d %d %d\n", g.code, u, v, g.advance);
    } else {
      snprintf(line, sizeof line, "\"%c\" 0 %d %d %d\n", g.code, u, v, g.advance);
    }
    out += line;
  }
  return out;
}

}  // namespace

bool sample_write_gui(const std::string &dir) {
  bool ok = true;
  const char *names[5] = {"guipceng.gui", "guipcfre.gui", "guipcger.gui", "guipcspa.gui", "guipcita.gui"};
  for (int l = 1; l <= 5; l++)
    ok &= sample_write_file(dir + "/GUI/" + names[l - 1], sample_gui_bytes(sample_gui_menus(l)));
  ok &= sample_write_text(dir + "/GUI/cmap.dat", sample_cmap_text());
  Out o{dir};
  write_sprites(o);
  write_paper(o);
  write_result_pictures(o);
  ok &= o.ok;
  write_credits(dir, ok);
  return ok;
}

bool sample_write_course_copies(const std::string &dir) {
  const std::string from = dir + "/levels/england";
  std::vector<std::string> files;
  if (!sample_list_files(from, files)) return false;
  const char *copies[5] = {"theme", "east", "bio", "monaco", "circuit"};
  for (const char *name : copies) {
    const std::string to = dir + "/levels/" + name;
    const std::string abc = std::string(name).substr(0, 3);
    for (std::string file : files) {
      sample_bytes bytes;
      if (!sample_read_file(from + "/" + file, bytes)) return false;
      std::string lower = file;
      std::transform(lower.begin(), lower.end(), lower.begin(),
                     [](unsigned char c) { return char(tolower(c)); });
      // Files named after the course take the new name; those named by its first three letters
      // take the new course's three.
      if (lower.rfind("england", 0) == 0)
        file = name + file.substr(7);
      else if (lower.rfind("eng", 0) == 0)
        file = abc + file.substr(3);
      if (!sample_write_file(to + "/" + file, bytes)) return false;
    }
  }
  return true;
}

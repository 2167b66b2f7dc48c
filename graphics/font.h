// HUD bitmap fonts: 16 x 16 glyphs on four textures with accents from a fifth set of marks, a
// proportional width table, big 31 x 32 digits and a translucent countdown font. Every glyph is
// one textured rectangle drawn at once in screen pixels; the race HUD and the pause menu call it.
#pragma once
#include <cstdint>

struct sTexture;

// One character's glyph.
struct sGlyph {
  uint8_t page;  // 0 not drawable, 1 "cfont3", 2 "cfont1", 3 "cfont2", 4 "cfont4"
  uint8_t row;   // cell position in texels
  uint8_t column;
  uint8_t accent;  // 0 none, 1..4 a mark of "cfont4"
  uint8_t width;   // pixels the pen advances
};
constexpr int FONT_PAGES = 5;  // index 0 unused

// ---- font state ------------------------------------------------------------------------------
extern sGlyph font_glyphs[256];               // indexed by the unsigned character code
extern sTexture *font_textures[FONT_PAGES];   // by page; null when not loaded
extern sTexture *font_countdown_textures[3];  // "goex", "gog", "goo"

// Loads the textures (common kind) and fills the glyph table, then font_set_mode (0).
void font_init();
// The glyphs of codes 160..163 (modes 0 to 4; other modes change nothing).
void font_set_mode(int mode);
// One glyph with its top-left corner at (x, y).
void font_draw_char(int code, int32_t x, int32_t y, int red, int green, int blue);
// Every character in turn, the pen advancing by each width.
void font_draw_string(const char *text, int32_t x, int32_t y, int red, int green, int blue);
// The sum of the widths of the characters.
int32_t font_string_width(const char *text);
// A 31 x 32 digit ('0'..'9') or one of the codes 170, 180, 181.
void font_draw_big_digit(int code, int32_t x, int32_t y, int red, int green, int blue);
// A translucent countdown glyph ('0'..'9', '!', 'G', 'O') scaled to width x height.
void font_draw_countdown(int code, int32_t x, int32_t y, int32_t width, int32_t height, int red, int green,
                         int blue);

// One menu frame: the paper background and its colour cycle, the current screen (and the one the
// view scrolls to), the top bar, the flush of the quad queue and the particles over everything.
#include <cstring>

#include "core/view.h"
#include "frontend/fe.h"
#include "frontend/fe_draw.h"
#include "frontend/fe_game.h"
#include "frontend/fe_gui.h"
#include "frontend/fe_local.h"
#include "game/mainloop.h"
#include "graphics/gfx.h"
#include "graphics/sprite.h"
#include "graphics/texture.h"

// fe_anim_clock wraps at 65535 and drives fe_blink_on.
int32_t fe_anim_clock;
sTexture *fe_paper_tiles[4];
int32_t fe_ramp_kind, fe_ramp_phase;
// The ramp tables hold four 1024-entry segments per cycle.
const int32_t fe_ramp_period = 4096;
uint8_t fe_ramp_red[4096], fe_ramp_green[4096], fe_ramp_blue[4096];

const char fe_paper_styles[6][4][12] = {{"pap1", "pap2", "pap3", "pap4"},
                                        {"pap9", "pap10", "pap11", "pap12"},
                                        {"wood1", "wood2", "wood3", "wood4"},
                                        {"logo1", "logo2", "logo3", "logo4"},
                                        {"reppap1", "reppap1", "reppap1", "reppap1"},
                                        {"marb1", "marb2", "marb3", "marb4"}};
// Ramp kind for each paper style; kind 0 draws no colour wash.
const int32_t fe_paper_ramp_kinds[6] = {1, 1, 0, 1, 1, 0};

// 0x2FF keeps bits 0-7 and bit 9, so the result is below 256 exactly when bit 9 is clear. The
// clock reads on for 512 units, then off for 512.
int fe_blink_on() { return (fe_anim_clock & 0x2FF) < 256; }

void fe_build_colour_ramps() {
  // Kind 0 leaves the tables as they are, and fe_draw_background then skips the wash.
  if (fe_ramp_kind == 0) return;
  // In each segment two channels hold at 105 and 51 while the third ramps. Rising goes 51 to 104
  // and falling goes 105 to 51, so segment 3 ends near where segment 0 starts.
  for (int i = 0; i < 1024; i++) {
    const uint8_t rising = uint8_t(51 + (54 * i) / 1024);
    const uint8_t falling = uint8_t(105 - (54 * i + 1023) / 1024);
    const int q[4] = {i, 1024 + i, 2048 + i, 3072 + i};
    fe_ramp_red[q[0]] = 105, fe_ramp_green[q[0]] = rising, fe_ramp_blue[q[0]] = 51;
    fe_ramp_red[q[1]] = falling, fe_ramp_green[q[1]] = 105, fe_ramp_blue[q[1]] = 51;
    fe_ramp_red[q[2]] = 51, fe_ramp_green[q[2]] = falling, fe_ramp_blue[q[2]] = rising;
    fe_ramp_red[q[3]] = rising, fe_ramp_green[q[3]] = 51, fe_ramp_blue[q[3]] = falling;
  }
}

void fe_draw_colour_wash() {
  // When the pool is full, this frame has no wash.
  sFeQuad *q = fe_quad_count < FE_QUAD_POOL ? &fe_quad_pool[fe_quad_count] : nullptr;
  if (!q) return;
  fe_quad_count++;
  const int layer = fe_layer;
  // The quad is pushed onto the front of its layer's list.
  q->next = fe_layer_lists[layer];
  fe_layer_lists[layer] = q;
  q->surface = nullptr;
  q->blend = 0;
  const int32_t x[4] = {0, view_viewport.right, view_viewport.right, 0};
  // The wash covers y 256 to the viewport bottom, across its full width.
  const int32_t y[4] = {256, 256, view_viewport.bottom, view_viewport.bottom};
  for (int k = 0; k < 4; k++) {
    // Each corner reads the ramp a quarter period apart, so phase 100 gives indices 100, 1124,
    // 2148 and 3172. With sky_variant_option set, all four share one colour.
    const int idx =
        sky_variant_option ? fe_ramp_phase : (fe_ramp_phase + k * fe_ramp_period / 4) % fe_ramp_period;
    sVertex &v = q->vertices[k];
    v.x = x[k];
    v.y = y[k];
    v.z = 1024;
    v.u = v.v = 0;
    // sColour takes blue, green, red, then alpha.
    v.colour = sColour{fe_ramp_blue[idx], fe_ramp_green[idx], fe_ramp_red[idx], 255};
    memcpy(&v.specular, &gfx_black, sizeof v.specular);
    v.mode = 18;
  }
}

void fe_draw_background() {
  fe_layer = 5;
  // The paper scrolls at half the view speed and wraps every 128 px. oy starts 64 lower.
  const int ox = -((fe_view_x >> 1) & 127);
  const int oy = 64 - ((fe_view_y >> 1) & 127);
  // The four tiles fill the corners of a 128-px block. 6 x 5 blocks cover 768 x 640 from the
  // offset.
  static const int dx[4] = {0, 64, 0, 64}, dy[4] = {0, 0, 64, 64};
  for (int t = 0; t < 4; t++) {
    if (!fe_paper_tiles[t]) continue;
    fe_set_sprite(fe_paper_tiles[t]);
    for (int r = 0; r < 5; r++)
      for (int c = 0; c < 6; c++)
        fe_draw_sprite_quad(ox + 128 * c + dx[t], oy + 128 * r + dy[t], 64, 64, 0, 0, 128, 128, 128);
    fe_reset_blend();
  }
  if (fe_ramp_kind != 0) {
    // The phase advances by the frame time and wraps into 0..4095.
    fe_ramp_phase += game_frame_ms;
    while (fe_ramp_phase >= fe_ramp_period) fe_ramp_phase -= fe_ramp_period;
    fe_draw_colour_wash();
  }
}

static void right_aligned(const char *text, int y) {
  // Text ends at x 608 whatever its width.
  fe_draw_text(text, 608 - fe_text_width(text), y, 128, 128, 128);
}

void fe_draw_top_bar() {
  fe_layer = 1;
  fe_set_sprite(fe_spr("glogo"));
  fe_draw_sprite_quad(160, 32, 96, 24, 0, 40, 128, 128, 128);
  fe_draw_sprite_quad(64, 24, 96, 32, 0, 0, 128, 128, 128);
  fe_draw_sprite_quad(16, 24, 48, 32, 0, 96, 128, 128, 128);
  fe_reset_blend();
  fe_set_sprite(fe_spr("gfont2b"));
  // Ten 64-px pieces span x 0 to 576.
  for (int x = 0; x <= 576; x += 64) fe_draw_sprite_quad(x, 59, 64, 10, 0, 54, 128, 128, 128);
  fe_reset_blend();
  const bool binding = fe_state == FE_STATE_BIND_KEY || fe_state == FE_STATE_BIND_JOYSTICK;
  const bool language_screen = fe_language_screen != 0 && fe_screen == fe_language_screen;
  if (!binding && !language_screen) {
    bool show = fe_state != FE_STATE_RESULTS && fe_state != FE_STATE_NET_RACE_RESULTS &&
                fe_state != FE_STATE_NET_BATTLE_RESULTS;
    // During initials entry, the hint shows only while an active player has placed fewer than 3,
    // whatever the result-state test gave.
    if (fe_initials_active[0] || fe_initials_active[1])
      show = (fe_initials_active[0] && fe_initials_pos[0] < 3) ||
             (fe_initials_active[1] && fe_initials_pos[1] < 3);
    if (fe_state == FE_STATE_AWARD_PAGE) show = false;
    if (show) {
      if (fe_state == FE_STATE_MENU || fe_state == FE_STATE_SCROLL || fe_state == FE_STATE_INITIALS ||
          fe_state == FE_STATE_CONFIRM) {
        // Text 2 by default, 193 on screen 0, and 195 on kind-1 screens outside initials entry.
        int n = 2;
        const sGuiScreen *s = fe_screen_rec(fe_screen);
        if (fe_screen == 0)
          n = 193;
        else if (s && s->kind == 1 && fe_state != FE_STATE_INITIALS)
          n = 195;
        right_aligned(gui_text(n), 36);
      }
    } else {
      right_aligned(gui_text(8), 36);
    }
  }
  if (fe_notice[0]) {
    right_aligned(fe_notice, 16);
    // The notice lasts one frame, so a caller must set it on every tick, as wait_start does.
    fe_notice[0] = 0;
  }
  if (fe_state == FE_STATE_BIND_JOYSTICK) right_aligned(gui_fixed_texts[44], 36);
  fe_draw_flat_quad(0, 0, 640, 64, 190, 175, 22);
}

void fe_render() {
  fe_reset_quads();
  fe_anim_clock = (fe_anim_clock + game_frame_ms) % 65535;
  const sGuiScreen *cur = fe_screen_rec(fe_screen);
  // Kind-9 screens and the end credits skip the paper and the top bar; the credits also clear the
  // screen first.
  if ((cur && cur->kind == 9) || fe_state == FE_STATE_END_CREDITS) {
    if (fe_state == FE_STATE_END_CREDITS) fe_clear_screen();
    fe_draw_screen(fe_screen, fe_selection, fe_pick_1, fe_pick_2);
  } else {
    fe_draw_background();
    if (fe_state == FE_STATE_QUIT_CONFIRM)
      fe_draw_screen(fe_quit_screen, int(fe_quit_choice), 0, 0);
    else
      fe_draw_screen(fe_screen, fe_selection, fe_pick_1, fe_pick_2);
    if (fe_state == FE_STATE_SCROLL)
      fe_draw_screen(fe_target_screen, fe_target_selection, fe_target_selection, fe_target_selection);
    fe_draw_top_bar();
  }
  fe_flush_quads();
  // The particles are drawn after the flush, so they land on top: untextured, in poly mode 3, then
  // mode 0 is restored.
  drv_select_texture(nullptr, 0);
  gfx_poly_mode = 3;
  drv_apply_poly_mode();
  for (const sFeParticle &p : fe_particles) {
    if (p.life == 0) continue;
    // The high bytes turn 8.8 positions into pixels and colours into 0..255.
    fe_draw_flat_quad_now(p.x >> 8, p.y >> 8, 4, 4, p.red >> 8, p.green >> 8, p.blue >> 8);
  }
  gfx_poly_mode = 0;
  drv_apply_poly_mode();
}

void fe_overlay() {
  // The picture is drawn only on results page 5, and only when one is set.
  if (fe_state != FE_STATE_RESULTS || fe_result_page != 5 || !fe_over_picture) return;
  const int half = fe_over_height / 2;
  draw_whole_texture(fe_over_picture, 64, 208, fe_over_width, half, 0);
  draw_whole_texture(fe_over_picture, 320, 208, fe_over_width, half, 128);
}

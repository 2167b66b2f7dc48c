// The menus' drawing: screen-aligned quads queued into eight layers and flushed to the graphics
// driver once per frame (layer 7 first, so lower layers lie on top; within a layer the first
// quad queued ends on top), the frame itself (paper, screens, top bar, particles) and the
// drawing of every screen kind, item, widget and result page.
#pragma once
#include <cstdint>

#include "graphics/drv.h"

struct sTexture;
struct sSurface;
struct sGuiScreen;

// One queued quad.
struct sFeQuad {
  sFeQuad *next;
  sSurface *surface;    // null untextured
  sVertex vertices[4];  // top-left, top-right, bottom-right, bottom-left
  uint16_t blend;
};
constexpr int FE_QUAD_POOL = 1024;
constexpr int FE_LAYERS = 8;

// ---- the quad queue ----------------------------------------------------------------------------
extern sFeQuad fe_quad_pool[FE_QUAD_POOL];
extern int fe_quad_count;
extern sFeQuad *fe_layer_lists[FE_LAYERS];
extern int fe_layer;  // receives new quads (3 at start)
extern sTexture *fe_sprite;
extern int fe_blend;  // blend kind of the next sprite quads

void fe_set_sprite(sTexture *sprite);
void fe_reset_blend();
void fe_draw_sprite_quad(int x, int y, int w, int h, int u, int v, int r, int g, int b);
void fe_draw_sprite_stretch(int x, int y, int w, int h, int ua, int va, int ub, int vb, int r, int g, int b);
void fe_draw_flat_quad(int x, int y, int w, int h, int r, int g, int b);
void fe_draw_flat_quad_now(int x, int y, int w, int h, int r, int g, int b);
void fe_draw_text(const char *text, int x, int y, int r, int g, int b);
// Told of every text drawn, with its place and width before clipping (tests check layouts
// through it); null when nobody listens.
extern void (*fe_text_hook)(const char *text, int x, int y, int width);
int fe_text_width(const char *text);
// Text centred on cx.
void fe_draw_text_centred(const char *text, int cx, int y, int r, int g, int b);
void fe_reset_quads();
void fe_flush_quads();
void fe_clear_screen();

// ---- sprites (loaded on entry) ---------------------------------------------------------------
sTexture *fe_spr(const char *name);  // a front-end sprite by name (null when missing)

// ---- the frame ---------------------------------------------------------------------------------
extern int32_t fe_anim_clock;
extern sTexture *fe_paper_tiles[4];
extern int32_t fe_ramp_kind, fe_ramp_phase;
extern const int32_t fe_ramp_period;
extern uint8_t fe_ramp_red[4096], fe_ramp_green[4096], fe_ramp_blue[4096];
extern const char fe_paper_styles[6][4][12];
extern const int32_t fe_paper_ramp_kinds[6];
void fe_render();
void fe_overlay();
void fe_build_colour_ramps();
void fe_draw_background();
void fe_draw_colour_wash();
void fe_draw_top_bar();
int fe_blink_on();

// ---- screens -----------------------------------------------------------------------------------
void fe_draw_screen(int screen, int selection, int pick1, int pick2);
void fe_screen_centre(const sGuiScreen *screen, int *dx, int *dy);
void fe_draw_gui_text(int n, int x, int y);
void fe_draw_message_box();
void fe_draw_screen_arrows(int x, int y);
void fe_draw_paper_choice(int x, int y);
void fe_draw_music_caption(const sGuiScreen *screen, int x, int y);
void fe_draw_credits(int x, int y);
void fe_draw_award_page(int x, int y);
void fe_draw_grid_marker(int x, int y);
void fe_draw_host_addresses(int x, int y);
void fe_draw_best_times(const sGuiScreen *screen, int x, int y);
void fe_draw_generic_screen(const sGuiScreen *screen, int x, int y, int s, int p1, int p2);
void fe_draw_tank_stats(int cx, int top, int k, const char *model, int label_width);
void fe_draw_widgets(const sGuiScreen *screen, int x, int y, int s, int e);
void fe_draw_course_info(const sGuiScreen *screen, int x, int y, int s);
// Where the selection glow stands in its 1024 ms pulse (it advances by the frame time at each
// draw): brightest at 512.
int32_t fe_glow_pulse_ms();
void fe_draw_result_page(int x, int y);
void fe_draw_race_points_page(int x, int y);
void fe_draw_standings_page(int x, int y);
void fe_draw_streak_page(int x, int y);
void fe_draw_net_race_results(int x, int y);
void fe_draw_net_battle_results(int x, int y);
// The connection and modem lists show at most FE_CHOICE_ROWS entries; the cursor moves only over
// those shown.
constexpr int FE_CHOICE_ROWS = 8;
int fe_connections_shown();
int fe_modems_shown();
void fe_draw_connection_list(int x, int y);
void fe_draw_modem_list(int x, int y);
void fe_draw_player_list(const sGuiScreen *screen, int x, int y);
void fe_draw_chat(int x, int y);
// "%02d:%02d.%02d" of a time in ms into a buffer of at least 16 bytes.
void fe_format_time(char *out, uint32_t ms);

// ---- shared tables -------------------------------------------------------------------------------
extern const char car_makes[4][12];
extern const char car_models[15][64];
extern const uint8_t tank_stats[15][4];
extern const int32_t course_lengths[20][2];
extern const char ordinal_texts[7][8][4];
const char *class_name(int vehicle_class);
const char *course_display_name(int course);
int fe_course_index(const char *name);  // in course_table, any letter case (last match); -1

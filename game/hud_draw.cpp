// The HUD's drawing: dials, weapon, map, laps and lap times, place, countdown and go, banners,
// the battle energy bar and the network lines, over the 3-D scene of every race frame.
#include <cstdio>
#include <cstring>

#include "core/base/wrap.h"
#include "core/clock.h"
#include "frontend/net/net.h"
#include "frontend/net/net_game.h"
#include "game/gsound.h"
#include "game/hud.h"
#include "game/hud_text.h"
#include "game/level.h"
#include "game/mainloop.h"
#include "game/options.h"
#include "game/pause.h"
#include "game/race.h"
#include "game/session.h"
#include "game/startup.h"
#include "graphics/font.h"
#include "graphics/gfx.h"
#include "graphics/sprite.h"
#include "tanks/tank.h"
#include "tanks/weapons/powerup.h"

namespace {

constexpr int TEXT_R = 210, TEXT_G = 195, TEXT_B = 30;
// 40000 fills the bar; a quarter of it, 10000, or less makes the bar pulse.
constexpr int32_t FULL_ENERGY = 40000;
// How long the "GOT WASTED" lines and the loser banner stay up after a tank dies.
constexpr int32_t BANNER_MS = 4000;

// Centred by starting half the string's width to the left of cx.
void text_centred(const char *text, int32_t cx, int32_t y) {
  font_draw_string(text, cx - font_string_width(text) / 2, y, TEXT_R, TEXT_G, TEXT_B);
}

// The network game's results and winner.
int net_results_in() { return net_results_phase; }
// 0 means no winner yet; hud_draw_winner shows nothing in that case.
uint32_t net_winner_tank() { return net_battle_winner; }
// A network player's name: the owner's for another player's tank, else the tank's number.
void player_name(uint32_t tank, char *out, size_t size) {
  // Owner names are cut to 15 characters.
  if (const char *name = nettank_owner_name(tank)) {
    std::snprintf(out, size, "%.15s", name);
    return;
  }
  const sTank *t = tank_data(tank);
  std::snprintf(out, size, "TANK %d", t ? t->tank_number : 0);
}

// Colours of the network map markers by tank number.
constexpr uint8_t marker_red[16] = {255, 40, 40, 255, 255, 40, 255, 160, 255, 120, 200, 80, 255, 0, 180, 255};
// All three tables are indexed by tank_number & 15.
constexpr uint8_t marker_green[16] = {40,  255, 40,  255, 40,  255, 160, 40,
                                      255, 200, 120, 255, 128, 200, 180, 255};
constexpr uint8_t marker_blue[16] = {40, 40, 255, 40, 255, 255, 40, 255, 160, 80, 255, 120, 0, 255, 180, 255};

// Map position of a world point on the course's map.
bool map_point(int32_t x, int32_t z, int32_t *mx, int32_t *my) {
  if (course_index < 0 || course_index >= COURSE_MAP_COUNT) return false;
  const sCourseMap &m = course_map_table[course_index];
  // z is subtracted the other way round, so a larger world z moves the dot up the map.
  int64_t dx = static_cast<int64_t>(x) - m.origin_x, dz = static_cast<int64_t>(m.origin_z) - z;
  if (m.mul != 1) dx *= m.mul, dz *= m.mul;
  // The shifts truncate toward zero, as a division does.
  int64_t div = int64_t(1) << (m.shift & 31);
  *mx = static_cast<int32_t>(dx / div) + 28;
  *my = static_cast<int32_t>(dz / div) + 28;
  return true;
}

// The own-tank argument is not used; in a network game the own marker is picked out by id instead.
void draw_map(const sTank *own, uint32_t own_id) {
  const sHudElement &e = hud_elements[HUD_MAP];
  bool net = network_mode();
  // The network markers fade with the screen.
  int fade = 255;
  // For example, fade_in_time 400 gives 255 − 100 = 155, and fade_out_time 800 gives 100. A
  // fade-out replaces any fade-in value, and the result is clamped to 0-255.
  if (fade_in_time > 0) fade = 255 - (fade_in_time >> 2);
  if (fade_out_time > 0) fade = fade_out_time >> 3;
  if (fade < 0) fade = 0;
  if (fade > 255) fade = 255;
  for (uint32_t id : race_tanks) {
    const sTank *t = id ? tank_data(id) : nullptr;
    if (!t) continue;
    int32_t mx, my;
    // A course outside the table ends drawing for every tank, not just this one.
    if (!map_point(t->kv.world.base.x, t->kv.world.base.z, &mx, &my)) return;
    if (!net) {
      // Player tanks take the dot from source rows 0-8 of the dial sheet, and other tanks from
      // rows 8-16.
      bool player = id == player_tanks[0] || id == player_tanks[1];
      draw_textured_rect(hud_dotdial, e.screen_x + mx, e.screen_y + my, 8, 8, 56, player ? 0 : 8, 64,
                         player ? 8 : 16, 255, 255, 255);
    } else {
      sAngles a = {0, 0, 0};
      fix_mat_to_angles(&t->kv.world.matrix, &a);
      // The own tank gets a 12-pixel marker and others 8 pixels, turned by the tank's negated yaw.
      int n = t->tank_number & 15, half = id == own_id ? 6 : 4;
      draw_rotated_rect(hud_circle, e.screen_x + mx, e.screen_y + my, -half, -half, half, half, 0, 0, 16, 16,
                        marker_red[n] * fade / 255, marker_green[n] * fade / 255, marker_blue[n] * fade / 255,
                        -a.y);
    }
  }
  (void)own;
}

void draw_speed(const sTank *t) {
  const sHudElement &e = hud_elements[HUD_SPEED];
  // Only the forward speed counts; the absolute value means reversing reads the same. For 1048576:
  // >>6 gives 16384, ·1000/1024 gives 16000, ·3600/1000 gives 57600, and /256 gives 225.
  int64_t forward = wrap::abs64(t->local_velocity.z);
  int32_t speed =
      static_cast<int32_t>(static_cast<int64_t>((forward >> 6) * 1000 / 1024) * 3600 / 1000 / 256);
  char text[16];
  std::snprintf(text, sizeof text, "%01d", speed);
  // One- and two-digit speeds move right by 32 or 16 pixels so the digits stay right-aligned.
  int32_t x = speed < 10 ? e.screen_x + 32 : speed < 100 ? e.screen_x + 16 : e.screen_x;
  font_draw_string(text, x, e.screen_y, TEXT_R, TEXT_G, TEXT_B);
  // English (language 1, and any value outside 2-5) has its own unit glyph.
  const bool english = language < 2 || language > 5;
  font_draw_big_digit(english ? 181 : 180, e.screen_x + 48, e.screen_y, TEXT_R, TEXT_G, TEXT_B);
}

void draw_laps(const sTank *t, uint32_t id) {
  const sHudElement &e = hud_elements[HUD_LAPS];
  // Shows the lap in progress, held at 3 once three laps are recorded.
  int lap = 1 + t->laps_recorded;
  if (lap > 3) lap = 3;
  font_draw_big_digit('0' + lap, e.screen_x, e.screen_y, TEXT_R, TEXT_G, TEXT_B);
  font_draw_string("/3", e.screen_x + 32, e.screen_y + 16, TEXT_R, TEXT_G, TEXT_B);
  font_draw_string(hud_text(HUD_TEXT_LAP), e.screen_x + 10, e.screen_y + 32, TEXT_R, TEXT_G, TEXT_B);
  hud_draw_lap_times(id, hud_elements[HUD_LAP_TIMES].screen_x, hud_elements[HUD_LAP_TIMES].screen_y);
}

void draw_place(sTank *t, uint32_t id) {
  const sHudElement &e = hud_elements[HUD_PLACE];
  bool net_race = game_mode == GAME_MODE_NET_RACE;
  // In a network race the place freezes when results arrive; otherwise it freezes when the race
  // stops running.
  bool over = net_race ? net_results_in() != 0 : !race_running;
  int place;
  // A taken-over tank, or a finished race, shows the stored final place. Otherwise the place is
  // worked out again every frame and stored.
  if (t->takeover || over) {
    place = t->final_place;
  } else {
    place = hud_place(id);
    t->final_place = static_cast<uint8_t>(place);
  }
  if (place < 1) place = 1;
  // Suffix glyphs 160-163 serve places 1, 2, 3 and 4 or more. The big digit is capped at 9 and the
  // "you came" text at 8.
  int suffix = 160 + (place < 4 ? place : 4) - 1;
  font_draw_big_digit('0' + (place > 9 ? 9 : place), e.screen_x, e.screen_y, TEXT_R, TEXT_G, TEXT_B);
  font_draw_char(suffix, e.screen_x + 32, e.screen_y, TEXT_R, TEXT_G, TEXT_B);
  if (over) {
    char place_text[4] = {static_cast<char>('0' + (place > 8 ? 8 : place)), static_cast<char>(suffix), 0, 0};
    char line[80];
    std::snprintf(line, sizeof line, "%s %s", hud_text(HUD_TEXT_YOU_CAME), place_text);
    text_centred(line, hud_centre_x, hud_centre_y - 8);
  }
}

// ---- the overlay ----------------------------------------------------------------------------

// The HUD of one viewport's player tank.
void hud_draw_view(int viewport) {
  // A demo shows only the demo text and the replay picture.
  if (demo_mode) {
    text_centred(hud_text(HUD_TEXT_DEMO), gfx_screen_width / 2, gfx_screen_height - 32);
    draw_textured_rect(hud_replay, gfx_screen_width - 96, 16, 64, 64, 0, 0, 64, 64, 255, 255, 255);
    return;
  }
  if (viewport < 0 || viewport > 1) return;
  uint32_t id = player_tanks[viewport];
  sTank *t = id ? tank_data(id) : nullptr;
  if (!t) return;

  // Pictures: the weapon icon, the turret dial when the tank has a turret, then every element.
  int weapon = t->weapon;
  // The weapon icon is chosen again every frame; kinds outside 1-10 show no icon.
  hud_elements[HUD_WEAPON].texture =
      weapon >= 1 && weapon <= HUD_WEAPON_ICONS ? hud_weapon_icons[weapon - 1] : nullptr;
  bool turret = t->parts[TANK_PART_TURRET].shape != nullptr;
  hud_elements[HUD_TURRET].texture = turret ? hud_turret_dial : nullptr;
  // Only elements with a texture are drawn here; the readouts are drawn as text below.
  for (const sHudElement &e : hud_elements)
    if (e.texture)
      draw_textured_rect(e.texture, e.screen_x, e.screen_y, e.width, e.height, 0, 0, e.width, e.height, 255,
                         255, 255);

  // Speed dial needle: the revs, or the free revs before the start.
  {
    const sHudElement &e = hud_elements[HUD_SPEEDO];
    // Before the race, the needle follows the free revs. revs·120/1024 is capped at 32768 and then
    // shifted down by 16384, so the needle swings from −16384 to +16384; 102400 revs gives −4384.
    int64_t revs = wrap::abs64(t->racing ? t->revs : t->free_revs);
    int32_t angle = static_cast<int32_t>(static_cast<int64_t>(revs) * 120 / 1024);
    if (angle > 32768) angle = 32768;
    draw_rotated_rect(hud_dotdial, e.screen_x + 32, e.screen_y + 38, -2, -23, 2, 11, 0, 0, 5, 35, 255, 255,
                      255, angle - 16384);
  }
  if (turret) {
    const sHudElement &e = hud_elements[HUD_TURRET];
    draw_rotated_rect(hud_dotdial, e.screen_x + 31, e.screen_y + 31, -7, -16, 7, 16, 49, 0, 63, 32, 255, 255,
                      255, -t->turret_angle);
  }
  draw_map(t, id);

  // Each is drawn while its timer is nonzero; hud_frame_update keeps the two from overlapping.
  if (hud_countdown_ms != 0) hud_draw_countdown(hud_centre_x, hud_centre_y);
  if (hud_go_ms != 0) hud_draw_go(hud_centre_x, hud_centre_y);

  // The network race host gives each crate of its list the race place it serves, once.
  if (game_mode == GAME_MODE_NET_RACE && net_is_host && net_powerup_list &&
      net_powerup_list->next != net_powerup_list &&
      powerup_data(static_cast<uint32_t>(net_powerup_list->next->data))->target_place == 0)
    for (sListNode *n = net_powerup_list->next; n != net_powerup_list; n = n->next)
      powerup_pick_target_place(static_cast<uint32_t>(n->data));

  if (game_mode == GAME_MODE_NET_BATTLE) {
    hud_draw_energy(id, gfx_screen_width - 164, 16);
    if (net_battle_state == 1) {
      // The loser banner shows for 4 s after this tank's death; a state of 2 or more shows the
      // winner banner instead.
      if (clock_total_ms - static_cast<int32_t>(t->death_time) < BANNER_MS)
        text_centred(hud_text(HUD_TEXT_LOSER), hud_centre_x, hud_centre_y - 8);
    } else if (net_battle_state >= 2) {
      text_centred(hud_text(HUD_TEXT_WINNER), hud_centre_x, hud_centre_y - 8);
    }
  } else {
    draw_laps(t, id);
    draw_place(t, id);
  }

  // Ammo is shown only above 1 and capped at 9.
  if (t->ammo > 1) {
    const sHudElement &e = hud_elements[HUD_AMMO];
    font_draw_char('0' + (t->ammo > 9 ? 9 : t->ammo), e.screen_x, e.screen_y, TEXT_R, TEXT_G, TEXT_B);
  }
  draw_speed(t);

  // The cast is made only for player tanks; wrong_way_state 2 is the one that shows the warning.
  if (t->is_player && !t->takeover &&
      static_cast<const sPlyrTankData *>(static_cast<void *>(t))->wrong_way_state == 2)
    text_centred(hud_text(HUD_TEXT_WRONG_WAY), hud_centre_x, hud_centre_y - 8);

  hud_draw_warning();
  if (race_paused) hud_draw_pause_menu();
  if (network_mode()) hud_draw_winner();
}

}  // namespace

// Only viewport 0 is drawn.
void hud_draw() { hud_draw_view(0); }

// ---- parts ----------------------------------------------------------------------------------

void hud_draw_lap_times(uint32_t tank, int32_t x, int32_t y) {
  const sTank *t = tank_data(tank);
  if (!t) return;
  char text[32];
  // Recorded laps go one per 16-pixel row, and the running lap goes in the row below them until
  // three laps are done.
  int laps = t->laps_recorded < 0 ? 0 : t->laps_recorded > 3 ? 3 : t->laps_recorded;
  for (int i = 0; i < laps; i++) {
    const sLapRecord &r = t->laps[i];
    int minutes = r.minutes > 99 ? 99 : r.minutes;
    // Single-digit minutes move right 16 pixels, so both formats end at the same column.
    if (minutes < 10) {
      std::snprintf(text, sizeof text, "%01d:%02d:%02d", minutes, r.seconds % 100, r.hundredths % 100);
      font_draw_string(text, x + 16, y + 16 * i, TEXT_R, TEXT_G, TEXT_B);
    } else {
      std::snprintf(text, sizeof text, "%02d:%02d:%02d", minutes, r.seconds % 100, r.hundredths % 100);
      font_draw_string(text, x, y + 16 * i, TEXT_R, TEXT_G, TEXT_B);
    }
  }
  if (laps >= 3) return;
  // The running lap, its separator blinking with the seconds.
  int32_t ms = t->lap_time < 0 ? 0 : t->lap_time;
  int minutes = ms / 60000 > 99 ? 99 : ms / 60000;
  // At 83456 ms the remainder is 456, under 500, so the colon shows: "1:23:45".
  const char *sep = ms % 1000 < 500 ? ":" : " ";
  if (minutes < 10) {
    std::snprintf(text, sizeof text, "%01d:%02d%s%02d", minutes, ms / 1000 % 60, sep, ms / 10 % 100);
    font_draw_string(text, x + 16, y + 16 * laps, TEXT_R, TEXT_G, TEXT_B);
  } else {
    std::snprintf(text, sizeof text, "%02d:%02d%s%02d", minutes, ms / 1000 % 60, sep, ms / 10 % 100);
    font_draw_string(text, x, y + 16 * laps, TEXT_R, TEXT_G, TEXT_B);
  }
}

void hud_draw_countdown(int32_t x, int32_t y) {
  // Over 2000 ms shows 3, over 1000 shows 2, otherwise 1; each change of digit beeps once.
  int digit = hud_countdown_ms > 2000 ? 3 : hud_countdown_ms > 1000 ? 2 : 1;
  if (digit != hud_countdown_digit) {
    hud_countdown_digit = digit;
    gsound_countdown_beep(1);
  }
  int32_t r = hud_countdown_ms - (digit - 1) * 1000;  // ms left within the digit's second
  if (r < 0) r = 0;
  // The digit shrinks through its second: at 3000 ms r is 1000 and the side is 157; at 2600 ms r
  // is 600 and the side is 107.
  int32_t side = (r >> 3) + 32;
  font_draw_countdown('0' + digit, x - side / 2, y - side / 2, side, side, 255, 255, 255);
}

void hud_draw_go(int32_t x, int32_t y) {
  // Beeps once per start; hud_start_countdown clears the flag.
  if (!hud_go_beeped) {
    hud_go_beeped = 1;
    gsound_countdown_beep(0);
  }
  int32_t s = (hud_go_ms >> 3) + 32;
  // The three glyphs are centred on a width of 2.5·s. At go 1000, s is 157, so x0 = x − 196.
  int32_t x0 = x - (s / 2 + 2 * s) / 2;
  const char glyphs[3] = {'G', 'O', '!'};
  for (int i = 0; i < 3; i++) font_draw_countdown(glyphs[i], x0 + i * s, y - s / 2, s, s, 255, 255, 255);
}

void hud_draw_energy(uint32_t tank, int32_t x, int32_t y) {
  sTank *t = tank_data(tank);
  if (!t) return;
  auto *p = reinterpret_cast<sPlyrTankData *>(t);
  int red = 190, green = p->energy_bar, blue = p->energy_bar;
  // Red pulses at a quarter of full energy or less, and during a flash. Green and blue come from
  // energy_bar.
  if (t->battle_energy <= FULL_ENERGY / 4 || p->energy_flash > 0) {
    // Pulsing with the clock.
    int32_t pulse = fix_sin(clock_total_ms * 64);
    red = 190 + ((pulse * 64) >> 12);
    if (red > 255) red = 255;
    if (red < 0) red = 0;
  }
  if (p->energy_flash > 0) {
    // Drawing also decays the flash, by game_frame_ms / 4 each call, down to 0.
    int32_t f = p->energy_flash - game_frame_ms / 4;
    p->energy_flash = static_cast<int16_t>(f < 0 ? 0 : f);
  }
  draw_textured_rect(hud_dotdial, x, y, 10, 12, 31, 51, 41, 63, red, green, blue);
  int32_t px = x + 10;
  // Sixteen 8-pixel middle pieces run from x+10 to x+138, and the right cap sits at x+138.
  for (; px < x + 138; px += 8) draw_textured_rect(hud_dotdial, px, y, 8, 12, 44, 51, 52, 63, 255, 255, 255);
  draw_textured_rect(hud_dotdial, px, y, 10, 12, 53, 51, 63, 63, red, green, blue);
  int32_t energy = t->battle_energy < 0 ? 0 : t->battle_energy > FULL_ENERGY ? FULL_ENERGY : t->battle_energy;
  // The fill is scaled to 128 pixels: 20000 energy gives 64.
  draw_rect(x + 10, y + 2, energy * 128 / FULL_ENERGY, 8, red, green, blue, 0);
}

void hud_draw_warning() {
  uint32_t id = player_tanks[0];
  sTank *t = id ? tank_data(id) : nullptr;
  if (!t || t->takeover) return;
  auto *p = reinterpret_cast<sPlyrTankData *>(t);
  // The flag is cleared once drawn, so the warning shows only in frames where it has been set
  // again.
  if (!p->warning) return;
  draw_textured_rect(hud_warning, gfx_screen_width - 80, gfx_screen_height - 175, 64, 64, 0, 0, 64, 64, 255,
                     255, 255);
  p->warning = 0;
}

void hud_draw_wasted() {
  if (!wasted_list) return;
  // The lines stack upward in 16-pixel steps from 205 pixels below the centre.
  int32_t y = hud_centre_y + 205;
  char line[96], name[32];
  for (sListNode *n = wasted_list->next; n != wasted_list;) {
    // The next node is saved first, because list_remove may take out the current one.
    sListNode *next = n->next;
    uint32_t id = static_cast<uint32_t>(n->data);
    const sTank *t = tank_data(id);
    // Entries whose tank is gone, or whose death is over 4 s old, are removed rather than drawn.
    if (!t || clock_total_ms - static_cast<int32_t>(t->death_time) > BANNER_MS) {
      list_remove(id, wasted_list);
    } else {
      player_name(id, name, sizeof name);
      std::snprintf(line, sizeof line, "%s %s", name, hud_text(HUD_TEXT_WASTED));
      text_centred(line, hud_centre_x, y);
      y -= 16;
    }
    n = next;
  }
}

void hud_draw_winner() {
  hud_draw_wasted();
  uint32_t winner = net_winner_tank();
  // The winner's own screen does not get this line.
  if (!winner || winner == player_tanks[0]) return;
  char line[96], name[32];
  player_name(winner, name, sizeof name);
  std::snprintf(line, sizeof line, "%s %s", name, hud_text(HUD_TEXT_IS_WINNER));
  text_centred(line, hud_centre_x, hud_centre_y - 8);
}

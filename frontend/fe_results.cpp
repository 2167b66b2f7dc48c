// Result pages: the race, this race's points, the championship table, the winning-streak reward,
// and the network race and battle results.
#include <cstdio>
#include <cstring>

#include "frontend/fe.h"
#include "frontend/fe_draw.h"
#include "frontend/fe_game.h"
#include "frontend/fe_gui.h"
#include "frontend/fe_local.h"
#include "frontend/net/net.h"
#include "frontend/net/net_game.h"
#include "frontend/net/net_session.h"
#include "game/options.h"
#include "game/session.h"

// Draws the end-of-race result pages, the network result lists, the scrolling choice lists and the
// lobby chat log, all by text and sprite calls placed around a screen centre (x, y). race_rows
// serves both the times page and the points page, and it sets each row's y from its place, so rows
// come out in place order without any sorting. The standings page ranks the four makes' two cars
// each from car_ranks, puts the player's rank and points in one of those slots, and marks tied
// ranks with "=". The network pages read the net result arrays, show at most 16 rows, and colour
// each name by its lobby number.
static void badge(int tank, int x, int y) {
  if (tank < 1) return;
  fe_set_sprite(fe_team_badge_small((tank - 1) % 5));
  fe_draw_sprite_quad(x, y, 24, 24, 0, 0, 128, 128, 128);
  fe_reset_blend();
}

static void own_marker(int x, int y) {
  fe_set_sprite(fe_spr("mini1"));
  fe_draw_sprite_quad(x, y, 32, 32, 0, 0, 128, 128, 128);
  fe_reset_blend();
}

// out must hold 64 bytes; the first player's initials are added in brackets only when
// race_results.initials_p1 is set.
static void player_name(char *out) {
  if (race_results.initials_p1)
    snprintf(out, 64, "%s (%s)", gui_text(12), player_initials[0]);
  else
    snprintf(out, 64, "%s", gui_text(12));
}

static void text_at(const char *t, int x, int y) { fe_draw_text(t, x, y, 128, 128, 128); }

// Out-of-range classes fall back to 0, so 5 * vclass() always picks one of the three rows of five
// in car_models.
static int vclass() {
  return race_results.vehicle_class >= 0 && race_results.vehicle_class <= 2 ? race_results.vehicle_class : 0;
}

// Pages 1 and 2: the rows by place, with the time or the points.
static void race_rows(int x, int y, bool points) {
  // Rows are 32 pixels apart, with place 1 at y - 112; place 3, for example, lands at y - 48. A
  // place outside 1..8 is skipped rather than clamped, and two entries with the same place draw
  // over the same row.
  char text[64];
  const sPlayerResult &p = race_results.player[0];
  // The badge sits at x + 192 beside the points column (x + 128) and at x + 208 beside the time
  // column (x + 96).
  const int badge_x = points ? x + 192 : x + 208;
  if (p.place >= 1 && p.place <= 8) {
    const int ry = y - 144 + 32 * int(p.place);
    snprintf(text, sizeof text, "%u.", p.place);
    text_at(text, x - 256, ry);
    player_name(text);
    text_at(text, x - 224, ry);
    if (points)
      snprintf(text, sizeof text, "%u", p.points), text_at(text, x + 128, ry);
    else
      fe_format_time(text, p.race_ms), text_at(text, x + 96, ry);
    // badge returns early for a tank below 1, and (tank - 1) % 5 picks one of five team badges, so
    // tanks 1, 6 and 11 share a badge.
    badge(int(p.tank_number), badge_x, ry - 4);
    own_marker(x - 280, ry - 4);
  }
  for (const sAiResult &a : race_results.ai) {
    // Checking the tank range keeps the car_models index 5 * class + (tank - 1) % 5 within 0..14.
    if (a.place < 1 || a.place > 8 || a.tank_number < 1 || a.tank_number > 15) continue;
    const int ry = y - 144 + 32 * int(a.place);
    snprintf(text, sizeof text, "%u.", a.place);
    text_at(text, x - 256, ry);
    // For example, class 1 with tank 8 gives index 5 + 7 % 5 = 7.
    snprintf(text, sizeof text, "%s", car_models[5 * vclass() + int(a.tank_number - 1) % 5]);
    text_at(text, x - 224, ry);
    if (points)
      snprintf(text, sizeof text, "%u", a.points), text_at(text, x + 128, ry);
    else
      fe_format_time(text, a.time), text_at(text, x + 96, ry);
    badge(int(a.tank_number), badge_x, ry - 4);
  }
}

void fe_draw_result_page(int x, int y) {
  fe_layer = 3;
  fe_draw_gui_text(9, x, y - 160);
  race_rows(x, y, false);
}

void fe_draw_race_points_page(int x, int y) {
  fe_layer = 3;
  fe_draw_gui_text(10, x, y - 160);
  race_rows(x, y, true);
}

void fe_draw_standings_page(int x, int y) {
  fe_layer = 3;
  fe_draw_gui_text(11, x, y - 160);
  const int own_team =
      race_results.player[0].tank_number >= 1 ? int(race_results.player[0].tank_number - 1) % 5 : 0;
  // car_ranks only has makes 0..3, so a player on make 4 is ranked in the slot that
  // fifth_model_make gives for the class.
  const int P = own_team == 4 ? fifth_model_make[vclass()] : own_team;
  // The player's rank replaces car 0 of make P; every other car reads its own car_ranks entry.
  auto standing = [&](int k, int m) { return k == P && m == 0 ? player_champ_rank : car_ranks[k][m]; };
  int ry = y - 112;
  char text[64];
  // For each rank 1..8, the cars holding it are counted first so that ties print "s=" instead of
  // "s."; two cars on rank 3 both print "3=". ry moves down only for a car that is drawn.
  for (int s = 1; s <= 8; s++) {
    int c = 0;
    for (int k = 0; k < 4; k++)
      for (int m = 0; m < 2; m++) c += standing(k, m) == s;
    if (!c) continue;
    for (int k = 0; k < 4; k++) {
      for (int m = 0; m < 2; m++) {
        if (standing(k, m) != s) continue;
        const bool own = k == P && m == 0;
        snprintf(text, sizeof text, c > 1 ? "%d=" : "%d.", s);
        text_at(text, x - 256, ry);
        if (own)
          player_name(text);
        else
          snprintf(text, sizeof text, "%s", car_models[5 * vclass() + k]);
        text_at(text, x - 224, ry);
        snprintf(text, sizeof text, "%d", own ? player_points : car_points[k][m]);
        text_at(text, x + 128, ry);
        // The player keeps the fifth badge even though ranked in another make's slot.
        fe_set_sprite(fe_team_badge_small(own && own_team == 4 ? 4 : k));
        fe_draw_sprite_quad(x + 192, ry - 4, 24, 24, 0, 0, 128, 128, 128);
        fe_reset_blend();
        if (own) own_marker(x - 280, ry - 4);
        ry += 32;
      }
    }
  }
  // The final round shows text 213 for championship rank 1 and 214 for any other rank. Earlier
  // rounds show the points needed for bt_column (clamped to 0..4, otherwise 0), then text 211 once
  // player_points reaches that value and 212 before it does.
  if (race_results.final_round) {
    fe_draw_gui_text(player_champ_rank == 1 ? 213 : 214, x, y + 144);
  } else {
    const int slot = race_results.bt_column >= 0 && race_results.bt_column < 5 ? race_results.bt_column : 0;
    const int need = points_needed[slot];
    snprintf(text, sizeof text, "%s %d %s", gui_text(209), need, gui_text(210));
    fe_draw_text_centred(text, x, y + 144, 128, 128, 128);
    fe_draw_gui_text(player_points >= need ? 211 : 212, x, y + 164);
  }
}

void fe_draw_streak_page(int x, int y) {
  fe_layer = 3;
  fe_draw_gui_text(119, x, y - 36);
  // The streak's digit goes into the loaded text in place of its placeholder.
  if (gui_text_count >= 120) {
    char *t = gui_texts[119];
    const int len = int(strlen(t));
    // i runs from 1 to len - 2 so that t[i - 1] and t[i + 1] stay inside the string, which means
    // the first and last characters are never replaced. Only the last digit of win_streak is
    // written, and the change stays in the loaded text.
    for (int i = 1; i <= len - 2; i++) {
      // An uppercase 'X' is replaced wherever it stands. A lowercase 'x' is replaced only when it
      // has a space before it and a space or hyphen after it, so an 'x' inside a word is kept.
      const bool lower = t[i] == 'x' && t[i - 1] == ' ' && (t[i + 1] == ' ' || t[i + 1] == '-');
      if (t[i] == 'X' || lower) t[i] = char('0' + win_streak % 10);
    }
  }
  fe_draw_gui_text(120, x, y - 12);
  fe_draw_gui_text(121, x, y + 12);
  const int a = race_results.award;
  // Awards 13 and 14 use fixed texts 63 and 64; any other award shows gui text 121 + award, so
  // award 2 shows text 123.
  const char *reward = a == 13 ? gui_fixed_texts[63] : a == 14 ? gui_fixed_texts[64] : gui_text(121 + a);
  fe_draw_text_centred(reward, x, y + 36, 128, 128, 128);
}

// A text in a lobby colour (full channels become 128 for the doubling of the 2-D layer).
static void lobby_text(const char *t, int x, int y, int lobby) {
  // lobby & 15 keeps the index within 16 colour entries.
  const uint8_t *c = net_lobby_colours[lobby & 15];
  // A channel of 255 becomes 128 and any other value is halved, so 200 becomes 100.
  auto ch = [](uint8_t v) { return v == 255 ? 128 : v >> 1; };
  fe_draw_text(t, x, y, ch(c[0]), ch(c[1]), ch(c[2]));
}

void fe_draw_net_race_results(int x, int y) {
  fe_layer = 3;
  // Entries are drawn in array order: row i sits at y - 112 + 24 * i and is numbered i + 1.
  const int n = net_race_result_count < 16 ? net_race_result_count : 16;
  char text[64];
  for (int i = 0; i < n; i++) {
    const sNetRaceEntry &e = net_race_results[i];
    const int ry = y - 112 + 24 * i;
    if (e.player_id == net_own_id) own_marker(x - 280, ry - 4);
    snprintf(text, sizeof text, "%d.", i + 1);
    text_at(text, x - 256, ry);
    char name[17];
    // The name is bounded by a 17-byte buffer before it is drawn.
    fe_copy_text(name, sizeof name, e.name);
    lobby_text(name, x - 224, ry, e.lobby_number);
    fe_format_time(text, e.total_ms);
    text_at(text, x + 96, ry);
    badge(e.tank_number, x + 208, ry - 4);
  }
}

void fe_draw_net_battle_results(int x, int y) {
  fe_layer = 3;
  const int n = net_battle_result_count < 16 ? net_battle_result_count : 16;
  if (n <= 0) return;
  // Entries are drawn from the last to the first. r starts at 0 when the last entry lasted and at
  // 1 when it did not, and it rises before each row, so with three entries and a last one that did
  // not last, the rows read 2, 3, 4.
  int r = net_battle_results[n - 1].lasted ? 0 : 1;
  char text[64];
  for (int i = n - 1, k = 0; i >= 0; i--, k++) {
    const sNetBattleEntry &e = net_battle_results[i];
    const int ry = y - 112 + 24 * k;
    r++;
    if (e.player_id == net_own_id) own_marker(x - 216, ry - 4);
    snprintf(text, sizeof text, "%d.", r);
    text_at(text, x - 192, ry);
    char name[17];
    fe_copy_text(name, sizeof name, e.name);
    lobby_text(name, x - 160, ry, e.lobby_number);
    badge(e.tank_number, x + 160, ry - 4);
  }
}

// ---- network lists and chat log ------------------------------------------------------------------
static void choice_list(int x, int y, int n, int c, const char *(*name)(int)) {
  // Rows are 24 pixels apart and centred on y, with the first at y - 12 * n; row c is drawn in
  // red.
  fe_layer = 3;
  for (int i = 0; i < n; i++) {
    if (i == c)
      fe_draw_text_centred(name(i), x, y - 12 * n + 24 * i, 128, 0, 0);
    else
      fe_draw_text_centred(name(i), x, y - 12 * n + 24 * i, 128, 128, 128);
  }
  // The arrows appear only while blinking: the up arrow (v 0 of "arrowud") when c is not the first
  // row, and the down arrow (v 32) when c is not the last.
  if (!fe_blink_on()) return;
  fe_set_sprite(fe_spr("arrowud"));
  if (c != 0) fe_draw_sprite_quad(x - 32, y - 12 * n - 40, 64, 32, 0, 0, 128, 128, 128);
  fe_reset_blend();
  if (c < n - 1) {
    fe_set_sprite(fe_spr("arrowud"));
    fe_draw_sprite_quad(x - 32, y + 12 * n + 4, 64, 32, 0, 32, 128, 128, 128);
    fe_reset_blend();
  }
}

static const char *connection_name(int i) { return net_connections[i].name; }
static const char *modem_name(int i) { return net_modem_names[i]; }

int fe_connections_shown() {
  // A count above FE_CHOICE_ROWS is cut to FE_CHOICE_ROWS, so entries past that point are never
  // listed.
  return net_connection_count < FE_CHOICE_ROWS ? net_connection_count : FE_CHOICE_ROWS;
}
int fe_modems_shown() { return net_modem_count < FE_CHOICE_ROWS ? net_modem_count : FE_CHOICE_ROWS; }

void fe_draw_connection_list(int x, int y) {
  choice_list(x, y, fe_connections_shown(), fe_connection, connection_name);
}
void fe_draw_modem_list(int x, int y) { choice_list(x, y, fe_modems_shown(), fe_modem_choice, modem_name); }

void fe_draw_player_list(const sGuiScreen *s, int x, int y) {
  // A kind-15 screen starts the list 48 pixels higher than a kind-14 screen.
  const int t = s->kind == 15 ? y - 192 : y - 144;
  const int n = net_player_count < 16 ? net_player_count : 16;
  // Players are drawn from the highest index to the lowest, so the last player is at the top.
  for (int i = n - 1, k = 0; i >= 0; i--, k++) {
    const int row = t + 24 * k;
    const sNetPlayerData *d = net_player_data(i);
    if (d->tank_number >= 1 && d->tank_number <= 15) badge(int(d->tank_number), x - 48, row - 4);
    char name[17];
    fe_copy_text(name, sizeof name, net_players[i].name);
    lobby_text(name, x - 304, row, int(d->lobby_number));
  }
  // Only kind 14 adds the session line (mode, class and course), followed by one of two fixed
  // texts chosen by net_option_flag.
  if (s->kind != 14) return;
  // An unmatched course gives -1, and the course part of the line is then left empty.
  const int d = fe_course_index(course_name);
  char text[128];
  snprintf(text, sizeof text, "%s - %s - %s",
           game_mode == GAME_MODE_NET_RACE ? gui_fixed_texts[16] : gui_fixed_texts[15],
           class_name(vehicle_class), d >= 0 ? course_display_name(d) : "");
  fe_draw_text_centred(text, x, y + 172, 128, 128, 128);
  fe_draw_text_centred(net_option_flag ? gui_fixed_texts[36] : gui_fixed_texts[37], x, y + 188, 128, 128,
                       128);
}

void fe_draw_chat(int x, int y) {
  // A line with empty text is skipped but still keeps its slot, because the row comes from k.
  for (int k = 0; k < FE_MAX_CHAT_LINES; k++) {
    const sChatLine &l = fe_chat_log[k];
    char text[65];
    fe_copy_text(text, sizeof text, l.text);
    if (!text[0]) continue;
    const int row = y - 52 + 20 * k, left = x - 296;
    // Up to 19 characters of prefix are drawn in the lobby colour. The size passed is p + 1,
    // leaving room for p characters and the terminator; for example, prefix_length 6 passes 7.
    if (l.prefix_length > 0) {
      char prefix[20];
      const int p = int(l.prefix_length) < 19 ? int(l.prefix_length) : 19;
      fe_copy_text(prefix, p + 1 < int(sizeof prefix) ? p + 1 : int(sizeof prefix), text);
      lobby_text(prefix, left, row, l.lobby_number);
      const int plen = int(strlen(prefix));
      // The rest of the line starts after the characters actually copied, which can be fewer than
      // prefix_length when the line is shorter than that.
      fe_draw_text(text + plen, left + fe_text_width(prefix), row, 128, 128, 128);
    } else {
      fe_draw_text(text, left, row, 128, 128, 128);
    }
  }
}

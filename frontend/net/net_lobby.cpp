// The lobby: lobby numbers (each player's colour), the own published data, the chat log, the
// lobby's receive handlers, the session settings word and the tank numbering by class.
#include <strings.h>

#include <cstdio>
#include <cstring>

#include "core/clock.h"
#include "frontend/fe.h"
#include "frontend/fe_draw.h"
#include "frontend/fe_gui.h"
#include "frontend/net/net.h"
#include "frontend/net/net_game.h"
#include "frontend/net/net_prefs.h"
#include "frontend/net/net_session.h"
#include "game/level.h"
#include "game/mainloop.h"
#include "game/options.h"
#include "game/race.h"
#include "game/session.h"

// Newest line last: push_line shifts every line down one slot and drops the one at index 0.
sChatLine fe_chat_log[FE_MAX_CHAT_LINES];
sNetPlayerData net_own_player_data;
sNetOwnStartPos net_own_start_pos;
int net_option_flag = 0;

// The players' colours by lobby number: red, orange, yellow, lime, green, spring green, cyan,
// azure, blue, magenta; 10-15 black.
const uint8_t net_lobby_colours[16][3] = {{255, 0, 0}, {255, 128, 0}, {255, 255, 0}, {128, 255, 0},
                                          {0, 255, 0}, {0, 255, 128}, {0, 255, 255}, {0, 128, 255},
                                          {0, 0, 255}, {255, 0, 255}};

// Measures chat text for wrapping; a pointer so that another width function can stand in for
// fe_text_width.
int (*net_chat_text_width)(const char *text) = fe_text_width;

// The tank of the selected item of a kind-14 session screen, or 0.
static int selected_session_tank() {
  // 0 when there is no screen record, the screen is not kind 14, or the selection lies outside its
  // buttons.
  const sGuiScreen *s = fe_screen_rec(fe_screen);
  if (!s || s->kind != 14 || fe_selection < 0 || static_cast<uint32_t>(fe_selection) >= s->button_count)
    return 0;
  return s->buttons[fe_selection].tank;
}
int (*net_selected_tank_number)() = selected_session_tank;

// State of the linear congruential step in fe_lobby_number; it starts from the same seed each run,
// and the clock term supplies the variation.
static uint32_t lobby_random = 0x1234567u;

// Tank number 0 marks no tank chosen yet; fe_lobby_client_receive picks one when the start
// position arrives. The to-server handler is set only on the host.
void enter_lobby() {
  clear_chat_log();
  net_set_player_data(0, fe_free_lobby_number(fe_lobby_number()));
  fe_lobby_refresh_ms = 1375;
  net_lost_handler = nullptr;
  net_peer_handler = fe_lobby_peer_receive;
  net_from_server_handler = fe_lobby_client_receive;
  if (net_is_host) net_to_server_handler = fe_lobby_host_receive;
}

int fe_lobby_number() {
  if (strcasecmp(netpref_player_name, "Player") == 0) {
    // The default name: a colour of chance, so that two default players rarely match.
    lobby_random = lobby_random * 1103515245u + 12345u;
    return static_cast<int>(((lobby_random >> 16) + static_cast<uint32_t>(clock_total_cs)) % 10u);
  }
  // Other names map by byte sum: 'Bob' gives 66 + 111 + 98 = 275, lobby number 5.
  uint32_t sum = 0;
  for (const unsigned char *c = reinterpret_cast<const unsigned char *>(netpref_player_name); *c; c++)
    sum += *c;
  return static_cast<int>(sum % 10u);
}

static uint32_t lobby_number_of(int i) { return net_player_data(i)->lobby_number; }

// Keeps wanted unless another player holds it, else the lowest of 0-9 that no other player holds;
// with all ten taken it returns wanted anyway. Example: wanted 3, others on 3 and 0, gives 1.
int fe_free_lobby_number(int wanted) {
  bool taken = false;
  for (int i = 0; i < net_player_count; i++)
    if (i != net_own_index && lobby_number_of(i) == static_cast<uint32_t>(wanted)) taken = true;
  if (!taken) return wanted;
  for (int k = 0; k < 10; k++) {
    if (k == wanted) continue;
    bool used = false;
    for (int i = 0; i < net_player_count; i++)
      if (i != net_own_index && lobby_number_of(i) == static_cast<uint32_t>(k)) used = true;
    if (!used) return k;
  }
  return wanted;
}

static void publish_own() {
  uint8_t b[12];
  net_put32(b, net_own_player_data.tank_number);
  net_put32(b + 4, net_own_player_data.lobby_number);
  net_put32(b + 8, net_own_player_data.status);
  net_publish_player_data(b, sizeof b);
}

void net_set_player_data(int tank_number, int lobby_number) {
  net_own_player_data = {static_cast<uint32_t>(tank_number), static_cast<uint32_t>(lobby_number),
                         NET_STATUS_LOBBY};
  publish_own();
}

// Publishes the own data after a change of its status or tank number.
void net_publish_own_data() { publish_own(); }

void clear_chat_log() { std::memset(fe_chat_log, 0, sizeof fe_chat_log); }

static void push_line(const char *text, int length, int prefix, uint8_t lobby) {
  std::memmove(&fe_chat_log[0], &fe_chat_log[1], sizeof(sChatLine) * (FE_MAX_CHAT_LINES - 1));
  sChatLine &l = fe_chat_log[FE_MAX_CHAT_LINES - 1];
  // Zeroing the slot first terminates the copied text, since length bytes are copied without a
  // NUL.
  std::memset(&l, 0, sizeof l);
  std::memcpy(l.text, text, static_cast<size_t>(length));
  l.prefix_length = static_cast<uint8_t>(prefix);
  l.lobby_number = lobby;
}

void add_chat_line(const char *name, const char *text, int index) {
  char all[512];
  std::snprintf(all, sizeof all, "%s: %s", name, text);
  const uint32_t number = lobby_number_of(index);
  const uint8_t lobby = static_cast<uint8_t>(number <= 9 ? number : 0);  // only 0-9 index colours
  // The prefix spans the name and its colon and is kept only on the first piece; continuation
  // lines get 0.
  int prefix = static_cast<int>(std::strlen(name)) + 1;
  const char *rest = all;
  while (*rest) {
    int n = static_cast<int>(std::strlen(rest));
    char line[512];
    // Shortens the piece one byte at a time until it has at most 63 bytes and measures at most 448
    // wide; a 100-byte message of narrow text splits into 63 + 37.
    for (;;) {
      std::memcpy(line, rest, static_cast<size_t>(n));
      line[n] = 0;
      // The n <= 1 case lets a single over-wide character through, so each pass consumes at least
      // one byte and the outer loop ends.
      if ((n <= 63 && net_chat_text_width(line) <= 448) || n <= 1) break;
      n--;
    }
    push_line(line, n, prefix, lobby);
    prefix = 0;
    rest += n;
  }
}

void fe_lobby_peer_receive(int index, const uint8_t *msg, int) {
  if (net_get32(msg) != NETMSG_CHAT) return;
  // net_msg_check has already required the text's only NUL to be the last byte, so msg + 4 reads
  // as a string.
  add_chat_line(net_players[index].name, reinterpret_cast<const char *>(msg + 4), index);
}

void fe_lobby_host_receive(int index, const uint8_t *msg, int) {
  const uint32_t type = net_get32(msg);
  // Chat reaches the host's own log here only on a dedicated host.
  if (type == NETMSG_CHAT && net_dedicated)
    add_chat_line(net_players[index].name, reinterpret_cast<const char *>(msg + 4), index);
  else if (type == NETMSG_START_POS_ACK)
    net_mark_start_ack(index);
}

void fe_lobby_client_receive(int, const uint8_t *msg, int) {
  const uint32_t type = net_get32(msg);
  if (type == NETMSG_PLAYER_NUMBER) {
    // Changes only the lobby number; the tank number is kept and the status returns to lobby.
    net_set_player_data(static_cast<int>(net_own_player_data.tank_number),
                        static_cast<int>(net_get32(msg + 4)));
    return;
  }
  if (type != NETMSG_START_POS) return;
  if (net_own_player_data.tank_number == 0) {
    int tank = net_selected_tank_number();
    // Without a valid selection, the class's first tank, vehicle_class * 5 + 1, is used, so class
    // 2 gives tank 11.
    if (tank < 1 || tank > 15) tank = vehicle_class * 5 + 1;
    tank_number_p1 = tank;
    std::snprintf(tank_file_p1, sizeof tank_file_p1, "tank%d.dat", tank);
    net_own_player_data.tank_number = static_cast<uint32_t>(tank);
    publish_own();
  }
  // Offsets match net_write_start_pos: position words at 4, 8 and 12, angles at 16, 20 and 24.
  net_own_start_pos.x = net_get_i32(msg + 4);
  net_own_start_pos.y = net_get_i32(msg + 8);
  net_own_start_pos.z = net_get_i32(msg + 12);
  for (int i = 0; i < 3; i++) net_own_start_pos.angles[i] = net_get_i32(msg + 16 + 4 * i);
  net_send_server_word(NETMSG_START_POS_ACK);
  net_reset_end_state();
  if (!net_is_host) race_start_pending = 1;
}

// For each pair sharing a number, the player other than the own one is sent the lowest number 0-9
// that no player holds; with all ten held nothing is sent.
void fe_lobby_fix_numbers() {
  for (int i = 0; i < net_player_count; i++)
    for (int j = i + 1; j < net_player_count; j++) {
      if (lobby_number_of(i) != lobby_number_of(j)) continue;
      const int renumber = i == net_own_index ? j : i;
      for (uint32_t k = 0; k < 10; k++) {
        bool used = false;
        for (int p = 0; p < net_player_count; p++) used = used || lobby_number_of(p) == k;
        if (used) continue;
        fe_send_player_number(renumber, k);
        break;
      }
    }
}

void fe_send_player_number(int index, uint32_t number) {
  uint8_t b[8];
  net_server_send_index(index, b, net_write_u32(b, NETMSG_PLAYER_NUMBER, number));
}

void pack_session_settings() {
  // Bit 0 race, bits 1-2 class, bit 3 option flag, bits 8-15 course index; class 1, race, option
  // on, course 3 gives 0x30B. A course name that matches no table entry leaves course 0.
  uint32_t word = static_cast<uint32_t>(vehicle_class) * 2;
  if (game_mode == GAME_MODE_NET_RACE) word |= 1;
  if (net_option_flag) word |= 8;
  for (int i = 0; i < COURSE_COUNT; i++)
    if (strcasecmp(course_table[i], course_name) == 0) word |= static_cast<uint32_t>(i) << 8;
  net_set_session_words(word, NET_PHASE_LOBBY, NET_PROTOCOL_VERSION, 0);
}

int unpack_session_settings() {
  // Returns 0 and changes no setting when the word names a class above 2 or a course past the
  // table; 0x30B unpacks to class 1, race, option 1, course 3.
  const uint32_t word = net_session_word(1);
  const uint32_t cls = (word >> 1) & 3, course = (word >> 8) & 0xFF;
  // The host's word is outside input: a class or course beyond the tables is no session to join.
  if (cls > 2 || course >= static_cast<uint32_t>(COURSE_COUNT)) return 0;
  vehicle_class = static_cast<int>(cls);
  game_mode = (word & 1) ? GAME_MODE_NET_RACE : GAME_MODE_NET_BATTLE;
  net_option_flag = (word >> 3) & 1;
  net_copy_text(course_name, course_table[course], sizeof course_name);
  return 1;
}

void fe_class_tank_numbers(sGuiScreen *screen) {
  if (!screen || !screen->buttons) return;
  const int base = vehicle_class == 1 ? 6 : vehicle_class == 2 ? 11 : 1;
  for (uint32_t i = 0; i < screen->button_count; i++) {
    sGuiButton &b = screen->buttons[i];
    // Moves each tank into the class's block of five at the same position: tank 7 under class 2
    // becomes (7 - 1) % 5 + 11 = 12; tank 0 stays 0.
    if (b.tank != 0) b.tank = static_cast<int8_t>((b.tank - 1) % 5 + base);
  }
}

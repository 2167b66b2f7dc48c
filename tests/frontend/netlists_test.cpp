// The network screens' lists through the quad queue: the connection and modem lists centred on
// their y with the choice in red and blinking arrows; the player list from the last player down,
// badges only for chosen tanks, names in their lobby colours, the host's settings line on the
// session room; the chat log with each sender's prefix in its colour; the network result pages;
// the host-address panel.
#include <cstring>
#include <string>
#include <vector>

#include "frontend/fe_local.h"
#include "frontend/net/net.h"
#include "frontend/net/net_game.h"
#include "frontend/net/net_session.h"
#include "game/session.h"
#include "tests/frontend/fe_fixture.h"

namespace {

bool same(const std::vector<sFeQuad> &a, const std::vector<sFeQuad> &b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); i++)
    if (a[i].surface != b[i].surface || std::memcmp(a[i].vertices, b[i].vertices, sizeof a[i].vertices) != 0)
      return false;
  return true;
}

void arrow(int x, int y, int v) {
  fe_set_sprite(fe_spr("arrowud"));
  fe_draw_sprite_quad(x, y, 64, 32, 0, v, 128, 128, 128);
  fe_reset_blend();
}

// A player in the session with its published tank and lobby numbers.
void set_player(int i, const char *name, uint32_t tank, uint32_t lobby) {
  std::snprintf(net_players[i].name, sizeof net_players[i].name, "%s", name);
  std::memset(net_players[i].data, 0, sizeof net_players[i].data);
  for (int b = 0; b < 4; b++) {
    net_players[i].data[b] = uint8_t(tank >> (8 * b));
    net_players[i].data[4 + b] = uint8_t(lobby >> (8 * b));
  }
}

}  // namespace

TEST_F(FeTest, LobbyColoursByNumber) {
  // Each lobby number's colour as a name shows it (the 2-D layer doubles the channels: 128 is full).
  struct Case {
    int lobby;
    int r, g, b;  // the channels passed to the layer
  };
  const Case cases[] = {{0, 128, 0, 0}, {1, 128, 64, 0}, {2, 128, 128, 0}, {3, 64, 128, 0},
                        {4, 0, 128, 0}, {5, 0, 128, 64}, {6, 0, 128, 128}, {7, 0, 64, 128},
                        {8, 0, 0, 128}, {9, 128, 0, 128}};
  const sGuiScreen room = gui_screens[fe_other_room_screen];
  for (const Case &c : cases) {
    net_player_count = 1;
    set_player(0, "Ann", 0, uint32_t(c.lobby));
    sGuiScreen s = room;
    s.kind = 15;
    const auto got = drawn([&] { fe_draw_player_list(&s, 320, 240); });
    const auto want = drawn([&] { fe_draw_text("Ann", 16, 48, c.r, c.g, c.b); });
    EXPECT_TRUE(same(got, want)) << c.lobby;
  }
  net_player_count = 0;
}

TEST_F(FeTest, ChoiceListsCentreTheirNames) {
  struct Case {
    int n, chosen;
    bool blink;
    std::vector<int> ys;  // of the names, for y = 200
    bool up, down;
  };
  const Case cases[] = {
      {3, 1, true, {164, 188, 212}, true, true},  {3, 0, true, {164, 188, 212}, false, true},
      {3, 2, true, {164, 188, 212}, true, false}, {3, 1, false, {164, 188, 212}, false, false},
      {1, 0, true, {188}, false, false},          {2, 1, true, {176, 200}, true, false},
  };
  const char *names[3] = {"Internet TCP/IP", "Modem", "Serial cable"};
  for (int list = 0; list < 2; list++) {
    for (const Case &c : cases) {
      SCOPED_TRACE(::testing::Message() << (list ? "modems " : "connections ") << c.n << " " << c.chosen);
      for (int i = 0; i < c.n; i++) {
        std::snprintf(net_connections[i].name, sizeof net_connections[i].name, "%s", names[i]);
        std::snprintf(net_modem_names[i], sizeof net_modem_names[i], "%s", names[i]);
      }
      net_connection_count = net_modem_count = c.n;
      fe_connection = fe_modem_choice = c.chosen;
      fe_anim_clock = c.blink ? 0 : 512;
      const auto got =
          drawn([&] { list ? fe_draw_modem_list(320, 200) : fe_draw_connection_list(320, 200); });
      const auto want = drawn([&] {
        for (int i = 0; i < c.n; i++) {
          const int g = i == c.chosen ? 0 : 128;
          fe_draw_text_centred(names[i], 320, c.ys[size_t(i)], 128, g, g);
        }
        if (c.up) arrow(288, 200 - 12 * c.n - 40, 0);
        if (c.down) arrow(288, 200 + 12 * c.n + 4, 32);
      });
      EXPECT_TRUE(same(got, want));
    }
  }
  net_connection_count = net_modem_count = 0;
  fe_connection = fe_modem_choice = 0;
}

TEST_F(FeTest, PlayerListAndTheSettingsLine) {
  net_player_count = 3;
  set_player(0, "Ann", 3, 1);
  set_player(1, "Bob", 0, 4);
  set_player(2, "Cy", 12, 9);
  game_mode = GAME_MODE_NET_RACE;
  vehicle_class = 1;
  std::strcpy(course_name, "ENGLAND");
  net_option_flag = 1;
  struct Case {
    uint32_t kind;
    int top;  // of the first row, for y = 240
    bool settings;
  };
  const Case cases[] = {{14, 96, true}, {15, 48, false}};
  for (const Case &c : cases) {
    sGuiScreen s = gui_screens[fe_join_room_screen];
    s.kind = c.kind;
    const auto got = drawn([&] { fe_draw_player_list(&s, 320, 240); });
    const auto want = drawn([&] {
      // The last player on top; Bob has no tank yet, so no badge.
      fe_set_sprite(fe_team_badge_small(1));  // tank 12: team 2
      fe_draw_sprite_quad(272, c.top - 4, 24, 24, 0, 0, 128, 128, 128);
      fe_reset_blend();
      fe_draw_text("Cy", 16, c.top, 128, 0, 128);
      fe_draw_text("Bob", 16, c.top + 24, 0, 128, 0);
      fe_set_sprite(fe_team_badge_small(2));  // tank 3: team 3
      fe_draw_sprite_quad(272, c.top + 48 - 4, 24, 24, 0, 0, 128, 128, 128);
      fe_reset_blend();
      fe_draw_text("Ann", 16, c.top + 48, 128, 64, 0);
      if (c.settings) {
        const std::string line =
            std::string(gui_fixed_texts[16]) + " - " + gui_text(34) + " - " + gui_text(36);
        fe_draw_text_centred(line.c_str(), 320, 412, 128, 128, 128);
        fe_draw_text_centred(gui_fixed_texts[36], 320, 428, 128, 128, 128);
      }
    });
    EXPECT_TRUE(same(got, want)) << c.kind;
  }
  net_player_count = 0;
  net_option_flag = 0;
  game_mode = GAME_MODE_SINGLE_RACE;
  vehicle_class = 0;
}

TEST_F(FeTest, ChatLogPrefixInTheSendersColour) {
  std::memset(fe_chat_log, 0, sizeof fe_chat_log);
  struct Line {
    int row;
    uint8_t prefix, lobby;
    const char *text;
  };
  const Line lines[] = {
      {7, 7, 4, "Marvin: hello there"},  // a six-letter name and its colon
      {8, 0, 4, "and a continuation"},
      {9, 30, 9, "Ab: short"},  // a prefix longer than the text takes the text
      {6, 4, 12, "Zed: hi"},    // numbers past 9 are black
  };
  for (const Line &l : lines) {
    fe_chat_log[l.row].prefix_length = l.prefix;
    fe_chat_log[l.row].lobby_number = l.lobby;
    std::snprintf(fe_chat_log[l.row].text, sizeof fe_chat_log[l.row].text, "%s", l.text);
  }
  const auto got = drawn([] { fe_draw_chat(320, 200); });
  const auto want = drawn([] {
    const int left = 24;
    fe_draw_text("Zed:", left, 148 + 120, 0, 0, 0);
    fe_draw_text(" hi", left + fe_text_width("Zed:"), 148 + 120, 128, 128, 128);
    fe_draw_text("Marvin:", left, 148 + 140, 0, 128, 0);
    fe_draw_text(" hello there", left + fe_text_width("Marvin:"), 148 + 140, 128, 128, 128);
    fe_draw_text("and a continuation", left, 148 + 160, 128, 128, 128);
    fe_draw_text("Ab: short", left, 148 + 180, 128, 0, 128);
    fe_draw_text("", left + fe_text_width("Ab: short"), 148 + 180, 128, 128, 128);
  });
  EXPECT_TRUE(same(got, want));
  std::memset(fe_chat_log, 0, sizeof fe_chat_log);
}

namespace {
void marker(int x, int y) {
  fe_set_sprite(fe_spr("mini1"));
  fe_draw_sprite_quad(x, y, 32, 32, 0, 0, 128, 128, 128);
  fe_reset_blend();
}
void badge_at(int tank, int x, int y) {
  fe_set_sprite(fe_team_badge_small((tank - 1) % 5));
  fe_draw_sprite_quad(x, y, 24, 24, 0, 0, 128, 128, 128);
  fe_reset_blend();
}
}  // namespace

// The network result pages: the race in finishing order with times; the battle from the last
// standing up, ranked from 1 when it lasted to the end and from 2 when nobody did; the own row
// marked; names in their lobby colours.
TEST_F(FeTest, NetworkResultPages) {
  net_own_id = 0x11;
  net_race_result_count = 2;
  net_race_results[0] = {0x12, "Ann", 3, 1, 75230};
  net_race_results[1] = {0x11, "Bob", 7, 4, 80000};
  const auto race = drawn([] { fe_draw_net_race_results(320, 240); });
  const auto race_want = drawn([] {
    fe_draw_text("1.", 64, 128, 128, 128, 128);
    fe_draw_text("Ann", 96, 128, 128, 64, 0);
    fe_draw_text("01:15.23", 416, 128, 128, 128, 128);
    badge_at(3, 528, 124);
    marker(40, 148);
    fe_draw_text("2.", 64, 152, 128, 128, 128);
    fe_draw_text("Bob", 96, 152, 0, 128, 0);
    fe_draw_text("01:20.00", 416, 152, 128, 128, 128);
    badge_at(7, 528, 148);
  });
  EXPECT_TRUE(same(race, race_want));

  struct Case {
    uint32_t lasted;  // of the last entry
    int first_rank;
  };
  for (const Case c : {Case{1, 1}, Case{0, 2}}) {
    net_battle_result_count = 3;
    net_battle_results[0] = {0x13, 0, "Cy", 12, 9};         // out first
    net_battle_results[1] = {0x11, 0, "Bob", 7, 4};         // out second
    net_battle_results[2] = {0x12, c.lasted, "Ann", 3, 1};  // the last one
    const auto battle = drawn([] { fe_draw_net_battle_results(320, 240); });
    const auto battle_want = drawn([&] {
      char rank[16];
      std::snprintf(rank, sizeof rank, "%d.", c.first_rank);
      fe_draw_text(rank, 128, 128, 128, 128, 128);
      fe_draw_text("Ann", 160, 128, 128, 64, 0);
      badge_at(3, 480, 124);
      marker(104, 148);
      std::snprintf(rank, sizeof rank, "%d.", c.first_rank + 1);
      fe_draw_text(rank, 128, 152, 128, 128, 128);
      fe_draw_text("Bob", 160, 152, 0, 128, 0);
      badge_at(7, 480, 148);
      std::snprintf(rank, sizeof rank, "%d.", c.first_rank + 2);
      fe_draw_text(rank, 128, 176, 128, 128, 128);
      fe_draw_text("Cy", 160, 176, 128, 0, 128);
      badge_at(12, 480, 172);
    });
    EXPECT_TRUE(same(battle, battle_want)) << c.lasted;
  }
  // No entries: nothing.
  net_race_result_count = net_battle_result_count = 0;
  EXPECT_TRUE(drawn([] { fe_draw_net_race_results(320, 240); }).empty());
  EXPECT_TRUE(drawn([] { fe_draw_net_battle_results(320, 240); }).empty());
  net_own_id = 0;
}

// The host-address panel of the host screen (TCP/IP only): the host name beside its caption, or on
// its own line when wider than 256 pixels (all lines below move down 20); the first address, then
// each further one, every line but the last followed by the "and" text.
TEST_F(FeTest, HostAddressPanel) {
  struct Case {
    const char *name;
    uint32_t provider;
    bool long_name;
    int further;  // net_host_address_count
    int lines;    // address lines drawn
  };
  const Case cases[] = {
      {"one address", NET_PROVIDER_TCPIP, false, 0, 1},
      {"three addresses", NET_PROVIDER_TCPIP, false, 2, 3},
      {"nine addresses", NET_PROVIDER_TCPIP, false, 8, 9},
      {"a count past 8", NET_PROVIDER_TCPIP, false, 12, 9},
      {"a long host name", NET_PROVIDER_TCPIP, true, 1, 2},
      {"not TCP/IP", NET_PROVIDER_MODEM, false, 2, 0},
  };
  for (int i = 0; i < 9; i++) {
    const uint8_t a[4] = {192, 168, 1, uint8_t(20 + i)};
    std::memcpy(net_host_addresses[i], a, 4);
  }
  std::string long_name;
  while (fe_text_width(long_name.c_str()) <= 256) long_name += "kravolt";
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    net_connection_count = 1;
    net_connections[0].provider = c.provider;
    fe_connection = 0;
    std::snprintf(net_host_name, sizeof net_host_name, "%s", c.long_name ? long_name.c_str() : "tankbox");
    net_host_address_count = c.further;
    const auto got = drawn([] { fe_draw_host_addresses(320, 100); });
    const auto want = drawn([&] {
      if (!c.lines) return;
      fe_draw_text(gui_fixed_texts[27], 256, 200, 128, 128, 128);
      const int Y = c.long_name ? 220 : 200;
      fe_draw_text(net_host_name, c.long_name ? 256 : 384, Y, 128, 128, 128);
      fe_draw_text(gui_fixed_texts[28], 256, Y + 24, 128, 128, 128);
      for (int i = 0; i < c.lines; i++) {
        const std::string line = "192.168.1." + std::to_string(20 + i) + " " +
                                 (i + 1 < c.lines ? std::string(gui_fixed_texts[65]) : std::string());
        fe_draw_text(line.c_str(), 384, i == 0 ? Y + 24 : Y + 44 + 20 * (i - 1), 128, 128, 128);
      }
    });
    EXPECT_TRUE(same(got, want));
  }
  net_connection_count = 0;
  fe_connection = 0;
  net_host_address_count = 0;
  std::memset(net_host_addresses, 0, sizeof net_host_addresses);
  std::snprintf(net_host_name, sizeof net_host_name, "%s", "?Unknown?");
}

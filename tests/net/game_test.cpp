// The network game's state machines over a fake session and a fake frame time: dispatch, the
// start, the host's referee tables, the player side and the end of the game.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/controls.h"
#include "core/input.h"
#include "fake_session.h"
#include "frontend/fe.h"
#include "frontend/net/net.h"
#include "frontend/net/net_game.h"
#include "frontend/net/net_prefs.h"
#include "frontend/net/net_session.h"
#include "game/level.h"
#include "game/mainloop.h"
#include "game/options.h"
#include "game/race.h"
#include "game/session.h"
#include "tests/support/fatal_trap.h"

namespace {

struct NetGameTest : testing::Test {
  void SetUp() override {
    fatal_trap_install();
    fake = FakeSession();
    net_ops = &fake_session_ops;
    net_dplay = nullptr;
    net_in_session = 0;
    net_clear_handlers();
    netprefs_defaults();
    game_frame_ms = 20;
    game_mode = GAME_MODE_NET_RACE;
    level_loaded = 0;
    net_race_result_count = net_battle_result_count = 0;
    net_player_state_count = 0;
    net_results_phase = net_results_done = 0;
    net_finish_resend_ms = net_out_resend_ms = net_results_resend_ms = 0;
    net_game_ended = net_show_race_results = net_show_battle_results = 0;
    net_battle_state = NET_BATTLE_PLAYING;
    net_tanks_standing = 0;
    net_tank_count = 0;
    race_over_time = 0;
    net_reset_lists();
  }
  void TearDown() override {
    net_close();
    net_release();
    net_ops = &plat_session_enet;
    net_is_host = net_dedicated = 0;
    fatal_trap_remove();
  }

  // This machine hosts, with its own player and the named others.
  std::vector<uint32_t> host(std::vector<const char *> others, int dedicated = 0) {
    net_is_host = 1;
    net_dedicated = dedicated;
    net_set_session_words(0x0801, NET_PHASE_LOBBY, NET_PROTOCOL_VERSION, 0);
    EXPECT_EQ(net_host_session(), 1);
    std::vector<uint32_t> ids;
    for (const char *n : others) ids.push_back(fake.add_player(n));
    net_enum_players();
    return ids;
  }

  // This machine joins a host that has its own player; returns the host player's id.
  uint32_t join() {
    net_is_host = 0;
    net_dedicated = 0;
    fake.hosting = true;
    uint32_t server = 0, hosty = 0;
    fake_session_ops.create_player(nullptr, "Server", 1, &server);
    fake_session_ops.create_player(nullptr, "Hosty", 0, &hosty);
    fake.hosting = false;
    fake.desc.user[0] = 0x0801;
    fake.desc.user[1] = NET_PHASE_LOBBY;
    net_create();
    net_enum_sessions();
    EXPECT_EQ(net_join_session(0), 1);
    return hosty;
  }

  std::vector<FakeMessage> take(uint32_t type) {
    std::vector<FakeMessage> out = fake.sent_of(type);
    fake.sent.clear();
    return out;
  }
};

// ---- dispatch --------------------------------------------------------------------------------------

std::vector<std::string> calls;
void on_peer(int index, const uint8_t *m, int size) {
  calls.push_back("peer " + std::to_string(index) + " " + std::to_string(m[0]) + " " + std::to_string(size));
}
void on_server(int index, const uint8_t *m, int) {
  calls.push_back("to-server " + std::to_string(index) + " " + std::to_string(m[0]));
}
void on_from(int index, const uint8_t *m, int) {
  calls.push_back("from-server " + std::to_string(index) + " " + std::to_string(m[0]));
}
void on_lost(int, const uint8_t *m, int size) {
  calls.push_back(std::string("lost ") + (m ? "msg" : "null") + std::to_string(size));
}

TEST_F(NetGameTest, DispatchBySenderAndReceiver) {
  const std::vector<uint32_t> b = host({"B"});
  net_peer_handler = on_peer;
  net_to_server_handler = on_server;
  net_from_server_handler = on_from;
  calls.clear();
  const int bi = net_player_index(b[0]);
  fake.queue(b[0], net_own_id, Bytes().u32(4).v);           // peer
  fake.queue(b[0], NET_ID_SERVER, Bytes().u32(4).v);        // to the server player
  fake.queue(NET_ID_SERVER, net_own_id, Bytes().u32(4).v);  // from the server player
  fake.queue(0x999, net_own_id, Bytes().u32(4).v);          // not listed: dropped
  fake.queue(b[0], net_own_id, Bytes().u32(4).u8(0).v);     // wrong size: dropped
  fake.queue(b[0], net_own_id, Bytes().u32(99).v);          // no such type: dropped
  net_receive();
  EXPECT_EQ(calls, (std::vector<std::string>{"peer " + std::to_string(bi) + " 4 4",
                                             "to-server " + std::to_string(bi) + " 4", "from-server -1 4"}));
  EXPECT_EQ(net_in_session, 1);
  // A lost session on the host closes it.
  fake.queue(0, net_own_id, Bytes().u32(PLAT_SYS_SESSION_LOST).v);
  net_receive();
  EXPECT_EQ(net_in_session, 0);
}

TEST_F(NetGameTest, LostSessionOnAClientGoesToItsHandler) {
  join();
  calls.clear();
  net_lost_handler = on_lost;
  net_receive();
  EXPECT_TRUE(calls.empty());
  fake.queue(0, net_own_id, Bytes().u32(PLAT_SYS_SESSION_LOST).v);
  net_receive();
  EXPECT_EQ(calls, std::vector<std::string>{"lost null0"});
  EXPECT_EQ(net_in_session, 1);
  // Without the server player in the last enumeration the session counts as lost too.
  fake.remove_player(NET_ID_SERVER);
  net_enum_players();
  net_lost_handler = nullptr;
  net_receive();
  EXPECT_EQ(net_in_session, 0);
}

TEST_F(NetGameTest, JoiningListsAndCutsNames) {
  host({"A very long player name"});
  ASSERT_EQ(net_player_count, 2);
  EXPECT_STREQ(net_players[1].name, "A very long pla");
  EXPECT_EQ(net_server_present, 1);
  EXPECT_EQ(net_players[net_own_index].id, net_own_id);
  EXPECT_EQ(fake.desc.max_players, 7u);
  EXPECT_EQ(net_session_word(0), 0u);
  EXPECT_EQ(net_session_word(1), 0x0801u);
  EXPECT_EQ(net_session_word(5), 0u);
}

// ---- start ---------------------------------------------------------------------------------------

TEST_F(NetGameTest, StartPositionsFile) {
  const std::string text =
      "# start grid\n"
      "RACE_START_POS 1.5 2 -0.0009 0 90 0\n"
      "\"race_start_pos\" -3 0 4 0 180 0\n"
      "lamp 1 2 3 4 5 6\n"
      "battle_start_pos 9 9 9 0 0 0\n";
  game_mode = GAME_MODE_NET_RACE;
  net_parse_start_positions(text.data(), static_cast<int>(text.size()), "engnet.dat");
  ASSERT_EQ(net_start_position_count, 2);
  EXPECT_EQ(net_start_positions[0].x, 1536);
  EXPECT_EQ(net_start_positions[0].y, 2048);
  EXPECT_EQ(net_start_positions[0].z, 0);
  EXPECT_EQ(net_start_positions[0].angles[1], 90 * 182);
  EXPECT_EQ(net_start_positions[1].x, -3072);
  game_mode = GAME_MODE_NET_BATTLE;
  net_parse_start_positions(text.data(), static_cast<int>(text.size()), "engnet.dat");
  EXPECT_EQ(net_start_position_count, 1);

  // Sixteen of one mode followed by others is fine in both modes; a seventeenth is fatal in its.
  std::string many;
  for (int i = 0; i < 16; i++) many += "battle_start_pos 0 0 0 0 0 0\n";
  many += "race_start_pos 0 0 0 0 0 0\n";
  net_parse_start_positions(many.data(), static_cast<int>(many.size()), "bm1net.dat");
  EXPECT_EQ(net_start_position_count, 16);
  game_mode = GAME_MODE_NET_RACE;
  net_parse_start_positions(many.data(), static_cast<int>(many.size()), "bm1net.dat");
  EXPECT_EQ(net_start_position_count, 1);
  many += "battle_start_pos 0 0 0 0 0 0\n";
  game_mode = GAME_MODE_NET_BATTLE;
  EXPECT_EQ(fatal_text_of(
                [&] { net_parse_start_positions(many.data(), static_cast<int>(many.size()), "bm1net.dat"); }),
            "Too many network start positions (battle_start_pos) in bm1net.dat");
}

TEST_F(NetGameTest, DealingStartPositions) {
  game_mode = GAME_MODE_NET_RACE;
  host({"B", "C", "D"});
  std::string text;
  for (int i = 0; i < 4; i++) text += "race_start_pos " + std::to_string(i) + " 0 0 0 0 0\n";
  net_parse_start_positions(text.data(), static_cast<int>(text.size()), "engnet.dat");
  assign_net_start_positions();
  std::vector<FakeMessage> sent = take(NETMSG_START_POS);
  ASSERT_EQ(sent.size(), 4u);
  std::vector<int> slots;
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(sent[i].from, NET_ID_SERVER);
    EXPECT_EQ(sent[i].to, net_players[i].id);
    slots.push_back(net_start_slot[i]);
  }
  std::sort(slots.begin(), slots.end());
  EXPECT_EQ(slots, (std::vector<int>{0, 1, 2, 3}));

  // Players 0 and 1 acknowledge at once; 2 and 3 never do: from 2000 ms theirs go out on every
  // call, and at 8000 ms the host goes on without them.
  net_mark_start_ack(0);
  net_mark_start_ack(1);
  game_frame_ms = 100;
  int calls_until_start = 0, resent_before_2000 = 0, resent_total = 0;
  for (int call = 1; call <= 200; call++) {
    const int r = resend_net_start_positions();
    const size_t n = take(NETMSG_START_POS).size();
    if (call < 20) resent_before_2000 += static_cast<int>(n);
    resent_total += static_cast<int>(n);
    if (r) {
      calls_until_start = call;
      break;
    }
  }
  EXPECT_EQ(resent_before_2000, 0);
  EXPECT_EQ(calls_until_start, 80);
  EXPECT_EQ(resent_total, 2 * (80 - 19));
  // With everybody acknowledged it starts at once.
  net_mark_start_ack(2);
  net_mark_start_ack(3);
  EXPECT_EQ(resend_net_start_positions(), 1);
}

TEST_F(NetGameTest, NoStartPositionForTheModeIsFatal) {
  host({"B"});
  net_start_position_count = 0;
  EXPECT_EQ(fatal_text_of([] { assign_net_start_positions(); }), "Network start positions all used up!");
  std::string one = "race_start_pos 0 0 0 0 0 0\n";
  net_parse_start_positions(one.data(), static_cast<int>(one.size()), "engnet.dat");
  EXPECT_EQ(fatal_text_of([] { assign_net_start_positions(); }), "Network start positions all used up!");
}

TEST_F(NetGameTest, HostWaitsForLoadingThenTheObjectList) {
  const std::vector<uint32_t> o = host({"B", "C"});
  net_install_handlers();
  net_all_loaded = 0;
  net_host_wait_ms = 0;
  net_report_loaded();
  game_frame_ms = 100;
  // B has loaded, C not yet: no object list.
  fake.set_data(o[0], 1, 1, NET_STATUS_LOADED);
  net_start_wait_tick();
  EXPECT_TRUE(take(NETMSG_OBJECT_LIST).empty());
  fake.set_data(o[1], 1, 2, NET_STATUS_LOADED);
  net_start_wait_tick();
  EXPECT_EQ(take(NETMSG_OBJECT_LIST).size(), 1u);
  // Resent every 2000 ms until every player applied it; at 30000 ms of waiting the race opens.
  int lists = 0, ticks = 0;
  while (frame_hook != race_frame && ticks < 400) {
    net_start_wait_tick();
    lists += static_cast<int>(take(NETMSG_OBJECT_LIST).size());
    ticks++;
  }
  EXPECT_EQ(frame_hook, race_frame);
  // Past 30000 ms from the start of the wait (the 100 ms of the loading phase included).
  EXPECT_EQ(ticks, 300);
  EXPECT_EQ(lists, 15);
  EXPECT_EQ(fake.desc.user[1], NET_PHASE_RUNNING);
  EXPECT_EQ(fake.desc.user[2], 0u);
  EXPECT_EQ(fake.desc.user[0], 0x0801u);
  frame_hook = nullptr;
  render_overlay_hook = nullptr;
}

TEST_F(NetGameTest, ClientWaitsForThePhaseAndTheObjectList) {
  join();
  net_install_handlers();
  net_report_loaded();
  EXPECT_EQ(net_player_data(net_own_index)->status, NET_STATUS_LOADED);
  frame_hook = net_start_wait_tick;
  game_frame_ms = 100;
  net_start_wait_tick();
  EXPECT_EQ(frame_hook, net_start_wait_tick);
  // The object list arrives (twice): applied once, the status becomes ready.
  fake.queue(NET_ID_SERVER, net_own_id, Bytes().u32(13).u32(0).u32(0).v);
  fake.queue(NET_ID_SERVER, net_own_id, Bytes().u32(13).u32(0).u32(0).v);
  net_receive();
  EXPECT_EQ(net_object_list_received, 1);
  EXPECT_EQ(net_player_data(net_own_index)->status, NET_STATUS_READY);
  net_start_wait_tick();
  EXPECT_EQ(frame_hook, net_start_wait_tick);
  fake.desc.user[1] = NET_PHASE_RUNNING;
  net_start_wait_tick();
  EXPECT_EQ(frame_hook, race_frame);
  frame_hook = nullptr;
  render_overlay_hook = nullptr;
}

TEST_F(NetGameTest, ClientGivesUpAfterThirtySeconds) {
  join();
  net_install_handlers();
  net_report_loaded();
  game_frame_ms = 100;
  for (int i = 0; i < 300; i++) net_start_wait_tick();
  EXPECT_EQ(net_in_session, 1);
  // Leaving enters the menus, which this test has no menu files for.
  fatal_text_of([] { net_start_wait_tick(); });
  EXPECT_EQ(net_in_session, 0);
}

// ---- host ----------------------------------------------------------------------------------------

TEST_F(NetGameTest, FinishReportsAndPlaces) {
  const std::vector<uint32_t> o = host({"B", "C"});
  fake.set_data(o[0], 7, 3, 0);
  const int b = net_player_index(o[0]), c = net_player_index(o[1]);
  net_enum_players();
  net_server_receive(b, Bytes().u32(7).u32(50000).v.data(), 8);
  net_server_receive(b, Bytes().u32(7).u32(1).v.data(), 8);  // repeated: keeps the first time
  net_server_receive(c, Bytes().u32(7).u32(49000).v.data(), 8);
  std::vector<FakeMessage> places = take(NETMSG_RACE_PLACE);
  ASSERT_EQ(places.size(), 3u);
  EXPECT_EQ(places[0].bytes[4], 1);
  EXPECT_EQ(places[1].bytes[4], 1);
  EXPECT_EQ(places[2].bytes[4], 2);
  EXPECT_EQ(places[2].to, o[1]);
  ASSERT_EQ(net_race_result_count, 2);
  EXPECT_EQ(net_race_results[0].total_ms, 50000u);
  EXPECT_STREQ(net_race_results[0].name, "B");
  EXPECT_EQ(net_race_results[0].tank_number, 7);
  EXPECT_EQ(net_race_results[0].lobby_number, 3);
  net_adjust_race_results();
  EXPECT_EQ(net_race_results[1].total_ms, 50010u);
}

TEST_F(NetGameTest, HostResultsWhenEveryPlayerHasOne) {
  const std::vector<uint32_t> o = host({"B"});
  net_server_receive(net_player_index(o[0]), Bytes().u32(7).u32(60000).v.data(), 8);
  net_host_check_results();
  EXPECT_EQ(net_results_phase, 0);  // the host's own player has no result yet
  net_server_receive(net_own_index, Bytes().u32(7).u32(61000).v.data(), 8);
  fake.sent.clear();
  net_host_check_results();
  EXPECT_EQ(net_results_phase, 1);
  EXPECT_EQ(fake.desc.user[1], NET_PHASE_RESULTS);
  std::vector<FakeMessage> r = take(NETMSG_RACE_RESULTS);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].bytes.size(), 424u);
  EXPECT_EQ(r[0].to, PLAT_ID_ALL);
}

TEST_F(NetGameTest, DedicatedHostAnswersEliminationsWithZero) {
  game_mode = GAME_MODE_NET_BATTLE;
  const std::vector<uint32_t> o = host({"B", "C", "D"}, 1);
  ASSERT_EQ(net_player_count, 3);
  net_server_receive(net_player_index(o[0]), Bytes().u32(8).v.data(), 4);
  net_server_receive(net_player_index(o[1]), Bytes().u32(8).v.data(), 4);
  std::vector<FakeMessage> r = take(NETMSG_BATTLE_RESULT);
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].bytes[4], 0);
  EXPECT_EQ(r[1].bytes[4], 0);
  // The one left without an entry gets the battle-over notice every 1000 ms until it answers.
  game_frame_ms = 100;
  int notices = 0;
  for (int i = 0; i < 25; i++) {
    net_host_check_results();
    for (const FakeMessage &m : take(NETMSG_BATTLE_RESULT)) {
      EXPECT_EQ(m.to, o[2]);
      EXPECT_EQ(m.bytes[4], 1);
      notices++;
    }
  }
  EXPECT_EQ(notices, 3);
  net_server_receive(net_player_index(o[2]), Bytes().u32(9).v.data(), 4);
  net_host_check_results();
  EXPECT_EQ(net_results_phase, 1);
  ASSERT_EQ(net_battle_result_count, 3);
  EXPECT_EQ(net_battle_results[2].lasted, 1u);
}

TEST_F(NetGameTest, MinesOnTheHost) {
  const std::vector<uint32_t> o = host({"B", "C"});
  const int b = net_player_index(o[0]), c = net_player_index(o[1]);
  const sNetMineRecord m = {o[0], 4, 100, -200, 0};
  uint8_t rec[17];
  net_write_mine(rec, &m);
  net_server_receive(b, rec, 17);
  net_server_receive(b, rec, 17);  // a repeat is not news
  net_server_receive(c, rec, 17);  // not C's to announce
  std::vector<FakeMessage> relayed = take(NETMSG_MINE_CREATED);
  ASSERT_EQ(relayed.size(), 1u);
  EXPECT_EQ(relayed[0].from, NET_ID_SERVER);
  EXPECT_EQ(relayed[0].to, PLAT_ID_ALL);
  EXPECT_EQ(relayed[0].bytes, std::vector<uint8_t>(rec, rec + 17));

  net_send_mines_list();
  std::vector<FakeMessage> list = take(NETMSG_MINES_LIST);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].bytes, Bytes().u32(18).u8(1).u32(o[0]).u8(1).u8(4).v);

  // A query for it is answered to the asker; for an unknown one nothing is sent.
  net_server_receive(c, Bytes().u32(17).u32(o[0]).u8(4).v.data(), 9);
  net_server_receive(c, Bytes().u32(17).u32(o[0]).u8(5).v.data(), 9);
  std::vector<FakeMessage> answers = take(NETMSG_MINE_CREATED);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].to, o[1]);

  // Destroyed: rebroadcast, known or not; the owner keeps its slot but leaves the list.
  net_server_receive(c, Bytes().u32(16).u32(o[0]).u8(4).v.data(), 9);
  net_server_receive(c, Bytes().u32(16).u32(o[0]).u8(77).v.data(), 9);
  EXPECT_EQ(take(NETMSG_MINE_DESTROYED).size(), 2u);
  net_send_mines_list();
  list = take(NETMSG_MINES_LIST);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].bytes, Bytes().u32(18).u8(0).v);
}

TEST_F(NetGameTest, SilentPlayersAreDroppedOnePerCall) {
  const std::vector<uint32_t> o = host({"B", "C", "D"});
  for (uint32_t id : o) net_server_receive(net_player_index(id), Bytes().u32(4).v.data(), 4);
  for (uint32_t id : o) net_store_player_state(net_player_index(id));
  ASSERT_EQ(net_player_state_count, 3);
  net_silence_ms[0] = 10001;
  net_silence_ms[1] = 500;
  net_silence_ms[2] = 10001;
  net_check_timeouts();
  ASSERT_EQ(net_player_state_count, 2);
  EXPECT_EQ(net_player_states[0], o[0]);
  EXPECT_EQ(net_player_states[1], o[1]);
  EXPECT_EQ(net_silence_ms[1], 520);
  net_check_timeouts();
  ASSERT_EQ(net_player_state_count, 1);
  EXPECT_EQ(net_player_states[0], o[1]);
  // Anything heard resets the silence.
  net_server_receive(net_player_index(o[1]), Bytes().u32(9).v.data(), 4);
  EXPECT_EQ(net_silence_ms[0], 0);
}

// ---- player side ---------------------------------------------------------------------------------

TEST(NetSequence, WrapsAndDrops) {
  struct Case {
    int s, last;
    int taken;
  };
  const Case cases[] = {{255, 254, 1}, {0, 255, 1},  {1, 0, 1},    {253, 1, 0}, {10, 250, 1},
                        {7, 7, 0},     {16, 250, 1}, {15, 240, 1}, {200, 10, 0}};
  for (const Case &c : cases)
    EXPECT_EQ(net_sequence_newer(static_cast<uint8_t>(c.s), static_cast<uint8_t>(c.last)), c.taken)
        << c.s << " after " << c.last;
}

TEST_F(NetGameTest, ClientTakesTheServersAnnouncements) {
  join();
  net_install_handlers();
  net_battle_state = NET_BATTLE_PLAYING;
  std::vector<uint8_t> results = Bytes()
                                     .u32(12)
                                     .u32(2)
                                     .u32(0x20)
                                     .text("Ann", 16)
                                     .u8(3)
                                     .u8(4)
                                     .u32(50000)
                                     .u32(0x21)
                                     .text("Bob", 16)
                                     .u8(5)
                                     .u8(6)
                                     .u32(51000)
                                     .v;
  results.resize(424, 0);
  fake.queue(NET_ID_SERVER, net_own_id, results);
  fake.queue(NET_ID_SERVER, net_own_id, Bytes().u32(11).u8(0).v);
  net_server_silence_ms = 5000;
  net_receive();
  EXPECT_EQ(net_server_silence_ms, 0);
  ASSERT_EQ(net_race_result_count, 2);
  EXPECT_STREQ(net_race_results[1].name, "Bob");
  EXPECT_EQ(net_race_results[1].total_ms, 51000u);
  EXPECT_EQ(net_results_done, 1);
  EXPECT_EQ(net_battle_state, NET_BATTLE_OUT);
  EXPECT_TRUE(take(NETMSG_BATTLE_OVER_ACK).empty());
  // A flag-1 result is acknowledged every time.
  fake.queue(NET_ID_SERVER, net_own_id, Bytes().u32(11).u8(1).v);
  fake.queue(NET_ID_SERVER, net_own_id, Bytes().u32(11).u8(1).v);
  net_receive();
  EXPECT_EQ(net_battle_state, NET_BATTLE_OVER);
  EXPECT_EQ(take(NETMSG_BATTLE_OVER_ACK).size(), 2u);
}

TEST_F(NetGameTest, MinesListOfAnOwnMineGoneHereIsReportedAgain) {
  join();
  net_install_handlers();
  reset_netobj_ids();
  fake.queue(NET_ID_SERVER, net_own_id, Bytes().u32(18).u8(1).u32(net_own_id).u8(2).u8(3).u8(4).v);
  net_receive();
  std::vector<FakeMessage> d = take(NETMSG_MINE_DESTROYED);
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d[0].to, NET_ID_SERVER);
  EXPECT_EQ(d[0].bytes, Bytes().u32(16).u32(net_own_id).u8(3).v);
  // Another listed player's unknown mine is asked for; an unlisted owner's is ignored.
  const uint32_t hosty = net_players[0].id == net_own_id ? net_players[1].id : net_players[0].id;
  fake.queue(NET_ID_SERVER, net_own_id,
             Bytes().u32(18).u8(2).u32(hosty).u8(1).u8(9).u32(0x777).u8(1).u8(9).v);
  net_receive();
  std::vector<FakeMessage> q = take(NETMSG_MINE_QUERY);
  ASSERT_EQ(q.size(), 1u);
  EXPECT_EQ(q[0].bytes, Bytes().u32(17).u32(hosty).u8(9).v);
}

TEST_F(NetGameTest, LeavingFlagOnlyFromTheHostsPlayer) {
  const uint32_t hosty = join();
  net_install_handlers();
  const uint32_t other = fake.add_player("Other");
  net_enum_players();
  leave_race_requested = 0;
  fake.queue(other, net_own_id, Bytes().u32(22).u8(1).v);  // claims to be the host: dropped
  net_receive();
  EXPECT_EQ(leave_race_requested, 0);
  fake.queue(hosty, net_own_id, Bytes().u32(22).u8(1).v);
  net_receive();
  EXPECT_EQ(leave_race_requested, 1);
  leave_race_requested = 0;
}

// A player's notice that it leaves comes before its connection ends, and the session lists it
// until then: the host lists it no more from the notice on, however late the connection ends. A
// new session forgets who left the last one, as its players' ids start again.
TEST_F(NetGameTest, APlayerWhoSaysItLeavesIsListedNoMore) {
  const std::vector<uint32_t> ids = host({"Guest", "Stays"});
  net_install_handlers();
  ASSERT_EQ(net_enum_players(), 3);
  fake.queue(ids[0], PLAT_ID_ALL, Bytes().u32(22).u8(0).v);
  net_receive();
  EXPECT_EQ(net_player_index(ids[0]), -1) << "listed after its notice";
  EXPECT_EQ(net_player_count, 2);
  EXPECT_EQ(net_enum_players(), 2) << "listed again while its connection is open";
  EXPECT_GE(net_player_index(ids[1]), 0);
  net_close();
  fake = FakeSession();
  ASSERT_EQ(host({"Guest"}), (std::vector<uint32_t>{ids[0]}));
  EXPECT_GE(net_player_index(ids[0]), 0) << "a new session's player with a departed one's id";
}

// ---- end -----------------------------------------------------------------------------------------

TEST_F(NetGameTest, ClientRaceEndWithoutResultsLeavesWithoutThePage) {
  join();
  net_install_handlers();
  game_mode = GAME_MODE_NET_RACE;
  race_running = 0;
  game_frame_ms = 100;
  // Own finish reported and placed; the host has not entered the results phase.
  net_finish_resend_ms = 0;
  net_end_game_tick();
  EXPECT_EQ(net_results_phase, 0);
  fake.desc.user[1] = NET_PHASE_RESULTS;
  net_end_game_tick();
  EXPECT_EQ(net_results_phase, 1);
  int ticks = 0;
  while (net_in_session && ticks < 1000) {
    fatal_text_of([] { net_end_game_tick(); });  // leaving enters the menus (no menu files here)
    ticks++;
  }
  // 10 s of the finish view, then up to 15000 ms of race_over_time in all.
  EXPECT_EQ(ticks, 100 + 51);
  EXPECT_EQ(net_game_ended, 1);
  EXPECT_EQ(net_show_race_results, 0);
}

// The host, once in the results phase, shows the finish view for 10000 ms, then sends the results
// every 1000 ms while other players remain and leaves for the results page after 20000 ms, or at
// once when it is alone.
TEST_F(NetGameTest, HostResultsPhaseEndsAfterTwentySeconds) {
  struct Case {
    const char *what;
    std::vector<const char *> others;
    int ticks;    // 100 ms end-game ticks until the session closes
    int results;  // NETMSG_RACE_RESULTS sent meanwhile
  };
  const Case cases[] = {
      {"another player still waiting", {"B"}, 100 + 101, 11},
      {"alone", {}, 100 + 1, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    host(c.others);
    net_install_handlers();
    game_mode = GAME_MODE_NET_RACE;
    race_running = 0;
    game_frame_ms = 100;
    net_results_phase = 1;
    net_results_done = 0;
    net_results_resend_ms = 0;
    net_game_ended = net_show_race_results = 0;
    race_over_time = 0;
    fake.sent.clear();
    int ticks = 0, results = 0;
    while (net_in_session && ticks < 1000) {
      fatal_text_of([] { net_end_game_tick(); });  // leaving enters the menus (no menu files here)
      ticks++;
      if (ticks == 100) {
        EXPECT_TRUE(fake.sent_of(NETMSG_RACE_RESULTS).empty()) << "during the finish view";
      }
    }
    results = static_cast<int>(fake.sent_of(NETMSG_RACE_RESULTS).size());
    EXPECT_EQ(ticks, c.ticks);
    EXPECT_EQ(results, c.results);
    EXPECT_EQ(net_game_ended, 1);
    EXPECT_EQ(net_show_race_results, 1);
    net_release();
    fake = FakeSession();
  }
}

// A dedicated host in its results phase sends the results every second and ends the game once
// every player has left, or after 20000 ms; Escape (the pause control) ends it at once, without
// results. Every end closes the session.
TEST_F(NetGameTest, ADedicatedHostEndsByItsPlayersItsClockOrEscape) {
  struct Case {
    const char *what;
    std::vector<const char *> others;
    int results_phase;
    bool escape;
    int ticks;    // 100 ms ticks until the session closes
    int results;  // NETMSG_BATTLE_RESULTS sent meanwhile
    int shown;    // the results page is asked for
  };
  const Case cases[] = {
      {"a player still there", {"B"}, 1, false, 201, 21, 1},
      {"every player gone", {}, 1, false, 1, 0, 1},
      {"Escape during the battle", {"B"}, 0, true, 1, 0, 0},
  };
  // The pause control on Escape, as by default.
  const int saved_pause = controls_keys[7];
  controls_keys[7] = KEY_VK_ESCAPE;
  const int pause_key = controls_keys[7];
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    game_mode = GAME_MODE_NET_BATTLE;
    host(c.others, 1);
    net_install_handlers();
    game_frame_ms = 100;
    net_results_phase = c.results_phase;
    net_results_done = 0;
    net_results_resend_ms = 0;
    net_dedicated_end_ms = 0;
    net_game_ended = net_show_battle_results = 0;
    key_state_table[pause_key] = c.escape ? 1 : 0;
    fake.sent.clear();
    int ticks = 0;
    while (net_in_session && ticks < 1000) {
      fatal_text_of([] { net_dedicated_tick(); });  // leaving enters the menus (no menu files here)
      ticks++;
    }
    key_state_table[pause_key] = 0;
    EXPECT_EQ(ticks, c.ticks);
    EXPECT_EQ(static_cast<int>(fake.sent_of(NETMSG_BATTLE_RESULTS).size()), c.results);
    EXPECT_EQ(net_game_ended, c.shown);
    EXPECT_EQ(net_show_battle_results, c.shown);
    net_release();
    fake = FakeSession();
  }
  controls_keys[7] = saved_pause;
}

// The end of a battle on the host: nothing while a tank still stands; once none does, the results
// every second and the game left with its results page after 10000 ms.
TEST_F(NetGameTest, AHostsBattleEndsTenSecondsAfterTheLastTankIsOut) {
  struct Case {
    const char *what;
    int standing;
    int ticks;    // 100 ms ticks until the session closes (0: still open after 150)
    int results;  // NETMSG_BATTLE_RESULTS sent meanwhile
  };
  const Case cases[] = {
      {"a tank still standing", 1, 0, 0},
      {"every tank out", 0, 100, 10},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    game_mode = GAME_MODE_NET_BATTLE;
    host({"B"});
    net_install_handlers();
    game_frame_ms = 100;
    net_battle_state = NET_BATTLE_OVER;
    net_tanks_standing = c.standing;
    net_results_resend_ms = 0;
    race_over_time = 0;
    net_game_ended = net_show_battle_results = 0;
    fake.sent.clear();
    int ticks = 0;
    while (net_in_session && ticks < 150) {
      fatal_text_of([] { net_end_game_tick(); });
      ticks++;
    }
    EXPECT_EQ(net_in_session ? 0 : ticks, c.ticks);
    EXPECT_EQ(static_cast<int>(fake.sent_of(NETMSG_BATTLE_RESULTS).size()), c.results);
    EXPECT_EQ(net_show_battle_results, c.ticks ? 1 : 0);
    net_close();
    net_release();
    fake = FakeSession();
  }
  net_battle_state = NET_BATTLE_PLAYING;
}

// A client that hears nothing from the server player for more than 10000 ms leaves the game; one
// started by a lobby quits the program instead.
TEST_F(NetGameTest, ClientLeavesAfterTenSecondsOfServerSilence) {
  struct Case {
    int lobby_launched;
    bool session_closed;
    int quit;
  };
  const Case cases[] = {{0, true, 0}, {1, false, 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.lobby_launched);
    join();
    net_install_handlers();
    net_lobby_launched = c.lobby_launched;
    quit_flag = 0;
    net_game_ended = 0;
    game_frame_ms = 100;
    net_server_silence_ms = 0;
    // 10100 ms of silence have passed before the 102nd check, which is the first to act.
    for (int i = 0; i < 101; i++) fatal_text_of([] { net_check_timeouts(); });
    EXPECT_TRUE(net_in_session);
    EXPECT_EQ(quit_flag, 0);
    fatal_text_of([] { net_check_timeouts(); });
    EXPECT_EQ(!net_in_session, c.session_closed);
    EXPECT_EQ(net_game_ended, c.session_closed ? 1 : 0);
    EXPECT_EQ(quit_flag, c.quit);
    quit_flag = 0;
    net_lobby_launched = 0;
    net_close();
    net_release();
    fake = FakeSession();
  }
}

TEST_F(NetGameTest, FinishReportRepeatsUntilPlaced) {
  join();
  net_install_handlers();
  net_send_race_finished();
  std::vector<FakeMessage> first = take(NETMSG_RACE_FINISHED);
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0].guaranteed, 0);
  EXPECT_EQ(first[1].guaranteed, 1);
  EXPECT_EQ(net_player_data(net_own_index)->status, NET_STATUS_FINISHED);
  game_frame_ms = 100;
  int reports = 0;
  for (int i = 0; i < 25; i++) {
    net_finish_tick();
    reports += static_cast<int>(take(NETMSG_RACE_FINISHED).size());
  }
  EXPECT_EQ(reports, 4);  // two at 1000 and two at 2000 ms
  fake.queue(NET_ID_SERVER, net_own_id, Bytes().u32(10).u8(2).v);
  net_receive();
  EXPECT_EQ(net_finish_resend_ms, 0);
  for (int i = 0; i < 25; i++) net_finish_tick();
  EXPECT_TRUE(take(NETMSG_RACE_FINISHED).empty());
}

TEST_F(NetGameTest, SendScheduleCarriesTheRemainder) {
  host({"B"});
  level_loaded = 1;
  net_all_loaded = 1;
  net_send_accum_ms = 0;
  game_frame_ms = 30;
  std::vector<int> sends;
  for (int pass = 1; pass <= 8; pass++) {
    net_update();
    if (!take(NETMSG_WORLD_STATE).empty()) sends.push_back(pass);
  }
  EXPECT_EQ(sends, (std::vector<int>{4, 7}));
  EXPECT_EQ(net_send_accum_ms, 40);
  level_loaded = 0;
}

// ---- lobby ---------------------------------------------------------------------------------------

TEST_F(NetGameTest, SessionSettingsWord) {
  game_mode = GAME_MODE_NET_BATTLE;
  vehicle_class = 1;
  net_option_flag = 1;
  std::snprintf(course_name, sizeof course_name, "BM1");
  pack_session_settings();
  EXPECT_EQ(net_pending_words[0], 0x080Au);
  EXPECT_EQ(net_pending_words[1], NET_PHASE_LOBBY);
  EXPECT_EQ(net_pending_words[2], NET_PROTOCOL_VERSION);
  struct Case {
    uint32_t word;
    int ok, mode, cls, option;
    const char *course;
  };
  const Case cases[] = {{0x080A, 1, GAME_MODE_NET_BATTLE, 1, 1, "bm1"},
                        {0x0001, 1, GAME_MODE_NET_RACE, 0, 0, "england"},
                        {0x1305, 1, GAME_MODE_NET_RACE, 2, 0, "bm8"},
                        {0x0007, 0, 0, 0, 0, nullptr},
                        {0x1401, 0, 0, 0, 0, nullptr}};
  for (const Case &c : cases) {
    net_session_words_read[0] = c.word;
    game_mode = -1;
    EXPECT_EQ(unpack_session_settings(), c.ok) << std::hex << c.word;
    if (!c.ok) {
      EXPECT_EQ(game_mode, -1);
      continue;
    }
    EXPECT_EQ(game_mode, c.mode);
    EXPECT_EQ(vehicle_class, c.cls);
    EXPECT_EQ(net_option_flag, c.option);
    EXPECT_STREQ(course_name, c.course);
  }
  net_option_flag = 0;
  vehicle_class = 0;
  std::snprintf(course_name, sizeof course_name, "england");
}

int seven_pixels(const char *text) { return static_cast<int>(std::strlen(text)) * 7; }
int eight_pixels(const char *text) { return static_cast<int>(std::strlen(text)) * 8; }

TEST_F(NetGameTest, ChatLinesBreakAndScroll) {
  host({"Bo"});
  int (*width)(const char *) = net_chat_text_width;
  net_chat_text_width = seven_pixels;
  clear_chat_log();
  // "Bo: " and 59 characters make 63: one line.
  add_chat_line("Bo", std::string(59, 'x').c_str(), 1);
  EXPECT_EQ(std::strlen(fe_chat_log[9].text), 63u);
  EXPECT_EQ(fe_chat_log[9].prefix_length, 3);
  EXPECT_EQ(fe_chat_log[8].text[0], 0);
  // One more character moves the last into a continuation line.
  add_chat_line("Bo", std::string(60, 'y').c_str(), 1);
  EXPECT_EQ(std::strlen(fe_chat_log[8].text), 63u);
  EXPECT_STREQ(fe_chat_log[9].text, "y");
  EXPECT_EQ(fe_chat_log[9].prefix_length, 0);
  // Wide text (7 pixels a character here): 448 / 7 = 64, so the 63-character limit rules; more
  // than ten lines push the oldest out.
  for (int i = 0; i < 12; i++) add_chat_line("Bo", std::to_string(i).c_str(), 1);
  EXPECT_STREQ(fe_chat_log[0].text, "Bo: 2");
  EXPECT_STREQ(fe_chat_log[9].text, "Bo: 11");
  // At eight pixels a character 448 pixels hold 56: the width rules.
  net_chat_text_width = eight_pixels;
  add_chat_line("Bo", std::string(60, 'z').c_str(), 1);
  EXPECT_EQ(std::strlen(fe_chat_log[8].text), 56u);
  EXPECT_EQ(std::strlen(fe_chat_log[9].text), 8u);
  net_chat_text_width = width;
}

TEST_F(NetGameTest, LobbyNumbers) {
  const std::vector<uint32_t> o = host({"B", "C"});
  std::snprintf(netpref_player_name, sizeof netpref_player_name, "abc");
  EXPECT_EQ(fe_lobby_number(), (97 + 98 + 99) % 10);
  netpref_player_name[0] = 0;
  EXPECT_EQ(fe_lobby_number(), 0);
  fake.set_data(o[0], 0, 4, 0);
  fake.set_data(o[1], 0, 0, 0);
  net_enum_players();
  EXPECT_EQ(fe_free_lobby_number(4), 1);
  EXPECT_EQ(fe_free_lobby_number(5), 5);
  // The host renumbers one of two players that share a number, to the lowest number no one has:
  // the first listed of two others, never its own player.
  struct Case {
    const char *what;
    uint32_t own, b, c;
    uint32_t renumbered;  // 0: the first listed of B and C, 1: B
    uint32_t number;
  } cases[] = {
      {"two others share", 3, 4, 4, 0, 0},
      {"another shares the host's own", 0, 0, 1, 1, 2},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    fake.set_data(o[0], 0, k.b, 0);
    fake.set_data(o[1], 0, k.c, 0);
    net_set_player_data(0, k.own);
    net_enum_players();
    take(NETMSG_PLAYER_NUMBER);
    fe_lobby_fix_numbers();
    const std::vector<FakeMessage> numbers = take(NETMSG_PLAYER_NUMBER);
    const int first = std::min(net_player_index(o[0]), net_player_index(o[1]));
    const uint32_t to = k.renumbered == 1 ? o[0] : net_player_id(first);
    ASSERT_EQ(numbers.size(), 1u);
    EXPECT_EQ(numbers[0].to, to);
    ASSERT_EQ(numbers[0].bytes.size(), 8u);
    EXPECT_EQ(net_get32(numbers[0].bytes.data() + 4), k.number);
  }
}

TEST_F(NetGameTest, StartPositionReachesTheClient) {
  join();
  enter_lobby();
  vehicle_class = 1;
  race_start_pending = 0;
  fake.queue(NET_ID_SERVER, net_own_id,
             Bytes().u32(3).u32(1024).u32(2048).u32(static_cast<uint32_t>(-3072)).u32(0).u32(182).u32(0).v);
  net_receive();
  EXPECT_EQ(net_own_start_pos.z, -3072);
  EXPECT_EQ(net_own_start_pos.angles[1], 182);
  EXPECT_EQ(tank_number_p1, 6);
  EXPECT_STREQ(tank_file_p1, "tank6.dat");
  EXPECT_EQ(race_start_pending, 1);
  std::vector<FakeMessage> acks = take(NETMSG_START_POS_ACK);
  ASSERT_EQ(acks.size(), 1u);
  EXPECT_EQ(acks[0].to, NET_ID_SERVER);
  race_start_pending = 0;
  vehicle_class = 0;
  tank_number_p1 = 1;
  std::snprintf(tank_file_p1, sizeof tank_file_p1, "tank1.dat");
}

}  // namespace

namespace {

std::string read_sample(const std::string &rel) {
  std::ifstream in(std::string(KV_SAMPLE_DIR) + "/" + rel, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(NetSampleFiles, StartPositionsForEveryNetworkCourse) {
  fatal_trap_install();
  struct Case {
    const char *file;
    int mode;
    int at_least;
  };
  const Case cases[] = {{"levels/england/engnet.dat", GAME_MODE_NET_RACE, 7},
                        {"levels/mexico/mexnet.dat", GAME_MODE_NET_RACE, 7},
                        {"levels/swamp/swanet.dat", GAME_MODE_NET_RACE, 7},
                        {"levels/bm1/bm1net.dat", GAME_MODE_NET_BATTLE, 7},
                        {"levels/bm1/bm1net.dat", GAME_MODE_NET_RACE, 7}};
  for (const Case &c : cases) {
    const std::string text = read_sample(c.file);
    ASSERT_FALSE(text.empty()) << c.file;
    game_mode = c.mode;
    net_parse_start_positions(text.data(), static_cast<int>(text.size()), c.file);
    EXPECT_GE(net_start_position_count, c.at_least) << c.file;
  }
  game_mode = GAME_MODE_SINGLE_RACE;
  for (const char *f : {"levels/england/engpcb.dat", "levels/england/engpcs.dat", "levels/england/engpcg.dat",
                        "levels/mexico/mexpcb.dat", "levels/swamp/swapcg.dat"})
    EXPECT_EQ(read_sample(f).rfind("# network race pick-ups", 0), 0u) << f;
  fatal_trap_remove();
}

}  // namespace

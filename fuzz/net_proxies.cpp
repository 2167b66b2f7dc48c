// Received network messages during a race: any datagrams, from any listed player, to the own player
// or the server player, or from the server player, reach the game's handlers of a host or a client
// while the sample course is loaded, so that other players' tanks (NetTank), their shells
// (NetShell) and mines (NetMine) and the host's crates (NetPower) are made, moved and removed by
// outside input alone. The course loads once per process through the race harness (again after an
// input that left the race); every input's proxies go before the next input. A peer must not end the game: a
// fatal error here aborts. Input: byte 0: bit 0 host, bit 1 dedicated host, bit 2 battle; then the records of
// net_fuzz_session.h, whose route bit 7 first runs the world's update once (20 ms of game time) and
// bit 6 a whole pass of the game's loop (the race frame with its cameras and drawing, through the
// null driver).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/objects.h"
#include "core/world.h"
#include "frontend/net/net.h"
#include "frontend/net/net_game.h"
#include "frontend/net/net_session.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/net_fuzz_session.h"
#include "game/classes.h"
#include "game/level.h"
#include "game/mainloop.h"
#include "game/options.h"
#include "game/session.h"
#include "graphics/render.h"
#include "tests/support/race_harness.h"

using namespace fuzz_net;

namespace {

// The race starts with the first input, and again after an input that made this machine leave it
// (the host's session lost).
void start_race() {
  if (level_loaded && player_tanks[0]) return;
  net_game_ended = 0;
  sHarnessConfig config;
  config.draw = false;
  // The harness starts the game in its copy of the installation, whose folders the file layer
  // keeps by their full paths; libFuzzer's corpus and artifact paths stay relative to the folder
  // the run started in.
  char cwd[4096];
  if (!getcwd(cwd, sizeof cwd)) std::abort();
  harness_start(config);
  if (chdir(cwd) != 0) std::abort();
  demo_mode = 0;
  harness_start_race("england", GAME_MODE_SINGLE_RACE, 0, 1);
  render_custom_hook = [] {};
  render_overlay_hook = nullptr;
  harness_run_frames(2);
  if (!level_loaded || !player_tanks[0]) std::abort();
}

// Every proxy the input left, and the session's tables.
void remove_proxies() {
  while (net_tank_count) net_remove_player(0);
  const sClass *kinds[] = {class_find("NetShell"), class_find("NetMine"), class_find("NetPower")};
  for (int32_t id = 1; id <= object_table.highest_id; id++) {
    const sClass *c = object_class(static_cast<uint32_t>(id));
    for (const sClass *k : kinds)
      if (c && c == k) msg_send(static_cast<uint32_t>(id), MSG_KILL);
  }
  world_flush_pending();
  reset_netobj_ids();
  net_reset_lists();
  net_clear_object_table();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  start_race();
  uint32_t saved_slots[RACE_TANK_SLOTS];
  std::memcpy(saved_slots, race_tanks, sizeof race_tanks);
  // Other players' tanks take the slots a network race leaves free.
  for (int i = 2; i < RACE_TANK_SLOTS; i++) race_tanks[i] = 0;
  bool ended = true;
  fuzz_guard([&] {
    net_ops = &ops;
    inbox.clear();
    const uint8_t mode = size ? data[0] : 0;
    hosting = mode & 1;
    net_is_host = hosting;
    net_dedicated = hosting && (mode & 2);
    game_mode = (mode & 4) ? GAME_MODE_NET_BATTLE : GAME_MODE_NET_RACE;
    game_frame_ms = 20;
    open_session();
    net_install_handlers();
    size_t at = 1;
    uint8_t route = 0;
    Message m;
    while (net_in_session && next_record(data, size, at, &route, &m)) {
      if (route & 0x80) {
        world_update_all();
        world_flush_pending();
      }
      if (route & 0x40) harness_run_frames(1);
      deliver(m);
      net_receive();
    }
    ended = false;
  });
  if (ended) {  // a peer's message ended the game
    std::fprintf(stderr, "fatal error from received messages: %s\n", fuzz_last_fatal);
    std::abort();
  }
  fuzz_guard([&] {
    remove_proxies();
    net_close();
    net_release();
  });
  net_ops = &plat_session_enet;
  net_is_host = net_dedicated = 0;
  game_mode = GAME_MODE_SINGLE_RACE;
  std::memcpy(race_tanks, saved_slots, sizeof race_tanks);
  return 0;
}

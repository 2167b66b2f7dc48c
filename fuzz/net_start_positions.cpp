// A course's network start positions file ("xxxnet.dat"): any text reads at most 16 positions of
// the mode (a 17th is the fatal error "Too many network start positions") and deals them without
// dividing by zero.
#include <cstdint>
#include <cstdlib>
#include <initializer_list>

#include "frontend/net/net.h"
#include "frontend/net/net_game.h"
#include "frontend/net/net_session.h"
#include "fuzz/fuzz_support.h"
#include "game/session.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  for (int mode : {GAME_MODE_NET_RACE, GAME_MODE_NET_BATTLE}) {
    fuzz_guard([&] {
      game_mode = mode;
      net_parse_start_positions(reinterpret_cast<const char *>(data), static_cast<int>(size), "fuzznet.dat");
      if (net_start_position_count < 0 || net_start_position_count > NET_MAX_START_POSITIONS) std::abort();
      // Dealing to no players sends nothing; with none read it is the fatal error "Network start
      // positions all used up!".
      net_player_count = 0;
      assign_net_start_positions();
    });
  }
  game_mode = GAME_MODE_SINGLE_RACE;
  return 0;
}

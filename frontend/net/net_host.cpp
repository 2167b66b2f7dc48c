// The host's side of the game: it owns the server player and with it the shared truth (who is still
// heard, finishing order and eliminations, power-ups on the track, mines, the battle's winner),
// answers every report and rebroadcasts what all must know.
#include <cstring>

#include "core/base/fatal.h"
#include "core/base/pool.h"
#include "core/clock.h"
#include "core/objects.h"
#include "frontend/net/net.h"
#include "frontend/net/net_game.h"
#include "frontend/net/net_proxy.h"
#include "frontend/net/net_session.h"
#include "game/classes.h"
#include "game/mainloop.h"
#include "game/race.h"
#include "game/session.h"
#include "tanks/tank.h"
#include "tanks/weapons/powerup.h"

// Keeps the host's record of the game and answers the reports players send, through
// net_server_receive, which dispatches on a message's first 32-bit word. Players enter the silence
// table with their first tank state, and any later message resets their silence time. Finish
// reports and elimination reports fill the result tables in arrival order, and each repeat gets
// the answer given the first time. Mines are kept per owner in pooled copies and rebroadcast as
// they are created or destroyed. The host also sends the power-up mask, the mine lists and the
// object list, and tracks standing tanks to decide when a battle is won.
uint32_t net_player_states[NET_MAX_PLAYERS];
int net_silence_ms[NET_MAX_PLAYERS];
int net_player_state_count = 0;
sNetRaceEntry net_race_results[NET_MAX_RESULTS];
int net_race_result_count = 0;
sNetBattleEntry net_battle_results[NET_MAX_RESULTS];
int net_battle_result_count = 0;
int net_tanks_standing = 0;
int net_battle_over_resend_ms = 0;
uint32_t net_battle_winner = 0;

namespace {

// The player's DirectPlay name and published tank and lobby numbers.
void fill_identity(int index, uint32_t id, char name[16], uint8_t *tank, uint8_t *lobby) {
  // The name is zeroed first, so a short name leaves the rest of the 16 bytes zero.
  std::memset(name, 0, 16);
  net_player_name(id, name);
  const sNetPlayerData *d = net_player_data(index);
  *tank = static_cast<uint8_t>(d->tank_number);
  *lobby = static_cast<uint8_t>(d->lobby_number);
}

int battle_entry_of(uint32_t id) {
  for (int i = 0; i < net_battle_result_count; i++)
    if (net_battle_results[i].player_id == id) return i;
  return -1;
}

// Counts the player's tank out once.
void count_out(uint32_t id) {
  const uint32_t tank = net_find_tank(id);
  sTank *t = tank ? tank_data(tank) : nullptr;
  // net_word turns 1 the first time, so the player-out report, the winner's acknowledgement and
  // removal decrement net_tanks_standing only once between them.
  if (t && t->net_word == 0) {
    t->net_word = 1;
    net_tanks_standing--;
  }
}

}  // namespace

void net_server_receive(int index, const uint8_t *msg, int) {
  switch (net_get32(msg)) {
    case NETMSG_TANK_STATE: net_store_player_state(index); break;
    case NETMSG_RACE_FINISHED: net_host_race_finished(index, msg); break;
    case NETMSG_PLAYER_OUT: net_host_player_out(index); break;
    case NETMSG_BATTLE_OVER_ACK: net_host_battle_over_ack(index); break;
    case NETMSG_POWERUP_TAKEN: net_host_powerup_taken(msg); break;
    case NETMSG_MINE_CREATED:
      // Only its owner announces a mine.
      if (net_get32(msg + 4) == net_player_id(index)) net_host_mine_created(msg);
      break;
    case NETMSG_MINE_DESTROYED:
      if (net_player_index(net_get32(msg + 4)) >= 0) net_host_mine_destroyed(msg);
      break;
    case NETMSG_MINE_QUERY:
      if (net_player_index(net_get32(msg + 4)) >= 0) net_host_mine_query(index, msg);
      break;
    default: break;
  }
  // Any message resets silence, but only for players already entered by net_store_player_state.
  net_reset_silence_timer(index);
}

void net_store_player_state(int index) {
  const uint32_t id = net_player_id(index);
  for (int i = 0; i < net_player_state_count; i++)
    if (net_player_states[i] == id) return;
  // Only the first state registers a player; a full table silently takes no more.
  if (net_player_state_count >= NET_MAX_PLAYERS) return;
  net_silence_ms[net_player_state_count] = 0;
  net_player_states[net_player_state_count++] = id;
}

void net_reset_silence_timer(int index) {
  const uint32_t id = net_player_id(index);
  for (int i = 0; i < net_player_state_count; i++)
    if (net_player_states[i] == id) net_silence_ms[i] = 0;
}

void net_host_race_finished(int index, const uint8_t *msg) {
  const uint32_t id = net_player_id(index);
  int place = 0;
  for (int i = 0; i < net_race_result_count; i++)
    if (net_race_results[i].player_id == id) place = i + 1;
  if (!place) {
    // A session never has more than 16 players; a further report gets the last place.
    if (net_race_result_count >= NET_MAX_RESULTS) {
      // A full table returns the last place without recording the player.
      place = NET_MAX_RESULTS;
    } else {
      sNetRaceEntry &e = net_race_results[net_race_result_count++];
      e.player_id = id;
      fill_identity(index, id, e.name, &e.tank_number, &e.lobby_number);
      e.total_ms = net_get32(msg + 4);
      place = net_race_result_count;
    }
  }
  uint8_t b[5];
  net_server_send_index(index, b, net_write_byte(b, NETMSG_RACE_PLACE, static_cast<uint8_t>(place)));
}

void net_host_player_out(int index) {
  const uint32_t id = net_player_id(index);
  uint32_t flag;
  const int known = battle_entry_of(id);
  if (known >= 0) {
    // A repeated report gets the same flag as the first one.
    flag = net_battle_results[known].lasted;
  } else {
    if (net_dedicated) {
      // Without tanks of its own a dedicated host cannot count standing tanks: an eliminated
      // player is out while others fight on; the last one is found by the results check.
      flag = 0;
    } else if (net_tanks_standing <= 1) {
      // With at most one tank still counted standing, the reporter gets flag 1; otherwise it gets
      // 0 and its tank is counted out.
      flag = 1;
    } else {
      flag = 0;
      count_out(id);
    }
    if (net_battle_result_count < NET_MAX_RESULTS) {
      sNetBattleEntry &e = net_battle_results[net_battle_result_count++];
      e.player_id = id;
      e.lasted = flag;
      fill_identity(index, id, e.name, &e.tank_number, &e.lobby_number);
    }
  }
  uint8_t b[5];
  net_server_send_index(index, b, net_write_byte(b, NETMSG_BATTLE_RESULT, static_cast<uint8_t>(flag)));
}

void net_host_battle_over_ack(int index) {
  const uint32_t id = net_player_id(index);
  if (!net_dedicated) count_out(id);
  // The winner is recorded with lasted 1, once.
  if (battle_entry_of(id) >= 0 || net_battle_result_count >= NET_MAX_RESULTS) return;
  sNetBattleEntry &e = net_battle_results[net_battle_result_count++];
  e.player_id = id;
  e.lasted = 1;
  fill_identity(index, id, e.name, &e.tank_number, &e.lobby_number);
}

void net_host_powerup_taken(const uint8_t *msg) {
  // msg[4] indexes the power-up table, and an empty slot (0) is ignored.
  if (const uint32_t id = net_powerups[msg[4]]) msg_send(id, MSG_NET_TAKEN);
}

sList *find_server_mines_list(uint32_t owner) {
  for (sNetServerMineList &l : net_server_mine_lists)
    if (l.owner == owner && owner != 0) return l.mines;
  for (sNetServerMineList &l : net_server_mine_lists)
    if (l.owner == 0) {
      l.owner = owner;
      // A list left by an earlier owner of the slot is reused.
      if (!l.mines) l.mines = list_new();
      return l.mines;
    }
  // Reached only when all 16 slots have owners.
  fatal_error("Could not create server mines list: too many players?");
}

static sListNode *find_mine(sList *list, uint8_t id) {
  // The list is circular and the head is its sentinel.
  for (sListNode *n = list->next; n != list; n = n->next)
    if (reinterpret_cast<const sNetMineRecord *>(n->data)->netobj_id == id) return n;
  return nullptr;
}

void net_host_mine_created(const uint8_t *msg) {
  sNetMineRecord m;
  net_read_mine(msg, &m);
  sList *list = find_server_mines_list(m.owner);
  // A duplicate id is neither stored again nor rebroadcast.
  if (find_mine(list, m.netobj_id)) return;
  auto *copy = static_cast<sNetMineRecord *>(pool_alloc(sizeof(sNetMineRecord)));
  // If the allocation fails, the mine is dropped without a broadcast.
  if (!copy) return;
  *copy = m;
  list_insert_before(reinterpret_cast<uintptr_t>(copy), list);
  net_server_broadcast(msg, NET_MINE_RECORD_SIZE);
}

void net_host_mine_destroyed(const uint8_t *msg) {
  sList *list = find_server_mines_list(net_get32(msg + 4));
  if (sListNode *n = find_mine(list, msg[8])) {
    void *record = reinterpret_cast<void *>(n->data);
    list_unlink(n);
    pool_free(record, sizeof(sNetMineRecord));
  }
  // The message is rebroadcast even when the host had no record, so players drop the mine anyway.
  net_server_broadcast(msg, 9);
}

void net_host_mine_query(int index, const uint8_t *msg) {
  sList *list = find_server_mines_list(net_get32(msg + 4));
  const sListNode *n = find_mine(list, msg[8]);
  // An unknown mine gets no answer.
  if (!n) return;
  uint8_t b[NET_MINE_RECORD_SIZE];
  net_server_send_index(index, b, net_write_mine(b, reinterpret_cast<const sNetMineRecord *>(n->data)));
}

void net_send_all_states() {
  uint32_t mask[2] = {0, 0};
  if (net_powerup_list)
    for (sListNode *n = net_powerup_list->next; n != net_powerup_list; n = n->next) {
      sNetPowerupEntry e{};
      if (!powerup_net_entry(static_cast<uint32_t>(n->data), &e)) continue;
      // Two 32-bit words form the bitmask: index 37 sets bit 5 of mask[1]. Entries that
      // powerup_net_entry rejects are left out.
      if (e.index < NET_MAX_NET_POWERUPS) mask[e.index >> 5] |= 1u << (e.index & 31);
    }
  uint8_t b[13];
  net_server_broadcast(b, net_write_world_state(b, mask[0], mask[1]));
}

void net_send_mines_list() {
  // The buffer is sized for 16 owners of 255 ids each; only `at` bytes are sent.
  uint8_t b[5 + NET_MINE_LISTS * (5 + 255)];
  net_put32(b, NETMSG_MINES_LIST);
  int count = 0, at = 5;
  for (const sNetServerMineList &l : net_server_mine_lists) {
    // Layout: the message word, a count byte at offset 4, then for each owner four bytes of owner
    // and one count byte followed by its mine ids.
    if (!l.owner || !l.mines || list_count(l.mines) == 0) continue;
    count++;
    net_put32(b + at, l.owner);
    int n = 0;
    uint8_t *nbyte = b + at + 4;
    at += 5;
    for (sListNode *node = l.mines->next; node != l.mines && n < 255; node = node->next, n++)
      b[at++] = reinterpret_cast<const sNetMineRecord *>(node->data)->netobj_id;
    *nbyte = static_cast<uint8_t>(n);
  }
  b[4] = static_cast<uint8_t>(count);
  net_server_broadcast(b, at);
}

void net_send_object_list() {
  sNetPowerupEntry p[NET_MAX_NET_POWERUPS];
  int np = 0;
  if (net_powerup_list)
    for (sListNode *n = net_powerup_list->next; n != net_powerup_list && np < NET_MAX_NET_POWERUPS;
         n = n->next) {
      powerup_net_entry(static_cast<uint32_t>(n->data), &p[np]);
      // The message holds at most 1024 bytes.
      if (12 + 14 * (np + 1) > NET_OBJECT_LIST_MAX) break;
      np++;
    }
  // The course's Fall objects are read by every machine from its own world file, so the host
  // sends none of them.
  uint8_t b[NET_OBJECT_LIST_MAX];
  const int size = net_write_object_list(b, p, np, nullptr, 0);
  // A size of 0 sends nothing.
  if (size) net_server_broadcast(b, size);
}

void net_host_check_battle_winner() {
  // Decided only after 10000 ms of game clock and with exactly one tank counted standing.
  if (clock_total_ms <= 10000 || net_tanks_standing != 1) return;
  if (race_running == 1) {
    race_running = 0;
    net_battle_state = NET_BATTLE_OVER;
    // While race_running is 1, the host's own tank is taken as the survivor: it gets a death time,
    // is counted out and is recorded with lasted 1.
    net_battle_winner = player_tanks[0];
    sTank *t = player_tanks[0] ? tank_data(player_tanks[0]) : nullptr;
    if (!t) return;
    t->death_time = static_cast<uint32_t>(clock_total_ms);
    if (t->net_word == 0) {
      t->net_word = 1;
      net_tanks_standing--;
      if (battle_entry_of(net_own_id) < 0 && net_battle_result_count < NET_MAX_RESULTS) {
        sNetBattleEntry &e = net_battle_results[net_battle_result_count++];
        e.player_id = net_own_id;
        e.lasted = 1;
        fill_identity(net_own_index, net_own_id, e.name, &e.tank_number, &e.lobby_number);
      }
    }
    return;
  }
  for (int i = 0; i < net_tank_count; i++) {
    sTank *t = tank_data(net_tank_objects[i]);
    if (!t || t->net_word != 0) continue;
    // Each remote tank not yet counted out is told it won every 1000 ms, using the countdown
    // shared with net_host_check_results.
    if (net_battle_over_resend_ms != 0) {
      net_battle_over_resend_ms -= game_frame_ms;
      if (net_battle_over_resend_ms > 0) continue;
      net_battle_over_resend_ms = 0;
    }
    uint8_t b[5];
    net_server_send_to(net_tank_players[i], b, net_write_byte(b, NETMSG_BATTLE_RESULT, 1));
    net_battle_over_resend_ms = 1000;
  }
}

void net_remove_state_entry(int i) {
  if (i < 0 || i >= net_player_state_count) return;
  for (int k = i; k + 1 < net_player_state_count; k++) {
    net_player_states[k] = net_player_states[k + 1];
    net_silence_ms[k] = net_silence_ms[k + 1];
  }
  net_player_state_count--;
}

void net_send_impulse_all(uint32_t target, const sVector *change) {
  uint8_t b[16];
  net_write_impulse(b, target, change->x, change->z);
  net_server_broadcast(b, 16);
  // The same bytes are applied here, through the path players use.
  net_apply_impulse(b);
}

void nettank_add_velocity(uint32_t tank, int32_t dvx, int32_t dvz);

void net_apply_impulse(const uint8_t *msg) {
  const uint32_t target = net_get32(msg + 4);
  const int32_t dvx = net_get_i32(msg + 8), dvz = net_get_i32(msg + 12);
  if (target == net_own_id) {
    if (sTank *t = player_tanks[0] ? tank_data(player_tanks[0]) : nullptr) {
      // Added as unsigned values so an overflow wraps instead of being undefined.
      t->kv.velocity.x =
          static_cast<int32_t>(static_cast<uint32_t>(t->kv.velocity.x) + static_cast<uint32_t>(dvx));
      t->kv.velocity.z =
          static_cast<int32_t>(static_cast<uint32_t>(t->kv.velocity.z) + static_cast<uint32_t>(dvz));
    }
    return;
  }
  // A target with no tank is ignored.
  if (const uint32_t tank = net_find_tank(target)) nettank_add_velocity(tank, dvx, dvz);
}

uint32_t net_find_tank(uint32_t id) {
  // A dedicated host has no tank of its own, so its id is looked up like any other id; id 0 never
  // maps to player_tanks[0].
  if (!(net_is_host && net_dedicated) && id == net_own_id && id != 0) return player_tanks[0];
  for (int i = 0; i < net_tank_count; i++)
    if (net_tank_players[i] == id) return net_tank_objects[i];
  return 0;
}

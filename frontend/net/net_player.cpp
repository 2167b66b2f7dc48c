// The player's side of the game (every machine with a local player): the send schedule, the own
// tank's state with its shells, the other players' tanks and shells, the server's announcements
// (power-ups, places, battle outcomes, results, shared objects, mines, impulses) and hits.
#include <cstring>
#include <iterator>

#include "core/base/fatal.h"
#include "core/clock.h"
#include "core/objects.h"
#include "frontend/net/net.h"
#include "frontend/net/net_game.h"
#include "frontend/net/net_proxy.h"
#include "frontend/net/net_session.h"
#include "game/classes.h"
#include "game/hud.h"
#include "game/level.h"
#include "game/mainloop.h"
#include "game/race.h"
#include "game/session.h"
#include "game/trackobj/fall.h"
#include "tanks/obparams.h"
#include "tanks/tank.h"
#include "tanks/weapons/mine.h"
#include "tanks/weapons/powerup.h"

namespace {
// Declared here because net_peer_receive hands NETMSG_TANK_HIT messages to it, and its definition
// comes at the end of the file.
void net_own_tank_hit(const uint8_t *msg);
}  // namespace

// Works in step with net_tank_objects: entry i of each pairs a remote player's id with the tank
// made for it. Only the first net_tank_count entries are in use, and net_update_remote_tank fills
// them in order.
uint32_t net_tank_players[NET_MAX_PLAYERS];
uint32_t net_tank_objects[NET_MAX_PLAYERS];
int net_tank_count = 0;
// Set equal to net_tank_count each time net_update_remote_tank makes a tank.
int net_remote_count = 0;
// net_client_receive sets this back to zero on every message from the server.
int net_server_silence_ms = 0;
int net_send_accum_ms = 0;
// Counts the host's send periods. Every third one also sends the mines list.
int net_send_period_count = 0;
int net_battle_state = NET_BATTLE_PLAYING;

namespace {
// Newest last; a ring, so more leavers than it holds (a session has at most 16 players at once,
// and joins close when the course loads) push out the oldest.
uint32_t left_players[4 * NET_MAX_PLAYERS];
// left_count is how many ring slots hold ids, and it is capped at the ring's size. left_next is
// the slot the next leaver overwrites.
int left_count = 0, left_next = 0;
}  // namespace

// Only the counters are reset. Old ids stay in the array, but net_player_has_left searches just
// the first left_count slots, so they are never matched.
void net_forget_left_players() { left_count = left_next = 0; }

// A linear search over the filled slots. Once the ring is full, left_count equals its size, so
// every slot is searched wherever left_next points.
int net_player_has_left(uint32_t id) {
  for (int i = 0; i < left_count; i++)
    if (left_players[i] == id) return 1;
  return 0;
}

static void note_left_player(uint32_t id) {
  // Skipping a known id stops a player reported twice from taking two slots and pushing out an
  // older leaver early.
  if (net_player_has_left(id)) return;
  left_players[left_next] = id;
  // The index wraps to 0 after the last slot. Once the ring is full, each new leaver overwrites
  // the oldest entry.
  left_next = (left_next + 1) % static_cast<int>(std::size(left_players));
  if (left_count < static_cast<int>(std::size(left_players))) left_count++;
}

void net_publish_own_data();

void net_update() {
  if (!level_loaded) return;
  // Only a non-dedicated host with every machine loaded checks for a battle winner, and only once
  // the HUD countdown has reached zero.
  if (net_is_host && !net_dedicated && net_all_loaded && game_mode == GAME_MODE_NET_BATTLE &&
      hud_countdown_ms == 0)
    net_host_check_battle_winner();
  net_send_accum_ms += game_frame_ms;
  if (net_send_accum_ms < NET_SEND_PERIOD_MS) return;
  while (net_send_accum_ms >= NET_SEND_PERIOD_MS) net_send_accum_ms -= NET_SEND_PERIOD_MS;
  if (net_is_host) {
    if (!net_dedicated) net_send_own_state();
    net_send_all_states();
    if (++net_send_period_count >= 3) {
      net_send_period_count = 0;
      net_send_mines_list();
    }
  } else {
    net_send_own_state();
  }
}

// Builds one message: the type word, the tank's state written by the tank itself from byte 4, the
// shell count at byte 37, then one record per shell. The memset leaves every byte the tank does
// not write as zero.
void net_send_own_state() {
  const uint32_t tank = player_tanks[0];
  if (!tank) return;
  uint8_t b[NET_TANK_STATE_MSG + NET_SHELL_RECORD_SIZE * NET_MAX_SHELLS];
  std::memset(b, 0, sizeof b);
  net_put32(b, NETMSG_TANK_STATE);
  msg_send1(tank, MSG_NET_WRITE, msg_arg(b + 4));
  const int n = net_own_shells ? list_count(net_own_shells) : 0;
  // Records past NET_MAX_SHELLS would run beyond b, so more shells than that is a fatal error.
  if (n > NET_MAX_SHELLS) fatal_error("too many simultaneous shells!");
  // net_peer_receive reads the shell count from this same byte (msg[37]).
  b[37] = static_cast<uint8_t>(n);
  int i = 0;
  if (net_own_shells)
    for (sListNode *node = net_own_shells->next; node != net_own_shells; node = node->next, i++)
      msg_send1(static_cast<uint32_t>(node->data), MSG_NET_WRITE,
                msg_arg(b + NET_TANK_STATE_MSG + NET_SHELL_RECORD_SIZE * i));
  // Only the records actually filled are sent: the header plus n records.
  net_broadcast(b, NET_TANK_STATE_MSG + NET_SHELL_RECORD_SIZE * n);
}

// ---- from the server player ----------------------------------------------------------------------

static void client_mine_created(const uint8_t *msg) {
  sNetMineRecord m;
  net_read_mine(msg, &m);
  // The server echoing this machine's own mine: a local mine still in state 0 moves to state 1,
  // and nothing new is made.
  if (m.owner == net_own_id) {
    const uint32_t id = net_hash_lookup(m.owner, m.netobj_id);
    uint32_t owner = 0, state = 0;
    uint8_t netobj = 0;
    if (id && mine_net_info(id, &owner, &netobj, &state) && state == 0) mine_set_net_state(id, 1);
    return;
  }
  // Another player's mine: only a listed player owns mines.
  if (net_player_index(m.owner) < 0) return;
  if (const uint32_t id = net_hash_lookup(m.owner, m.netobj_id)) {
    // Known already, or the id names something else: nothing to create either way.
    (void)id;
    return;
  }
  if (const uint32_t proxy = new_netmine(&m)) net_hash_insert(m.owner, proxy, m.netobj_id);
}

static void client_mine_destroyed(const uint8_t *msg) {
  const uint32_t owner = net_get32(msg + 4);
  const uint8_t netobj_id = msg[8];
  if (owner != net_own_id && net_player_index(owner) < 0) return;
  const uint32_t id = net_hash_lookup(owner, netobj_id);
  uint32_t mine_owner = 0, state = 0;
  uint8_t mine_id = 0;
  // Not a mine: the report is dropped (a peer cannot end the game with it).
  if (!id || !mine_net_info(id, &mine_owner, &mine_id, &state)) return;
  // A mine in state 2 is killed without exploding. Any other mine explodes.
  if (state == 2)
    msg_send(id, MSG_KILL);
  else
    mine_explode(id);
  // The hash entry is removed under the owner and id read from the mine itself. This machine's own
  // mines also give their net object id back for reuse.
  net_hash_remove(mine_owner, mine_id);
  if (mine_owner == net_own_id) free_netobj_id(mine_id);
}

void net_check_listed_mine(uint32_t owner, uint8_t id) {
  const uint32_t object = net_hash_lookup(owner, id);
  uint32_t o = 0, state = 0;
  uint8_t n = 0;
  // A listed mine that exists here is triggered. An own mine the server lists but that is gone
  // here is reported destroyed. Any other missing mine is queried from the server.
  if (object && mine_net_info(object, &o, &n, &state)) {
    msg_send(object, MSG_NET_TRIGGER);
    return;
  }
  if (owner == net_own_id) {
    net_send_mine_destroyed(id, net_own_id);
    return;
  }
  uint8_t b[9];
  net_send_server(b, net_write_mine_ref(b, NETMSG_MINE_QUERY, owner, id));
}

void net_client_receive(int, const uint8_t *msg, int size) {
  net_server_silence_ms = 0;
  switch (net_get32(msg)) {
    case NETMSG_WORLD_STATE:
      // The host owns the real power-ups, so it ignores the live bits.
      if (net_is_host) break;
      for (int i = 0; i < NET_MAX_NET_POWERUPS; i++) {
        if (!net_powerups[i]) continue;
        // Indices 0 to 31 take their bit from the word at msg+4, and later ones from msg+8.
        // Example: index 35 reads the word at +8, bit 35 & 31 = 3.
        const uint32_t mask = net_get32(msg + (i < 32 ? 4 : 8));
        netpower_set_live(i, (mask >> (i & 31)) & 1);
      }
      break;
    case NETMSG_RACE_PLACE:
      if (sTank *t = player_tanks[0] ? tank_data(player_tanks[0]) : nullptr) t->final_place = msg[4];
      net_finish_resend_ms = 0;
      break;
    case NETMSG_BATTLE_RESULT:
      race_running = 0;
      // Result 1 records the death time only the first time the battle ends, but acknowledges
      // every copy, so a repeated result still gets its ack.
      if (msg[4] == 1) {
        if (net_battle_state != NET_BATTLE_OVER) {
          net_battle_state = NET_BATTLE_OVER;
          if (sTank *t = player_tanks[0] ? tank_data(player_tanks[0]) : nullptr)
            t->death_time = static_cast<uint32_t>(clock_total_ms);
        }
        uint8_t b[4];
        net_send_server(b, net_write_word(b, NETMSG_BATTLE_OVER_ACK));
      } else {
        net_battle_state = NET_BATTLE_OUT;
      }
      break;
    case NETMSG_RACE_RESULTS:
      if (net_is_host) break;
      net_race_result_count = static_cast<int>(net_get32(msg + 4));
      for (int i = 0; i < net_race_result_count; i++)
        net_read_race_entry(msg + 8 + NET_RACE_ENTRY_SIZE * i, &net_race_results[i]);
      net_results_done = 1;
      break;
    case NETMSG_BATTLE_RESULTS:
      if (net_is_host) break;
      net_battle_result_count = static_cast<int>(net_get32(msg + 4));
      for (int i = 0; i < net_battle_result_count; i++)
        net_read_battle_entry(msg + 8 + NET_BATTLE_ENTRY_SIZE * i, &net_battle_results[i]);
      break;
    case NETMSG_OBJECT_LIST: {
      // The object list is applied once per course. Power-up entries come first, then Fall
      // entries, with q running on through both.
      if (net_is_host || net_object_list_received) break;
      const int np = static_cast<int>(net_get32(msg + 4)), nf = static_cast<int>(net_get32(msg + 8));
      const uint8_t *q = msg + 12;
      for (int i = 0; i < np; i++, q += NET_POWERUP_ENTRY_SIZE) {
        sNetPowerupEntry e;
        net_read_powerup_entry(q, &e);
        new_netpower(&e);
      }
      for (int i = 0; i < nf; i++, q += NET_FALL_ENTRY_SIZE) {
        // The entry's wire image is the Fall's own record.
        sNetFallEntry e;
        std::memcpy(&e, q, sizeof e);
        fall_create_from_net(&e);
      }
      net_object_list_received = 1;
      // Only after the course's objects exist does this player publish itself as ready.
      net_own_player_data.status = NET_STATUS_READY;
      net_publish_own_data();
      break;
    }
    case NETMSG_MINE_CREATED: client_mine_created(msg); break;
    case NETMSG_MINE_DESTROYED: client_mine_destroyed(msg); break;
    case NETMSG_MINES_LIST: {
      int at = 5;
      // Byte 4 holds the block count. Each block is a 4-byte owner, a 1-byte count and that many
      // one-byte ids. Example: the first block's header sits at bytes 5 to 9, so with a count of 2
      // its ids are at 10 and 11, and the next block starts at 12.
      for (int block = 0; block < msg[4]; block++) {
        const uint32_t owner = net_get32(msg + at);
        const int n = msg[at + 4];
        at += 5;
        // Blocks of owners who are not in the session are skipped.
        const bool listed = owner == net_own_id || net_player_index(owner) >= 0;
        // The ids of unlisted owners are still stepped over, so that the next block's header is
        // found.
        for (int k = 0; k < n && at < size; k++, at++)
          if (listed) net_check_listed_mine(owner, msg[at]);
      }
      break;
    }
    case NETMSG_TANK_IMPULSE: net_apply_impulse(msg); break;
    default: break;
  }
}

// ---- from other players --------------------------------------------------------------------------

void net_peer_receive(int index, const uint8_t *msg, int) {
  switch (net_get32(msg)) {
    case NETMSG_TANK_STATE: {
      const uint32_t id = net_player_id(index);
      // Shells are refreshed only when the tank state was accepted as newer, so a late packet
      // cannot roll back the shells.
      if (net_update_remote_tank(id, msg + 4))
        net_update_remote_shells(id, msg[37], msg + NET_TANK_STATE_MSG);
      break;
    }
    case NETMSG_TANK_HIT: net_own_tank_hit(msg); break;
    case NETMSG_LEAVING: {
      // Only the host's own player may say that the host leaves.
      const bool from_host = net_players[index].on_host != 0;
      // Flag 1 means the host is leaving. It is believed only from the host's own player, and it
      // sends non-host players out of the race.
      if (msg[4] == 1 && !from_host) break;
      note_left_player(net_player_id(index));
      net_remove_player_by_id(net_player_id(index));
      net_enum_players();
      if (!net_is_host && msg[4] == 1) leave_race_requested = 1;
      break;
    }
    default: break;
  }
}

// Sequence bytes wrap: a state is newer when it lies up to 127 steps ahead of the last one, so a
// late state from before the wrap (253 after 1) is dropped as well as a repeated one.
int net_sequence_newer(uint8_t s, uint8_t last) {
  const uint8_t ahead = static_cast<uint8_t>(s - last);
  // Examples: s=1, last=253 gives ahead 4, so newer. s=253, last=1 gives 252, so dropped. s equal
  // to last gives 0, so dropped.
  return ahead >= 1 && ahead <= 127;
}

int net_update_remote_tank(uint32_t id, const uint8_t *state) {
  const uint32_t tank = net_find_tank(id);
  if (tank) {
    sTank *t = tank_data(tank);
    // The own tank is never overwritten by a remote state.
    if (!t || tank == player_tanks[0]) return 0;
    if (!net_sequence_newer(state[0], static_cast<uint8_t>(t->net_seq))) return 0;
    t->net_seq = state[0];
    msg_send1(tank, MSG_NET_READ, msg_arg(state));
    return 1;
  }
  // A late state from a player who has left does not bring their tank back.
  if (net_player_has_left(id)) return 0;
  int index = net_player_index(id);
  if (index < 0) {
    // An unknown id triggers one re-enumeration of players before the state is given up.
    net_enum_players();
    index = net_player_index(id);
  }
  if (index < 0 || net_tank_count >= NET_MAX_PLAYERS) return 0;
  const uint32_t created = new_nettank(index, state);
  if (!created) return 0;
  net_tank_objects[net_tank_count] = created;
  net_tank_players[net_tank_count] = id;
  net_tank_count++;
  net_remote_count = net_tank_count;
  if (net_is_host) net_tanks_standing++;
  return 1;
}

// The refresh marks are cleared first, each record then refreshes or creates its shell, and
// unrefreshed shells are retired last. Without this order, shells missing from the state would
// live on.
void net_update_remote_shells(uint32_t id, int n, const uint8_t *records) {
  netshell_begin_refresh(id);
  for (int i = 0; i < n; i++) {
    const uint8_t *r = records + NET_SHELL_RECORD_SIZE * i;
    // Byte 0 of a shell record is its net object id.
    if (const uint32_t shell = net_hash_lookup(id, r[0])) {
      if (netshell_is_remote(shell, id)) {
        msg_send1(shell, MSG_NET_READ, msg_arg(r));
        netshell_mark_refreshed(shell, id);
        continue;
      }
      // The owner's mine holds the id: the entry stays the mine's (a mine and a shell of one owner
      // never share an id; a record that says so makes nothing).
      uint32_t mine_owner = 0, state = 0;
      uint8_t mine_id = 0;
      if (mine_net_info(shell, &mine_owner, &mine_id, &state)) continue;
      // The entry names no shell of this owner any more: the id stands for a new shell.
      net_hash_remove(id, r[0]);
    }
    if (const uint32_t shell = new_netshell(id, r)) {
      net_hash_insert(id, shell, r[0]);
      // Joining net_remote_shells lets later refreshes and retirements find the shell.
      if (net_remote_shells) list_insert_before(shell, net_remote_shells);
      netshell_mark_refreshed(shell, id);
    }
  }
  netshell_retire_unrefreshed(id);
}

void net_send_powerup_taken(uint8_t index) {
  uint8_t b[5];
  net_send_server(b, net_write_byte(b, NETMSG_POWERUP_TAKEN, index));
}

void net_send_mine_created(uint8_t netobj_id, int32_t x, int32_t z, int electro) {
  // Only the low bit of electro is sent.
  const sNetMineRecord m = {net_own_id, netobj_id, x, z, electro & 1};
  uint8_t b[NET_MINE_RECORD_SIZE];
  net_send_server(b, net_write_mine(b, &m));
}

void net_send_mine_destroyed(uint8_t netobj_id, uint32_t owner) {
  uint8_t b[9];
  net_send_server(b, net_write_mine_ref(b, NETMSG_MINE_DESTROYED, owner, netobj_id));
}

void net_send_tank_hit(uint32_t owner, const sVector *position, const sVector *direction,
                       const sVector *impact, int kind) {
  const sNetTankHit h = {*position, *direction, *impact, static_cast<uint8_t>(kind)};
  uint8_t b[NET_TANK_HIT_SIZE];
  // Sent only to the machine that owns the tank that was hit.
  net_send_to(owner, b, net_write_tank_hit(b, &h));
}

namespace {

// The hit another machine reports on the own tank.
void net_own_tank_hit(const uint8_t *msg) {
  const uint32_t tank = player_tanks[0];
  sTank *t = tank ? tank_data(tank) : nullptr;
  if (!t) return;
  sNetTankHit h;
  net_read_tank_hit(msg, &h);
  sShellHit r{};
  r.position = h.position;
  r.velocity = h.impact;
  r.normal_world = h.direction;
  // The normal and the lever are moved into the tank's own frame by the transposed tank matrix.
  // The world-frame copies are kept alongside.
  fix_mat_tmul_vec(&h.direction, &r.normal, &t->kv.world.matrix);
  r.point_world = h.position;
  // The subtraction is done in unsigned 32 bits, so that a large gap wraps instead of overflowing
  // a signed int.
  const sVector rel = {
      static_cast<int32_t>(static_cast<uint32_t>(h.position.x) - static_cast<uint32_t>(t->kv.world.base.x)),
      static_cast<int32_t>(static_cast<uint32_t>(h.position.y) - static_cast<uint32_t>(t->kv.world.base.y)),
      static_cast<int32_t>(static_cast<uint32_t>(h.position.z) - static_cast<uint32_t>(t->kv.world.base.z))};
  fix_mat_tmul_vec(&rel, &r.lever, &t->kv.world.matrix);
  r.tank = 0;
  // These are the values for kinds that set no pairs of their own. The mul/shf pairs come from the
  // shell parameters, and kinds 3 to 5 do not use r at all.
  r.spin = r.yaw = {1, 0};
  r.push = {shell_hit_params.plyrpush_mul, shell_hit_params.plyrpush_shf};
  r.slow = {shell_hit_params.plyrspeed_mul, shell_hit_params.plyrspeed_shf};
  r.kind = 100;
  switch (h.kind) {
    case 0:
      r.spin = r.yaw = {shell_hit_params.plyrturn_mul, shell_hit_params.plyrturn_shf};
      r.kind = 0;
      msg_send1(tank, MSG_SHELL_HIT, msg_arg(&r));
      break;
    case 1:
      r.kind = 5;
      msg_send1(tank, MSG_WARPER_HIT, msg_arg(&r));
      break;
    case 2:
      r.yaw = {homer_hit_params.vs_turn_mul, homer_hit_params.vs_turn_shf};
      r.slow = {homer_hit_params.vs_speed_mul, homer_hit_params.vs_speed_shf};
      r.kind = 2;
      msg_send1(tank, MSG_HOMER_HIT, msg_arg(&r));
      break;
    // Kinds 3 and 4 are blasts at the hit position with strengths 1 and 4. Kind 5 is a UFO hit.
    // Any other kind is ignored.
    case 3: msg_send2(tank, MSG_BLAST, msg_arg(&h.position), 1); break;
    case 4: msg_send2(tank, MSG_BLAST, msg_arg(&h.position), 4); break;
    case 5: msg_send(tank, MSG_UFO_HIT); break;
    default: break;
  }
}

}  // namespace

// Connections, sessions and players over the session stand-in.
#include <cstdio>
#include <cstring>

#include "core/base/fatal.h"
#include "frontend/net/net.h"
#include "frontend/net/net_game.h"
#include "frontend/net/net_msg.h"
#include "frontend/net/net_prefs.h"
#include "frontend/net/net_session.h"
#include "game/level.h"

// ---- state ---------------------------------------------------------------------------------------
const sPlatSessionOps *net_ops = &plat_session_enet;
// The session object: null until net_create makes it, and null again after net_release destroys
// it.
sPlatSession *net_dplay = nullptr;
char net_bind_address[64] = "";
sNetConnection net_connections[NET_MAX_CONNECTIONS];
int net_connection_count = 0;
char net_modem_names[NET_MAX_MODEMS][128];
int net_modem_count = 0;
int net_modem_index = 0;
// "?Unknown?" is what net_clear_local_addresses and a failed name lookup put back.
char net_host_name[256] = "?Unknown?";
// Entry 0 holds the first address found and entries 1 to 8 the others; net_host_address_count
// counts only those others.
uint8_t net_host_addresses[9][4];
int net_host_address_count = 0;
sNetSession net_sessions[NET_MAX_SESSIONS];
int net_session_count = 0;
sNetPlayer net_players[NET_MAX_PLAYERS];
int net_player_count = 0;
int net_start_player_count = 0;
int net_own_index = 0;
uint32_t net_own_id = 0;
int net_server_present = 0;
// net_pending_words go into the description when hosting and with net_set_session_desc;
// net_session_words_read are filled by net_get_session_desc and read through net_session_word.
uint32_t net_pending_words[4];
uint32_t net_session_words_read[4];

namespace {

char net_session_name_read[64];

}  // namespace

int net_in_session = 0;
int net_is_host = 0;
int net_dedicated = 0;
int net_lobby_launched = 0;

namespace {

// Copies at most n - 1 characters and terminates.
void copy_cut(char *out, const char *in, int n) { net_copy_text(out, in, static_cast<size_t>(n)); }

// The description this machine created the session with.
sPlatSessionDesc session_desc;

// The own player is created under netpref_player_name and its id kept in net_own_id; 0 means the
// session refused it.
int create_local_player() {
  uint32_t id = 0;
  if (net_ops->create_player(net_dplay, netpref_player_name, 0, &id) != PLAT_OK) return 0;
  net_own_id = id;
  return 1;
}

int create_server_players() {
  net_clear_handlers();
  uint32_t server = 0;
  // The host always creates the server player; its own local player is skipped when dedicated.
  net_ops->create_player(net_dplay, "Server", 1, &server);  // result ignored
  if (!net_dedicated && !create_local_player()) return 0;
  net_enum_players();
  net_get_session_desc();
  net_in_session = 1;
  return 1;
}

int join_players() {
  net_clear_handlers();
  if (!create_local_player()) return 0;
  net_enum_players();
  net_get_session_desc();
  net_in_session = 1;
  return 1;
}

}  // namespace

// ---- objects and connections ---------------------------------------------------------------------

void net_create() {
  // Made once and reused by later calls; failing to make it is fatal.
  if (!net_dplay) net_dplay = net_ops->create();
  if (!net_dplay) fatal_error("Failed to create DirectPlay interface");
}

void net_release() {
  if (!net_dplay) return;
  net_ops->destroy(net_dplay);
  net_dplay = nullptr;
  // Destroying the object also ends any session flag.
  net_in_session = 0;
}

void net_enum_connections() {
  net_create();
  // One connection exists: TCP/IP, over the stand-in's UDP.
  net_connection_count = 1;
  net_connections[0].provider = NET_PROVIDER_TCPIP;
  copy_cut(net_connections[0].name, "Internet TCP/IP (UDP)", 64);
}

static uint32_t provider_of(int i) {
  // An index outside 0 to net_connection_count - 1 gives provider 0, so all three tests are false.
  return i >= 0 && i < net_connection_count ? net_connections[i].provider : 0;
}
int net_is_tcpip(int i) { return provider_of(i) == NET_PROVIDER_TCPIP; }
int net_is_modem(int i) { return provider_of(i) == NET_PROVIDER_MODEM; }
int net_is_serial(int i) { return provider_of(i) == NET_PROVIDER_SERIAL; }

int net_enum_modems(int) {
  // No modem is ever listed.
  net_modem_count = 0;
  return 0;
}

int net_init_connection(int i) {
  // The local addresses are cleared first and read back only for a TCP/IP connection.
  net_clear_local_addresses();
  // A fresh session object: whatever the previous one held is gone.
  if (net_in_session) net_close();
  net_release();
  net_create();
  // A connection other than TCP/IP returns 0 with the fresh object already made.
  if (!net_is_tcpip(i)) return 0;
  net_local_addresses();
  return 1;
}

void net_clear_local_addresses() {
  copy_cut(net_host_name, "?Unknown?", sizeof net_host_name);
  std::memset(net_host_addresses, 0, sizeof net_host_addresses);
  net_host_address_count = 0;
}

void net_local_addresses() {
  if (!plat_host_name(net_host_name, sizeof net_host_name)) {
    copy_cut(net_host_name, "?Unknown?", sizeof net_host_name);
    return;
  }
  uint8_t found[9][4];
  const int n = plat_host_addresses(found, 9);
  // When no address is found the previous addresses are left as they were.
  if (n <= 0) return;
  std::memcpy(net_host_addresses[0], found[0], 4);
  // The count is reset only when others exist: 3 addresses put found[0] in entry 0 and found[1]
  // and found[2] in entries 1 and 2 with count 2, while 1 address leaves the count as it was.
  if (n > 1) {
    net_host_address_count = 0;
    for (int i = 1; i < n && net_host_address_count < 8; i++)
      std::memcpy(net_host_addresses[1 + net_host_address_count++], found[i], 4);
  }
}

// ---- sessions ------------------------------------------------------------------------------------

void net_enum_sessions() {
  net_session_count = 0;
  if (!net_dplay) return;
  static sPlatSessionFound found[NET_MAX_SESSIONS];
  // The search uses netpref_host_address; at most NET_MAX_SESSIONS results are kept.
  const int n = net_ops->find(net_dplay, netpref_host_address, found, NET_MAX_SESSIONS);
  for (int i = 0; i < n && i < NET_MAX_SESSIONS; i++) {
    copy_cut(net_sessions[i].name, found[i].name, 64);
    net_sessions[i].found = found[i];
    net_session_count++;
  }
}

void net_set_session_words(uint32_t w1, uint32_t w2, uint32_t w3, uint32_t w4) {
  net_pending_words[0] = w1;
  net_pending_words[1] = w2;
  net_pending_words[2] = w3;
  net_pending_words[3] = w4;
}

int net_host_session() {
  net_create();
  session_desc = {};
  // A host with a local player allows one player more than a dedicated host.
  session_desc.max_players = net_dedicated ? NET_SESSION_MAX_PLAYERS : NET_SESSION_MAX_PLAYERS + 1;
  for (int i = 0; i < 4; i++) session_desc.user[i] = net_pending_words[i];
  copy_cut(session_desc.name, netpref_session_name, sizeof session_desc.name);
  net_clear_handlers();
  net_forget_left_players();
  if (net_ops->host(net_dplay, &session_desc, net_bind_address) != PLAT_OK) return 0;
  // If the session opened but its players could not be made, it is closed again before reporting
  // failure.
  if (!create_server_players()) {
    net_close();
    return 0;
  }
  return 1;
}

int net_join_session(int i) {
  net_clear_handlers();
  net_forget_left_players();
  if (!net_dplay || i < 0 || i >= net_session_count) return 0;
  if (net_ops->join(net_dplay, &net_sessions[i].found) != PLAT_OK) return 0;
  // The host's settings word is outside input: a class or course beyond the tables is no session
  // this program can play.
  const int joined = join_players();
  const uint32_t word = net_session_word(1);
  // Word 1 holds the class in bits 1 and 2 and the course in bits 8 to 15: 0x304 gives class 2 and
  // course 3.
  if (!joined || ((word >> 1) & 3) > 2 || ((word >> 8) & 0xFF) >= static_cast<uint32_t>(COURSE_COUNT)) {
    net_close();
    return 0;
  }
  return 1;
}

int net_close() {
  if (net_dplay) net_ops->close(net_dplay);
  net_in_session = 0;
  // Returns 0 whether or not a session object exists.
  return 0;
}

int net_close_joins() {
  // The flag stays in session_desc, so a later net_set_session_desc keeps joins closed.
  session_desc.flags |= PLAT_SESSION_JOIN_DISABLED;
  return net_dplay ? net_ops->set_desc(net_dplay, &session_desc) : PLAT_FAILED;
}

int net_set_session_desc() {
  // Only the user words change; the name, player limit and flags stay as hosted.
  for (int i = 0; i < 4; i++) session_desc.user[i] = net_pending_words[i];
  return net_dplay ? net_ops->set_desc(net_dplay, &session_desc) : PLAT_FAILED;
}

int net_get_session_desc() {
  sPlatSessionDesc d{};
  const int r = net_dplay ? net_ops->get_desc(net_dplay, &d) : PLAT_FAILED;
  if (r != PLAT_OK) {
    net_close();
    return r;
  }
  for (int i = 0; i < 4; i++) net_session_words_read[i] = d.user[i];
  // The received name is terminated before copying since its length is outside input.
  d.name[sizeof d.name - 1] = 0;
  copy_cut(net_session_name_read, d.name, sizeof net_session_name_read);
  return r;
}

// n from 1 to 4 reads words 0 to 3; any other n gives 0.
uint32_t net_session_word(int n) { return n >= 1 && n <= 4 ? net_session_words_read[n - 1] : 0; }

// ---- players -------------------------------------------------------------------------------------

int net_enum_players() {
  net_player_count = 0;
  net_server_present = 0;
  if (!net_dplay) return 0;
  sPlatPlayer list[PLAT_MAX_PLAYERS + 1];
  const int n = net_ops->players(net_dplay, list, PLAT_MAX_PLAYERS + 1);
  for (int i = 0; i < n; i++) {
    // The server player only sets net_server_present; other server entries and players beyond
    // NET_MAX_PLAYERS are left out.
    if (list[i].id == NET_ID_SERVER) {
      net_server_present = 1;
      continue;
    }
    if (list[i].is_server || net_player_count >= NET_MAX_PLAYERS) continue;
    // A player who said it leaves is gone, though its connection may end only after the notice.
    if (net_player_has_left(list[i].id)) continue;
    sNetPlayer &p = net_players[net_player_count++];
    p.id = list[i].id;
    p.on_host = list[i].on_host;
    list[i].name[sizeof list[i].name - 1] = 0;
    copy_cut(p.name, list[i].name, sizeof p.name);
  }
  for (int i = 0; i < net_player_count; i++) {
    sNetPlayer &p = net_players[i];
    // net_own_index keeps its previous value when the own id is not in the list.
    if (p.id == net_own_id) net_own_index = i;
    std::memset(p.data, 0, sizeof p.data);
    // A player whose data can't be read keeps all-zero data.
    if (net_ops->get_data(net_dplay, p.id, p.data, sizeof p.data) != PLAT_OK)
      std::memset(p.data, 0, sizeof p.data);
  }
  return net_player_count;
}

uint32_t net_player_id(int index) {
  return index >= 0 && index < net_player_count ? net_players[index].id : 0;
}

int net_player_index(uint32_t id) {
  for (int i = 0; i < net_player_count; i++)
    if (net_players[i].id == id) return i;
  return -1;
}

void net_player_name(uint32_t id, char *out) {
  char name[256];
  // On failure out is left untouched.
  if (!net_dplay || net_ops->player_name(net_dplay, id, name, sizeof name) != PLAT_OK) return;
  name[15] = 0;  // names are cut to 15 characters on every side
  copy_cut(out, name, 16);
}

const sNetPlayerData *net_player_data(int index) {
  static sNetPlayerData none;
  static sNetPlayerData read[NET_MAX_PLAYERS];
  // An out-of-range index gives a zeroed record; the records are static, so a later call for the
  // same index overwrites the one returned.
  if (index < 0 || index >= net_player_count) {
    none = {};
    return &none;
  }
  // Published data are outside input: numbers beyond their ranges read as none.
  sNetPlayerData &d = read[index];
  // Three 32-bit numbers are read from the published data at offsets 0, 4 and 8.
  d.tank_number = net_get32(net_players[index].data);
  d.lobby_number = net_get32(net_players[index].data + 4);
  d.status = net_get32(net_players[index].data + 8);
  if (d.tank_number > 15) d.tank_number = 0;
  if (d.lobby_number > 9) d.lobby_number = 0;
  if (d.status > NET_STATUS_FINISHED) d.status = NET_STATUS_LOBBY;
  return &d;
}

void net_publish_player_data(const void *data, int size) {
  if (!net_dplay) return;
  // The own cached copy is refreshed from the session so net_player_data reads what was just
  // published.
  net_ops->set_data(net_dplay, net_own_id, data, size);
  for (int i = 0; i < net_player_count; i++) {
    if (net_players[i].id != net_own_id) continue;
    std::memset(net_players[i].data, 0, sizeof net_players[i].data);
    net_ops->get_data(net_dplay, net_own_id, net_players[i].data, sizeof net_players[i].data);
  }
}

int net_lobby_launch() {
  // No lobby application exists on this platform: the game is never started by one.
  net_set_session_words(0, 0, 0, 0);
  net_lobby_launched = 0;
  return 0;
}

/*
 * Stands in for the platform session layer in the network tests. Every function in
 * fake_session_ops ignores its session handle and works on the single global fake, whose players,
 * per-player 32-byte data blocks, sent messages and queued inbox the tests read and fill directly.
 * Players and their data blocks share an index, so both vectors grow and shrink together.
 * fake_host_session resets the fake, installs the table and then runs net_host_session, so the
 * host path sees only the fake.
 */
#include "fake_session.h"

#include <cstdio>
#include <cstring>

#include "frontend/net/net.h"
#include "frontend/net/net_session.h"

// Reset by fake_host_session at the start of each hosted session.
FakeSession fake;

namespace {

sPlatSession *self() { return reinterpret_cast<sPlatSession *>(&fake); }
// Returns -1 for an unknown id. The index also selects the player's data block.
int index_of(uint32_t id) {
  for (size_t i = 0; i < fake.players.size(); i++)
    if (fake.players[i].id == id) return static_cast<int>(i);
  return -1;
}

sPlatSession *f_create() { return self(); }
void f_destroy(sPlatSession *) {}
// Always reports exactly one session when there is room for at least one entry.
int f_find(sPlatSession *, const char *, sPlatSessionFound *out, int max) {
  if (max < 1) return 0;
  std::snprintf(out[0].name, sizeof out[0].name, "Found");
  std::snprintf(out[0].address, sizeof out[0].address, "127.0.0.1:1");
  out[0].instance = 1;
  return 1;
}
int f_host(sPlatSession *, const sPlatSessionDesc *d, const char *) {
  fake.hosting = fake.open = true;
  fake.desc = *d;
  return PLAT_OK;
}
int f_join(sPlatSession *, const sPlatSessionFound *) {
  fake.hosting = false;
  fake.open = true;
  return PLAT_OK;
}
void f_close(sPlatSession *) { fake.open = false; }
int f_port(sPlatSession *) { return 1; }
// The server takes PLAT_ID_SERVER, while other players take next_id and advance it. on_host
// reflects hosting at the time of the call, and each player gets a zeroed 32-byte data block.
int f_create_player(sPlatSession *, const char *name, int server, uint32_t *id) {
  sPlatPlayer p{};
  p.id = server ? PLAT_ID_SERVER : fake.next_id++;
  p.is_server = server ? 1 : 0;
  p.on_host = fake.hosting ? 1 : 0;
  std::snprintf(p.name, sizeof p.name, "%s", name);
  fake.players.push_back(p);
  fake.data.emplace_back(32, 0);
  *id = p.id;
  return PLAT_OK;
}
int f_players(sPlatSession *, sPlatPlayer *out, int max) {
  int n = 0;
  for (const sPlatPlayer &p : fake.players)
    if (n < max) out[n++] = p;
  return n;
}
int f_get_data(sPlatSession *, uint32_t id, void *buf, int size) {
  const int i = index_of(id);
  if (i < 0) return PLAT_FAILED;
  // Copies at most 32 bytes.
  std::memcpy(buf, fake.data[i].data(), size < 32 ? size : 32);
  return PLAT_OK;
}
int f_set_data(sPlatSession *, uint32_t id, const void *d, int size) {
  const int i = index_of(id);
  if (i < 0 || size > 32) return PLAT_FAILED;
  // The block is zeroed first, so any bytes past size read back as zero.
  std::fill(fake.data[i].begin(), fake.data[i].end(), 0);
  std::memcpy(fake.data[i].data(), d, size);
  return PLAT_OK;
}
int f_player_name(sPlatSession *, uint32_t id, char *out, int size) {
  const int i = index_of(id);
  if (i < 0) return PLAT_FAILED;
  std::snprintf(out, size, "%s", fake.players[i].name);
  return PLAT_OK;
}
int f_set_desc(sPlatSession *, const sPlatSessionDesc *d) {
  // Only the host may change the description.
  if (!fake.hosting) return PLAT_FAILED;
  fake.desc = *d;
  return PLAT_OK;
}
int f_get_desc(sPlatSession *, sPlatSessionDesc *d) {
  if (!fake.open) return PLAT_FAILED;
  *d = fake.desc;
  return PLAT_OK;
}
int f_send(sPlatSession *, uint32_t from, uint32_t to, int g, const void *data, int size) {
  if (size > PLAT_MAX_MESSAGE) return PLAT_FAILED;
  const auto *b = static_cast<const uint8_t *>(data);
  fake.sent.push_back({from, to, g, std::vector<uint8_t>(b, b + size)});
  return PLAT_OK;
}
int f_receive(sPlatSession *, uint32_t *from, uint32_t *to, void *buf, int *size) {
  // Messages come out oldest first.
  if (fake.inbox.empty()) return PLAT_NO_MESSAGES;
  FakeMessage m = fake.inbox.front();
  fake.inbox.pop_front();
  *from = m.from;
  *to = m.to;
  std::memcpy(buf, m.bytes.data(), m.bytes.size());
  *size = static_cast<int>(m.bytes.size());
  return PLAT_OK;
}

}  // namespace

// Aggregate initialisation is positional, so this order must follow the member order of
// sPlatSessionOps.
const sPlatSessionOps fake_session_ops = {
    f_create,  f_destroy,  f_find,     f_host,        f_join,     f_close,    f_port, f_create_player,
    f_players, f_get_data, f_set_data, f_player_name, f_set_desc, f_get_desc, f_send, f_receive};

uint32_t FakeSession::add_player(const char *name) {
  const bool was = hosting;
  // hosting is cleared so the added player is marked as not on the host, and then restored.
  hosting = false;
  uint32_t id = 0;
  f_create_player(self(), name, 0, &id);
  hosting = was;
  return id;
}

void FakeSession::remove_player(uint32_t id) {
  const int i = index_of(id);
  // Unknown ids are ignored. Both vectors are erased at the same index so they stay paired.
  if (i < 0) return;
  players.erase(players.begin() + i);
  data.erase(data.begin() + i);
}

void FakeSession::set_data(uint32_t id, uint32_t tank, uint32_t lobby, uint32_t status) {
  const int i = index_of(id);
  if (i < 0) return;
  const uint32_t w[3] = {tank, lobby, status};
  // Only the first 12 bytes are overwritten; the rest of the block is kept.
  std::memcpy(data[i].data(), w, 12);
}

void FakeSession::queue(uint32_t from, uint32_t to, std::vector<uint8_t> bytes) {
  // Queued messages always carry group 0.
  inbox.push_back({from, to, 0, std::move(bytes)});
}

std::vector<FakeMessage> FakeSession::sent_of(uint32_t type) const {
  std::vector<FakeMessage> out;
  for (const FakeMessage &m : sent)
    if (m.type() == type) out.push_back(m);
  return out;
}

int fake_host_session() {
  // Drops players, messages and ids left over from an earlier test before net_host_session runs.
  fake = FakeSession();
  net_ops = &fake_session_ops;
  net_dplay = nullptr;
  net_is_host = 1;
  net_dedicated = 0;
  return net_host_session();
}

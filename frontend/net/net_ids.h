// Network ids and the per-player id tables (the operations others call are in net.h).
#pragma once
#include <cstdint>

constexpr int NET_MAX_ID_TABLES = 16;

// The table index of a player, claiming a free table for a new one; fatal when all are taken.
int find_net_hash_table(uint32_t player);
// How many ids are free (tests).
int net_free_id_count();

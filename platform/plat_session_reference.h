// The yardstick of the session stand-in's speed: a bare ENet echo on 127.0.0.1 (a server that
// sends every packet straight back, serviced by its own thread), for the benchmarks.
#pragma once

struct sPlatEnetEcho;

// Opens the echo server and a connected client; null when ENet cannot.
sPlatEnetEcho *plat_enet_echo_open();
// Sends size bytes unreliably and waits for them to come back; false after a second without.
bool plat_enet_echo_round_trip(sPlatEnetEcho *echo, const void *data, int size);
void plat_enet_echo_close(sPlatEnetEcho *echo);

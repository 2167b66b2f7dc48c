// Shared inside the game sounds: which groups hold each loaded sample, and the one play helper.
#pragma once
#include <cstdint>

#include "core/fix.h"
#include "game/gsound.h"

struct sSoundSample;

constexpr int GSOUND_MAX_SAMPLES = 256;

// The groups that hold a sample: bit 0 the effect table, bit 1 the course list, bit 2 the front
// end's list. A sample is freed only when the last group lets it go.
struct sGsoundRef {
  sSoundSample *sample;  // null: a free entry
  uint8_t groups;
};

// Plays an effect of game_sounds with the descriptor's values (positions and velocity may be
// null); the play id, 0 when nothing plays.
int gsound_play(int id, uint16_t flags, uint16_t volume, const sVector *position, const sVector *velocity,
                uint16_t frequency);

// Tank debris bursts: ten glowing streaks thrown from a corner of a tank's tracks when it scrapes
// a wall, another tank or the ground. Four bursts at most across all tanks, used in turn; each
// lives about 61 ms and follows its tank.
#pragma once
#include <cstdint>

#include "core/fix.h"
#include "graphics/particle.h"

struct sTank;
struct sTrackCorner;

constexpr int DEBRIS_BURSTS = 4;
constexpr int BURST_SPARKS = 10;
constexpr int32_t SPARK_NO_STREAK = -1;
constexpr int32_t BURST_LIFE_MS = 61;
constexpr int32_t BURST_REPEAT_MS = 500;  // kinds other than 3 and 4 wait this long between bursts

struct sSpark {
  int16_t near_distance, far_distance;
  int32_t near_speed, far_speed;
  int32_t near_pitch, near_heading, far_pitch, far_heading;
  int32_t streak;  // SPARK_NO_STREAK: none
  uint8_t near_colour[3], far_colour[3];
};

struct sDebrisBurst {
  sSpark sparks[BURST_SPARKS];
  int32_t kind;    // 0..6
  int32_t corner;  // 0..3
  sTank *tank;
  int32_t active;
  int32_t age;
  int32_t start_frame;
};

// ---- burst state ---------------------------------------------------------------------------------
extern sDebrisBurst debris_bursts[DEBRIS_BURSTS];
extern int debris_burst_next;

// Starts a burst at the corner the contact names (kinds 0..6; see the table in sparks.cpp).
void emit_sparks(sTank *tank, const sTrackCorner *contact, int kind);
// Per frame for each tank: its burst timer and its bursts.
void debris_bursts_step(sTank *tank);
// The streak of a spark from the corner position.
void spark_streak(const sSpark *spark, const sVector *corner, sStreak *out);
// Course load: every burst inactive.
void reset_sparks();

// AI profiles (aitank1.dat .. aitank15.dat): the driving and shooting tuning of the computer's
// tanks, one record per tank model, read once at start-up; a missing file or key leaves zeros.
#pragma once
#include <cstdint>

#include "core/fix.h"

constexpr int AI_PROFILE_COUNT = 15;

// One band of a steering table: {range or speed, mul, shf}.
struct sSteerBand {
  int32_t range;
  int32_t mul;
  int32_t shf;
};

struct sAIProfile {
  int32_t accel;
  int32_t max_speed[6];
  int32_t braking_power;
  int32_t on_rails_speed[6];
  int32_t look_ahead;
  sSteerBand steerrange_fac[4];  // ranges x 1024
  sSteerBand igstrrange_fac[4];  // ranges x 1024
  sSteerBand steerspeed_fac[9];
  sMulShf sidegrip_fract;
  int32_t init_weight;
  int32_t init_pressure;
  sMulShf pressure_fract;
  int32_t awareness_threshold;
  int32_t awareness_inrange;  // x 1024
  int32_t awareness_max_mul;
  int32_t infront_mul;
  int32_t infront_shf;
  int32_t awareness_lower_mul;
  int32_t awareness_expl_maxdist;  // x 1024
  int32_t awareness_expl_max;
  int32_t awareness_busy_mul;
  int32_t busy_steering_thresh;
  int32_t turret_speed;
  int32_t turret_view_angle;                                                // degrees x 182
  int32_t turret_view_time_min, turret_view_time_max;                       // ms
  int32_t turr_viewtime_min_behind, turr_viewtime_max_behind;               // ms
  int32_t turret_error_angle;                                               // degrees x 182
  int32_t turret_warn_time;                                                 // ms
  int32_t confusion_time_shell, confusion_time_conc, confusion_time_homer;  // ms
};

// ---- profile state ------------------------------------------------------------------------------
extern sAIProfile ai_profiles[AI_PROFILE_COUNT];

// Reads the named file from the "data" root into ai_profiles[index] (0..14).
void load_aitank_params(const char *file_name, int index);

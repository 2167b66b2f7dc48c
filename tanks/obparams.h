// Object parameters (obparams.dat): the material types that obstacles name by ":type" and one
// record of shared tuning per "class" section (gravity, falling objects, cameras, shells and
// their hits, the moon zone, homing missiles, the AI, power-ups, turbo, power-up regeneration).
// Read once at start-up; every value has a built-in default that stays without the file or key.
#pragma once
#include <cstdint>

#include "core/fix.h"
#include "game/camera.h"  // sCameraParams camera_params: the "camera" section

constexpr int OBJECT_TYPE_NAME_SIZE = 25;  // at most 24 characters
constexpr int OBPARAMS_KINDS = 11;         // POWERUP_* kinds; index 0 unused

// Object-type flags (sObjectType::flags).
constexpr int32_t OBJTYPE_COLLIDABLE = 4;
constexpr int32_t OBJTYPE_SNAP_TO_TRACK = 8;
constexpr int32_t OBJTYPE_OSCILLATING = 16;
constexpr int32_t OBJTYPE_FLIP_180 = 32;

// One "object" block: a named material that obstacles refer to.
struct sObjectType {
  char name[OBJECT_TYPE_NAME_SIZE];
  uint8_t friction;
  int16_t elasticity;
  uint8_t height_factor;
  uint8_t threshold;
  int16_t y_spin_factor;
  int16_t solidity;
  int16_t hit_rtsp_xmul, hit_rtsp_xshf, hit_rtsp_zmul, hit_rtsp_zshf;
  int16_t hit_rtslw_mul, hit_rtslw_shf;
  int16_t slow_spin_mul, slow_spin_shf;
  int16_t rot_flat_mul, rot_flat_shf;
  int16_t stop_spin_spd;
  int16_t max_deflect;  // degrees x 182
  int32_t flags;        // OBJTYPE_*
  int16_t expand_coll_radius;
  char bash_sound[10];  // at most 9 characters and a terminator
};

struct sGeneralParams {
  int32_t gravity;            // 5
  int32_t circuit_power_mul;  // 70: tank power_mul on course circuit
};
struct sFallParams {
  int32_t min_rot_speed, max_rot_speed;  // 20000, 50000
  int32_t squash_angle;                  // 5460
  int32_t fall_elas_mul, fall_elas_shf;  // 1, 4
  int32_t fall_gravity;                  // 10
};
struct sShellParams {
  int32_t shell_grav, conc_grav;         // x 256
  int32_t shell_speed, conc_speed;       // (value << 18) / 1000
  int32_t sh_elevation, conc_elevation;  // degrees x 182
  int32_t elev_snap[6];                  // degrees x 182
};
struct sShellHitParams {
  int16_t plyrturn_mul, plyrturn_shf;
  int16_t aiturn_mul[3], aiturn_shf[3];
  int16_t plyrspeed_mul, plyrspeed_shf, aispeed_mul, aispeed_shf;
  int16_t plyrpush_mul, plyrpush_shf, aipush_mul, aipush_shf;
  int16_t no_slow_dist;
  int16_t vs_plyrpush_mul, vs_plyrpush_shf;
};
struct sHomerHitParams {
  int16_t plyrturn_mul, plyrturn_shf, aiturn_mul, aiturn_shf;
  int16_t plyrspeed_mul, plyrspeed_shf, aispeed_mul, aispeed_shf;
  int16_t vs_turn_mul, vs_turn_shf, vs_speed_mul, vs_speed_shf;
};
struct sMoonParams {
  int16_t moongrav_mul, moongrav_shf, aimoongrav_mul, aimoongrav_shf;
};
struct sHomerParams {
  int32_t speed;
  int32_t seek_time;
  int32_t max_steer;
};
struct sAITankParams {
  int32_t reverse_time;  // ms
  int32_t debunch_dist;  // << 10
  int32_t debunch_accel_mul, debunch_accel_shf;
  int32_t debunch_slow_mul, debunch_slow_shf;
  int32_t extra_speed_mul[3], extra_speed_shf[3];
  int32_t moon_slow_mul, moon_slow_shf, icerink_slow_mul, icerink_slow_shf;
  int32_t crap_dmodel_mul[3], crap_dmodel_shf[3];
  int16_t shell_miss_error[3][8];  // angles
  sMulShf speed_scaler[3][6];      // per vehicle class and championship slot
};
struct sPowerupParams {
  int8_t amounts[OBPARAMS_KINDS];  // ammo given by a pick-up of each kind
  int32_t fall_range_xtra[3];
  int32_t circuit_fall_xtra;  // 50
};
struct sTurboParams {
  int32_t plyrturbo, aiturbo, plyrlossrate, ailossrate;  // 65000, 65000, 50, 50
};

// ---- obparams state -----------------------------------------------------------------------------
extern sObjectType *object_types;  // one record per "object" block (pool memory)
extern int32_t object_type_count;
extern sGeneralParams general_params;
extern sFallParams fall_params;
extern sShellParams shell_params;
extern sShellHitParams shell_hit_params;
extern sHomerHitParams homer_hit_params;
extern sMoonParams moon_params;
extern sHomerParams homer_params;
extern sAITankParams aitank_params;
extern sPowerupParams powerup_params;
extern sTurboParams turbo_params;
extern int32_t regen_delays[3][OBPARAMS_KINDS];  // ms, per vehicle class and kind

// Reads the file from the "data" root into object_types and the records; a missing file leaves
// the defaults and no object types.
void load_obparams(const char *file_name);
// Puts every record back to its built-in default and forgets the object types (start-up, tests).
void obparams_defaults();
// The object type of that name, or null.
sObjectType *object_type_find(const char *name);

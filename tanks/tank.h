// Tanks: the Tank class and its instance record sTank, which the HUD, cameras, race progress,
// sounds, network state and force feedback read; the player's tank (PlyrTank) and the computer's
// (AITank) append their own fields. The simulation, collisions, death, drawing and effects of
// the tanks/ files all work on these records; course loading and the race frame call the entry
// points at the end.
#pragma once
#include <cstdint>

#include "core/fix.h"
#include "core/objects.h"
#include "game/kvworld.h"
#include "tanks/surface_kinds.h"

struct sShapeMesh;
struct sParamBlock;
struct sClass;
struct sSprite;
struct sBackground;

// ---- power-up kinds (sTank::weapon) and shell kinds -------------------------------------------
constexpr int POWERUP_NONE = 0;
constexpr int POWERUP_MINE = 1;
constexpr int POWERUP_EMINE = 2;
constexpr int POWERUP_HOMER = 3;
constexpr int POWERUP_UFO = 4;
constexpr int POWERUP_CONC = 5;
constexpr int POWERUP_QMARK = 6;
constexpr int POWERUP_TURBO = 7;
constexpr int POWERUP_SHIELD = 8;
constexpr int POWERUP_SHELL = 9;
constexpr int POWERUP_WARP = 10;
constexpr int POWERUP_KIND_COUNT = 11;

constexpr int SHELL_NORMAL = 0;
constexpr int SHELL_CONC = 1;
constexpr int SHELL_HOMER = 2;
constexpr int SHELL_UFO = 3;
constexpr int SHELL_KIND4 = 4;  // a Bomber's bomb
constexpr int SHELL_WARP = 5;

// ---- model parts -------------------------------------------------------------------------------
constexpr int TANK_PART_BODY = 0;
constexpr int TANK_PART_TURRET = 1;
constexpr int TANK_PART_GUN = 2;
constexpr int TANK_PART_LTRACK = 3;
constexpr int TANK_PART_RTRACK = 4;
constexpr int TANK_PART_UNDER = 5;
constexpr int TANK_PART_END = 6;
constexpr int TANK_PART_AERIAL = 7;
constexpr int TANK_PART_FBOTTOM = 8;
constexpr int TANK_PART_COUNT = 9;
constexpr int TANK_NAME_SIZE = 16;  // part and shape names: at most 15 characters and a zero

// Corner contact states (sTrackCorner::state; a track probe uses 0..3).
constexpr int CORNER_PRESSED = 0;    // pressed into the ground
constexpr int CORNER_TOUCHING = 1;   // within 75 of the ground
constexpr int CORNER_AIRBORNE = 2;   // 75 or more above it
constexpr int CORNER_NO_GROUND = 3;  // no ground under the corner
constexpr int CORNER_NEAR_EDGE = 4;  // no ground, but a ground face near (a ground edge)

// One model part: shape, damage counts, node offset and its placed position and orientation.
struct sTankPart {
  char name[TANK_NAME_SIZE];  // shape file name; "NULL" means no part
  uint8_t hits[6];            // hits per face 1..6 (index 0..5), counting to 10
  sShapeMesh *shape;          // the loaded mesh or a private copy; null = none
  sVector node;               // offset from the definition (body frame)
  sVector position;           // world position, set by the placing step
  sMatrix matrix;             // world orientation (the body's is the tank's)
  uint32_t copy_handle;       // free size of a private copy (0: shared mesh)
};

// One of the four track ends the tank stands on.
struct sTrackCorner {
  sVector local;              // offset in the tank's frame
  sVector world;              // world position this tick
  int16_t state;              // CORNER_*
  int32_t gap;                // height above the ground (with bump noise)
  int32_t gap_copy;           // the gap as probed (also kept with no ground)
  int32_t ground_height;      // ground height under the corner
  int32_t kind;               // 0 left front, 1 left rear, 2 right front, 3 right rear
  int32_t compression;        // spring compression
  int32_t compression_speed;  // its speed
  int32_t spring_output;      // the spring's last output
  int32_t surface;            // SURFACE_* under the corner
  uint16_t ground_flags;      // 0x04 nearest-vertex filter, 0x10 extra values, 0x2000 covered
  int32_t contact_normal[3];  // normal of the nearest ground face (state 4)
};

// The centre probe of one track.
struct sTrackProbe {
  sVector local;
  sVector world;
  int32_t state;   // 0..2 as a corner, 3 no ground
  uint8_t probed;  // probed this tick
};

// The shadow: a private copy of "shadow.sm" laid under the tank.
struct sTankShadow {
  sShapeMesh *mesh;
  uint32_t copy_handle;
  sVector position;
  sMatrix matrix;
  sVector corners[4];
};

// A smoke puff (tyre and damage smoke).
struct sSmokePuff {
  sVector position;
  sVector velocity;
  int16_t life;  // 2048 at the start, 0 free
  int16_t size;
  int16_t rotation;
  uint8_t spin_negative;
  uint8_t growing;
};

// A spray particle thrown up behind a track.
struct sSprayParticle {
  sVector position;
  sVector velocity;
  int16_t life;
  int16_t size;
  int16_t floor;  // the y it never falls below
  int16_t rotation;
  uint8_t kind;  // spray kind 0..5
  uint8_t side;  // 0 left, 1 right
};

constexpr int TANK_SMOKE_PUFFS = 15;
constexpr int TANK_SPRAY_PARTICLES = 8;
constexpr int TANK_SKID_MARKS = 68;

// One lap record: the lap time and its display form.
struct sLapRecord {
  int32_t ms;
  uint8_t minutes, seconds, hundredths;
};

// The scrolling-texture record of one track mesh: texel bytes that move with the track speed.
struct sTrackAnim {
  int16_t side_face, tread_face;  // first side face and first tread face found (-1 none)
  uint8_t *side_low[6];
  uint8_t *side_high[6];
  uint8_t *tread_low[24];
  uint8_t *tread_high[24];
  uint8_t tread_low_base[24];
  uint8_t tread_high_base[24];
  uint8_t side_low_count, side_high_count, tread_low_count, tread_high_count;
};

// The tank's instance data (KvWorld's head, then the tank's own fields). An ordinary record: it
// is never stored or sent as bytes (the network state is packed field by field).
struct sTank {
  sKvWorldData kv;

  // -- motion state --
  sVector phys_pos;       // physics position (the drawn position lags it by the suspension)
  sVector prev_phys_pos;  // before this tick's integration
  int32_t rev_throttle;   // rev input before the start, 0..0xFFFF
  int32_t throttle;       // -0xFFFF..0xFFFF (negative reverses)
  int32_t brake;          // 0..0xFFFF
  int32_t steer;          // -0xFFFF..0xFFFF
  int32_t wheelspin;      // track speed beyond the traction limit (per 25 ms after the tick)
  int32_t track_speed;    // within +-max_rpm
  int32_t free_revs;      // engine revs before the start, 0..214990
  int32_t launch_speed;   // perfect-start boost, decays
  int32_t revs;           // engine revs shown and heard
  int32_t pitch_speed, yaw_speed, roll_speed;
  int32_t slide_rate;     // sideways velocity after the slide drag (per 25 ms after the tick)
  int32_t lateral_accel;  // change of the sideways velocity this tick
  int32_t support_lift;   // vertical velocity from the suspension this tick
  int32_t forward_accel;  // change of the forward velocity this tick
  int32_t pitch_torque, roll_torque;
  sVector support_point;   // pivot for pitch and roll (tank frame)
  sVector local_velocity;  // x sideways, y up, z forward
  int32_t ground_force;    // per 25 ms after the tick
  int32_t ground_pressure;
  int32_t compression_sum;  // per 25 ms after the tick
  sVector contact_impulse;  // velocity change of the ground-edge pass
  sVector tank_impulse;     // velocity change of the tank-to-tank pass
  int32_t obstacle_impulse;
  int32_t rumble_ms;

  // -- ground and suspension --
  sTrackCorner corners[4];
  sTrackProbe track_probes[2];
  int32_t ground_extra[4];

  // -- model --
  sTankPart parts[TANK_PART_COUNT];
  sVector track_extent;
  sVector bounds_min, bounds_max;
  int32_t susp_min, susp_max;
  int32_t aerial_length;

  // -- definition values (tank file) --
  sVector glow_offset;
  int32_t max_rpm;
  int32_t max_power;
  int32_t max_turn;
  int32_t initial_power;
  int32_t power_mul;
  int32_t max_brakes;
  sMulShf turn_fraction;
  sMulShf hill_roll;
  sMulShf understeer_fraction;
  sMulShf rearweight_fraction;
  sMulShf rearweight_accel_fraction;
  int32_t traction_limit;
  int32_t spare_def1;
  int32_t catchup_traction_limit;
  int32_t initial_weight;
  int32_t initial_pressure;
  sMulShf pressure_fraction;
  sMulShf sidegrip_fraction;
  int32_t cog_offset;
  sDamp forward_drag;
  sDamp track_drag;
  sDamp track_air_drag;
  sDamp track_spin_drag;
  sDamp gravity_drag;
  sDamp rotational_drag;
  sDamp air_rotational_drag;
  sDamp sideways_drag;
  sDamp force_drag;
  sMulShf force_to_susp;
  sMulShf down_force_to_susp;
  sMulShf susp_to_force;
  sMulShf susp_to_rot;
  int32_t spring_pre_shift;
  sMulShf spring;
  sMulShf easy_spring;
  sDamp susp_speed_drag;
  sDamp susp_drag;
  sMulShf accel_to_rot;
  sMulShf steer_to_rot;
  sMulShf susp_to_shape;
  int32_t shape_min_susp;
  int32_t shape_max_susp;
  int32_t spare_def2;
  int32_t turbo_amount;
  int32_t turbo_power_mul;

  // -- surfaces, shadow, turret and gun --
  int32_t surface_left, surface_right;
  sTankShadow shadow;
  int16_t turret_angle;
  int32_t recoil;
  int32_t recoil_speed;
  int32_t gun_elevation;
  int32_t gun_elevation_speed;
  int32_t turret_spring[4];  // sway pitch angle, pitch speed, roll angle, roll speed
  uint8_t gun_tip_count;
  uint8_t gun_tip_vertices[4];
  int16_t gun_tip_z[4];
  uint32_t current_waypoint;
  int32_t waypoints_passed;

  // -- effects --
  sSmokePuff smoke[TANK_SMOKE_PUFFS];
  int32_t smoke_timer, smoke_side, smoke_force_max, smoke_live, smoke_turret_timer, smoke_hull_timer;
  sSprayParticle spray[TANK_SPRAY_PARTICLES];
  int32_t spray_timer, spray_side, spray_live;
  int32_t skid_handles[TANK_SKID_MARKS];
  int32_t skid_live, skid_oldest, skid_next;
  uint8_t mark_active[2];
  sVector mark_a[2], mark_s[2];  // last inner and corner point per track
  sVector skid_displacement;
  int32_t splash_active, splash_timer;
  int32_t tick_spare;  // -1 at every full tick

  // -- turbo --
  int32_t turbo_boost;
  int32_t last_ground_height;  // remembered by the simple step
  int32_t turbo_power;
  int32_t turbo_loss;

  // -- laps --
  int32_t laps_recorded;
  int32_t lap_time;  // running lap time, ms
  sLapRecord laps[3];

  // -- sounds (tank_sound_update keeps them; all 0 at creation) --
  int32_t engine_sound, horn_sound, skid_sound, suspension_sound, water_sound, shield_sound, reverse_sound,
      rock_sound, weapon_sound, ground_sound, pickup_sound, turret_sound;
  uint8_t horn_wanted, horn_latch;
  uint8_t crash_latch, collide_latch, crash2_latch, collide2_latch;
  uint8_t clunk_latch;
  uint8_t turret_moving;
  uint16_t reverse_timer;
  int16_t horn_timer;
  uint8_t contact_sound;  // an AI tank asks for the crash sound (high contact_meter)

  // -- race, weapons and state --
  int32_t weapon;  // POWERUP_*
  uint8_t ammo;    // at most 3
  int32_t fire_cooldown;
  int32_t progress;
  sTankPart distance_node;  // the low-detail whole-tank model
  int32_t track_scroll[2];
  uint32_t crush_under;
  uint8_t flags;  // bit 0: no collisions (a carried tank)
  int32_t tick_sign;
  int32_t crush_sort;

  // shield (the weapons code keeps it)
  uint8_t shield_phase;
  int32_t shield_hold_ms;
  int32_t shield_colour_ms;
  int32_t shield_colour;
  int32_t shield_target_colour;
  int32_t shield_spin;
  int32_t shield_strength;  // the shield is up while above 0

  sVector turbo_offset;
  // turbo flame state
  int32_t turbo_sweep_speed;
  int32_t turbo_seq_ms;
  uint32_t turbo_target;
  uint8_t turbo_on;
  uint8_t turbo_sent;
  uint8_t turbo_stage;  // 1, 2, 4, 8 = done

  int16_t warp_slot;
  int16_t warp_ms;
  sMulShf saved_sidegrip;
  int16_t turbo_ms;
  int16_t laps_done;
  uint8_t place, final_place;
  int8_t gear;
  uint8_t tank_number;  // 1..15
  uint8_t ai_model;
  int8_t airborne_corners;
  uint8_t flagged_corners;
  uint8_t covered_probes;
  uint8_t ufo_held, is_player, takeover;
  uint8_t stepped;
  uint8_t racing, was_racing;
  uint8_t drawn_from_inside;
  uint8_t physics_on;
  uint8_t ground_extra_valid;
  uint8_t was_over_water;
  uint8_t player_index;
  uint8_t turret_hits_max, body_hits_max;
  uint8_t turret_hit_face, body_hit_face;
  uint8_t recoil_mul, recoil_shift;
  uint8_t body_dented[4], turret_dented[4];
  uint8_t body_dent_vertex[4], turret_dent_vertex[4];
  uint8_t race_slot;
  uint8_t electrified;
  int16_t electrified_ms;
  int16_t saved_turret_z;
  int32_t turret_speed;
  int32_t last_shot_kind;
  uint8_t reflect_brake;
  uint8_t reflect_on[2];
  int32_t reflect_quad[2];
  sTrackAnim track_anim[2];
  int32_t weather;  // 1 rain, 2 snow, 4 lightning, 8/16/32 light/medium/heavy
  int32_t shake;
  int32_t debris_ms;
  sVector near_box[2], far_box[2];  // min, max
  int16_t slide_grip, slide_rot_drag, saved_max_turn;
  uint8_t slide_active, handbrake_held;
  int32_t slide_hold_ms;
  int32_t battle_energy;
  int32_t contact_meter;
  int32_t ufo_timer;
  uint32_t net_seq;
  uint32_t net_word;
  uint32_t holding_ufo;    // id of the Ufo that carries the tank
  uint16_t hit_events[2];  // pitch and roll kicks for the network state: 1 positive, 2 negative
  uint8_t wasted;
  uint32_t death_time;
  int16_t death_delay;
  uint32_t ufo_release_sent;
  uint32_t ufo_release_ms;
  uint8_t exploded, end_sent;
  uint8_t net_colour;  // player colour 0..9 (the network game sets it)
  uint8_t net_slot;    // race slot of a proxy tank (its arcs)
  uint8_t ufo_lifted;  // lifted away by a Ufo (its racing toggled): one lift however many Ufos hold it
};

// ---- PlyrTank ---------------------------------------------------------------------------------
struct sPlyrTankData {
  sTank tank;
  uint8_t warning;          // an AI tank is about to shoot (the HUD shows and clears it)
  uint8_t wrong_way_state;  // 0 right way, 1 suspicion, 2 wrong way
  uint8_t early_throttle;
  uint8_t perfect_start;
  int16_t wrong_way_timer;
  int32_t last_progress;
  int32_t base_traction_limit;
  int32_t base_initial_power;
  int16_t energy_flash;  // ms of energy-bar flashing after a hit
  int16_t energy_bar;    // 0..175
};

constexpr int32_t PLYRTANK_FULL_ENERGY = 40000;

// ---- AITank -----------------------------------------------------------------------------------
constexpr int32_t AITANK_ON_RAILS = 1;
constexpr int32_t AITANK_RAILS_MODE = 2;
constexpr int32_t AITANK_STUCK = 4;
constexpr int32_t AITANK_NEAREST_DONE = 8;
constexpr int32_t AITANK_BUSY_STEERING = 0x10;
constexpr int32_t AITANK_WOKE = 0x20;

struct sAIProfile;

struct sAITankData {
  sTank tank;
  int32_t flags;  // AITANK_*
  sAIProfile *profile;
  int32_t nearest;  // 0 none, 1 nearest tank behind, 2 ahead (or level)
  sVector look_ahead_point;
  uint32_t steer_waypoint;
  uint32_t rails_waypoint;
  int32_t rails_successor;
  int32_t steer_successor;
  int32_t gate_distance;
  int32_t oversteer_ms;
  int32_t recovery_ms;
  int32_t stuck_ms;
  int32_t stuck_distance;
  uint32_t target;
  int32_t awareness;
  int32_t aim_ms;
  int32_t view_time;
  int32_t view_range;
  int32_t view_range_behind;
  int32_t warn_ms;
  int32_t aim_offset;
  int32_t mine_hold_ms;
  int32_t pause_ms;
};

// The record a shell hands to the tank it hits (the shell builds it; the receiver never keeps
// the pointer beyond the call).
struct sShellHit {
  sVector position;               // shell position
  sVector velocity;               // shell velocity (world)
  sVector normal_world;           // hit-face normal in the world
  sVector normal;                 // the same normal in the tank's frame (its sign tells the face)
  sVector point_world;            // hit point in the world
  sVector lever;                  // hit point in the tank's frame: pitch lever, height, roll lever
  int32_t tank;                   // id of the tank hit
  sMulShf spin, yaw, push, slow;  // the four tuning pairs, in this order
  int32_t kind;                   // SHELL_*
  int32_t age_ms;                 // the shell's age
};

// ---- class records and globals ------------------------------------------------------------------
extern sClass *tank_class;
extern sClass *plyrtank_class;
extern sClass *aitank_class;

extern int ai_model_slots[4][2];  // AI models in use this race, per model and copy
extern int ai_models_created;     // AI tanks given a model this race

extern int analog_steer_active;         // the steering follows the joystick axis
extern int32_t turret_lock_ms[2];       // per player: turret keys ignored while above 0
extern int turret_centring[2];          // per player: the turret returns to straight ahead
extern int moon_sky_shown;              // the moon sky is in background_table (course bio)
extern sBackground *normal_sky_backup;  // the course's ten sky records (course bio; level memory)
extern sBackground *moon_sky_backup;    // the moon sky's ten records

// The tank record of an object (the caller knows it is a tank), or null without data.
inline sTank *tank_data(uint32_t id) { return static_cast<sTank *>(object_data(id)); }

// ---- course zones -------------------------------------------------------------------------------
// 1 when the object's position (x, z) lies inside the zone's box, else 0. Tanks and the track
// objects that fall like them ask: the moon zone has low gravity, the ice rink slows the AI's
// rails and the moon sky zone shows the moon sky.
int tank_in_moon_zone(const sBaseData *object);
int tank_in_icerink_zone(const sBaseData *object);
int tank_in_moon_sky_zone(const sBaseData *object);

// ---- class registration (register_game_classes) -------------------------------------------------
void register_tank_class();
void register_plyrtank_class();
void register_aitank_class();

// ---- course loading and the race frame ---------------------------------------------------------
// Creates the local player's tank (player index 0 or 1); the caller loads and places it.
uint32_t new_plyrtank(int player_index);
// The demo tank at the start position; loads, places and activates it.
uint32_t new_demo_aitank(const sVector *start);
// The hidden takeover tank of a championship or single race.
void new_takeover_aitank();
// Player 1 finished: the takeover tank drives on in its place.
void ai_take_over();
// Course load: clears the AI model slots and reseeds the model choice.
void aitank_reset_models();
// The model of the next AI tank: its tank number and the copy of the model it takes.
void aitank_pick_model(int *number, int *copy);
// Initial waypoints and race progress of every tank (after the objects are loaded).
void init_race_progress();
// Race frame: AI tanks on rails move during the first 200 frames.
void aitank_rails_warmup();
// Race frame: the de-bunching test of one AI tank (every 32nd frame after frame 200).
void aitank_find_nearest_tank(uint32_t id);
// Nearby AI tanks react to a shot (tank_fire).
void aitank_shield_reaction(uint32_t id);
// AI tanks near an explosion become aware of it (the shell impact).
void aitank_notice_explosion(const sVector *point, uint32_t source);
// Turns the tank towards its steering gate (the simplified step).
void aitank_turn_to_waypoint(sTank *tank);
// Course load: the glow sprites of the tank drawing.
void load_tank_glows();
// Course load: the tank-effect textures, sprites and slots.
void load_tankfx_textures();
// Course load: the turbo flame shape and glow; the flame's per-race words.
void load_turbo_flame();
void reset_turbo_flame();
// Stops the tank's warp effect, its pick-up sparkle and its wet-road reflections (a wasted or
// finished tank, a network player removed).
void tank_stop_effects(sTank *tank);
// A wasted tank: its time of death and delay, its effects stopped.
void tank_set_wasted(sTank *tank);
// The per-frame step of a wasted tank (explosions, then the view after death).
void tank_death(uint32_t id);
// The reduced step of a network proxy tank.
void tank_proxy_tick(sTank *tank);
// The tank-state record of the network messages (33 bytes; bits not named keep what the buffer
// held): the MSG_NET_WRITE handler of the player's tank.
constexpr int TANK_NET_STATE_SIZE = 33;
int plyrtank_write_net_state(uint32_t id, intptr_t buffer, intptr_t);
// Turret light and headlight switches set by course loading.
extern int tank_turret_light_course;
extern int tank_headlight_course;

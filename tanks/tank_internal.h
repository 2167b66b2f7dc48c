// The steps of the tank simulation, shared by the tanks/ files (class handlers, definition
// files, physics, suspension, collisions, death, drawing, effects, turbo, player and AI).
#pragma once
#include <cstdint>

#include "core/fix.h"
#include "tanks/tank.h"
#include "tanks/tank_local.h"

struct sTrackAnim;

// ---- definition files ------------------------------------------------------------------------
void read_tank_definition(sTank *t, const char *file_name);
void tank_scale_susp(sTank *t);
void tank_mode_tuning(sTank *t);
void tank_slide_defaults(sTank *t);
void tank_track_anim_setup(sShapeMesh *track, sTrackAnim *record);
// Side u to the frame's column (frame 0..7), tread v to base + 2 x step (step 0..4).
void track_anim_apply(int frame, int step, sTrackAnim *record);
// Advances both tracks' texture offsets by the track speed and applies them.
void tank_track_scroll(sTank *t);
void tank_find_dent_vertices(sTank *t);
// Frees the tank's own private mesh copies (the parts copied for dents and recoil, the shadow)
// and forgets them; the takeover tank owns none. A tank set up again frees them first.
void tank_free_copies(sTank *t);

// ---- class handlers --------------------------------------------------------------------------
int tank_tick(uint32_t id, intptr_t, intptr_t);
int tank_draw(uint32_t id, intptr_t, intptr_t);
// The triangle records tank_draw can take for its meshes in view 0 now: 0 when it draws none (a
// tank behind the camera or out of view); else each face of each mesh it draws (the body's twice,
// the aerial's four times), one more per face of a part for each pass it may get (its damage
// texture where it is hit, the highlight on a local player's tank), times the records a face of
// that mesh can take where the mesh stands in the view (mesh_records_per_face). Its sprites and
// effects may be left out and take no part of it.
int tank_draw_records(const sTank *t);
// A tank this far (world units) or more behind the camera along the view's forward axis is not
// drawn; nearer than TANK_NEAR_DEPTH ahead (and stepped with physics) it is drawn as its parts,
// farther as its distance model.
constexpr int32_t TANK_BEHIND_DEPTH = -5120;
constexpr int32_t TANK_NEAR_DEPTH = 66560;
// The tank's depth along view 0's forward axis (world units).
int32_t tank_view_depth(const sTank *t);
bool tank_drawn_near(const sTank *t, int32_t depth);
int tank_reset(uint32_t id, intptr_t, intptr_t);
int load_tank(uint32_t id, intptr_t name, intptr_t);
int tank_fire(uint32_t id, intptr_t, intptr_t);
int tank_place(uint32_t id, intptr_t, intptr_t);
int tank_free(uint32_t id, intptr_t, intptr_t);
int tank_turbo_boost(uint32_t id, intptr_t, intptr_t);
int tank_read_params(uint32_t id, intptr_t block, intptr_t);
int tank_set_held(uint32_t id, intptr_t flag, intptr_t);
int tank_hit_by_shell(uint32_t id, intptr_t hit, intptr_t);
int tank_warp_hit(uint32_t id, intptr_t hit, intptr_t);
int tank_homer_hit(uint32_t id, intptr_t hit, intptr_t);
int tank_blast_near(uint32_t id, intptr_t point, intptr_t kind);
int tank_mine_blast(uint32_t id, intptr_t mine, intptr_t);
int tank_relocate(uint32_t id, intptr_t, intptr_t);
int tank_set_collidable(uint32_t id, intptr_t flag, intptr_t);
int tank_set_active(uint32_t id, intptr_t flag, intptr_t);
int tank_toggle_lifted(uint32_t id, intptr_t, intptr_t);
void tank_dent_body(sTank *t, const sVector *point);
void tank_dent_turret(sTank *t, const sVector *point);

// ---- the physics step ----------------------------------------------------------------------------
void tank_simple_tick(sTank *t);
void tank_rear_weight(sTank *t);
int tank_near_edge(const sTank *t);
void tank_turret_sway(sTank *t);
void tank_gun_springs(sTank *t);
void tank_collide_obstacles(sTank *t, uint32_t id);
void tank_collide_crush(sTank *t, uint32_t id);
void tank_ground_edges(sTank *t);
// A tank that a local player drives (not the takeover tank).
inline bool tank_local_player(const sTank *t) { return t->is_player && !t->takeover; }

// ---- suspension, probes and gears -------------------------------------------------------------------
void probe_ground(sTank *t);
void tank_support_point(sTank *t);
void tank_suspension(sTank *t);
int32_t corner_spring(sTank *t, int track, sTrackCorner *c, int32_t force);
void apply_spring_torque(sTank *t);
int32_t same_sign_min(int32_t a, int32_t b);
int probe_track(sTank *t, int track);
void tank_gears(sTank *t);
void tank_update_rotation(sTank *t);
void tank_place_parts(sTank *t);
void tank_update_shadow(sTank *t);

// ---- collisions -------------------------------------------------------------------------------------
// The bounce of a velocity off a contact normal; restitution and retention may be null.
int32_t bounce_velocity(sTank *t, sVector *v, const int32_t normal[3], const sMulShf *restitution,
                        const sMulShf *retention, int player);
void tank_collide_tanks(sTank *t, uint32_t id);
int find_tank_contact(sTank *t, const sVector *from, const sVector *to, sVector *point, sVector *normal,
                      sTank **other);
int tanks_overlap(const sTank *a, const sTank *b);
int tanks_approaching(const sTank *a, const sTank *b);
int tank_overlap_push(sTank *a, sTank *b, int32_t speed);
int32_t tank_tank_impulse(sTank *a, sTank *b, const sVector *normal, const sVector *vb);
void tank_scrape_hit(sTank *t, int face, const sVector *point);
int tank_face(const sVector *d);
// Network modes: the other tank of this tick's tank-to-tank pass and its velocity before it.
extern sTank *tank_net_other;
extern int32_t tank_net_other_vx, tank_net_other_vz;

// ---- effects ---------------------------------------------------------------------------------------
void tank_effects_reset(sTank *t);
// A tank going away: no splash set keeps it as its owner (another tank's splash would reach it).
void tank_effects_release(sTank *t);
void tank_effects_tick(sTank *t, uint32_t id);
void tank_simple_effects(sTank *t);
void tank_effects_draw(sTank *t);
void start_warp_effect(sTank *t);
void stop_warp_effect(int slot);
int32_t vec_octagon_length(const sVector *v);
// Every effect slot that follows one tank now follows another (the takeover tank).
void tank_effects_move(sTank *from, sTank *to);
// The size of arc 0..3 of the electric-arc set the tank shows (its is_player, or a network
// tank's slot), -1 when it has none.
int32_t electric_arc_size(const sTank *t, int arc);

// ---- turbo -------------------------------------------------------------------------------------------
void start_turbo(uint32_t id);
void update_turbo_flame(sTank *t);
void draw_turbo_flame(sTank *t);
// The turbo flame's mesh; null before it is loaded.
const sShapeMesh *turbo_flame_mesh();

// ---- player and AI -----------------------------------------------------------------------------------
int plyrtank_use_weapon(uint32_t id, sTank *t);
void plyrtank_energy_hit(sTank *t);
void plyrtank_energy_bar(sTank *t);
void plyrtank_slide_recover(sTank *t);
// The player's weather rule (every 16th frame, staggered by id, and always in the tank's first
// step, which sets the weather whatever the last race left): the demo tank drives view 0 by it.
void plyrtank_weather_step(sTank *t, uint32_t id, bool first, int viewport);
// Packs the tank-state record (TANK_NET_STATE_SIZE bytes) field by field.
void tank_pack_net_state(sTank *t, uint8_t *buffer);
void aitank_leave_rails_for(sTank *t);
// An AI tank's steps, one at a time: the activity choice by the distance to view 0's camera; the
// throttle with the stuck measurement; one frame of backing out while stuck.
void aitank_update_activity(uint32_t id);
void aitank_throttle(uint32_t id);
void aitank_unstick(uint32_t id);
// One wrong-way test of a racing player's tank: progress against last_progress, dt in ms.
void plyrtank_wrong_way_step(sPlyrTankData *p, int32_t progress, int32_t dt);
// The network race's catch-up of a player's tank: from place 2 on, traction and power above the
// base values grow with the distance to the leading computer's tank (lead: its progress, 0 none).
void plyrtank_catch_up_step(sPlyrTankData *p, int32_t lead, int32_t dt);

// The game frame time in ms (10..100).
int32_t tank_dt();

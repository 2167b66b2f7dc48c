// Tank definition files ("tank%d.dat"): the reader, the mode and option adjustments, and
// load_tank, which loads the model parts and derives the corners, bounds, boxes and shadow.
#include <strings.h>

#include <algorithm>
#include <cstring>

#include "core/base/ff.h"
#include "core/base/stream.h"
#include "frontend/net/net.h"
#include "game/classes.h"
#include "game/level.h"
#include "game/session.h"
#include "game/settings.h"
#include "game/startup.h"
#include "graphics/mesh.h"
#include "graphics/render.h"
#include "graphics/shape.h"
#include "graphics/texture.h"
#include "tanks/ground_surface.h"
#include "tanks/obparams.h"
#include "tanks/tank.h"
#include "tanks/tank_internal.h"

namespace {

// Sizes the word buffer used for both key tokens and node names, including the terminator;
// read_name then cuts names down to TANK_NAME_SIZE - 1 characters.
constexpr int TOKEN_SIZE = 33;  // tokens of at most 32 characters

// How each key's values are read: K_INT takes one int, K_MULSHF two int16 (mul then shf), K_DAMP
// an int16 speed then two int8, K_NODE a name then three ints, K_VECTOR three ints, and K_NAME
// takes no values.
enum Kind { K_INT, K_MULSHF, K_DAMP, K_NODE, K_NAME, K_VECTOR };

// One table row: a key token, compared without case and including its trailing colon, and where
// the values read after it are stored.
struct DefKey {
  const char *key;
  Kind kind;
  int part;       // K_NODE: part index, 9 for the distance model, -1 otherwise
  size_t offset;  // field of sTank
};

// Byte offset of an sTank field; the reader writes values at base + offset with memcpy, so a
// field's type must match its row's Kind.
#define F(f) offsetof(sTank, f)
// The 57 keys. The battle keys land in scratch slots of the reader (offset 0, marked below).
constexpr size_t BATTLE_TURN = static_cast<size_t>(-1);
// Both sentinels are the largest size_t values, so no offsetof into sTank can equal them; the
// K_INT case tests for them before writing anything.
constexpr size_t BATTLE_TRACTION = static_cast<size_t>(-2);
// Lookup is a linear scan that takes the first whole-token match, so "max_turn:" and
// "max_turn_battle:" cannot be confused.
const DefKey def_keys[] = {
    {"body_node:", K_NODE, TANK_PART_BODY, 0},
    {"turret_node:", K_NODE, TANK_PART_TURRET, 0},
    {"gun_node:", K_NODE, TANK_PART_GUN, 0},
    {"ltrack_node:", K_NODE, TANK_PART_LTRACK, 0},
    {"rtrack_node:", K_NODE, TANK_PART_RTRACK, 0},
    {"under_node:", K_NODE, TANK_PART_UNDER, 0},
    {"end_node:", K_NODE, TANK_PART_END, 0},
    {"distance_node:", K_NODE, 9, 0},
    {"aerial_node:", K_NODE, TANK_PART_AERIAL, 0},
    {"fbottom_node:", K_NODE, TANK_PART_FBOTTOM, 0},
    {"glow_offset:", K_VECTOR, -1, F(glow_offset)},
    {"max_rpm:", K_INT, -1, F(max_rpm)},
    {"max_power:", K_INT, -1, F(max_power)},
    {"max_turn:", K_INT, -1, F(max_turn)},
    {"max_turn_battle:", K_INT, -1, BATTLE_TURN},
    {"initial_power:", K_INT, -1, F(initial_power)},
    {"power_mul:", K_INT, -1, F(power_mul)},
    {"max_brakes:", K_INT, -1, F(max_brakes)},
    {"turn_fraction:", K_MULSHF, -1, F(turn_fraction)},
    {"hill_roll:", K_MULSHF, -1, F(hill_roll)},
    {"understeer_fraction:", K_MULSHF, -1, F(understeer_fraction)},
    {"rearweight_fraction:", K_MULSHF, -1, F(rearweight_fraction)},
    {"rearweight_accel_fraction:", K_MULSHF, -1, F(rearweight_accel_fraction)},
    {"traction_limit:", K_INT, -1, F(traction_limit)},
    {"traction_limit_battle:", K_INT, -1, BATTLE_TRACTION},
    {"catchup_traction_limit:", K_INT, -1, F(catchup_traction_limit)},
    {"initial_weight:", K_INT, -1, F(initial_weight)},
    {"initial_pressure:", K_INT, -1, F(initial_pressure)},
    {"pressure_fraction:", K_MULSHF, -1, F(pressure_fraction)},
    {"sidegrip_fraction:", K_MULSHF, -1, F(sidegrip_fraction)},
    {"cog_offset:", K_INT, -1, F(cog_offset)},
    {"forward_drag:", K_DAMP, -1, F(forward_drag)},
    {"track_drag:", K_DAMP, -1, F(track_drag)},
    {"track_air_drag:", K_DAMP, -1, F(track_air_drag)},
    {"track_spin_drag:", K_DAMP, -1, F(track_spin_drag)},
    {"gravity_drag:", K_DAMP, -1, F(gravity_drag)},
    {"rotational_drag:", K_DAMP, -1, F(rotational_drag)},
    {"air_rotational_drag:", K_DAMP, -1, F(air_rotational_drag)},
    {"sideways_drag:", K_DAMP, -1, F(sideways_drag)},
    {"force_drag:", K_DAMP, -1, F(force_drag)},
    {"force_to_susp:", K_MULSHF, -1, F(force_to_susp)},
    {"down_force_to_susp:", K_MULSHF, -1, F(down_force_to_susp)},
    {"susp_to_force:", K_MULSHF, -1, F(susp_to_force)},
    {"susp_to_rot:", K_MULSHF, -1, F(susp_to_rot)},
    {"spring_pre_shift:", K_INT, -1, F(spring_pre_shift)},
    {"spring:", K_MULSHF, -1, F(spring)},
    {"easy_spring:", K_MULSHF, -1, F(easy_spring)},
    {"susp_speed_drag:", K_DAMP, -1, F(susp_speed_drag)},
    {"susp_drag:", K_DAMP, -1, F(susp_drag)},
    {"accel_to_rot:", K_MULSHF, -1, F(accel_to_rot)},
    {"steer_to_rot:", K_MULSHF, -1, F(steer_to_rot)},
    {"susp_to_shape:", K_MULSHF, -1, F(susp_to_shape)},
    {"shape_min_susp:", K_INT, -1, F(shape_min_susp)},
    {"shape_max_susp:", K_INT, -1, F(shape_max_susp)},
    {"turbo_amount:", K_INT, -1, F(turbo_amount)},
    {"turbo_power_mul:", K_INT, -1, F(turbo_power_mul)},
    {"turbo_offset:", K_VECTOR, -1, F(turbo_offset)},
};
#undef F
// Adding or removing a row without updating this count stops the build.
static_assert(sizeof(def_keys) / sizeof(def_keys[0]) == 57, "the tank file has 57 keys");

// Reads one word as a part name; a failed read gives an empty name, and the result is always
// terminated even when the word is longer than the name field.
void read_name(sFFStream *s, char *out) {
  char word[TOKEN_SIZE];
  if (!ff_read_word(s, word, TOKEN_SIZE)) word[0] = 0;
  std::memcpy(out, word, TANK_NAME_SIZE - 1);
  out[TANK_NAME_SIZE - 1] = 0;
}

// The box of a mesh's vertices in mesh units; a null or empty mesh gives a zero box.
void mesh_box(const sShapeMesh *mesh, sVector *lo, sVector *hi) {
  *lo = *hi = sVector{0, 0, 0};
  // The zero box is also what a part without a shape contributes to the track extent and the
  // corners.
  if (!mesh || mesh->vertex_count == 0) return;
  const sMeshVertex *v = shape_vertices(mesh);
  *lo = *hi = sVector{v[0].x, v[0].y, v[0].z};
  for (int i = 1; i < mesh->vertex_count; i++) {
    lo->x = std::min<int32_t>(lo->x, v[i].x), hi->x = std::max<int32_t>(hi->x, v[i].x);
    lo->y = std::min<int32_t>(lo->y, v[i].y), hi->y = std::max<int32_t>(hi->y, v[i].y);
    lo->z = std::min<int32_t>(lo->z, v[i].z), hi->z = std::max<int32_t>(hi->z, v[i].z);
  }
}

// An empty name or "NULL" in any case means the part is absent, and load_tank leaves its shape
// null.
bool is_null_name(const char *name) { return name[0] == 0 || strcasecmp(name, "NULL") == 0; }

}  // namespace

// Reads key and value tokens until the stream ends; values overwrite fields in place, so keys
// missing from the file keep whatever the record already held. Option and mode adjustments follow
// the read.
void read_tank_definition(sTank *t, const char *file_name) {
  sFFStream *s = ff_fopen(data_root(), file_name, "r");
  // A file that cannot be opened leaves the record as it was.
  if (!s) return;
  // Battle values wait in locals and reach the record only in split battle mode, and only when
  // their key was present.
  int32_t max_turn_battle = 0, traction_limit_battle = 0;
  bool have_turn_battle = false, have_traction_battle = false;
  // All non-node writes go through this byte base plus a row offset.
  uint8_t *base = reinterpret_cast<uint8_t *>(t);
  char tok[TOKEN_SIZE];
  while (ff_read_word(s, tok, TOKEN_SIZE)) {
    const DefKey *k = nullptr;
    for (const DefKey &d : def_keys)
      if (strcasecmp(d.key, tok) == 0) {
        k = &d;
        break;
      }
    // Values after an unknown key are also read as tokens, so each one is skipped unless it
    // happens to match a key.
    if (!k) continue;  // unknown tokens are skipped one by one
    switch (k->kind) {
      case K_INT: {
        int32_t v = 0;
        ff_read_int(s, &v);
        // The sentinels are tested first, because writing at base plus either of them would land
        // far outside the record.
        if (k->offset == BATTLE_TURN)
          max_turn_battle = v, have_turn_battle = true;
        else if (k->offset == BATTLE_TRACTION)
          traction_limit_battle = v, have_traction_battle = true;
        else
          std::memcpy(base + k->offset, &v, sizeof v);
        break;
      }
      case K_MULSHF: {
        // Zero-initialised, so a short read leaves 0 rather than garbage in the field.
        sMulShf p{};
        ff_read_int16(s, &p.mul);
        ff_read_int16(s, &p.shf);
        std::memcpy(base + k->offset, &p, sizeof p);
        break;
      }
      case K_DAMP: {
        sDamp d{};
        // Read as signed bytes and stored as their unsigned bit pattern: a file value of -1
        // becomes 255 in d.mul.
        int8_t mul = 0, shf = 0;
        ff_read_int16(s, &d.speed);
        ff_read_int8(s, &mul);
        ff_read_int8(s, &shf);
        d.mul = static_cast<uint8_t>(mul);
        d.shf = static_cast<uint8_t>(shf);
        std::memcpy(base + k->offset, &d, sizeof d);
        break;
      }
      case K_NODE: {
        // Part 9 selects distance_node; every other row indexes parts directly, e.g. "gun_node:"
        // fills parts[TANK_PART_GUN].
        sTankPart *part = k->part == 9 ? &t->distance_node : &t->parts[k->part];
        read_name(s, part->name);
        ff_read_int(s, &part->node.x);
        ff_read_int(s, &part->node.y);
        ff_read_int(s, &part->node.z);
        break;
      }
      case K_NAME: break;
      case K_VECTOR: {
        sVector v{};
        ff_read_int(s, &v.x);
        ff_read_int(s, &v.y);
        ff_read_int(s, &v.z);
        std::memcpy(base + k->offset, &v, sizeof v);
        break;
      }
    }
  }
  ff_fclose(s);

  // A player tank that has not been taken over; only these get the option boost and the net race
  // base values.
  const bool local_player = t->is_player && !t->takeover;
  // With option word 4 set, a local player's tank gets a larger sidegrip shift (e.g. 8 becomes 9),
  // more power and traction and a smaller power_mul, all through the wrap helpers.
  if (option_words[4] && local_player) {
    t->sidegrip_fraction.shf = static_cast<int16_t>(t->sidegrip_fraction.shf + 1);
    t->max_power = wrap::add(t->max_power, 3000000);
    t->initial_power = wrap::add(t->initial_power, 2000000);
    t->power_mul = wrap::sub(t->power_mul, 80);
    t->traction_limit = wrap::add(t->traction_limit, 150);
  }
  if (game_mode == GAME_MODE_SPLIT_BATTLE) {
    // Without the battle keys the normal values stay.
    if (have_turn_battle) t->max_turn = max_turn_battle;
    if (have_traction_battle) t->traction_limit = traction_limit_battle;
  } else if (game_mode == GAME_MODE_NET_RACE && local_player) {
    // Treats the record as the start of an sPlyrTankData, so this branch requires a local player's
    // record to be one. The stored bases already include the option boost above.
    auto *p = reinterpret_cast<sPlyrTankData *>(t);
    p->base_traction_limit = t->traction_limit;
    p->base_initial_power = t->initial_power;
  }
  // On course index 7 the file's power_mul, together with the option's -80, is replaced outright
  // by the general parameter.
  if (course_index == 7) t->power_mul = general_params.circuit_power_mul;
  // Taken after the option boost but before load_tank's tank_bob_option shift, so that later shift
  // is not part of the saved copy.
  t->saved_sidegrip = t->sidegrip_fraction;
}

// Converts the shape's suspension limits with susp_to_shape: susp_min = (mul * shape_min_susp)
// shifted left by the count wrap::shift_count gives for shf, and susp_max likewise.
void tank_scale_susp(sTank *t) {
  const int shf = wrap::shift_count(t->susp_to_shape.shf);
  t->susp_min = wrap::shl(wrap::mul(t->susp_to_shape.mul, t->shape_min_susp), shf);
  t->susp_max = wrap::shl(wrap::mul(t->susp_to_shape.mul, t->shape_max_susp), shf);
}

void tank_mode_tuning(sTank *t) {
  // In network play the turn limit grows by half (1000 becomes 1500) and the rotational drag speed
  // is multiplied by 12, truncated to int16.
  if (network_mode()) {
    t->max_turn = wrap::mul(t->max_turn, 3) >> 1;
    t->rotational_drag.speed = static_cast<int16_t>(t->rotational_drag.speed * 12);
  }
}

// load_tank calls this before tank_mode_tuning, so slide_rot_drag keeps the drag speed from before
// the network x12.
void tank_slide_defaults(sTank *t) {
  t->slide_grip = ground_surfaces[SURFACE_TRACK].slide.mul;
  t->slide_rot_drag = t->rotational_drag.speed;
}

// Message handler that returns id on every path. The order matters: old copies are freed, the file
// is read, then meshes are loaded and nodes, bounds, corners, boxes and the shadow are derived
// from them.
int load_tank(uint32_t id, intptr_t name_arg, intptr_t) {
  sTank *t = tank_data(id);
  const char *name = msg_ptr<const char>(name_arg);
  // A missing record or name leaves everything untouched, including the previous copies.
  if (!t || !name) return static_cast<int>(id);
  // Set up again: the copies of the last set-up go first (the new ones come from the originals).
  tank_free_copies(t);
  read_tank_definition(t, name);
  tank_scale_susp(t);
  tank_effects_reset(t);

  const bool local_player = t->is_player && !t->takeover;
  for (int i = 0; i < TANK_PART_COUNT; i++) {
    sTankPart *p = &t->parts[i];
    p->shape = nullptr;
    p->copy_handle = 0;
    // A skipped part keeps a null shape and a zero handle, and every later step tests for the
    // null.
    if (is_null_name(p->name)) continue;
    sFFRoot *root = i == TANK_PART_AERIAL ? ingame_root : tank_root;
    // The gun is always a private copy, and the body and turret are private copies for a local
    // player; copy_handle records each copy for the next load's tank_free_copies.
    const bool copy = i == TANK_PART_GUN || (local_player && (i == TANK_PART_BODY || i == TANK_PART_TURRET));
    if (copy)
      p->shape = copy_shape_mesh(p->name, root, &p->copy_handle);
    else
      p->shape = load_shape_mesh(p->name, root);
  }
  // Parts TANK_PART_LTRACK and TANK_PART_LTRACK + 1 are set up as the two tracks; either shape may
  // be null.
  for (int i = 0; i < 2; i++) tank_track_anim_setup(t->parts[TANK_PART_LTRACK + i].shape, &t->track_anim[i]);

  // Nodes relative to the body (the aerial and fbottom keep theirs); the gun's to the turret's.
  const sVector body = t->parts[TANK_PART_BODY].node;
  // Turret through end become body-relative: body (100,0,0) and turret (100,500,0) give (0,500,0).
  // The body is copied first because its own node is zeroed afterwards.
  for (int i = TANK_PART_TURRET; i <= TANK_PART_END; i++) {
    sVector &n = t->parts[i].node;
    n = {wrap::sub(n.x, body.x), wrap::sub(n.y, body.y), wrap::sub(n.z, body.z)};
  }
  t->parts[TANK_PART_BODY].node = {0, 0, 0};
  {
    // Both nodes are body-relative at this point, so the difference equals their file difference.
    sVector &g = t->parts[TANK_PART_GUN].node;
    const sVector &tu = t->parts[TANK_PART_TURRET].node;
    g = {wrap::sub(g.x, tu.x), wrap::sub(g.y, tu.y), wrap::sub(g.z, tu.z)};
  }

  sVector llo, lhi, rlo, rhi;
  mesh_box(t->parts[TANK_PART_LTRACK].shape, &llo, &lhi);
  mesh_box(t->parts[TANK_PART_RTRACK].shape, &rlo, &rhi);
  // Mesh boxes are scaled by 8 before they are combined with nodes, and the scaled track boxes are
  // reused for the corners and the shadow.
  auto x8 = [](sVector v) { return sVector{v.x * 8, v.y * 8, v.z * 8}; };
  llo = x8(llo), lhi = x8(lhi), rlo = x8(rlo), rhi = x8(rhi);
  // The extent comes from the left track alone.
  t->track_extent = {lhi.x - llo.x, lhi.y - llo.y, lhi.z - llo.z};

  // Out-of-range starting values let the first part's box replace them; only parts below
  // TANK_PART_FBOTTOM that have a shape are counted.
  t->bounds_min = {16000000, 16000000, 16000000};
  t->bounds_max = {-16000000, -16000000, -16000000};
  for (int i = 0; i < TANK_PART_FBOTTOM; i++) {
    const sTankPart &p = t->parts[i];
    if (!p.shape) continue;
    sVector lo, hi;
    mesh_box(p.shape, &lo, &hi);
    lo = x8(lo), hi = x8(hi);
    t->bounds_min.x = std::min(t->bounds_min.x, p.node.x + lo.x);
    t->bounds_min.y = std::min(t->bounds_min.y, p.node.y + lo.y);
    t->bounds_min.z = std::min(t->bounds_min.z, p.node.z + lo.z);
    t->bounds_max.x = std::max(t->bounds_max.x, p.node.x + hi.x);
    t->bounds_max.y = std::max(t->bounds_max.y, p.node.y + hi.y);
    t->bounds_max.z = std::max(t->bounds_max.z, p.node.z + hi.z);
  }
  // If no part had a shape, min stays above max, and the bounds become a zero box.
  if (t->bounds_min.x > t->bounds_max.x) t->bounds_min = t->bounds_max = {0, 0, 0};

  // Corners 0 and 1 take the left track's low x, and corners 2 and 3 the right track's high x. The
  // probes sit at each track's low z plus cog_offset, e.g. llo.z -1600 with cog_offset 200 gives
  // -1400.
  t->corners[0].local = {llo.x, llo.y, lhi.z};
  t->track_probes[0].local = {llo.x, llo.y, llo.z + t->cog_offset};
  t->corners[1].local = {llo.x, llo.y, llo.z};
  t->corners[2].local = {rhi.x, rlo.y, rhi.z};
  t->track_probes[1].local = {rhi.x, rlo.y, rlo.z + t->cog_offset};
  t->corners[3].local = {rhi.x, rlo.y, rlo.z};

  // Sent once the corners and bounds exist; the kv boxes and body mesh below are not yet set at
  // this point.
  msg_send(id, MSG_PLACE_TANK);

  if (t->parts[TANK_PART_AERIAL].shape) {
    sVector lo, hi;
    mesh_box(t->parts[TANK_PART_AERIAL].shape, &lo, &hi);
    // The aerial's y span scaled by 8; with no aerial shape the previous value stays.
    t->aerial_length = (hi.y - lo.y) * 8;
  }

  sKvWorldData &kv = t->kv;
  // Bounds (-800..800) give a kv box of -2336..2336; the near box widens x and z by 600 and y by
  // 1536, and the far box by 2100 and 3036.
  kv.box_min = {t->bounds_min.x - 1536, t->bounds_min.y - 1536, t->bounds_min.z - 1536};
  kv.box_max = {t->bounds_max.x + 1536, t->bounds_max.y + 1536, t->bounds_max.z + 1536};
  t->near_box[0] = {t->bounds_min.x - 600, t->bounds_min.y - 1536, t->bounds_min.z - 600};
  t->near_box[1] = {t->bounds_max.x + 600, t->bounds_max.y + 1536, t->bounds_max.z + 600};
  t->far_box[0] = {t->bounds_min.x - 2100, t->bounds_min.y - 3036, t->bounds_min.z - 2100};
  t->far_box[1] = {t->bounds_max.x + 2100, t->bounds_max.y + 3036, t->bounds_max.z + 2100};
  kv.world.mesh = t->parts[TANK_PART_BODY].shape;

  // Gun tip: the first four vertices within 40 of the lowest z (at most 0).
  t->gun_tip_count = 0;
  // The lowest z starts at 0. Gun z values 10, -200, -170 and -150 give a lowest of -200, and only
  // -200 and -170 lie within 40 of it. Vertex indices are stored in a byte.
  if (sShapeMesh *gun = t->parts[TANK_PART_GUN].shape) {
    const sMeshVertex *v = shape_vertices(gun);
    int32_t lowest = 0;
    for (int i = 0; i < gun->vertex_count; i++) lowest = std::min<int32_t>(lowest, v[i].z);
    for (int i = 0; i < gun->vertex_count && t->gun_tip_count < 4; i++)
      if (v[i].z - lowest < 40) {
        t->gun_tip_vertices[t->gun_tip_count] = static_cast<uint8_t>(i);
        t->gun_tip_z[t->gun_tip_count] = v[i].z;
        t->gun_tip_count++;
      }
    // Doubled on every load; the gun mesh is always a fresh private copy.
    gun->radius = static_cast<uint16_t>(gun->radius * 2);
  }

  t->distance_node.shape =
      is_null_name(t->distance_node.name) ? nullptr : load_shape_mesh(t->distance_node.name, tank_root);

  // Shadow: a private quad under the tracks.
  t->shadow.mesh = nullptr;
  t->shadow.copy_handle = 0;
  // The copy is made only when the mesh loads, so a missing file leaves a null mesh and a zero
  // handle.
  if (load_shape_mesh("shadow.sm", ingame_root))
    t->shadow.mesh = copy_shape_mesh("shadow.sm", ingame_root, &t->shadow.copy_handle);
  if (t->shadow.mesh && t->shadow.mesh->vertex_count >= 4) {
    // Bounds x -800..800 with f 1600 give the quad (-100,0,-200), (100,0,-200), (100,0,200),
    // (-100,0,200) after the division by 8.
    const int32_t f = lhi.z;
    sMeshVertex *v = shape_vertices(t->shadow.mesh);
    const int32_t xs[4] = {t->bounds_min.x, t->bounds_max.x, t->bounds_max.x, t->bounds_min.x};
    const int32_t zs[4] = {-f, -f, f, f};
    for (int i = 0; i < 4; i++) {
      v[i].x = static_cast<int16_t>(xs[i] / 8);
      v[i].y = 0;
      v[i].z = static_cast<int16_t>(zs[i] / 8);
    }
    sMeshFace *faces = shape_faces(t->shadow.mesh);
    for (int i = 0; i < t->shadow.mesh->face_count && i < 2; i++) faces[i].colour = 0x2108;
  }
  t->shadow.matrix = fix_identity;

  // Runs after all meshes are loaded; the two calls after it need rotational_drag as the file left
  // it.
  tank_find_dent_vertices(t);
  tank_slide_defaults(t);
  tank_mode_tuning(t);
  // Outside a network session this bob option adds a second sidegrip shift on top of any
  // option-word boost.
  if (!net_in_session && tank_bob_option)
    t->sidegrip_fraction.shf = static_cast<int16_t>(t->sidegrip_fraction.shf + 1);
  return static_cast<int>(id);
}

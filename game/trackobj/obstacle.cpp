// Obstacle: parameters, collision box, the obstacle grid and the tanks' segment test.
#include "game/trackobj/obstacle.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/base/fatal.h"
#include "core/param.h"
#include "core/sound.h"
#include "core/world.h"
#include "frontend/net/net.h"
#include "game/classes.h"
#include "game/gsound.h"
#include "game/trackobj/trackobj_local.h"
#include "graphics/bsm.h"
#include "graphics/mesh.h"
#include "graphics/render.h"
#include "graphics/shape.h"
#include "graphics/texture.h"
#include "tanks/obparams.h"

using namespace trackobj;

// ---- obstacle state ---------------------------------------------------------------------------
sClass *obstacle_class = nullptr;
// The grid code uses cell indices 0 to 7 on both axes. Each cell lists the ids of the obstacles
// whose reach overlaps it, so one obstacle may be in up to nine cells.
sList *obstacle_grid[OBSTACLE_GRID_SIZE][OBSTACLE_GRID_SIZE];  // created per course
int32_t obstacle_grid_origin_x = 0, obstacle_grid_origin_z = 0;
// A cell is 1 << shift world units wide on its axis.
int obstacle_grid_shift_x = 20, obstacle_grid_shift_z = 20;
sList *obstacle_list = nullptr;  // created once, on the first network course of a host

namespace {

int32_t obstacle_list_size = 0;

}  // namespace

sShapeMesh *obstacle_copy_mesh(const char *name, uint32_t *free_size) {
  char file[32];
  // Empty names and names over 16 characters give null. ".sm" is added only when the name has no
  // dot, so "crate" loads crate.sm.
  if (!name || !name[0] || std::strlen(name) > 16) return nullptr;
  std::snprintf(file, sizeof file, std::strchr(name, '.') ? "%s" : "%s.sm", name);
  const sShapeMesh *source = load_shape_mesh(file, level_root);
  if (!source) return nullptr;
  // Only a loaded shape can be copied; a copy of a copy would end the game.
  char loaded[16];
  shape_mesh_name(source, loaded);
  if (std::strcmp(loaded, "nil") == 0) return nullptr;
  return copy_shape_mesh(file, level_root, free_size);
}

// The box is the mesh bounds scaled by 8 and widened by radius on every side. Without a mesh it
// shrinks to a point at the origin.
void obstacle_set_box(sObstacleData *d, int32_t radius) {
  sKvWorldData &kv = d->gen.kv;
  if (!kv.world.mesh) {
    kv.box_min = kv.box_max = {0, 0, 0};
    return;
  }
  sVector lo, hi;
  mesh_bounds(kv.world.mesh, &lo, &hi);
  // The margin comes from the world file: a wild one gives the widest box, not a wrapped one.
  const auto side = [](int32_t bound, int64_t margin) {
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{bound} * 8 + margin, INT32_MIN, INT32_MAX));
  };
  kv.box_min = {side(lo.x, -int64_t{radius}), side(lo.y, -int64_t{radius}), side(lo.z, -int64_t{radius})};
  kv.box_max = {side(hi.x, radius), side(hi.y, radius), side(hi.z, radius)};
}

// ---- the grid -----------------------------------------------------------------------------------

void obstacle_grid_init() {
  // Any earlier grid is freed first, so loading a new course does not keep the old cell lists.
  obstacle_grid_free();
  if (bsm_grid) {
    // The ground grid's origin and cell shift are scaled by 8 (a shift of 3), the same factor
    // applied to mesh bounds.
    obstacle_grid_origin_x = wrap::shl(bsm_grid->origin_x, 3);
    obstacle_grid_origin_z = wrap::shl(bsm_grid->origin_z, 3);
    obstacle_grid_shift_x = wrap::shift_count(bsm_grid->shift_x + 3);
    obstacle_grid_shift_z = wrap::shift_count(bsm_grid->shift_z + 3);
  } else {
    // Without ground every obstacle lands in the cells around the middle of a wide grid.
    obstacle_grid_origin_x = obstacle_grid_origin_z = -(4 << 20);
    obstacle_grid_shift_x = obstacle_grid_shift_z = 20;
  }
  for (auto &row : obstacle_grid)
    for (sList *&cell : row) cell = list_new();
}

// Cells are nulled after they are destroyed, so a second call does nothing.
void obstacle_grid_free() {
  for (auto &row : obstacle_grid)
    for (sList *&cell : row) {
      if (cell) list_destroy(cell);
      cell = nullptr;
    }
}

void obstacle_list_init() {
  // The list is created only once and reused after that; its size is reset to 64 on every call.
  obstacle_list_size = 64;
  if (!obstacle_list) obstacle_list = list_new();
}

void obstacle_list_clear() {
  if (obstacle_list) list_clear(obstacle_list);
}

static int32_t cell_of(int32_t v, int32_t origin, int shift) {
  // The subtraction is done in 64 bits so a far position cannot wrap. Positions before the origin
  // clamp to cell 0 and those past the grid clamp to 7, so off-grid objects share the edge cells.
  const int64_t c = (int64_t{v} - origin) >> shift;
  return static_cast<int32_t>(c < 0 ? 0 : c > 7 ? 7 : c);
}

int32_t obstacle_grid_add(uint32_t id) {
  sObstacleData *d = obstacle_data(id);
  if (!d) return -1;
  const sBaseData &b = d->gen.kv.world.base;
  const int32_t cx = cell_of(b.x, obstacle_grid_origin_x, obstacle_grid_shift_x);
  const int32_t cz = cell_of(b.z, obstacle_grid_origin_z, obstacle_grid_shift_z);
  const sShapeMesh *mesh = d->gen.kv.world.mesh;
  // The reach is (mesh radius + 352) << 4, so for example a radius of 1000 gives 21632. Without a
  // mesh it is 5632, which is 352 << 4.
  const int64_t r = mesh ? (int64_t{mesh->radius} + 352) << 4 : 5632;
  // Only the 3×3 block around the centre cell is looked at, and within it only the cells
  // overlapping centre ± reach. A reach wider than a cell still stops at this block.
  for (int z = cz - 1; z <= cz + 1; z++) {
    if (z < 0 || z > 7) continue;
    const int64_t z0 = obstacle_grid_origin_z + (int64_t{z} << obstacle_grid_shift_z);
    const int64_t z1 = z0 + (int64_t{1} << obstacle_grid_shift_z);
    if (z1 <= b.z - r || z0 > b.z + r) continue;
    for (int x = cx - 1; x <= cx + 1; x++) {
      if (x < 0 || x > 7) continue;
      const int64_t x0 = obstacle_grid_origin_x + (int64_t{x} << obstacle_grid_shift_x);
      const int64_t x1 = x0 + (int64_t{1} << obstacle_grid_shift_x);
      if (x1 <= b.x - r || x0 > b.x + r) continue;
      if (obstacle_grid[z][x]) list_push_front(id, obstacle_grid[z][x]);
    }
  }
  // The centre cell is packed with cz in the low 16 bits and cx above, so cx 3, cz 5 gives
  // 0x30005. obstacle_grid_remove unpacks it the same way.
  return cz | cx << 16;
}

void obstacle_grid_remove(int32_t packed, uint32_t id) {
  // -1 marks an obstacle that is not in the grid. Removal clears all nine cells around the centre,
  // which covers whichever of them grid_add chose.
  if (packed == -1) return;
  const int32_t cz = packed & 0xFFFF, cx = (packed >> 16) & 0xFFFF;
  for (int z = cz - 1; z <= cz + 1; z++)
    for (int x = cx - 1; x <= cx + 1; x++)
      if (z >= 0 && z <= 7 && x >= 0 && x <= 7 && obstacle_grid[z][x]) list_remove(id, obstacle_grid[z][x]);
}

int32_t obstacle_grid_move(int32_t old_packed, uint32_t id) {
  obstacle_grid_remove(old_packed, id);
  return obstacle_grid_add(id);
}

// The box test of one obstacle on the segment in world space; 1 with the hit and normal.
static int collide_one(const sObstacleData *d, const sVector *start, const sVector *end, int32_t t,
                       sVector *hit, sVector *normal) {
  const sWorldData &w = d->gen.kv.world;
  // The segment is moved into the obstacle's frame so that the box can be tested axis-aligned.
  sVector s = vec_wrap_sub(*start, w.base);
  sVector e = vec_wrap_sub(*end, w.base);
  fix_mat_tmul_vec(&s, &s, &w.matrix);
  fix_mat_tmul_vec(&e, &e, &w.matrix);
  sVector h{}, n{};
  int r = segment_box_intersect(&s, &e, &d->gen.kv.box_min, &d->gen.kv.box_max, &h, &n);
  if (r == 2) {
    // A segment of zero length that starts inside the box cannot give an entry point.
    if (s.x == e.x && s.y == e.y && s.z == e.z) return 0;
    // Started inside: look for the entry point from a start moved back along the segment.
    sVector dir = vec_wrap_sub(e, s);
    fix_normalise(&dir);
    // The start moves back by t >> 11 along the normalised direction.
    const int32_t k = t >> 11;
    const sVector back{w32(s.x - int64_t{dir.x} * k), w32(s.y - int64_t{dir.y} * k),
                       w32(s.z - int64_t{dir.z} * k)};
    r = segment_box_intersect(&back, &s, &d->gen.kv.box_min, &d->gen.kv.box_max, &h, &n);
  }
  if (r != 1) return 0;
  fix_mat_mul_vec(&n, &n, &w.matrix);
  // The normal is turned back to world space. A hit counts only when the segment runs against the
  // face (a negative dot), so leaving through a face or grazing along it is ignored.
  const int64_t dot = ((int64_t{n.x} * (int64_t{end->x} - start->x)) >> 12) +
                      ((int64_t{n.y} * (int64_t{end->y} - start->y)) >> 12) +
                      ((int64_t{n.z} * (int64_t{end->z} - start->z)) >> 12);
  if (dot >= 0) return 0;
  fix_mat_mul_vec(&h, &h, &w.matrix);
  *hit = vec_wrap_add(h, w.base);
  *normal = n;
  return 1;
}

uint32_t obstacle_scan_collide(sList *list, uint32_t skip, const sVector *start, const sVector *end,
                               sVector *hit, sVector *normal) {
  if (!list) return 0;
  const sVector seg{wrap::sub(end->x, start->x), wrap::sub(end->y, start->y), wrap::sub(end->z, start->z)};
  const int64_t len = approx_len(seg);
  for (sListNode *n = list->next; n != list; n = n->next) {
    const uint32_t id = static_cast<uint32_t>(n->data);
    if (id == skip) continue;
    const sObstacleData *d = obstacle_data(id);
    if (!d) continue;
    const sWorldData &w = d->gen.kv.world;
    // t is the obstacle's reach, (radius + 96) << 4. On each axis, the distance from the start
    // less the segment length must be under t before the exact box test runs. The first hit in
    // list order is returned, not the nearest one.
    const int32_t t = ((w.mesh ? w.mesh->radius : 0) + 96) << 4;
    if (std::abs(int64_t{w.base.x} - start->x) - len >= t) continue;
    if (std::abs(int64_t{w.base.z} - start->z) - len >= t) continue;
    if (std::abs(int64_t{w.base.y} - start->y) - len >= t) continue;
    if (collide_one(d, start, end, t, hit, normal)) return id;
  }
  return 0;
}

uint32_t obstacle_grid_collide(uint32_t skip, const sVector *start, const sVector *end, sVector *hit,
                               sVector *normal) {
  // Only the cell containing the start point is searched. obstacle_grid_add puts each obstacle
  // into every nearby cell its reach overlaps, so this list also holds the obstacles from around
  // it.
  const int32_t cx = cell_of(start->x, obstacle_grid_origin_x, obstacle_grid_shift_x);
  const int32_t cz = cell_of(start->z, obstacle_grid_origin_z, obstacle_grid_shift_z);
  return obstacle_scan_collide(obstacle_grid[cz][cx], skip, start, end, hit, normal);
}

void obstacle_play_bash(sObstacleData *d) {
  // An obstacle without a bash sound plays nothing.
  if (!d || !d->bash_sound) return;
  sSoundDesc desc{};
  desc.sample = d->bash_sound;
  desc.flags = SOUND_POSITIONAL | SOUND_VELOCITY;
  desc.volume = 0xFFFF;
  const sBaseData &b = d->gen.kv.world.base;
  desc.position = {b.x, b.y, b.z};
  sound_play(&desc);
}

int32_t obstacle_min_act_speed(uint32_t obstacle) {
  // Ids that are not obstacles give 0.
  const sObstacleData *d = object_is_a(obstacle, obstacle_class) ? obstacle_data(obstacle) : nullptr;
  return d ? d->min_act_speed : 0;
}

// ---- handlers ---------------------------------------------------------------------------------

int obstacle_init(uint32_t id, intptr_t, intptr_t) {
  const int r = super_call(genobst_class, id);
  // -1 means not yet in the grid, and obstacle_show adds it.
  if (sObstacleData *d = obstacle_data(id)) d->grid_cell = -1;
  return r;
}

static bool read_word(sParamBlock *block, const char *key, char (&out)[PARAM_TEXT_MAX]) {
  return param_find_key(block, key) && param_read_word(block, out);
}

int obstacle_params(uint32_t id, intptr_t block_arg, intptr_t) {
  const int r = super_call1(genobst_class, id, block_arg);
  sObstacleData *d = obstacle_data(id);
  sParamBlock *block = msg_ptr<sParamBlock>(block_arg);
  if (!d || !block) return r;
  sKvWorldData &kv = d->gen.kv;
  int32_t v = 0;
  char word[PARAM_TEXT_MAX];
  // :vis_dist is also written into the mesh's far distance, and obstacle_draw_mesh sets that again
  // from draw_distance on each draw.
  if (param_find_key(block, ":vis_dist") && param_read_int(block, &v)) {
    kv.world.draw_distance = static_cast<int16_t>(v);
    if (kv.world.mesh) kv.world.mesh->far_distance = static_cast<uint16_t>(v);
  }
  // The collision margin is 1536 by default, the type's expand_coll_radius when that is nonzero,
  // and an explicit key above both. The explicit keys for bash sound and solidity likewise
  // override the type's values.
  int32_t radius = 1536;
  if (read_word(block, ":type", word) || read_word(block, ":Type", word)) {
    if (const sObjectType *type = object_type_find(word)) {
      kv.solidity = type->solidity;
      if (type->bash_sound[0]) d->bash_sound = gsound_load(type->bash_sound, GSOUND_LIST_COURSE);
      if (type->expand_coll_radius) radius = type->expand_coll_radius;
    }
  }
  if (param_find_key(block, ":expand_coll_radius") && param_read_int(block, &v)) radius = v;
  if (read_word(block, ":bash_sound", word)) d->bash_sound = gsound_load(word, GSOUND_LIST_COURSE);
  if ((param_find_key(block, ":solidity") || param_find_key(block, ":Solidity")) && param_read_int(block, &v))
    kv.solidity = v;
  if ((param_find_key(block, ":min_act_speed") || param_find_key(block, ":Min_Act_Speed")) &&
      param_read_int(block, &v))
    d->min_act_speed = wrap::shl(v, 10);
  d->coll_radius = static_cast<int16_t>(radius);
  obstacle_set_box(d, radius);
  obstacle_read_break_keys(id, block);
  // In a network session the mesh's name is stored in the obstacle.
  if (net_in_session) {
    char name[16];
    shape_mesh_name(kv.world.mesh, name);
    std::memcpy(d->net_shape_name, name, sizeof d->net_shape_name);
  }
  // Subclass params handlers call this one first, so this message is sent before they read their
  // own keys. Its handler schedules deactivation, which mover_params cancels.
  msg_send(id, MSG_PARAMS_DONE);
  return r;
}

static int obstacle_params_done(uint32_t id, intptr_t, intptr_t) {
  world_schedule_deactivate(id);
  return 0;
}

static void append_unique(uint32_t id, sList *list) {
  // Keeps each id in a list at most once.
  if (list && !list_contains(id, list)) list_insert_before(id, list);
}

int obstacle_show(uint32_t id, intptr_t, intptr_t) {
  sObstacleData *d = obstacle_data(id);
  if (!d) return 0;
  // Only obstacles with a mesh join the draw list. The grid entry is rebuilt from the current
  // position.
  if (d->gen.kv.world.mesh) append_unique(id, standard_draw_list);
  obstacle_grid_remove(d->grid_cell, id);
  d->grid_cell = obstacle_grid_add(id);
  return 0;
}

int obstacle_hide(uint32_t id, intptr_t, intptr_t) {
  sObstacleData *d = obstacle_data(id);
  // The draw list is cleared even when the data lookup fails.
  if (standard_draw_list) list_remove(id, standard_draw_list);
  if (!d) return 0;
  obstacle_grid_remove(d->grid_cell, id);
  d->grid_cell = -1;
  return 0;
}

int obstacle_kill(uint32_t id, intptr_t, intptr_t) {
  const int r = super_call(genobst_class, id);
  if (sObstacleData *d = obstacle_data(id)) {
    // Obstacle leaves the grid and both draw lists after Genobst's kill handler returns.
    obstacle_grid_remove(d->grid_cell, id);
    d->grid_cell = -1;
  }
  if (standard_draw_list) list_remove(id, standard_draw_list);
  if (special_draw_list) list_remove(id, special_draw_list);
  return r;
}

int obstacle_set_held(uint32_t id, intptr_t on, intptr_t) {
  // On 1 the obstacle moves to the special draw list. Any other value moves it back to the
  // standard list, but only if it has a mesh.
  if (on == 1) {
    if (standard_draw_list) list_remove(id, standard_draw_list);
    append_unique(id, special_draw_list);
  } else {
    if (special_draw_list) list_remove(id, special_draw_list);
    const sObstacleData *d = obstacle_data(id);
    if (d && d->gen.kv.world.mesh) append_unique(id, standard_draw_list);
  }
  return 0;
}

int obstacle_relocate(uint32_t id, intptr_t point_arg, intptr_t) {
  sObstacleData *d = obstacle_data(id);
  const sVector *p = msg_ptr<sVector>(point_arg);
  if (!d || !p) return 0;
  sBaseData &b = d->gen.kv.world.base;
  b.x = p->x, b.y = p->y, b.z = p->z;
  // The grid is updated only when the obstacle is in it, so a hidden or non-collidable one stays
  // out. The new y is returned.
  if (d->grid_cell != -1) d->grid_cell = obstacle_grid_move(d->grid_cell, id);
  return b.y;
}

int obstacle_set_collidable(uint32_t id, intptr_t on, intptr_t) {
  sObstacleData *d = obstacle_data(id);
  if (!d) return 0;
  obstacle_grid_remove(d->grid_cell, id);
  // Only 1 puts the obstacle back in the grid. Any other value leaves it out, and then the segment
  // tests never find it.
  d->grid_cell = on == 1 ? obstacle_grid_add(id) : -1;
  return 0;
}

// Draws the object's mesh at its place with its sort position and distance.
void obstacle_draw_mesh(uint32_t id) {
  sWorldData *w = world_data(id);
  if (!w || !w->mesh) return;
  // The mesh's far distance and the global depth bias are set from this object before each draw. A
  // matrix_ptr, when set, replaces the object's own matrix.
  w->mesh->far_distance = static_cast<uint16_t>(w->draw_distance);
  mesh_depth_bias = w->sort_pos;
  const sVector p{w->base.x, w->base.y, w->base.z};
  draw_mesh(w->mesh, &p, w->matrix_ptr ? w->matrix_ptr : &w->matrix);
}

int obstacle_draw(uint32_t id, intptr_t, intptr_t) {
  // While its pieces are drawn, the mesh is not.
  if (obstacle_draw_pieces(id)) return 0;
  set_mesh_blend(1);
  obstacle_draw_mesh(id);
  return 0;
}

int obstacle_shatter_end(uint32_t id, intptr_t, intptr_t) {
  msg_send(id, MSG_KILL);
  return 0;
}

int obstacle_free(uint32_t id, intptr_t, intptr_t) {
  if (sObstacleData *d = obstacle_data(id)) {
    // The effects and grid entry are released first, and Genobst's handler runs last.
    obstacle_free_effects(d);
    obstacle_grid_remove(d->grid_cell, id);
    d->grid_cell = -1;
  }
  return super_call(genobst_class, id);
}

void register_obstacle_class() {
  // Obstacle derives from Genobst, and Bounce and Spin derive from it, so genobst_class must exist
  // first.
  obstacle_class = class_create_game("Obstacle", sizeof(sObstacleData), genobst_class);
  class_add_method(obstacle_class, MSG_INIT, 1, obstacle_init);
  class_add_method(obstacle_class, MSG_PARAMS, 2, obstacle_params);
  class_add_method(obstacle_class, MSG_PARAMS_DONE, 1, obstacle_params_done);
  class_add_method(obstacle_class, MSG_SHOW, 1, obstacle_show);
  class_add_method(obstacle_class, MSG_HIDE, 1, obstacle_hide);
  class_add_method(obstacle_class, MSG_KILL, 1, obstacle_kill);
  class_add_method(obstacle_class, MSG_SET_HELD, 2, obstacle_set_held);
  class_add_method(obstacle_class, MSG_RELOCATE, 2, obstacle_relocate);
  class_add_method(obstacle_class, MSG_SET_COLLIDABLE, 2, obstacle_set_collidable);
  class_add_method(obstacle_class, MSG_DRAW, 1, obstacle_draw);
  class_add_method(obstacle_class, MSG_OBSTACLE_HIT, 2, obstacle_hit);
  class_add_method(obstacle_class, MSG_SHATTER_STEP, 1, obstacle_pieces_step);
  class_add_method(obstacle_class, MSG_SHATTER, 2, obstacle_shatter);
  class_add_method(obstacle_class, MSG_SHATTER3D_STEP, 1, obstacle_fragments_step);
  class_add_method(obstacle_class, MSG_SHATTER_END, 1, obstacle_shatter_end);
  class_add_method(obstacle_class, MSG_FREE_DATA, 1, obstacle_free);
}

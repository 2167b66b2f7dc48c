// Tank drawing: near as its model parts in an order by the camera's octant, with the shadow;
// far as the distance model; the scrolling track textures and the course's glow switches.
#include <algorithm>

#include "graphics/mesh.h"
#include "graphics/render.h"
#include "graphics/shape.h"
#include "tanks/tank_internal.h"
#include "tanks/weapon.h"

int tank_turret_light_course = 0;
int tank_headlight_course = 0;

namespace {

const uint8_t part_order[8][8] = {
    {3, 5, 4, 0, 6, 1, 7, 0}, {3, 5, 4, 0, 1, 7, 6, 0}, {6, 7, 1, 0, 3, 5, 4, 0}, {7, 1, 6, 0, 3, 5, 4, 0},
    {4, 5, 3, 0, 6, 1, 7, 0}, {4, 5, 3, 0, 1, 7, 6, 0}, {6, 7, 1, 0, 4, 5, 3, 0}, {7, 1, 6, 0, 4, 5, 3, 0}};

int vector_octant(const sVector *p) { return (p->x > 0 ? 4 : 0) + (p->y > 0 ? 2 : 0) + (p->z > 0 ? 1 : 0); }

void draw_part(sShapeMesh *mesh, const sVector &pos, const sMatrix &m) {
  if (mesh) draw_mesh(mesh, &pos, &m);
}

}  // namespace

void load_tank_glows() {}

void tank_track_anim_setup(sShapeMesh *track, sTrackAnim *record) {
  *record = sTrackAnim{};
  record->side_face = record->tread_face = -1;
  if (!track) return;
  const sMeshFace *faces = shape_faces(track);
  for (int i = 0; i < track->face_count; i++) {
    const int16_t nx = faces[i].normal[0], ny = faces[i].normal[1];
    if ((nx > 1000 || nx < -1000) && record->side_face < 0) record->side_face = static_cast<int16_t>(i);
    if (nx < 64 && nx > -64 && ny >= -3499 && record->tread_face < 0)
      record->tread_face = static_cast<int16_t>(i);
  }
}

int tank_draw(uint32_t id, intptr_t, intptr_t) {
  sTank *t = tank_data(id);
  if (!t) return static_cast<int>(id);
  t->drawn_from_inside = 0;
  const sVector p{t->kv.world.base.x >> 3, t->kv.world.base.y >> 3, t->kv.world.base.z >> 3};
  const sVector &cam = view_camera_pos[0];
  const int32_t *fwd = &view_camera_matrix[0].m[6];
  const int32_t d = wrap::sar(wrap::dot(p.x - cam.x, p.y - cam.y, p.z - cam.z, fwd[0], fwd[1], fwd[2]), 9);
  if (d < -5120) return static_cast<int>(id);
  if (t->shield_strength > 0) draw_shield(t);
  if (t->turbo_on || t->launch_speed) draw_turbo_flame(t);
  const sMatrix &om = t->kv.world.matrix;
  if (d < 66560 && t->physics_on) {
    tank_effects_draw(t);
    if (t->flagged_corners > 1) set_mesh_darken();
    if (t->ufo_held) set_mesh_blend(1);
    sVector rel{cam.x * 8 - t->phys_pos.x, cam.y * 8 - t->phys_pos.y, cam.z * 8 - t->phys_pos.z};
    fix_mat_tmul_vec(&rel, &rel, &om);
    const uint8_t *order = part_order[vector_octant(&rel)];
    sVector tr{cam.x * 8 - t->parts[TANK_PART_TURRET].position.x,
               cam.y * 8 - t->parts[TANK_PART_TURRET].position.y,
               cam.z * 8 - t->parts[TANK_PART_TURRET].position.z};
    fix_mat_tmul_vec(&tr, &tr, &t->parts[TANK_PART_TURRET].matrix);
    const bool gun_first = tr.z > 0;
    const sVector gp{t->phys_pos.x, t->phys_pos.y, t->phys_pos.z};
    t->kv.world.sort_pos = static_cast<int16_t>(t->kv.world.sort_pos);
    set_group_depth(&gp);
    for (int k = 0; k < 8; k++) {
      const int i = order[k];
      sTankPart &part = t->parts[i];
      if (i == TANK_PART_TURRET) {
        sTankPart &gun = t->parts[TANK_PART_GUN];
        if (gun_first) draw_part(gun.shape, gun.position, gun.matrix);
        draw_part(part.shape, part.position, part.matrix);
        if (!gun_first) draw_part(gun.shape, gun.position, gun.matrix);
        continue;
      }
      if (i == TANK_PART_AERIAL) continue;  // drawn only for a local player without split screen
      draw_part(part.shape, part.position, part.matrix);
    }
    end_group_depth();
    if (t->shadow.mesh) {
      set_mesh_blend(0);
      draw_mesh(t->shadow.mesh, &t->shadow.position, &t->shadow.matrix);
    }
  } else {
    if (t->distance_node.shape) {
      const sVector at{t->parts[TANK_PART_BODY].position.x, t->parts[TANK_PART_BODY].position.y - 1350,
                       t->parts[TANK_PART_BODY].position.z};
      draw_mesh(t->distance_node.shape, &at, &om);
    }
    if (t->shadow.mesh) draw_mesh(t->shadow.mesh, &t->shadow.position, &t->shadow.matrix);
    pickup_fx_create(t);
  }
  return static_cast<int>(id);
}

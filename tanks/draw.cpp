// Tank drawing: from inside (the hull bottom and a crosshair), near as its model parts in an
// order by the camera's octant with damage textures, recoil, the bending aerial, turned tracks,
// the shadow and the glows, far as the distance model; the scrolling track textures.
#include <algorithm>
#include <iterator>

#include "core/clock.h"
#include "core/world.h"
#include "game/camera.h"
#include "game/level.h"
#include "game/options.h"
#include "game/session.h"
#include "game/settings.h"
#include "graphics/gfx.h"
#include "graphics/mesh.h"
#include "graphics/render.h"
#include "graphics/shape.h"
#include "graphics/sprite.h"
#include "graphics/texture.h"
#include "tanks/tank_internal.h"
#include "tanks/weapons/powerup.h"
#include "tanks/weapons/shield.h"

int tank_turret_light_course = 0;
int tank_headlight_course = 0;

namespace {

const uint8_t part_order[8][8] = {
    {3, 5, 4, 0, 6, 1, 7, 0}, {3, 5, 4, 0, 1, 7, 6, 0}, {6, 7, 1, 0, 3, 5, 4, 0}, {7, 1, 6, 0, 3, 5, 4, 0},
    {4, 5, 3, 0, 6, 1, 7, 0}, {4, 5, 3, 0, 1, 7, 6, 0}, {6, 7, 1, 0, 4, 5, 3, 0}, {7, 1, 6, 0, 4, 5, 3, 0}};
const uint8_t colour_red[10] = {255, 255, 255, 128, 0, 0, 0, 0, 0, 255};
const uint8_t colour_green[10] = {0, 128, 255, 255, 255, 255, 255, 128, 0, 0};
const uint8_t colour_blue[10] = {0, 0, 0, 0, 0, 128, 255, 255, 255, 255};

sSprite turret_light, headlight, crosshair;
sTexture *tex_damage1, *tex_damage2;

bool boosted(const sTank *t) { return option_words[4] && tank_local_player(t); }
sVector add(const sVector &a, const sVector &b) {
  return {wrap::add(a.x, b.x), wrap::add(a.y, b.y), wrap::add(a.z, b.z)};
}
// The camera (eighth units, scaled back up) relative to a world position.
sVector camera_from(const sVector &cam8, const sVector &p) {
  return {wrap::sub(wrap::shl(cam8.x, 3), p.x), wrap::sub(wrap::shl(cam8.y, 3), p.y),
          wrap::sub(wrap::shl(cam8.z, 3), p.z)};
}

void draw_part(sShapeMesh *mesh, const sVector &pos, const sMatrix &m) {
  if (mesh) draw_mesh(mesh, &pos, &m);
}

// The viewport being drawn: the renderer draws view 0 only, also in the two-player modes.
constexpr int DRAWN_VIEWPORT = 0;

// The tank is drawn in its own viewport, whose camera is the tank's in-tank view. In the other
// player's viewport it is drawn whole.
bool inside_view(const sTank *t) {
  if (!tank_local_player(t) || (t->player_index & 1) != DRAWN_VIEWPORT) return false;
  const uint32_t cam = viewport_cameras[t->player_index & 1];
  if (!cam || !object_is_a(cam, class_find("Chasecam"))) return false;
  return static_cast<const sChasecamData *>(object_data(cam))->view_mode == CHASE_FIRST_PERSON;
}

// Damage textures on the faces of a hit part, through the mesh's overlay mask.
void damage_overlays(const sTank *t, const sTankPart &part) {
  mesh_overlay_mask = 0;
  if (t->ufo_held) return;
  for (int f = 0; f < 6; f++)
    if (part.hits[f]) {
      mesh_overlay_mask |= 1u << f;
      mesh_overlay_textures[f] = part.hits[f] < 4 ? tex_damage1 : tex_damage2;
    }
}

void glows(sTank *t, int32_t depth) {
  if (tank_turret_light_course) {
    const sTankPart &tu = t->parts[TANK_PART_TURRET];
    sVector o = add(tu.node, {0, 512, 0});
    fix_mat_mul_vec(&o, &o, &tu.matrix);
    sSprite s = turret_light;
    const sVector p = add(o, {t->kv.world.base.x, t->kv.world.base.y, t->kv.world.base.z});
    s.x = p.x, s.y = p.y, s.z = p.z;
    // A colour above 9 lights no turret.
    if (t->net_colour > 9) return;
    s.red = colour_red[t->net_colour] / 2, s.green = colour_green[t->net_colour] / 2;
    s.blue = colour_blue[t->net_colour] / 2;
    s.depth_bias = -30;
    draw_sprite3d(&s);
  } else if (tank_headlight_course) {
    for (int x : {1024, -1024}) {
      sVector o{x, t->turbo_offset.y, t->turbo_offset.z};
      fix_mat_mul_vec(&o, &o, &t->kv.world.matrix);
      sSprite s = headlight;
      const sVector p = add(o, {t->kv.world.base.x, t->kv.world.base.y, t->kv.world.base.z});
      s.x = p.x, s.y = p.y, s.z = p.z;
      s.depth_bias = depth;
      draw_sprite3d(&s);
    }
  }
}

// Sums of the offsets on the three axes stand for distances: never shorter than the distance.
int64_t reach_of(const sVector &offset) {
  return std::abs(int64_t{offset.x}) + std::abs(int64_t{offset.y}) + std::abs(int64_t{offset.z});
}

// The records each face of a mesh tank_draw draws can take: the mesh reaches its radius beyond a
// centre (world units) that moves by up to `moved` world units in any direction as it is drawn
// (the recoil, the aerial's pieces, the shield, the flame). A turned offset keeps its length,
// which is at most its reach; the reach of the turned one is at most twice that.
int records_per_face(const sShapeMesh *mesh, const sVector &centre, int64_t moved, int clip_plane) {
  const int64_t reach = moved / 8 + 1 + mesh->radius;  // renderer units
  return mesh_records_per_face(&centre, static_cast<int32_t>(std::min<int64_t>(reach, INT32_MAX / 16)),
                               clip_plane);
}

void draw_shadow(sTank *t) {
  if (boosted(t) || !t->shadow.mesh) return;
  set_mesh_blend(0);
  draw_mesh(t->shadow.mesh, &t->shadow.position, &t->shadow.matrix);
}

}  // namespace

int vector_octant(const sVector *p) { return (p->x > 0 ? 4 : 0) + (p->y > 0 ? 2 : 0) + (p->z > 0 ? 1 : 0); }

void load_tank_glows() {
  const bool hi = (gfx_render_flags & RF_ADDITIVE) != 0;
  sTexture *glow = load_texture(hi ? "glow" : "pcglow", TEX_INGAME);
  for (sSprite *s : {&turret_light, &headlight}) {
    *s = sSprite{};
    s->texture = glow;
    s->kind = 1;
    s->depth_bias = -20;
    s->width = s->height = 500;
    s->u_right = s->v_bottom = 63;
  }
  headlight.red = 127, headlight.green = 60, headlight.blue = 35;
  crosshair = sSprite{};
  crosshair.texture = load_texture("xhair", TEX_INGAME);
  crosshair.kind = -1;
  crosshair.depth_bias = -400;
  crosshair.width = crosshair.height = 300;
  crosshair.u_right = crosshair.v_bottom = 63;
  crosshair.red = crosshair.green = crosshair.blue = 128;
  tex_damage1 = load_texture("damage1", TEX_INGAME);
  tex_damage2 = load_texture("damage2", TEX_INGAME);
}

void tank_track_anim_setup(sShapeMesh *track, sTrackAnim *r) {
  *r = sTrackAnim{};
  r->side_face = r->tread_face = -1;
  if (!track) return;
  sMeshFace *faces = shape_faces(track);
  for (int i = 0; i < track->face_count; i++) {
    sMeshFace &f = faces[i];
    const bool side = f.normal[0] > 1000 || f.normal[0] < -1000;
    const bool tread = f.normal[0] < 64 && f.normal[0] > -64 && f.normal[1] >= -3499;
    if (!side && !tread) continue;
    const int axis = side ? 0 : 1;  // u of a side face, v of a tread face
    int low = 0;
    for (int k = 1; k < 3; k++)
      if (f.uv[2 * k + axis] < f.uv[2 * low + axis]) low = k;
    if (side) {
      if (r->side_face < 0) r->side_face = static_cast<int16_t>(i);
      for (int k = 0; k < 3; k++) {
        uint8_t *b = &f.uv[2 * k];
        if (k == low && r->side_low_count < 6)
          r->side_low[r->side_low_count++] = b;
        else if (k != low && r->side_high_count < 6)
          r->side_high[r->side_high_count++] = b;
      }
    } else {
      if (r->tread_face < 0) r->tread_face = static_cast<int16_t>(i);
      int high = low;
      for (int k = 0; k < 3; k++)
        if (f.uv[2 * k + 1] > f.uv[2 * high + 1]) high = k;
      const uint8_t low_base = static_cast<uint8_t>((f.uv[2 * low + 1] / 2) / 5 * 5 * 2);
      const uint8_t high_base = static_cast<uint8_t>((f.uv[2 * high + 1] / 2) / 5 * 5 * 2);
      for (int k = 0; k < 3; k++) {
        uint8_t *b = &f.uv[2 * k + 1];
        if (k == low && r->tread_low_count < 24) {
          r->tread_low_base[r->tread_low_count] = low_base;
          r->tread_low[r->tread_low_count++] = b;
        } else if (k != low && r->tread_high_count < 24) {
          r->tread_high_base[r->tread_high_count] = high_base;
          r->tread_high[r->tread_high_count++] = b;
        }
      }
    }
  }
}

void track_anim_apply(int frame, int step, sTrackAnim *r) {
  for (int i = 0; i < r->side_low_count; i++) *r->side_low[i] = static_cast<uint8_t>(frame * 32);
  for (int i = 0; i < r->side_high_count; i++) *r->side_high[i] = static_cast<uint8_t>(frame * 32 + 31);
  for (int i = 0; i < r->tread_low_count; i++)
    *r->tread_low[i] = static_cast<uint8_t>(r->tread_low_base[i] + 2 * step);
  for (int i = 0; i < r->tread_high_count; i++)
    *r->tread_high[i] = static_cast<uint8_t>(r->tread_high_base[i] + 2 * step);
}

void tank_track_scroll(sTank *t) {
  if (boosted(t)) return;
  const int32_t a = clamp32(t->track_speed, -300000, 300000);
  if (!t->slide_active && !race_paused) {
    const int32_t turn = wrap::sar(wrap::mul(t->yaw_speed, 400), 10);
    t->track_scroll[0] = wrap::add(t->track_scroll[0], wrap::sub(a, turn));
    t->track_scroll[1] = wrap::add(t->track_scroll[1], wrap::add(a, turn));
  }
  for (int i = 0; i < 2; i++) {
    const uint32_t o = static_cast<uint32_t>(t->track_scroll[i]);
    track_anim_apply(static_cast<int>((o >> 17) & 7), static_cast<int>((o >> 17) % 5), &t->track_anim[i]);
  }
}

int32_t tank_view_depth(const sTank *t) {
  const sVector &cam = view_camera_pos[0];
  const int32_t *fwd = &view_camera_matrix[0].m[6];
  const sVector p8{t->kv.world.base.x >> 3, t->kv.world.base.y >> 3, t->kv.world.base.z >> 3};
  return wrap::sar(wrap::dot(wrap::sub(p8.x, cam.x), wrap::sub(p8.y, cam.y), wrap::sub(p8.z, cam.z), fwd[0],
                             fwd[1], fwd[2]),
                   9);
}

bool tank_drawn_near(const sTank *t, int32_t depth) { return depth < TANK_NEAR_DEPTH && t->physics_on; }

int tank_draw_records(const sTank *t) {
  const bool local = tank_local_player(t);
  const sTankPart &fb = t->parts[TANK_PART_FBOTTOM];
  if (inside_view(t))
    return fb.shape ? fb.shape->face_count * mesh_records_per_face(&fb.position, fb.shape->radius, 0) : 0;
  const int32_t depth = tank_view_depth(t);
  if (depth < TANK_BEHIND_DEPTH) return 0;
  const sVector base{t->kv.world.base.x, t->kv.world.base.y, t->kv.world.base.z};
  const bool near = tank_drawn_near(t, depth);
  // Each mesh is tested against the view on its own: only the faces of a mesh that a plane cuts
  // count the records that plane adds.
  int records = 0;
  auto count = [&](const sShapeMesh *mesh, const sVector &centre, int64_t moved, int passes) {
    if (mesh && passes > 0)
      records += mesh->face_count * passes * records_per_face(mesh, centre, moved, t->ground_extra_valid);
  };
  if (t->shield_strength > 0) count(shield_mesh, base, 2 * 1200, 1);
  if (t->turbo_on || t->launch_speed) count(turbo_flame_mesh(), base, 2 * reach_of(t->turbo_offset), 1);
  if (!boosted(t)) count(t->shadow.mesh, t->shadow.position, 0, 1);
  if (!near) {
    count(t->distance_node.shape, t->parts[TANK_PART_BODY].position, 1350, 1);
    return records;
  }
  const int64_t recoil = 2 * std::abs(int64_t{t->recoil >> (t->recoil_shift + 1)} * t->recoil_mul);
  const sTankPart &tu = t->parts[TANK_PART_TURRET];
  for (int i = 0; i < TANK_PART_COUNT; i++) {
    const sTankPart &part = t->parts[i];
    if (i == TANK_PART_FBOTTOM) continue;
    const bool hit = !t->ufo_held && std::any_of(std::begin(part.hits), std::end(part.hits),
                                                 [](uint8_t h) { return h != 0; });
    // The body is in every octant's order twice; the aerial is drawn in four pieces above the
    // turret, each an aerial's length above the last.
    const int copies = i == TANK_PART_BODY ? 2 : i != TANK_PART_AERIAL ? 1 : local && !split_screen ? 4 : 0;
    if (i == TANK_PART_AERIAL)
      count(part.shape, tu.position, 2 * reach_of(part.node) + 8 * std::abs(int64_t{t->aerial_length}),
            copies * (1 + hit + local));
    else
      count(part.shape, part.position, recoil, copies * (1 + hit + local));
  }
  return records;
}

int tank_draw(uint32_t id, intptr_t, intptr_t) {
  sTank *t = tank_data(id);
  if (!t) return static_cast<int>(id);
  if (split_screen) tank_track_scroll(t);
  t->drawn_from_inside = 0;
  const sMatrix &om = t->kv.world.matrix;
  if (inside_view(t)) {
    if (t->ufo_held) set_mesh_blend(1);
    const sVector gp = t->phys_pos;
    mesh_depth_bias = t->kv.world.sort_pos - 100;
    set_group_depth(&gp);
    if (t->flagged_corners >= 2) set_mesh_darken();
    const sTankPart &fb = t->parts[TANK_PART_FBOTTOM];
    draw_part(fb.shape, fb.position, om);
    end_group_depth();
    const sTankPart &tu = t->parts[TANK_PART_TURRET];
    // The in-tank camera stands where the turret is (its node's place in the world).
    const uint32_t cam_id = viewport_cameras[t->player_index & 1];
    if (sWorldData *cam = cam_id ? world_data(cam_id) : nullptr) {
      cam->base.x = tu.position.x, cam->base.y = tu.position.y, cam->base.z = tu.position.z;
    }
    sVector o{0, 0, 5120 + 4 * std::min(t->recoil, 0)};
    fix_mat_mul_vec(&o, &o, &tu.matrix);
    const sVector p = add(o, tu.position);
    sSprite s = crosshair;
    s.x = p.x, s.y = p.y, s.z = p.z;
    draw_sprite3d(&s);
    t->drawn_from_inside = 1;
    return static_cast<int>(id);
  }
  const sVector &cam = view_camera_pos[0];
  const int32_t d = tank_view_depth(t);
  if (d < TANK_BEHIND_DEPTH) return static_cast<int>(id);
  bool effect = false;
  if (t->shield_strength > 0) draw_shield(t), effect = true;
  if (t->turbo_on || t->launch_speed) draw_turbo_flame(t);
  const int32_t depth = t->kv.world.sort_pos + t->crush_sort;
  if (tank_drawn_near(t, d)) {
    // The effects (sprites, and a course's beacon) may be left out as other sprites and shapes
    // are: the records held for this tank and those after it are not theirs.
    const int kept = mesh_shape_kept;
    mesh_keep_shapes(0);
    tank_effects_draw(t);
    mesh_keep_shapes(kept);
    if (!split_screen) tank_track_scroll(t);
    if (t->ground_extra_valid) {
      const sMeshPlane plane{t->ground_extra[0], t->ground_extra[1], t->ground_extra[2], t->ground_extra[3]};
      set_shadow_plane(&plane);
    }
    if (t->flagged_corners > 1) set_mesh_darken();
    if (t->ufo_held) set_mesh_blend(1), effect = true;
    sVector rel = camera_from(cam, t->phys_pos);
    fix_mat_tmul_vec(&rel, &rel, &om);
    const uint8_t *order = part_order[vector_octant(&rel)];
    const sTankPart &tu = t->parts[TANK_PART_TURRET];
    sVector tr = camera_from(cam, tu.position);
    fix_mat_tmul_vec(&tr, &tr, &tu.matrix);
    const int turret_octant = vector_octant(&tr);
    const bool gun_first = (turret_octant & 1) != 0;
    mesh_depth_bias = depth;
    set_group_depth(&t->phys_pos);
    sVector recoil{0, 0, (t->recoil >> (t->recoil_shift + 1)) * t->recoil_mul};
    fix_rotate_y(&recoil, &recoil, t->turret_angle);
    fix_mat_mul_vec(&recoil, &recoil, &om);
    const bool local = tank_local_player(t);
    const bool split = split_mode();
    for (int k = 0; k < 8; k++) {
      const int i = order[k];
      sTankPart &part = t->parts[i];
      if (!part.shape && i != TANK_PART_TURRET) continue;
      damage_overlays(t, part);
      switch (i) {
        case TANK_PART_BODY:
          if (local && !effect && !split) set_env_map(tv_camera_mode ? 2 : 1);
          draw_part(part.shape, add(part.position, recoil), part.matrix);
          break;
        case TANK_PART_TURRET: {
          sTankPart &gun = t->parts[TANK_PART_GUN];
          const bool env = local && !effect && turret_octant == 1;
          for (int n = 0; n < 2; n++) {
            const bool draw_gun = (n == 0) == gun_first;
            sTankPart &p = draw_gun ? gun : part;
            // Every mesh drawn consumes the overlays: the turret sets its own again after the gun.
            if (draw_gun)
              mesh_overlay_mask = 0;
            else
              damage_overlays(t, part);
            if (env) set_env_map(tv_camera_mode ? 2 : 1);
            draw_part(p.shape, p.position, p.matrix);
          }
          break;
        }
        case TANK_PART_LTRACK:
        case TANK_PART_RTRACK: {
          sMatrix m = part.matrix;
          if (boosted(t)) {
            m = om;
            fix_mat_rotate_z(&m, i == TANK_PART_LTRACK ? -16380 : 16380);
          } else if (t->warp_ms != 0) {
            fix_mat_rotate_y(&m, clamp32((t->local_velocity.x >> 11) * (t->warp_ms >> 8), -6370, 6370));
          }
          draw_part(part.shape, part.position, m);
          break;
        }
        case TANK_PART_UNDER: draw_part(part.shape, add(part.position, recoil), part.matrix); break;
        case TANK_PART_END:
          if (local) set_env_map(tv_camera_mode ? 2 : 1);
          draw_part(part.shape, add(part.position, recoil), part.matrix);
          break;
        case TANK_PART_AERIAL: {
          if (!local || split_screen) break;
          sVector base;
          fix_mat_mul_vec(&part.node, &base, &tu.matrix);
          base = add(base, tu.position);
          sMatrix m = t->parts[TANK_PART_BODY].matrix;
          int32_t pitch = t->turret_spring[0], roll = t->turret_spring[2];
          for (int seg = 0; seg < 4; seg++) {
            fix_mat_rotate_x(&m, pitch);
            fix_mat_rotate_z(&m, roll);
            draw_mesh(part.shape, &base, &m);
            sVector up{0, t->aerial_length, 0};
            fix_mat_mul_vec(&up, &up, &m);
            base = add(base, up);
            pitch = pitch * 900 / 1024, roll = roll * 900 / 1024;
          }
          break;
        }
        default: draw_part(part.shape, part.position, part.matrix); break;
      }
    }
    mesh_overlay_mask = 0;
    end_group_depth();
    if (!boosted(t)) {
      const sVector sp = t->phys_pos;
      mesh_depth_bias = t->kv.world.sort_pos + 6;
      set_group_depth(&sp);
      // Over water the shadow is cut by the same plane as the tank (the group's end cleared it).
      if (t->ground_extra_valid) {
        const sMeshPlane plane{t->ground_extra[0], t->ground_extra[1], t->ground_extra[2],
                               t->ground_extra[3]};
        set_shadow_plane(&plane);
      }
      draw_shadow(t);
      end_group_depth();
    }
    glows(t, depth - 20);
    return static_cast<int>(id);
  }
  if (t->distance_node.shape) {
    const sTankPart &b = t->parts[TANK_PART_BODY];
    const sVector at{b.position.x, wrap::sub(b.position.y, 1350), b.position.z};
    if (t->flagged_corners > 1) set_mesh_darken();
    if (t->ufo_held) set_mesh_blend(1);
    draw_mesh(t->distance_node.shape, &at, &om);
  }
  glows(t, depth - 30);
  draw_shadow(t);
  pickup_fx_create(t);
  return static_cast<int>(id);
}

// Tank collisions: the bounce off a contact normal and the tank-against-tank pass.
#include <algorithm>

#include "game/kvworld.h"
#include "game/session.h"
#include "game/trackobj/obstacle.h"
#include "game/waypoint.h"
#include "graphics/shape.h"
#include "tanks/tank_internal.h"
#include "tanks/weapons/sparks.h"

// Set only in network mode by tank_collide_tanks, and only when a contact is found: the other tank
// and its flat velocity as they were before any push or impulse from this pass.
sTank *tank_net_other = nullptr;
int32_t tank_net_other_vx = 0, tank_net_other_vz = 0;

namespace {

// Indexed by tank_face: 0 is -x, 1 is +x, 2 is +z, 3 is -z, each 1024 long along its axis.
// tank_overlap_push and tank_collide_tanks turn the chosen one into world space with the tank's
// matrix.
const sVector face_normals[4] = {{-1024, 0, 0}, {1024, 0, 0}, {0, 0, 1024}, {0, 0, -1024}};

// A tank's position for the tank-to-tank pass (its physics position).
const sVector &pos(const sTank *t) { return t->phys_pos; }

// Takes the wrapped offset from the tank's physics position, then applies fix_mat_tmul_vec with
// the world matrix. find_tank_contact uses fix_mat_mul_vec with the same matrix to carry hits and
// normals back out.
void to_frame(const sTank *t, const sVector *world, sVector *out) {
  sVector d{wrap::sub(world->x, pos(t).x), wrap::sub(world->y, pos(t).y), wrap::sub(world->z, pos(t).z)};
  fix_mat_tmul_vec(&d, out, &t->kv.world.matrix);
}

// Tests only x and z, with strict bounds, so height is ignored and a corner exactly on an edge
// counts as outside.
bool corner_inside(const sTank *a, const sVector *world) {
  sVector p;
  to_frame(a, world, &p);
  return a->bounds_min.x < p.x && p.x < a->bounds_max.x && a->bounds_min.z < p.z && p.z < a->bounds_max.z;
}

// Cheap flat length: sum of the axes minus half the smaller. For (3000, 4000) it gives 7000 - 1500
// = 5500, against a true 5000; for (1000, 0) it is exact.
int32_t flat_speed(const sTank *t) {
  const int32_t x = iabs(t->kv.velocity.x), z = iabs(t->kv.velocity.z);
  return x + z - std::min(x, z) / 2;
}

}  // namespace

// Picks the dominant axis of d. Ties go to z, and a zero z then gives 3, so (0,0,0) maps to face
// 3.
int tank_face(const sVector *d) {
  if (iabs(d->x) > iabs(d->z)) return d->x < 0 ? 0 : 1;
  return d->z <= 0 ? 3 : 2;
}

// Speed a and the reversed flat direction d give c, the cosine of d against the flattened normal.
// Only when c > 0 (moving into the surface) is d mirrored about n, giving r = 2cn - d. The z part
// of r, in the frame turned to the normal's heading, is scaled by restitution or cut to an eighth.
// r is then rescaled by a and by retention, or else by m/1024 (900 gives about 0.88). The unused
// first argument is ignored. Returns c, which is unclamped when not positive.
int32_t bounce_velocity(sTank *, sVector *v, const int32_t normal[3], const sMulShf *restitution,
                        const sMulShf *retention, int player) {
  sVector n{normal[0], 0, normal[2]};
  fix_normalise(&n);
  const int32_t a = wrap::shr_trunc(waypoint_approx_length(v), 12);
  sVector d{-v->x, 0, -v->z};
  fix_normalise(&d);
  int32_t c = wrap::add(wrap::shr_trunc(wrap::mul(d.x, n.x), 12), wrap::shr_trunc(wrap::mul(d.z, n.z), 12));
  if (c > 0) {
    c = std::min(c, FIX_ONE);
    sVector r{wrap::sub(wrap::shr_trunc(wrap::mul(2 * c, n.x), 12), d.x), 0,
              wrap::sub(wrap::shr_trunc(wrap::mul(2 * c, n.z), 12), d.z)};
    sAngles h{};
    fix_vec_to_angles(&n, &h);
    fix_rotate_y(&r, &r, -h.y);
    r.z = restitution ? pair_scale(r.z, *restitution) : wrap::sar(r.z, 3);
    fix_rotate_y(&r, &r, h.y);
    if (retention) {
      v->x = pair_scale(wrap::mul(a, r.x), *retention);
      v->z = pair_scale(wrap::mul(a, r.z), *retention);
    } else {
      const int32_t m = network_mode() ? 870 : player ? 930 : 900;
      v->x = wrap::shr_trunc(wrap::mul(wrap::mul(a, r.x), m), 10);
      v->z = wrap::shr_trunc(wrap::mul(wrap::mul(a, r.z), m), 10);
    }
  }
  // Runs even when c <= 0, so a tank sliding along or resting against the surface is still nudged
  // out by 4 times the normal.
  v->x = wrap::add(v->x, n.x * 4);
  v->z = wrap::add(v->z, n.z * 4);
  return c;
}

// Tests the segment from the physics position to one more step along its last movement. For
// example, pos 100 and prev 90 give to = 110.
void tank_collide_tanks(sTank *t, uint32_t) {
  const sVector to{wrap::sub(wrap::mul(2, t->phys_pos.x), t->prev_phys_pos.x),
                   wrap::sub(wrap::mul(2, t->phys_pos.y), t->prev_phys_pos.y),
                   wrap::sub(wrap::mul(2, t->phys_pos.z), t->prev_phys_pos.z)};
  sVector point{}, normal{};
  sTank *other = nullptr;
  // With no contact the function leaves without raising contact_meter.
  if (!find_tank_contact(t, &t->phys_pos, &to, &point, &normal, &other) || !other) return;
  const sVector rel{other->kv.velocity.x - t->kv.velocity.x, 0, other->kv.velocity.z - t->kv.velocity.z};
  if (network_mode()) {
    tank_net_other = other;
    tank_net_other_vx = other->kv.velocity.x;
    tank_net_other_vz = other->kv.velocity.z;
  }
  // The relative flat speed decides how hard an overlap push is. The face impulse runs only when
  // no corners overlap and the pair is still closing.
  if (!tank_overlap_push(t, other, waypoint_approx_length(&rel)) && tanks_approaching(t, other)) {
    sVector d;
    // The face of the other tank that points toward t supplies the normal for the impulse.
    to_frame(other, &t->phys_pos, &d);
    fix_normalise(&d);
    sVector n = face_normals[tank_face(&d)];
    fix_mat_mul_vec(&n, &n, &other->kv.world.matrix);
    const sVector vb = other->kv.velocity;
    tank_tank_impulse(t, other, &n, &vb);
  }
  t->contact_meter = wrap::add(t->contact_meter, 4 * tank_dt());
}

// Returns 0 for no contact and 2 for an overlap or a result of 2 from segment_box_intersect; both
// set only *other. It returns 1 for a face hit, with point and normal in world space. Tanks are
// tried in slot order and the first hit wins. They are skipped when they have flag bit 0 set (see
// tank_set_collidable), have not stepped, or lie outside a square of half-side r. With no mesh r
// is 0, so every tank is skipped.
int find_tank_contact(sTank *t, const sVector *from, const sVector *to, sVector *point, sVector *normal,
                      sTank **other) {
  if (!t->physics_on) return 0;
  const sShapeMesh *mesh = t->kv.world.mesh;
  const int32_t r = mesh ? mesh->radius * 64 : 0;
  for (int slot = 0; slot < RACE_TANK_SLOTS; slot++) {
    if (slot == t->race_slot || !race_tanks[slot]) continue;
    sTank *o = tank_data(race_tanks[slot]);
    if (!o || o == t || (o->flags & 1) || !o->stepped) continue;
    if (wrap::abs(wrap::sub(o->phys_pos.x, from->x)) >= r ||
        wrap::abs(wrap::sub(o->phys_pos.z, from->z)) >= r)
      continue;
    if (tanks_overlap(t, o)) {
      *other = o;
      return 2;
    }
    sVector f, e, hit{}, n{};
    to_frame(o, from, &f);
    to_frame(o, to, &e);
    const int res = segment_box_intersect(&f, &e, &o->kv.box_min, &o->kv.box_max, &hit, &n);
    if (res == 2) {
      *other = o;
      return 2;
    }
    if (res == 1) {
      fix_mat_mul_vec(&n, &n, &o->kv.world.matrix);
      sVector dir{wrap::sub(to->x, from->x), wrap::sub(to->y, from->y), wrap::sub(to->z, from->z)};
      fix_normalise(&dir);
      // A hit counts only if the face normal opposes the motion. A segment leaving a face, or
      // grazing along it, falls through to the next tank.
      if (wrap::dot(n.x, n.y, n.z, dir.x, dir.y, dir.z) < 0) {
        fix_mat_mul_vec(&hit, point, &o->kv.world.matrix);
        *point = {wrap::add(point->x, o->phys_pos.x), wrap::add(point->y, o->phys_pos.y),
                  wrap::add(point->z, o->phys_pos.z)};
        *normal = n;
        *other = o;
        return 1;
      }
    }
  }
  return 0;
}

// Checks both ways, because a small tank can sit across the other's edge with none of the bigger
// tank's corners inside it.
int tanks_overlap(const sTank *a, const sTank *b) {
  for (const sTrackCorner &c : b->corners)
    if (corner_inside(a, &c.world)) return 1;
  for (const sTrackCorner &c : a->corners)
    if (corner_inside(b, &c.world)) return 1;
  return 0;
}

int tanks_approaching(const sTank *a, const sTank *b) {
  const int32_t dt = tank_dt();
  // Positions and their differences wrap in 32 bits like the contact tests above, so a pair
  // straddling the ends of the range is as near as it is anywhere else.
  auto ahead = [dt](const sTank *t) {
    return vec_wrap_add(t->phys_pos, {wrap::sar(wrap::mul(t->kv.velocity.x, dt), 14),
                                      wrap::sar(wrap::mul(t->kv.velocity.y, dt), 14),
                                      wrap::sar(wrap::mul(t->kv.velocity.z, dt), 14)});
  };
  auto len2 = [](const sVector &p, const sVector &q) {
    const sVector d = vec_wrap_sub(p, q);
    const auto sq = [](int32_t v) { return static_cast<uint64_t>(int64_t{v} * v); };
    return sq(d.x) + sq(d.y) + sq(d.z);  // at most 3 * 2^62: fits
  };
  // Strict less-than: two tanks moving with the same velocity keep their distance and count as not
  // approaching.
  return len2(ahead(a), ahead(b)) < len2(a->phys_pos, b->phys_pos);
}

// Returns 0 only when no corner of either tank lies inside the other. Otherwise it pushes them
// apart and returns 1. Sparks come only from a's own corners: 3 for corners 0 and 1, 4 for corners
// 2 and 3. Each normal points from its tank toward the other, so subtracting it pushes that tank
// away.
int tank_overlap_push(sTank *a, sTank *b, int32_t s) {
  int count = 0;
  for (const sTrackCorner &c : b->corners)
    if (corner_inside(a, &c.world)) count++;
  const bool sparks = tank_local_player(a) && !network_mode();
  for (int i = 0; i < 4; i++)
    if (corner_inside(b, &a->corners[i].world)) {
      count++;
      if (sparks) emit_sparks(a, &a->corners[i], i < 2 ? 3 : 4);
    }
  if (!count) return 0;
  sVector dab, dba;
  to_frame(a, &b->phys_pos, &dab);
  to_frame(b, &a->phys_pos, &dba);
  const int fa = tank_face(&dab), fb = tank_face(&dba);
  sVector na = face_normals[fa], nb = face_normals[fb];
  fix_mat_mul_vec(&na, &na, &a->kv.world.matrix);
  fix_mat_mul_vec(&nb, &nb, &b->kv.world.matrix);
  // Hard contact. If either facing side is front or rear (2 or 3), a and b exchange an impulse
  // along b's face normal. A side-on pair gets 50 times each normal instead, in one step. No
  // scrape damage is given on this branch.
  if (s > 449999) {
    if (fa >= 2 || fb >= 2) {
      if (tanks_approaching(a, b)) {
        const sVector vb = b->kv.velocity;
        tank_tank_impulse(a, b, &nb, &vb);
      }
    } else if (tanks_approaching(a, b)) {
      a->kv.velocity.x -= na.x * 50, a->kv.velocity.z -= na.z * 50;
      b->kv.velocity.x -= nb.x * 50, b->kv.velocity.z -= nb.z * 50;
    }
    return 1;
  }
  na = {na.x * 10, 0, na.z * 10};
  nb = {nb.x * 10, 0, nb.z * 10};
  // Soft contact: push in steps of 10 times the normals until the combined flat speed has risen by
  // 20000 or the pair stops closing.
  const int32_t limit = flat_speed(a) + flat_speed(b) + 20000;
  // Each push raises the combined speed, so the loop ends; the bound only guards odd normals.
  for (int guard = 0; guard < 100000; guard++) {
    a->kv.velocity.x -= na.x, a->kv.velocity.z -= na.z;
    b->kv.velocity.x -= nb.x, b->kv.velocity.z -= nb.z;
    if (flat_speed(a) + flat_speed(b) >= limit || !tanks_approaching(a, b)) break;
  }
  // Only speeds between 250001 and 449999 reach this point and leave scrape damage, and only on
  // front or rear faces. For example, s = 300000 scrapes and s = 500000 does not.
  if (s > 250000) {
    if (fa >= 2) tank_scrape_hit(a, fa, &b->phys_pos);
    if (fb >= 2) tank_scrape_hit(b, fb, &a->phys_pos);
  }
  return 1;
}

// Works in a's frame. c is the cosine between the flattened normal and the relative velocity (b's
// velocity less a's local_velocity, each divided by 16 first). f is that velocity's length shifted
// down by 12. Whatever c is, a gains velocity and b loses it. The result is c, clamped only above.
int32_t tank_tank_impulse(sTank *a, sTank *b, const sVector *n, const sVector *vb) {
  const sMatrix &m = a->kv.world.matrix;
  sVector nl;
  fix_mat_tmul_vec(n, &nl, &m);
  nl.y = 0;
  fix_normalise(&nl);
  sVector vbl;
  fix_mat_tmul_vec(vb, &vbl, &m);
  sVector rel{wrap::sub(vbl.x / 16, a->local_velocity.x / 16), 0,
              wrap::sub(vbl.z / 16, a->local_velocity.z / 16)};
  int32_t f = waypoint_approx_length(&rel) >> 12;
  fix_normalise(&rel);
  int32_t c = wrap::add(wrap::sar(wrap::mul(nl.x, rel.x), 12), wrap::sar(wrap::mul(nl.z, rel.z), 12));
  // At or below 2048 the pair exchange a quarter of the normal, times 4, in world space, and f
  // plays no part.
  if (c <= 2048) {
    // Glancing: equal and opposite small pushes.
    sVector p{nl.x >> 2, 0, nl.z >> 2};
    fix_mat_mul_vec(&p, &p, &m);
    a->kv.velocity.x += p.x * 4, a->kv.velocity.z += p.z * 4;
    b->kv.velocity.x -= p.x * 4, b->kv.velocity.z -= p.z * 4;
    return c;
  }
  c = std::min(c, FIX_ONE);
  const sVector d{wrap::sub(wrap::sar(wrap::mul(2 * c, nl.x), 12), rel.x), 0,
                  wrap::sub(wrap::sar(wrap::mul(2 * c, nl.z), 12), rel.z)};
  sVector da{a->kv.velocity.x, 0, a->kv.velocity.z}, db{b->kv.velocity.x, 0, b->kv.velocity.z};
  fix_normalise(&da);
  fix_normalise(&db);
  const int32_t dot = wrap::add(wrap::mul(da.x, db.x), wrap::mul(da.z, db.z));
  bool strong = false;
  sVector tv;
  // While the product of the two flat headings stays at or above -12146421, f is capped at 3 (so 8
  // becomes 3). Below it, f stays uncapped and tv is never renormalised.
  if (dot < -12146421) {
    tv = {wrap::sar(wrap::mul(wrap::mul(f, d.x), 600), 10), 0,
          wrap::sar(wrap::mul(wrap::mul(f, d.z), 600), 10)};
  } else {
    f = std::min(f, 3);
    tv = {wrap::sar(wrap::mul(wrap::mul(f, d.x), 600), 10), 0,
          wrap::sar(wrap::mul(wrap::mul(f, d.z), 600), 10)};
  }
  // b takes t as computed in a's frame, before any normalising: neither turned nor scaled.
  const sVector t_in_a = tv;
  // A large capped result is cut to a fixed length, scaled by 17/10, and then damped. Afterwards
  // all four flat components are moved toward zero by 1000.
  if (!(dot < -12146421) && waypoint_approx_length(&tv) > 7000) {
    fix_normalise(&tv);
    tv = {tv.x * 17 / 10, 0, tv.z * 17 / 10};
    strong = true;
  }
  sVector tw;
  fix_mat_mul_vec(&tv, &tw, &m);
  // a gets tv turned to world and multiplied by 16. b loses t_in_a unturned and unscaled.
  a->kv.velocity.x += tw.x * 16, a->kv.velocity.z += tw.z * 16;
  b->kv.velocity.x -= t_in_a.x, b->kv.velocity.z -= t_in_a.z;
  if (strong) {
    for (int32_t *v : {&a->kv.velocity.x, &a->kv.velocity.z, &b->kv.velocity.x, &b->kv.velocity.z})
      *v = wrap::toward_zero(*v, 1000);
  }
  return c;
}

void tank_scrape_hit(sTank *t, int face, const sVector *point) {
  // Face argument 2 (front) counts on body face 5, 3 (rear) on face 6.
  const int index = face == 2 ? 4 : 5;
  uint8_t &n = t->parts[TANK_PART_BODY].hits[index];
  // The count stops at 10. Any face other than 2 counts on index 5, and only the local player's
  // tank is dented.
  if (n < 10) n++;
  if (tank_local_player(t)) tank_dent_body(t, point);
}

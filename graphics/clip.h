// Polygon clipping: one triangular face at a time is clipped against the near distance, an
// optional mesh clip plane and the four side planes of the view, and what is left is emitted as
// a fan of triangle records into a depth bucket. Used by the mesh renderer and the particles.
#pragma once
#include <cstdint>

#include "core/fix.h"
#include "graphics/mesh.h"

// A vertex while clipping: camera-space position (12 fraction bits), screen position in quarter
// pixels, outcode (OUT_* bits) and texture coordinates (0-65535 across the texture).
struct sClipVertex {
  sVector cam;
  int32_t sx, sy;
  uint32_t outcode;
  int32_t u, v;
};

// A clipped polygon grows by at most one vertex per plane: 3 + near + clip plane + 2 + 2.
constexpr int CLIP_MAX_VERTICES = 9;

// The blend kind (0..4) that clip_face and clip_line give faces and lines without the is-object
// flag; the particle renderer sets it while particles, streaks and rain are drawn, else 0.
extern int particle_blend_kind;

// Clips and emits one face. The corners' projected vertices and outcodes are taken from the
// working arrays (mesh_vertex, mesh_outcode) by the face's vertex indices; is_object is 1 for
// draw_mesh (mesh blend and darken apply), 0 for scenery nodes and particles.
void clip_face(const sVector *c0, const sVector *c1, const sVector *c2, const sMeshFace *face,
               uint16_t colour, int bucket, int is_object);
// The same with the mesh clip plane (camera-relative) as one more stage after the near stage.
void clip_face_plane(const sVector *c0, const sVector *c1, const sVector *c2, const sMeshFace *face,
                     uint16_t colour, int bucket, int is_object, const sMeshPlane *plane);

// Edge clips; each returns 0 (nothing of the edge is left), 1 (nothing clipped, or the start
// replaced) or 2 (the end replaced). clip_edge_sides and clip_edge_top_bottom can replace both
// ends in one call.
int clip_edge_near(sClipVertex *start, sClipVertex *end);
int clip_edge_sides(sClipVertex *start, sClipVertex *end);
int clip_edge_top_bottom(sClipVertex *start, sClipVertex *end);
// Where an edge crosses the plane, 0-4096 from the start; 4096 when both ends lie on it.
int32_t plane_cut_fraction(const sClipVertex *start, const sClipVertex *end, const sMeshPlane *plane);

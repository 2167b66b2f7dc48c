// Private to the mesh renderer and the clipper: 32-bit wrapping arithmetic, the per-mesh state
// behind the setters, and the vertex colouring shared by direct and clipped emission.
#pragma once
#include <cstdint>

#include "core/base/wrap.h"
#include "graphics/drv.h"
#include "graphics/mesh.h"

namespace meshw {

// The renderer's integer maths wraps as the game's always has.
using namespace wrap;

}  // namespace meshw

// The blend settings that emission applies (setting 1..4 = blend type + 1; 0 none).
struct sMeshState {
  int darken;                // halve the colours of the next mesh
  int clip_on;               // a clip plane is set
  sMeshPlane clip_plane;     // world-axis plane of set_shadow_plane
  int blend;                 // blend setting: type + 1, 0 none
  int env_mode;              // 0 off, 1 object axes, 2 camera axes
  int group_active;          // set_group_depth in force
  int group_bucket;          // its bucket
  int mesh_bucket;           // bucket of the mesh being drawn
  const uint8_t *face_list;  // face-order list of the object mesh being drawn
  const sShapeMesh *node;    // scenery node being drawn (null for draw_mesh)
  sVector node_pos;          // its position (renderer units)
  int cloud_pass;            // the node receives the cloud-shadow pass
  int32_t effective_far;     // world units
};
extern sMeshState mesh_state;

// The waiting of the shapes that may be left out (mesh_start_waiting): draw_mesh hands such a
// shape, culled, with its camera depth (world units) and bucket, to mesh_add_waiting_shape instead
// of drawing it.
extern int mesh_waiting_on;  // 1 from mesh_start_waiting to mesh_shapes_draw_waiting
void mesh_add_waiting_shape(sShapeMesh *mesh, const sVector *position, const sMatrix *matrix, int32_t depth,
                            int bucket);
// While set, poly_link links every record after this mark instead of its bucket's sentinel: a
// waiting shape is drawn into its own place.
extern sPolyRecord *poly_link_place;

constexpr uint32_t SPECULAR_BLACK = 0xFF000000u;  // gfx_black as a specular word

// Corner colour of a face colour word: untextured channels c5 x 8 with vertex mode 8; textured
// (15, 15, 15) white, else c5 x 16 at most 255 with vertex mode 2. The clipper's form differs
// only in that a textured channel of 15 or more gives 255.
void mesh_face_colour(sVertex *vertex, uint16_t colour, int textured, int clipped);
// Applies a blend setting 1..4 to a record's corners; the record's blend kind.
uint16_t mesh_apply_blend(sVertex *corners, int count, int setting);
// Halves the three colour channels.
void mesh_darken(sVertex *corners, int count);
// The surface of a texture (null for none).
sSurface *mesh_texture_surface(const sTexture *texture);

// Passes of a clipped face: the face's own colours, or the highlight's grey with the blob's
// additive blend.
constexpr int CLIP_PASS_MAIN = 0;
constexpr int CLIP_PASS_HIGHLIGHT = 1;
// The clipper behind clip_face and clip_face_plane, with the texture coordinates (bytes per
// corner), texture and pass given apart from the face (whose vertex indices it uses); plane may
// be null.
void clip_face_core(const sVector *const corners[3], const sMeshFace *face, const uint8_t *uv,
                    uint16_t colour, sTexture *texture, int bucket, int is_object, const sMeshPlane *plane,
                    int pass);

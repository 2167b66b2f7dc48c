// The mesh renderer and the depth-sorted polygon buffer: shape meshes and the level's scenery
// nodes are culled, transformed, coloured and fogged, and their faces stored as polygon records
// in fixed buffers, each linked into one of 998 depth buckets; the frame renderer flushes the
// buckets far to near through drv_draw_polygon. Sprites, particles and streaks use the buffers.
#pragma once
#include <cstdint>

#include "core/fix.h"
#include "graphics/drv.h"

struct sShapeMesh;
struct sTexture;

// ---- the shared face record ------------------------------------------------------------------
// One triangle of a shape mesh or of a scenery node (24 bytes, the layout of the files). The
// last field holds, in a file, the offset of the texture's name; once the mesh is relocated it
// holds the face's texture index (mesh_texture_index), 0 for an untextured face, because a
// 64-bit texture address does not fit the 32-bit field.
struct sMeshFace {
  int16_t normal[3];  // face normal in 4.12, mesh axes
  uint16_t colour;    // red bits 1-5, green 6-10, blue 11-15; textured (15, 15, 15) = white
  uint8_t vertex[3];  // corner vertex indices, in order
  uint8_t overlay;    // damage-overlay region bit (0x01..0x20), 0 none
  uint8_t uv[6];      // u, v of each corner, 0-255 across the texture
  uint16_t flags;     // FACE_* bits
  uint32_t texture;   // relocated: texture index (0 untextured); in the file: name offset
};
static_assert(sizeof(sMeshFace) == 24, "sMeshFace is the 24-byte face of the files");

// Face flag bits.
constexpr uint16_t FACE_DOUBLE_SIDED = 0x0001;    // no back-face test
constexpr uint16_t FACE_BILLBOARD_MASK = 0x001E;  // bits 1-4: billboard step k (1..15)
constexpr int FACE_BILLBOARD_SHIFT = 1;
constexpr uint16_t FACE_BILLBOARD_FLIP = 0x0020;  // third corner on the (-dx, -dz) side
constexpr uint16_t FACE_HIDDEN = 0x0040;          // never drawn
constexpr uint16_t FACE_GROUND_A = 0x0100;        // ground property read by the ground queries
constexpr uint16_t FACE_BIAS_MASK = 0x0E00;       // bits 9-11: scenery depth-bias amount 0..7
constexpr int FACE_BIAS_SHIFT = 9;
constexpr uint16_t FACE_BIAS_ADD = 0x1000;  // bit 12: the bias is added (else subtracted)
constexpr uint16_t FACE_GROUND_B = 0x2000;  // ground property read by the ground queries

// Colour channels of a face colour word (5 bits each).
inline int face_red(uint16_t c) { return (c >> 1) & 31; }
inline int face_green(uint16_t c) { return (c >> 6) & 31; }
inline int face_blue(uint16_t c) { return (c >> 11) & 31; }
inline uint16_t face_colour(int r, int g, int b) {
  return static_cast<uint16_t>((r & 31) << 1 | (g & 31) << 6 | (b & 31) << 11);
}

// Texture indices of relocated faces. Index 0 is "untextured"; registering the same texture
// again gives the same index. A face's texture is looked up through its index when drawn.
uint32_t mesh_texture_index(sTexture *texture);
// The texture of an index (null for 0 or an index never handed out).
sTexture *mesh_texture_at(uint32_t index);
inline sTexture *mesh_face_texture(const sMeshFace *face) { return mesh_texture_at(face->texture); }

// ---- polygon records and the depth chain ------------------------------------------------------
constexpr uint32_t POLY_SENTINEL = 0;
constexpr uint32_t POLY_TRIANGLE = 1;
constexpr uint32_t POLY_QUAD = 2;
constexpr uint32_t POLY_LINE = 3;
constexpr uint32_t POLY_MARK = 4;  // a waiting shape's place in its bucket; never drawn

constexpr int POLYGON_BUFFER_SIZE = 5000;  // triangle records per frame
constexpr int QUAD_BUFFER_SIZE = 400;      // quad records per frame
constexpr int LINE_BUFFER_SIZE = 400;      // line records per frame
constexpr int DEPTH_CHAIN_SIZE = 1000;     // sentinels 0..999; buckets are 1..998
constexpr int DEPTH_BUCKET_FAR = 1;        // the farthest bucket (drawn first)
constexpr int DEPTH_BUCKET_NEAR = 998;     // the nearest bucket
constexpr int DEPTH_LAST = 999;            // the last sentinel: things drawn after everything

// The head of every record and of the depth-chain sentinels.
struct sPolyRecord {
  sPolyRecord *next;  // next node of the depth chain
  uint32_t type;      // POLY_*
};
struct sPolyTriangle {
  sPolyRecord head;
  sVertex vertices[3];
  sSurface *texture;  // null: untextured
  uint16_t blend;     // 0 none, 1 translucent, 2 additive, 3 second translucent kind
};
struct sPolyQuad {
  sPolyRecord head;
  sVertex vertices[4];
  sSurface *texture;
  uint16_t blend;
};
struct sPolyLine {
  sPolyRecord head;
  sVertex vertices[2];
  uint16_t blend;
};

// ---- polygon buffer state ---------------------------------------------------------------------
extern sPolyTriangle polygon_buffer[POLYGON_BUFFER_SIZE];
extern sPolyQuad quad_buffer[QUAD_BUFFER_SIZE];
extern sPolyLine line_buffer[LINE_BUFFER_SIZE];
extern int polygon_count, quad_count, line_count;  // records used this frame
extern sPolyRecord depth_chain[DEPTH_CHAIN_SIZE];

// The bucket of a depth value: 999 - clamp(value, 1, 998).
inline int depth_bucket(int32_t depth_value) {
  if (depth_value < 1) depth_value = 1;
  if (depth_value > 998) depth_value = 998;
  return 999 - depth_value;
}
// Takes count consecutive triangle slots (a main record and the extra passes that follow it), or
// none (null; the records are counted in polygon_refused) when the used count would reach
// polygon_limit (5000, less while room is held for the kept shapes still to come); checked
// before anything is written. A caller that gets none leaves its face out: a frame never ends
// the game.
sPolyTriangle *poly_take_triangles(int count);
extern int polygon_limit;    // the used count that triangle records never reach
extern int polygon_refused;  // records refused this frame: what the frame lacked
// The next free quad or line slot, or null when the 400 of this frame are used (the record is
// then dropped: snow and particles together can exceed the buffer in normal play).
sPolyQuad *poly_take_quad();
sPolyLine *poly_take_line();
// Links a filled record directly after the sentinel of the bucket (0..999), so that records of
// one bucket are drawn in reverse order of insertion.
void poly_link(sPolyRecord *record, int bucket);

// Empties the three buffers and relinks the 1000 sentinels; no take refused yet.
void reset_depth_buckets();
// Draws every record far to near through the driver.
void flush_depth_buckets();

// ---- per-mesh settings (consumed by the next draw_mesh) ---------------------------------------
// A plane a·x + b·y + c·z + d (the normal in 4.12); points with a value of 0 or more are kept.
struct sMeshPlane {
  int32_t a, b, c, d;
};
extern int32_t mesh_depth_bias;             // signed bucket bias (the object's sort position)
extern uint32_t mesh_overlay_mask;          // damage-overlay regions drawn (six bits)
extern sTexture *mesh_overlay_textures[6];  // texture per overlay region
extern sTexture *cloud_texture;             // "cloudy", set by course loading
extern sTexture *blob_texture;              // "blob", set by course loading
// Cloud-shadow offsets of the scenery node being drawn (read by project_texture_uv).
extern sVector mesh_cloud_offset;

void set_mesh_darken();
// Clip plane: world-axis normal in 4.12, d in renderer units; a null plane clears it.
void set_shadow_plane(const sMeshPlane *plane);
// Blend type 0..3 (0 translucent, 1 additive, 2 second translucent kind, 3 additive at 64).
void set_mesh_blend(int32_t type);
// 0 off, 1 highlight in object axes, 2 in camera axes.
void set_env_map(int32_t mode);
// Every mesh until end_group_depth uses the bucket of the world position.
void set_group_depth(const sVector *position);
void end_group_depth();

// ---- shapes that may be left out -------------------------------------------------------------
// Many shapes in view (the mines of several machines) can ask for more triangle records than a
// frame has. From mesh_start_waiting to mesh_shapes_draw_waiting, draw_mesh of a shape that may
// be left out (while mesh_shape_kept is 0) culls it, marks its place in its bucket and lets it
// wait; mesh_shapes_draw_waiting then draws the waiting shapes nearest first, each into its own
// place (so the buckets hold every record in the order the shapes came), until one does not fit:
// it and every farther one are left out of the frame whole. Shapes drawn while mesh_shape_kept is
// set (the course, the tanks) are drawn at once and never left out; the buckets are drawn far to
// near, so the order is settled before anything is drawn. Meanwhile whatever else is drawn at
// once (sprites, particles) leaves mesh_records_held records free: what the kept shapes still to
// come can take.
constexpr int MESH_WAITING_MAX = 2048;    // shapes that wait in one frame; any more are left out
extern int mesh_shape_kept;               // 1: the shapes drawn now are never left out
extern int mesh_records_held;             // records held for the kept shapes still to come
extern int mesh_waiting_shapes_drawn;     // waiting shapes drawn in the last frame
extern int mesh_shapes_left_out;          // shapes left out of the last frame
extern int32_t mesh_left_out_depth;       // camera depth (world units) of the nearest left out
extern int32_t mesh_waiting_drawn_depth;  // camera depth of the farthest waiting shape drawn
// Starts a frame's waiting (the shapes drawn next are not kept); nothing is held yet.
void mesh_start_waiting();
// Triangle records for what may always be left out (a sprite's fan), as poly_take_triangles: never
// those held for the kept shapes still to come, also while a kept object draws.
sPolyTriangle *poly_take_spare_triangles(int count);
// Whether the shapes drawn next are kept; outside the waiting they always are.
void mesh_keep_shapes(int kept);
// The records the kept shapes still to come can take (0 to 5000): while shapes wait, what is not
// kept takes none of them.
void mesh_hold_records(int records);
// Draws the waiting shapes, nearest first, while the records last; the waiting ends and nothing
// is held any more.
void mesh_shapes_draw_waiting();

// ---- drawing ----------------------------------------------------------------------------------
// Draws a shape mesh at a world position with the object matrix; 0.
int draw_mesh(sShapeMesh *mesh, const sVector *position, const sMatrix *matrix);
// The triangle records each face pass of a shape can take that reaches `reach` renderer units
// around a world position, by draw_mesh's own view tests in view 0: 0 when it cannot be seen, else
// 1, and one more for each plane that can cut its faces (the clip plane, the view's side planes
// and near distance that it reaches): a plane adds at most one corner to a face's fan.
int mesh_records_per_face(const sVector *position, int32_t reach, int clip_plane);
// Draws the level's chain of scenery nodes (null: none).
void draw_scenery_shapes(sShapeMesh *first);
// Emission of a mesh already placed in the matrix stack (is_object 1 for draw_mesh, 0 for
// scenery nodes); the clipped form outcodes each vertex and sends crossing faces to clip_face.
void emit_mesh(sShapeMesh *mesh, int is_object);
void emit_mesh_clipped(sShapeMesh *mesh, int is_object);
// Every face through the clip plane (camera-relative {a, b, c, d}).
void draw_mesh_shadow(sShapeMesh *mesh, const sMeshPlane *plane);

// Writes the fog factor of a vertex (depth in world units) into its specular alpha.
void vertex_fog(sVertex *vertex);
// 11 for a surface 32 texels wide, 10 for 64, 9 for 128, 8 otherwise (and without a texture).
int texture_size_shift(const sTexture *texture);

// ---- working arrays (one mesh, or one particle, at a time) -----------------------------------
constexpr int MESH_MAX_VERTICES = 256;
constexpr uint8_t OUT_NEAR = 1;
constexpr uint8_t OUT_X = 2;
constexpr uint8_t OUT_Y = 4;
constexpr uint8_t OUT_FAR = 8;
extern sVector mesh_camera[MESH_MAX_VERTICES];   // camera-space position (12 fraction bits)
extern sVertex mesh_vertex[MESH_MAX_VERTICES];   // the projected vertex
extern uint8_t mesh_outcode[MESH_MAX_VERTICES];  // OUT_* bits
// The near limit of the outcodes in camera space (distance with low 3 bits cleared, << 9), the
// same for every mesh and particle of the view.
int32_t mesh_near_limit_of_view();

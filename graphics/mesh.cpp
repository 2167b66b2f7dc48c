// The mesh renderer: stub bodies while the renderer is written.
#include "graphics/mesh.h"

#include "graphics/clip.h"

sPolyTriangle polygon_buffer[POLYGON_BUFFER_SIZE];
sPolyQuad quad_buffer[QUAD_BUFFER_SIZE];
sPolyLine line_buffer[LINE_BUFFER_SIZE];
int polygon_count, quad_count, line_count;
sPolyRecord depth_chain[DEPTH_CHAIN_SIZE];
int32_t mesh_depth_bias;
uint32_t mesh_overlay_mask;
sTexture *mesh_overlay_textures[6];
sTexture *cloud_texture;
sTexture *blob_texture;
sVector mesh_cloud_offset;
sVector mesh_camera[MESH_MAX_VERTICES];
sVertex mesh_vertex[MESH_MAX_VERTICES];
uint8_t mesh_outcode[MESH_MAX_VERTICES];
int32_t mesh_near_limit, mesh_far_limit;
int particle_blend_kind;

uint32_t mesh_texture_index(sTexture *) { return 0; }
sTexture *mesh_texture_at(uint32_t) { return nullptr; }
sPolyTriangle *poly_take_triangles(int) { return nullptr; }
sPolyQuad *poly_take_quad() { return nullptr; }
sPolyLine *poly_take_line() { return nullptr; }
void poly_link(sPolyRecord *, int) {}
void reset_depth_buckets() {}
void flush_depth_buckets() {}
void set_mesh_darken() {}
void set_shadow_plane(const sMeshPlane *) {}
void set_mesh_blend(int32_t) {}
void set_env_map(int32_t) {}
void set_group_depth(const sVector *) {}
void end_group_depth() {}
int draw_mesh(sShapeMesh *, const sVector *, const sMatrix *) { return 0; }
void draw_scenery_shapes(sShapeMesh *) {}
void emit_mesh(sShapeMesh *, int) {}
void emit_mesh_clipped(sShapeMesh *, int) {}
void draw_mesh_shadow(sShapeMesh *, const sMeshPlane *) {}
void vertex_fog(sVertex *) {}
int texture_size_shift(const sTexture *) { return 8; }
void clip_face(const sVector *, const sVector *, const sVector *, const sMeshFace *, uint16_t, int, int) {}
void clip_face_plane(const sVector *, const sVector *, const sVector *, const sMeshFace *, uint16_t, int, int,
                     const sMeshPlane *) {}
int clip_edge_near(sClipVertex *, sClipVertex *) { return 0; }
int clip_edge_sides(sClipVertex *, sClipVertex *) { return 0; }
int clip_edge_top_bottom(sClipVertex *, sClipVertex *) { return 0; }
int32_t plane_cut_fraction(const sClipVertex *, const sClipVertex *, const sMeshPlane *) { return 4096; }

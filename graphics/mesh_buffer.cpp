// The depth-sorted polygon buffer: three fixed record buffers emptied every frame, the chain of
// 1000 bucket sentinels, the far-to-near flush through the driver, vertex fog, and the texture
// indices that relocated faces keep.
#include <unordered_map>
#include <vector>

#include "graphics/gfx.h"
#include "graphics/mesh.h"
#include "graphics/mesh_local.h"
#include "graphics/render.h"
#include "graphics/texture.h"

// ---- polygon buffer state ---------------------------------------------------------------------
sPolyTriangle polygon_buffer[POLYGON_BUFFER_SIZE];  // triangle records of this frame
sPolyQuad quad_buffer[QUAD_BUFFER_SIZE];            // quad records (sprites, particles)
sPolyLine line_buffer[LINE_BUFFER_SIZE];            // line records (streaks, rain)
int polygon_count, quad_count, line_count;          // used records of each buffer
int polygon_limit = POLYGON_BUFFER_SIZE;            // lowered while room is held
int polygon_refused;                                // triangle records refused this frame
sPolyRecord *poly_link_place;                       // a waiting shape's mark, while it draws
sPolyRecord depth_chain[DEPTH_CHAIN_SIZE];          // sentinels; buckets are 1..998

namespace {

// Texture indices: entry 0 stands for "untextured".
std::vector<sTexture *> texture_table(1, nullptr);
std::unordered_map<sTexture *, uint32_t> texture_indices;

// gfx_poly_mode of a blend kind: 1 translucent, 3 additive, 2 the second translucent kind.
int32_t poly_mode_of(uint32_t kind) {
  switch (kind) {
    case 1: return 1;
    case 2: return 3;
    case 3: return 2;
    default: return 0;
  }
}

// Draws one record's polygon or line with its blend kind.
void draw_blended(uint32_t kind, int count, const sVertex *vertices) {
  int32_t mode = poly_mode_of(kind);
  if (mode != 0) {
    gfx_poly_mode = mode;
    drv_apply_poly_mode();
  }
  if (count == 2)
    drv_draw_line3d(&vertices[0], &vertices[1]);
  else
    drv_draw_polygon(count, vertices);
  if (mode != 0) {
    gfx_poly_mode = 0;
    drv_apply_poly_mode();
  }
}

}  // namespace

uint32_t mesh_texture_index(sTexture *texture) {
  if (!texture) return 0;
  auto found = texture_indices.find(texture);
  if (found != texture_indices.end()) return found->second;
  uint32_t index = static_cast<uint32_t>(texture_table.size());
  texture_table.push_back(texture);
  texture_indices.emplace(texture, index);
  return index;
}

sTexture *mesh_texture_at(uint32_t index) {
  return index < texture_table.size() ? texture_table[index] : nullptr;
}

sSurface *mesh_texture_surface(const sTexture *texture) { return texture ? texture->surface : nullptr; }

int texture_size_shift(const sTexture *texture) {
  const sSurface *s = mesh_texture_surface(texture);
  if (!s) return 8;
  switch (s->width) {
    case 32: return 11;
    case 64: return 10;
    case 128: return 9;
    default: return 8;
  }
}

sPolyTriangle *poly_take_triangles(int count) {
  // Checked before writing, so that the extra passes never land past the buffer's end.
  if (count < 1 || count >= polygon_limit - polygon_count) {
    if (count > 0) polygon_refused += count;
    return nullptr;
  }
  sPolyTriangle *first = &polygon_buffer[polygon_count];
  polygon_count += count;
  for (int i = 0; i < count; i++) first[i].head.type = POLY_TRIANGLE;
  return first;
}

sPolyQuad *poly_take_quad() {
  if (quad_count >= QUAD_BUFFER_SIZE) return nullptr;
  sPolyQuad *q = &quad_buffer[quad_count++];
  q->head.type = POLY_QUAD;
  return q;
}

sPolyLine *poly_take_line() {
  if (line_count >= LINE_BUFFER_SIZE) return nullptr;
  sPolyLine *l = &line_buffer[line_count++];
  l->head.type = POLY_LINE;
  return l;
}

void poly_link(sPolyRecord *record, int bucket) {
  if (!record || bucket < 0 || bucket >= DEPTH_CHAIN_SIZE) return;
  sPolyRecord *sentinel = poly_link_place ? poly_link_place : &depth_chain[bucket];
  record->next = sentinel->next;
  sentinel->next = record;
}

void reset_depth_buckets() {
  polygon_count = quad_count = line_count = 0;
  polygon_refused = 0;
  for (int i = 0; i < DEPTH_CHAIN_SIZE; i++) {
    depth_chain[i].type = POLY_SENTINEL;
    depth_chain[i].next = i + 1 < DEPTH_CHAIN_SIZE ? &depth_chain[i + 1] : nullptr;
  }
}

void flush_depth_buckets() {
  drv_select_texture(nullptr, 0);
  sSurface *current = nullptr;
  // Every node is visited once; the bound only guards against a record linked twice.
  int budget =
      DEPTH_CHAIN_SIZE + POLYGON_BUFFER_SIZE + QUAD_BUFFER_SIZE + LINE_BUFFER_SIZE + MESH_WAITING_MAX;
  for (sPolyRecord *r = depth_chain[0].next; r && budget > 0; r = r->next, budget--) {
    switch (r->type) {
      case POLY_TRIANGLE:
      case POLY_QUAD: {
        const bool tri = r->type == POLY_TRIANGLE;
        const auto *t = reinterpret_cast<const sPolyTriangle *>(r);
        const auto *q = reinterpret_cast<const sPolyQuad *>(r);
        sSurface *texture = tri ? t->texture : q->texture;
        uint32_t kind = tri ? t->blend : q->blend;
        if (texture != current) {
          drv_select_texture(texture, 0);
          current = texture;
        }
        // A texture with alpha (key mode 2) drawn opaque still needs its transparent texels.
        if (kind == 0 && texture && (texture->flags & 0x2)) kind = 1;
        draw_blended(kind, tri ? 3 : 4, tri ? t->vertices : q->vertices);
        break;
      }
      case POLY_LINE: {
        const auto *l = reinterpret_cast<const sPolyLine *>(r);
        if (current) {
          drv_select_texture(nullptr, 0);
          current = nullptr;
        }
        draw_blended(l->blend, 2, l->vertices);
        break;
      }
      default: break;  // sentinels and the marks of waiting shapes
    }
  }
}

void vertex_fog(sVertex *vertex) {
  if (!fog_on || !gfx_fog.vertex) return;
  const int32_t z = vertex->z, start = gfx_fog.start, end = gfx_fog.end;
  const uint32_t density = static_cast<uint32_t>(gfx_fog.density) & 0xFF;
  if (z <= start) return;
  uint32_t factor;
  if (z >= end)
    factor = density;
  else
    factor = static_cast<uint32_t>(meshw::sub(end, z)) * (255 - density) /
                 static_cast<uint32_t>(meshw::sub(end, start)) +
             density;
  vertex->specular = (vertex->specular & 0x00FFFFFFu) | (factor & 0xFF) << 24;
}

// ---- colours shared by direct and clipped emission ----------------------------------------------

void mesh_face_colour(sVertex *vertex, uint16_t colour, int textured, int clipped) {
  const int c[3] = {face_red(colour), face_green(colour), face_blue(colour)};
  uint8_t out[3];
  if (!textured) {
    for (int i = 0; i < 3; i++) out[i] = static_cast<uint8_t>(c[i] * 8);
    vertex->mode |= 8;
  } else {
    const bool white = c[0] == 15 && c[1] == 15 && c[2] == 15;
    for (int i = 0; i < 3; i++) {
      int v = clipped ? (c[i] >= 15 ? 255 : c[i] * 16) : c[i] * 16;
      out[i] = white ? 255 : static_cast<uint8_t>(v > 255 ? 255 : v);
    }
    vertex->mode |= 2;
  }
  vertex->colour = {out[2], out[1], out[0], 255};
}

uint16_t mesh_apply_blend(sVertex *corners, int count, int setting) {
  uint16_t kind = 0;
  int alpha = -1;
  switch (setting) {
    case 1: alpha = 128, kind = 1; break;
    case 2: kind = 2; break;
    case 3: kind = 3; break;
    case 4: alpha = 64, kind = 2; break;
    default: return 0;
  }
  for (int i = 0; i < count; i++) {
    corners[i].mode |= 1;
    if (alpha >= 0) corners[i].colour.alpha = static_cast<uint8_t>(alpha);
  }
  return kind;
}

void mesh_darken(sVertex *corners, int count) {
  for (int i = 0; i < count; i++) {
    sColour &c = corners[i].colour;
    c.red = static_cast<uint8_t>(c.red >> 1);
    c.green = static_cast<uint8_t>(c.green >> 1);
    c.blue = static_cast<uint8_t>(c.blue >> 1);
  }
}

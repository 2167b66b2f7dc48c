// Private to the mesh writers: laying out a mesh's arrays into a file image (shape images and
// level-geometry scenery nodes share them).
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/sample/sample.h"

namespace sample_mesh_detail {

constexpr size_t SAMPLE_SHAPE_HEAD = 84;  // a shape mesh's head
constexpr size_t SAMPLE_NODE_HEAD = 48;   // a scenery node's head

// Offsets (from the base the caller chose) of the arrays append_mesh_body wrote; 0 = absent.
struct MeshLayout {
  uint32_t vertices = 0, faces = 0;
  uint32_t centres[3] = {0, 0, 0};
  uint32_t normals[3] = {0, 0, 0};
  uint32_t orders[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  std::vector<std::pair<size_t, std::string>> names;  // face texture fields (byte positions) to fill
};

void put16(sample_bytes &b, size_t at, uint16_t v);
void put32(sample_bytes &b, size_t at, uint32_t v);
void pad4(sample_bytes &b);
// The mesh's radius, or the largest vertex distance from its origin when it has none.
uint16_t mesh_radius(const sample_mesh &m);
// Appends vertices, faces, the optional centre arrays and (shapes only) vertex normals and the
// eight face-order lists, each 4-byte aligned.
MeshLayout append_mesh_body(sample_bytes &out, size_t base, const sample_mesh &m, bool shape);
// Appends each distinct name once and writes its offset (from base) into the fields.
void write_names(sample_bytes &out, size_t base, const std::vector<std::pair<size_t, std::string>> &names);

}  // namespace sample_mesh_detail

// Shared set-up of the renderer tests: a 640 x 480 projection with factor 2.0, view 0's camera at
// the origin looking down +z, empty depth buckets, the memory driver with every polygon it
// receives recorded with its vertices, and small mesh images built in memory.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "core/cmdline.h"
#include "core/fix.h"
#include "core/view.h"
#include "graphics/clip.h"
#include "graphics/gfx.h"
#include "graphics/mesh.h"
#include "graphics/mesh_local.h"
#include "graphics/render.h"
#include "graphics/shape.h"
#include "graphics/texture.h"
#include "tests/support/fatal_trap.h"
#include "tests/support/memdrv.h"

// One polygon or line as the driver received it.
struct DrawnPolygon {
  std::vector<sVertex> vertices;
  sSurface *texture;  // selected when it was drawn
  int32_t poly_mode;  // gfx_poly_mode when it was drawn
  bool line;
};
extern std::vector<DrawnPolygon> drawn;

// A mesh image built in memory with the layout relocation leaves (arrays as offsets from the
// head); every face-order list holds all faces in order.
class TestMesh {
 public:
  TestMesh(const std::vector<sMeshVertex> &vertices, const std::vector<sMeshFace> &faces, uint16_t radius,
           uint16_t far_distance);
  sShapeMesh *mesh() { return reinterpret_cast<sShapeMesh *>(storage_.data()); }
  sMeshFace *faces() { return shape_faces(mesh()); }
  // Scenery node fields: flags, position (renderer units), next node.
  void set_node(uint16_t flags, int32_t x, int32_t y, int32_t z);
  void link_next(TestMesh &next);
  // Adds per-face centre arrays (x and z) for billboards.
  void set_centres(const std::vector<int16_t> &x, const std::vector<int16_t> &z);

 private:
  std::vector<uint64_t> storage_;
};

// A face with its corners, colour, texture bytes and flags; normal toward -z (facing the camera
// of the fixture when the face lies ahead of it).
sMeshFace make_face(uint8_t a, uint8_t b, uint8_t c, uint16_t colour, uint32_t texture = 0,
                    uint16_t flags = 0);

class MeshTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // A texture handle with a surface of the given width (kept by the fixture).
  sTexture *make_texture(const char *name, uint16_t width, uint16_t flags = 0);
  // Records linked into a bucket, in chain order.
  static std::vector<sPolyRecord *> bucket_records(int bucket);
  // Every triangle record in the chain, far to near.
  static std::vector<sPolyTriangle *> chain_triangles();

  std::vector<std::unique_ptr<sSurface>> surfaces_;
  std::vector<std::unique_ptr<sTexture>> textures_;
};

// Fixture of the level-geometry, shape and ground tests: a fresh folder per test holding the roots
// "level" (level_root), "ingame" (ingame_root), "common" and "other", the recording driver so
// that textures load into surfaces, the throwing fatal path, and helpers that write BSM, .SM and
// .SS files with the sample writers and read bytes of the loaded images.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "core/base/ff.h"
#include "core/base/pool.h"
#include "core/cmdline.h"
#include "core/objects.h"
#include "graphics/bsm.h"
#include "graphics/gfx.h"
#include "graphics/ground.h"
#include "graphics/mesh.h"
#include "graphics/null_driver.h"
#include "graphics/picture.h"
#include "graphics/shape.h"
#include "graphics/surface.h"
#include "graphics/texture.h"
#include "tests/support/fatal_trap.h"
#include "tests/support/memdrv.h"
#include "tests/support/rec_screen.h"
#include "tests/support/recdrv.h"
#include "tests/support/temp_dir.h"
#include "tools/sample/sample.h"

class GeometryTest : public ::testing::Test {
 protected:
  std::string dir;
  sFFBaseDir *base = nullptr;
  sFFRoot *other = nullptr;

  void SetUp() override {
    fatal_trap_install();
    pool_init();
    dir = temp_dir_new("geometry");
    ASSERT_FALSE(dir.empty());
    ff_init();
    base = ff_add_base_dir(dir.c_str(), nullptr);
    ASSERT_NE(base, nullptr);
    level_root = root("level");
    ingame_root = root("ingame");
    common_root = root("common");
    other = root("other");
    gfx_screen_flags = 0;
    gfx_min_texture_size = 1;
    texture_level_drop = 0;
    ssurface_fit_levels = 0;
    // Texture class 1: true-colour pictures keep their format; the screen's size and viewport stay.
    rec_screen_install({.driver_caps = 0x10000, .width = 0, .height = 0});
    recdrv_clear();
    forget_level();
    level_static_mode = 0;
  }
  void TearDown() override {
    free_shape_meshes();
    for (int kind : {TEX_LEVEL, TEX_INGAME, TEX_COMMON}) free_textures(kind);
    while (texture_cache && texture_cache->next != texture_cache)
      texture_cache_free(reinterpret_cast<sTexture *>(texture_cache->next->data));
    forget_level();
    level_static_mode = 0;
    common_root = ingame_root = level_root = mesh_texture_root = nullptr;
    gfx_surface_destroy_all();
    null_install();
    gfx_driver_caps = 0;
    ff_shutdown();
    fatal_trap_remove();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  // Forgets the loaded geometry and the static memory, as before the first course.
  static void forget_level() {
    clear_bsm_sections();
    level_static_free = nullptr;
  }
  sFFRoot *root(const std::string &name) {
    std::filesystem::create_directories(dir + "/" + name);
    return ff_open_root(name.c_str(), base);
  }
  void write(const std::string &rel, const sample_bytes &bytes) {
    ASSERT_TRUE(sample_write_file(dir + "/" + rel, bytes));
  }
  // A one-level 8 x 8 texture picture named name.SUR in a folder.
  void texture_file(const std::string &folder, const std::string &name, uint32_t argb = 0xFF808080u) {
    sample_sur sur;
    sur.width = 8;
    sur.height = 8;
    sur.texel = [argb](int, int, int) { return argb; };
    for (uint16_t kind = 0; kind < 4; kind++) sur.formats.push_back({kind, 2, 0, 0, "", nullptr});
    write(folder + "/" + name + ".SUR", sample_sur_bytes(sur));
  }
  // Writes level/name and loads it; the first node.
  sShapeMesh *load_level_bytes(const sample_bytes &bytes, const std::string &name = "test.BSM",
                               uint32_t *size = nullptr) {
    write("level/" + name, bytes);
    uint32_t s = 0;
    sShapeMesh *first = load_bsm(name.c_str(), &s);
    if (size) *size = s;
    return first;
  }
  // The fatal text of loading the bytes as a BSM ("" when it loaded).
  std::string bsm_fatal(const sample_bytes &bytes) {
    return fatal_text_of([&] { load_level_bytes(bytes); });
  }
};

// Little-endian fields of byte images.
inline uint32_t get32(const sample_bytes &b, size_t at) {
  return static_cast<uint32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 |
                               static_cast<uint32_t>(b[at + 3]) << 24);
}
inline uint16_t get16(const sample_bytes &b, size_t at) {
  return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}
inline void set32(sample_bytes &b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; i++) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void set16(sample_bytes &b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}

// A flat square ground patch of two triangles, corners (-half, -half) to (half, half) around
// the node, at height y; the triangles A-B-D and B-C-D listed in every sub-cell.
inline sample_bsm_node flat_node(int half, int16_t y, const std::string &texture = "") {
  sample_bsm_node n;
  const int16_t h = static_cast<int16_t>(half);
  n.mesh.vertices = {{static_cast<int16_t>(-h), y, static_cast<int16_t>(-h)},
                     {h, y, static_cast<int16_t>(-h)},
                     {h, y, h},
                     {static_cast<int16_t>(-h), y, h}};
  sample_add_face(n.mesh, 0, 1, 3, 0x7FFF, texture);
  sample_add_face(n.mesh, 1, 2, 3, 0x7FFF, texture);
  return n;
}
inline sample_bsm_patch every_subcell(int node, std::vector<uint8_t> faces = {0, 1}) {
  sample_bsm_patch p;
  p.node = node;
  p.subcells.assign(64, faces);
  return p;
}

// Level geometry: loading the sample course and small hand-built files, the relocation of the
// scenery chain, the size limits and fatal texts, the checks that refuse damaged files, the static
// memory and the loading bar on both pages.
#include "graphics/bsm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "tests/geometry/geometry_fixture.h"

namespace {

// Adds nothing to GeometryTest, so every test below runs with the same fixture as the other
// geometry tests.
class BsmTest : public GeometryTest {};

// One textured flat node with a patch, a face group over it and a grid: the smallest file with
// every section.
sample_bsm small_bsm() {
  sample_bsm b;
  sample_bsm_node n = flat_node(2048, 0, "grass");
  n.mesh.centres = true;
  b.nodes.push_back(n);
  // The second node names a texture for which no picture is supplied, so its faces should load
  // untextured; it also gives the scenery chain a second link to follow and end.
  b.nodes.push_back(flat_node(512, 0, "nothere"));
  b.patches.push_back(every_subcell(0));
  sample_bsm_group g;
  g.node = 0;
  g.faces = {0, 1};
  b.groups.push_back(g);
  // Cell coordinates are counted from this corner.
  b.grid.origin_x = b.grid.origin_z = -4096;
  b.grid.patches.assign(64, {});
  b.grid.groups.assign(64, {});
  // Only cell 9 names a patch and a group; the other 63 cells stay empty, and the grid damage
  // cases below rewrite cell 9's start entry.
  b.grid.patches[9] = {0};
  b.grid.groups[9] = {0};
  return b;
}

// Data offsets of the small file's records.
struct Layout {
  uint32_t patch, group, grid;
};
// Header words 8, 12 and 16 hold the patch, group and grid offsets, counted from the end of the
// header, which is why every byte index below adds H to them.
Layout layout_of(const sample_bytes &b) { return {get32(b, 8), get32(b, 12), get32(b, 16)}; }
constexpr size_t H = BSM_HEADER_SIZE;

TEST_F(BsmTest, SampleCourseLoadsWithEveryNodeRelocated) {
  sFFBaseDir *sample = ff_add_base_dir(KV_SAMPLE_DIR, nullptr);
  ASSERT_NE(sample, nullptr);
  level_root = ff_open_root("levels\\england", sample);
  ASSERT_NE(level_root, nullptr);
  uint32_t size = 0;
  // Returns the first scenery node and writes the file's byte count into size.
  sShapeMesh *first = load_bsm("england.BSM", &size);
  ASSERT_NE(first, nullptr);
  const sample_bytes file = sample_bsm_bytes(sample_course_bsm());
  EXPECT_EQ(size, file.size());
  // The file is read into level_buffer with its header, so the first node sits right behind the
  // header.
  EXPECT_EQ(reinterpret_cast<uint8_t *>(first), level_buffer + H);
  const sample_bsm course = sample_course_bsm();
  size_t i = 0;
  // The index check stops the walk if the loaded chain is longer than the expected course, instead
  // of reading past its nodes.
  for (sShapeMesh *n = first; n; n = scenery_next(n), i++) {
    ASSERT_LT(i, course.nodes.size());
    const sample_bsm_node &want = course.nodes[i];
    const sNodePosition p = scenery_position(n);
    EXPECT_EQ(p.x, want.x);
    EXPECT_EQ(p.y, want.y);
    EXPECT_EQ(p.z, want.z);
    EXPECT_EQ(n->flags, want.flags);
    ASSERT_EQ(n->vertex_count, want.mesh.vertices.size());
    ASSERT_EQ(n->face_count, want.mesh.faces.size());
    // Only x and z of each vertex are compared.
    for (size_t v = 0; v < want.mesh.vertices.size(); v++) {
      EXPECT_EQ(shape_vertices(n)[v].x, want.mesh.vertices[v][0]);
      EXPECT_EQ(shape_vertices(n)[v].z, want.mesh.vertices[v][2]);
    }
    for (size_t f = 0; f < want.mesh.faces.size(); f++) {
      const sMeshFace &face = shape_faces(n)[f];
      EXPECT_EQ(face.colour, want.mesh.faces[f].colour);
      sTexture *t = mesh_face_texture(&face);
      // An empty texture name in the expected data means the face must have no texture.
      if (want.mesh.faces[f].texture.empty()) {
        EXPECT_EQ(t, nullptr);
      } else {
        ASSERT_NE(t, nullptr) << want.mesh.faces[f].texture;
        EXPECT_STREQ(t->name, want.mesh.faces[f].texture.c_str());
      }
    }
    EXPECT_EQ(shape_centres(n, 0) != nullptr, want.mesh.centres);
  }
  EXPECT_EQ(i, course.nodes.size());
  EXPECT_NE(bsm_patches, nullptr);
  EXPECT_NE(bsm_groups, nullptr);
  ASSERT_NE(ground_grid(), nullptr);
  EXPECT_EQ(ground_grid()->origin_x, sample_england().grid_origin);
  EXPECT_EQ(ground_grid()->shift_z, sample_england().grid_shift);
  // Static memory starts after the file, and never below 102400 bytes.
  const size_t static_start = (std::max<size_t>(file.size(), LEVEL_STATIC_MIN) + 3) & ~size_t{3};
  // For example, a 1000-byte file still starts static memory at LEVEL_STATIC_MIN, while a
  // 102421-byte file starts it at 102424 after rounding up to four.
  EXPECT_EQ(static_level_alloc(4), level_buffer + static_start);
}

TEST_F(BsmTest, FacesNamingOneTextureShareItAndMissingPicturesLeaveFacesUntextured) {
  // Supplies a picture only for "grass"; "nothere" stays without one.
  texture_file("level", "grass");
  ASSERT_NE(load_level_bytes(sample_bsm_bytes(small_bsm())), nullptr);
  const sShapeMesh *n0 = reinterpret_cast<const sShapeMesh *>(bsm_data_at(0));
  sTexture *grass = mesh_face_texture(&shape_faces(n0)[0]);
  ASSERT_NE(grass, nullptr);
  EXPECT_EQ(grass->surface != nullptr, true);
  // Both faces of node 0 name "grass" and hold the same texture reference rather than two loads.
  EXPECT_EQ(shape_faces(n0)[0].texture, shape_faces(n0)[1].texture);
  const sShapeMesh *n1 = scenery_next(n0);
  ASSERT_NE(n1, nullptr);
  // A texture value of 0 is how the face records that no picture was found.
  EXPECT_EQ(shape_faces(n1)[0].texture, 0u);
  EXPECT_EQ(scenery_next(n1), nullptr);
}

TEST_F(BsmTest, MissingFileGivesNullAndKeepsTheLevel) {
  ASSERT_NE(load_level_bytes(sample_bsm_bytes(small_bsm())), nullptr);
  // Taken before the failed load, to show that a missing file leaves the static memory pointer
  // where it was.
  uint8_t *free_before = level_static_free;
  uint32_t size = 77;
  EXPECT_EQ(load_bsm("absent.BSM", &size), nullptr);
  // The size out-parameter is only written on success.
  EXPECT_EQ(size, 77u);
  EXPECT_NE(ground_grid(), nullptr);
  EXPECT_EQ(level_static_free, free_before);
}

TEST_F(BsmTest, WrongVersionIsFatal) {
  sample_bsm b = small_bsm();
  b.version = 3;
  EXPECT_EQ(bsm_fatal(sample_bsm_bytes(b)),
            "Wrong BSM format (3), should be 4\n You need to reconvert with newest REZ2ERI");
}

// A file of exactly `total` bytes: one empty node, the rest zeros.
sample_bytes file_of_size(size_t total) {
  sample_bsm b;
  // One default node, so the chain has something to walk; everything after it is zero padding.
  b.nodes.push_back({});
  b.has_grid = false;
  sample_bytes bytes = sample_bsm_bytes(b);
  bytes.resize(total, 0);
  // Header word 0 holds the data size after the header, so it must track the padded length.
  set32(bytes, 0, static_cast<uint32_t>(total - H));
  return bytes;
}

TEST_F(BsmTest, LargestFileLoadsAndOneByteMoreIsFatal) {
  uint32_t size = 0;
  // A file of exactly MAX_LEVEL_DATA_SIZE bytes is the largest accepted, and static memory then
  // starts right at its end.
  EXPECT_NE(load_level_bytes(file_of_size(MAX_LEVEL_DATA_SIZE), "big.BSM", &size), nullptr);
  EXPECT_EQ(size, MAX_LEVEL_DATA_SIZE);
  EXPECT_EQ(static_level_alloc(0), level_buffer + MAX_LEVEL_DATA_SIZE);
  EXPECT_EQ(fatal_text_of([&] { load_level_bytes(file_of_size(MAX_LEVEL_DATA_SIZE + 1), "big.BSM"); }),
            "big.BSM is bigger than MAX_LEVEL_DATA_SIZE (595968)");
  // The header alone may claim too much, whatever the file holds.
  sample_bytes small = file_of_size(200);
  // The header claims far more data than the 200 bytes present; the size limit is checked against
  // this claim, not the real length.
  set32(small, 0, 0xFFFFFFF0u);
  // The name passed ends in .bsm, but the expected text spells it .BSM.
  EXPECT_EQ(fatal_text_of([&] { load_level_bytes(small, "huge.bsm"); }),
            "huge.BSM is bigger than MAX_LEVEL_DATA_SIZE (595968)");
}

TEST_F(BsmTest, StaticMemoryStartsBehindLargerFilesRoundedToFour) {
  // Total 102421 bytes, just past the minimum, so the static start is rounded up to 102424.
  ASSERT_NE(load_level_bytes(file_of_size(102401 + 20)), nullptr);
  EXPECT_EQ(static_level_alloc(1), level_buffer + 102424);
  // The first 1-byte request took 4 bytes, so the next one starts 4 bytes later.
  EXPECT_EQ(static_level_alloc(1), level_buffer + 102428);  // sizes are raised to multiples of 4
  // 6 is raised to 8, so the zero-byte request that follows starts at 102440.
  EXPECT_EQ(static_level_alloc(6), level_buffer + 102432);
  EXPECT_EQ(static_level_alloc(0), level_buffer + 102440);
}

TEST_F(BsmTest, StaticMemoryLimits) {
  // Before any level is loaded, there is no room and every allocation is fatal.
  EXPECT_EQ(static_level_room(), 0u);
  EXPECT_EQ(fatal_text_of([] { static_level_alloc(4); }),
            "static_level_alloc cannot be called after level loading");
  ASSERT_NE(load_level_bytes(sample_bsm_bytes(small_bsm())), nullptr);
  // The small file is under LEVEL_STATIC_MIN, so static memory starts at the minimum and runs to
  // the buffer's end.
  const size_t room = LEVEL_BUFFER_SIZE - LEVEL_STATIC_MIN;
  EXPECT_EQ(static_level_room(), room);
  EXPECT_EQ(fatal_text_of([&] { static_level_alloc(room + 1); }), "Level specific buffer size exceeded");
  // room - 1 is raised to a multiple of four, which here is room itself, so the request fits
  // exactly and leaves nothing.
  EXPECT_EQ(fatal_text_of([&] { static_level_alloc(room - 1); }), "");  // raised to room: ends at the end
  EXPECT_EQ(static_level_room(), 0u);
  EXPECT_EQ(fatal_text_of([] { static_level_alloc(1); }), "Level specific buffer size exceeded");
  // The largest size_t must not wrap around when raised to a multiple of four and slip past the
  // limit.
  EXPECT_EQ(fatal_text_of([] { static_level_alloc(static_cast<size_t>(-1)); }),
            "Level specific buffer size exceeded");
  // The next geometry restarts the static memory.
  ASSERT_NE(load_level_bytes(sample_bsm_bytes(small_bsm())), nullptr);
  // Loading again puts the static start back at LEVEL_STATIC_MIN, no matter what the previous
  // level used up.
  EXPECT_EQ(static_level_alloc(8), level_buffer + LEVEL_STATIC_MIN);
}

TEST_F(BsmTest, FileWithoutSectionsHasNoGround) {
  sample_bsm b = small_bsm();
  b.patches.clear();
  b.groups.clear();
  b.has_grid = false;
  const sample_bytes bytes = sample_bsm_bytes(b);
  // All three section offsets are zero, which the loader reads as "section absent" rather than as
  // offset 0.
  ASSERT_EQ(get32(bytes, 8) | get32(bytes, 12) | get32(bytes, 16), 0u);
  EXPECT_NE(load_level_bytes(bytes), nullptr);
  EXPECT_EQ(ground_grid(), nullptr);
  EXPECT_EQ(bsm_patches, nullptr);
  EXPECT_EQ(ground_height(0, 0), GROUND_NONE);
}

TEST_F(BsmTest, ClearingTheSectionsForgetsTheGround) {
  ASSERT_NE(load_level_bytes(sample_bsm_bytes(small_bsm())), nullptr);
  // Cell 9 covers (100, 100), and the flat grass node gives it height 0.
  EXPECT_EQ(ground_height(100, 100), 0);
  clear_bsm_sections();
  EXPECT_EQ(ground_grid(), nullptr);
  EXPECT_EQ(bsm_groups, nullptr);
  EXPECT_EQ(ground_height(100, 100), GROUND_NONE);
}

// Damaged files: each case changes the small file and must end with a fatal text naming the
// damage, never a read or write outside the data or an endless walk.
struct Damage {
  // Shown in the failure message, so the case that broke can be told apart.
  const char *name;
  // Expected inside the parentheses of the fatal text.
  const char *reason;
  // Edits a copy of the good file in place.
  std::function<void(sample_bytes &)> change;
};

TEST_F(BsmTest, DamagedFilesAreFatal) {
  const sample_bytes good = sample_bsm_bytes(small_bsm());
  const Layout l = layout_of(good);
  // Node 0's face array offset, from node byte 8.
  const uint32_t faces = get32(good, H + 8);
  // In a node, the 16-bit vertex and face counts sit at bytes 0 and 2, the vertex and face array
  // offsets at 4 and 8, and the next node's offset at 32. The loop case points the second node
  // back at itself. The overlap case points the second node's faces at the first node's faces.
  const Damage cases[] = {
      {"shorter than the version", "shorter than its header", [](sample_bytes &b) { b.resize(6); }},
      {"shorter than the header", "shorter than its header says", [](sample_bytes &b) { b.resize(12); }},
      {"shorter than it says", "shorter than its header says",
       [](sample_bytes &b) { b.resize(b.size() - 4); }},
      {"no data at all", "scenery node outside the data",
       [](sample_bytes &b) {
         // The header claims no data bytes and no sections, so even the first node at data offset
         // 0 has nowhere to be.
         b.resize(H), set32(b, 0, 0), set32(b, 8, 0), set32(b, 12, 0), set32(b, 16, 0);
       }},
      {"no room for the first node", "scenery node outside the data",
       [](sample_bytes &b) {
         // Forty data bytes are too few to hold the first node's record.
         b.resize(H + 40), set32(b, 0, 40), set32(b, 8, 0), set32(b, 12, 0), set32(b, 16, 0);
       }},
      {"node chain loops", "scenery chain loops",
       [](sample_bytes &b) { set32(b, H + get32(b, H + 32) + 32, get32(b, H + 32)); }},
      {"next node outside", "scenery node outside the data",
       [](sample_bytes &b) { set32(b, H + 32, get32(b, 0)); }},
      {"next node misaligned", "scenery node outside the data", [](sample_bytes &b) { set32(b, H + 32, 2); }},
      {"257 vertices", "more than 256 vertices", [](sample_bytes &b) { set16(b, H, 257); }},
      {"vertices outside", "vertex array outside the data",
       [](sample_bytes &b) { set32(b, H + 4, get32(b, 0) - 8); }},
      {"faces outside", "face array outside the data", [](sample_bytes &b) { set16(b, H + 2, 60000); }},
      {"faces misaligned", "face array outside the data",
       [faces](sample_bytes &b) { set32(b, H + 8, faces + 2); }},
      {"face corner past the count", "face corner past the vertex count",
       [faces](sample_bytes &b) { b[H + faces + 9] = 4; }},
      {"texture name outside", "texture name outside the data",
       [faces](sample_bytes &b) { set32(b, H + faces + 20, 0x7FFFFFFF); }},
      {"centres outside", "face centres outside the data",
       [](sample_bytes &b) { set32(b, H + 20, get32(b, 0) - 2); }},
      {"two nodes share faces", "overlapping scenery nodes",
       [faces](sample_bytes &b) { set32(b, H + get32(b, H + 32) + 8, faces); }},
      {"patch outside", "ground patch outside the data",
       [](sample_bytes &b) { set32(b, 8, get32(b, 0) - 100); }},
      {"patch chain loops", "ground patch chain loops",
       [l](sample_bytes &b) { set32(b, H + l.patch, l.patch); }},
      {"patch names no node", "ground patch without a scenery node",
       [l](sample_bytes &b) { set32(b, H + l.patch + 4, l.group); }},
      {"sub-cell list outside", "bad ground triangle list",
       [l](sample_bytes &b) { set16(b, H + l.patch + 16, 30000); }},
      {"sub-cell entry -2", "bad ground sub-cell",
       [l](sample_bytes &b) { set16(b, H + l.patch + 16, 0xFFFE); }},
      {"sub-cells without lists", "bad ground sub-cell",
       [l](sample_bytes &b) { set32(b, H + l.patch + 12, 0); }},
      {"triangle past the face count", "bad ground triangle list",
       [l](sample_bytes &b) { b[H + get32(b, H + l.patch + 12)] = 2; }},
      {"triangle list without an end", "bad ground triangle list",
       [l](sample_bytes &b) {
         // Offset of the patch's triangle list, read from patch byte 12.
         const uint32_t tri = get32(b, H + l.patch + 12);
         // Zeroes every byte from the list to the end of the data that header word 0 claims, so no
         // terminator is left to stop the walk.
         for (uint32_t i = tri; i < get32(b, 0); i++) b[H + i] = 0;
       }},
      {"patch extra outside", "ground patch offset outside the data",
       [l](sample_bytes &b) { set32(b, H + l.patch + 164, 0x10000000); }},
      {"group chain loops", "face group chain loops",
       [l](sample_bytes &b) { set32(b, H + l.group, l.group); }},
      {"group names a patch", "face group without a scenery node",
       [l](sample_bytes &b) { set32(b, H + l.group + 4, l.patch); }},
      {"group face past the count", "bad face group list",
       [l](sample_bytes &b) { b[H + get32(b, H + l.group + 8)] = 9; }},
      {"group without centres", "face group without face centres",
       [](sample_bytes &b) { set32(b, H + 16, 0); }},
      {"grid outside", "ground grid outside the data",
       [](sample_bytes &b) { set32(b, 16, get32(b, 0) - 200); }},
      {"patch table outside", "ground grid table outside the data",
       [l](sample_bytes &b) { set16(b, H + l.grid + 276, 40000); }},
      {"cell start past the table", "ground grid cell outside its table",
       [l](sample_bytes &b) { set16(b, H + l.grid + 8 + 2 * 9, 2); }},
      {"cell start -5", "ground grid cell outside its table",
       [l](sample_bytes &b) { set16(b, H + l.grid + 8 + 2 * 9, 0xFFFB); }},
      {"run without an end", "ground grid run without an end",
       [l](sample_bytes &b) { set16(b, H + l.grid + 276, 1); }},
      {"patch table names a group", "ground grid names no record",
       [l](sample_bytes &b) { set32(b, H + get32(b, H + l.grid), l.group); }},
      {"group table names a patch", "ground grid names no record",
       [l](sample_bytes &b) { set32(b, H + get32(b, H + l.grid + 4), l.patch); }},
  };
  for (const Damage &d : cases) {
    // Each case starts from a fresh copy of the good file, so no damage carries over to the next
    // case.
    sample_bytes bytes = good;
    d.change(bytes);
    const std::string text = bsm_fatal(bytes);
    // The file name in the text is the test.BSM that bsm_fatal loads under.
    EXPECT_EQ(text, std::string("test.BSM is damaged (") + d.reason + ")") << d.name;
    forget_level();
  }
  // The unchanged file loads.
  EXPECT_EQ(bsm_fatal(good), "");
}

TEST_F(BsmTest, LoadingBarStandsOnBothPages) {
  // With 1 the page restore succeeds, so the rectangle is drawn and shown on both pages.
  recdrv_restore_result = 1;
  draw_rect_both_pages(220, 423, 19, 12, 160, 145, 22, -1);
  const auto polys = recdrv_polygons();
  // One quad for each page.
  ASSERT_EQ(polys.size(), 2u);
  for (const sRecPrim &p : polys) {
    EXPECT_EQ(p.count, 4);
    EXPECT_EQ(p.texture, nullptr);
    EXPECT_EQ(p.vertices[0].colour.red, 160);
    EXPECT_EQ(p.vertices[0].colour.green, 145);
    EXPECT_EQ(p.vertices[0].colour.blue, 22);
    // The colour arguments come through unchanged, and alpha is fully opaque.
    EXPECT_EQ(p.vertices[0].colour.alpha, 255);
  }
  // Each page is presented once.
  EXPECT_EQ(memdrv_count("present"), 2);
  recdrv_clear();
  // With 0 the restore fails, and the call then neither draws nor presents.
  recdrv_restore_result = 0;
  draw_rect_both_pages(220, 423, 19, 12, 160, 145, 22, -1);
  EXPECT_TRUE(recdrv_polygons().empty());
  EXPECT_EQ(memdrv_count("present"), 0);
  // Set back to 1, the value the first half of this test relied on.
  recdrv_restore_result = 1;
}

}  // namespace

// Writer of level geometry (.BSM, version 4) and the sample course "england".
#include <cmath>
#include <cstring>

#include "tools/sample/sample.h"
#include "tools/sample/sample_mesh.h"

using namespace sample_mesh_detail;

// Stores the low 16 bits of v, so negative values come out in two's complement: -1 is written as
// 0xFFFF.
static void put_i16(sample_bytes &b, size_t at, int v) {
  put16(b, at, static_cast<uint16_t>(static_cast<int16_t>(v)));
}

// Lays out a 20-byte header, then the scenery nodes, their names, the ground patches, the face
// groups and the optional grid. Offsets are data offsets, counted from the end of the header, and
// each record starts on a 4-byte boundary. Records of one kind are chained: each holds the next
// one's data offset in a fixed field, which is set once the whole section is placed, and 0 ends
// the chain. Node, patch and group indices are looked up with .at(), so an index out of range
// throws std::out_of_range.
sample_bytes sample_bsm_bytes(const sample_bsm &bsm) {
  constexpr size_t base = 20;
  sample_bytes out(base, 0);
  // Scenery nodes: each head followed by its arrays; the first node is at data offset 0.
  std::vector<uint32_t> node_at;
  std::vector<std::pair<size_t, std::string>> names;
  for (const sample_bsm_node &n : bsm.nodes) {
    pad4(out);
    const size_t head = out.size();
    // The header is already aligned, so the first node lands at data offset 0.
    node_at.push_back(static_cast<uint32_t>(head - base));
    out.resize(head + SAMPLE_NODE_HEAD, 0);
    MeshLayout l = append_mesh_body(out, base, n.mesh, false);
    put16(out, head, static_cast<uint16_t>(n.mesh.vertices.size()));
    put16(out, head + 2, static_cast<uint16_t>(n.mesh.faces.size()));
    put32(out, head + 4, l.vertices);
    put32(out, head + 8, l.faces);
    put16(out, head + 12, mesh_radius(n.mesh));
    put16(out, head + 14, n.mesh.far_distance);
    for (int k = 0; k < 3; k++) put32(out, head + 16 + 4 * k, l.centres[k]);
    put16(out, head + 28, n.flags);
    put32(out, head + 36, static_cast<uint32_t>(n.x));
    put32(out, head + 40, static_cast<uint32_t>(n.y));
    put32(out, head + 44, static_cast<uint32_t>(n.z));
    // Every node's names are gathered here and written as one block after the last node, before
    // the patches.
    names.insert(names.end(), l.names.begin(), l.names.end());
  }
  // Field 32 of each node head links to the next node. The last node keeps the zero left by the
  // resize, which ends the chain. base is added back because node_at holds data offsets, not
  // buffer positions.
  for (size_t i = 0; i + 1 < node_at.size(); i++) put32(out, base + node_at[i] + 32, node_at[i + 1]);
  write_names(out, base, names);

  // Ground patches, each followed by its triangle lists.
  std::vector<uint32_t> patch_at;
  for (const sample_bsm_patch &p : bsm.patches) {
    pad4(out);
    const size_t at = out.size();
    patch_at.push_back(static_cast<uint32_t>(at - base));
    // A patch record is 168 bytes. It holds the next-patch link at 0, the node at 4, the shifts at
    // 8 and 10, and the triangle-data offset at 12. Then come 64 sub-cell starts from 16, the half
    // sizes at 146 and 150, the surface at 152, four values from 154 and the optional extra offset
    // at 164.
    out.resize(at + 168, 0);
    put32(out, at + 4, node_at.at(static_cast<size_t>(p.node)));
    put16(out, at + 8, p.shift_x);
    put16(out, at + 10, p.shift_z);
    // -1 marks an empty sub-cell; filled ones are overwritten below.
    for (int e = 0; e < 64; e++) put_i16(out, at + 16 + 2 * e, -1);
    put_i16(out, at + 146, p.half_x);
    put_i16(out, at + 150, p.half_z);
    put16(out, at + 152, p.surface);
    for (int k = 0; k < 4; k++) put_i16(out, at + 154 + 2 * k, p.values[k]);
    bool any = false;
    for (const auto &list : p.subcells) any |= !list.empty();
    // Without any list, the triangle-data offset at 12 stays 0 and no bytes follow the record.
    if (any) {
      const size_t tri = out.size();
      put32(out, at + 12, static_cast<uint32_t>(tri - base));
      for (size_t e = 0; e < p.subcells.size() && e < 64; e++) {
        if (p.subcells[e].empty()) continue;
        // Each start is a byte distance from the start of the triangle data, and each list ends in
        // 255. For lists {0,1} in sub-cells 0 and 1, the starts are 0 and 3 and the bytes are 0 1
        // 255 0 1 255. Only the first 64 sub-cells have a slot; any beyond are dropped.
        put_i16(out, at + 16 + 2 * e, static_cast<int>(out.size() - tri));
        out.insert(out.end(), p.subcells[e].begin(), p.subcells[e].end());
        out.push_back(255);
      }
    }
    if (p.extra) {
      // The optional offset names one reserved word after the patch.
      pad4(out);
      put32(out, at + 164, static_cast<uint32_t>(out.size() - base));
      out.resize(out.size() + 4, 0);
    }
  }
  for (size_t i = 0; i + 1 < patch_at.size(); i++) put32(out, base + patch_at[i], patch_at[i + 1]);

  // Face groups, each followed by its face list.
  std::vector<uint32_t> group_at;
  for (const sample_bsm_group &g : bsm.groups) {
    pad4(out);
    const size_t at = out.size();
    group_at.push_back(static_cast<uint32_t>(at - base));
    // A group record is 28 bytes: the next-group link at 0, the node at 4, the face-list offset at
    // 8 (0 without faces), four rotation values from 12 and four bounds from 20. The face list
    // follows without padding and ends in 255.
    out.resize(at + 28, 0);
    put32(out, at + 4, node_at.at(static_cast<size_t>(g.node)));
    for (int k = 0; k < 4; k++) put_i16(out, at + 12 + 2 * k, g.rotation[k]);
    for (int k = 0; k < 4; k++) put_i16(out, at + 20 + 2 * k, g.bounds[k]);
    if (!g.faces.empty()) {
      put32(out, at + 8, static_cast<uint32_t>(out.size() - base));
      out.insert(out.end(), g.faces.begin(), g.faces.end());
      out.push_back(255);
    }
  }
  for (size_t i = 0; i + 1 < group_at.size(); i++) put32(out, base + group_at[i], group_at[i + 1]);

  // The ground grid and its two tables.
  uint32_t grid_at = 0;
  if (bsm.has_grid) {
    const sample_bsm_grid &g = bsm.grid;
    pad4(out);
    const size_t at = out.size();
    grid_at = static_cast<uint32_t>(at - base);
    // The grid record is 280 bytes. It holds the patch-table offset at 0, the group-table offset
    // at 4, 64 patch-cell starts from 8, 64 group-cell starts from 136, the origin at 264 and 268,
    // the shifts at 272 and 274, and the entry counts at 276 and 278.
    out.resize(at + 280, 0);
    put32(out, at + 264, static_cast<uint32_t>(g.origin_x));
    put32(out, at + 268, static_cast<uint32_t>(g.origin_z));
    put16(out, at + 272, g.shift_x);
    put16(out, at + 274, g.shift_z);
    // A cell's start is an index into 4-byte entries, not a byte offset. Each entry is a record's
    // data offset, and 0 ends a cell's list. With only cell 9 holding record 0, cell 9's start is
    // 0, the entries are that record's offset followed by 0, and the count is 2.
    auto table = [&](const std::vector<std::vector<int>> &cells, const std::vector<uint32_t> &records,
                     size_t starts, size_t field, size_t count_field) {
      for (int c = 0; c < 64; c++) put_i16(out, at + starts + 2 * c, -1);
      std::vector<uint32_t> entries;
      for (size_t c = 0; c < cells.size() && c < 64; c++) {
        if (cells[c].empty()) continue;
        put_i16(out, at + starts + 2 * c, static_cast<int>(entries.size()));
        for (int r : cells[c]) entries.push_back(records.at(static_cast<size_t>(r)));
        entries.push_back(0);
      }
      put16(out, at + count_field, static_cast<uint16_t>(entries.size()));
      // With no entries, the table offset stays 0 and only the zero count is stored.
      if (entries.empty()) return;
      pad4(out);
      put32(out, at + field, static_cast<uint32_t>(out.size() - base));
      for (uint32_t e : entries) {
        const size_t p = out.size();
        out.resize(p + 4);
        put32(out, p, e);
      }
    };
    table(g.patches, patch_at, 8, 0, 276);
    table(g.groups, group_at, 136, 4, 278);
  }
  pad4(out);
  // The length is taken after the final padding, so it is a multiple of 4. A missing section's
  // offset below is written as 0.
  put32(out, 0, static_cast<uint32_t>(out.size() - base));
  put32(out, 4, bsm.version);
  put32(out, 8, patch_at.empty() ? 0 : patch_at[0]);
  put32(out, 12, group_at.empty() ? 0 : group_at[0]);
  put32(out, 16, grid_at);
  return out;
}

// ---- the sample course --------------------------------------------------------------------------
// england is made by the course generator (sample_race.cpp).

int sample_course_surface(int32_t x, int32_t z) {
  // Built on the first call and kept for all later calls; the height lookup keeps its own separate
  // copy.
  static const sample_circuit england = sample_england();
  return sample_circuit_surface(england, x, z);
}

int32_t sample_course_height(int32_t x, int32_t z) {
  static const sample_circuit england = sample_england();
  return sample_circuit_height(england, x, z);
}

// Builds a new circuit on every call; it does not share the copies kept by the two lookups above.
sample_bsm sample_course_bsm() { return sample_circuit_bsm(sample_england()); }

// Small damaged and edge-case geometry for the fuzz replays: a file cut short, a wrong version,
// a looped scenery chain, a sub-cell list past the data, and a file without sections.
static bool write_fuzz_geometry(const std::string &dir) {
  // The base file has two identical nodes, each a 1024-wide square of two triangles. It also has
  // one patch whose 64 sub-cells all list faces 0 and 1, one group of those faces, and grid cell 9
  // naming that patch and that group. The damaged files are byte edits of its output.
  sample_bsm b;
  sample_bsm_node n;
  n.mesh.vertices = {{-512, 0, -512}, {512, 0, -512}, {512, 0, 512}, {-512, 0, 512}};
  sample_add_face(n.mesh, 0, 1, 3, 0);
  sample_add_face(n.mesh, 1, 2, 3, 0);
  n.mesh.centres = true;
  b.nodes = {n, n};
  sample_bsm_patch p;
  p.subcells.assign(64, {0, 1});
  b.patches = {p};
  sample_bsm_group g;
  g.faces = {0, 1};
  b.groups = {g};
  b.grid.origin_x = b.grid.origin_z = -4096;
  b.grid.patches.assign(64, {});
  b.grid.groups.assign(64, {});
  b.grid.patches[9] = {0};
  b.grid.groups[9] = {0};
  const sample_bytes good = sample_bsm_bytes(b);
  const std::string folder = dir + "/fuzz/geometry/";
  bool ok = sample_write_file(folder + "small.bsm", good);
  sample_bytes cut = good;
  // Halving the bytes leaves the header's length and later offsets pointing past the end.
  cut.resize(cut.size() / 2);
  ok &= sample_write_file(folder + "cut.bsm", cut);
  sample_bytes version = good;
  put32(version, 4, 3);
  ok &= sample_write_file(folder + "version.bsm", version);
  sample_bytes loop = good;
  // Reads the first node's next link, stored little-endian at file offset 52; this is the second
  // node's data offset. Writing that value into the second node's own link makes the chain point
  // back at itself.
  const uint32_t second =
      loop[20 + 32] | loop[20 + 33] << 8 | loop[20 + 34] << 16 | static_cast<uint32_t>(loop[20 + 35]) << 24;
  put32(loop, 20 + second + 32, second);
  ok &= sample_write_file(folder + "loop.bsm", loop);
  sample_bytes list = good;
  // Takes the first patch's data offset from header field 8 and sets its first sub-cell start,
  // patch field 16, to 0x7000, beyond the bytes this small file holds.
  const uint32_t patch = list[8] | list[9] << 8 | list[10] << 16 | static_cast<uint32_t>(list[11]) << 24;
  put16(list, 20 + patch + 16, 0x7000);
  ok &= sample_write_file(folder + "subcell.bsm", list);
  // With no patches, groups or grid, the header's three section offsets are all 0 and only the
  // nodes and names remain.
  b.patches.clear();
  b.groups.clear();
  b.has_grid = false;
  ok &= sample_write_file(folder + "bare.bsm", sample_bsm_bytes(b));
  return ok;
}

bool sample_write_course(const std::string &dir) {
  // &= still runs the fuzz writer when the course file failed; the result is false if either one
  // failed.
  bool ok = sample_write_file(dir + "/levels/england/england.BSM", sample_bsm_bytes(sample_course_bsm()));
  ok &= write_fuzz_geometry(dir);
  return ok;
}

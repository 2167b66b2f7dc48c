/*
 * Packs named members into one archive: an 8-byte magic, five little-endian 32-bit header words, a
 * 24-byte directory entry per member, then each member's data in order. sample_write_fastfile
 * stores the bytes as FASTFILE.DAT in the given folder.
 */
#include <cctype>

#include "tools/sample/sample.h"

static void put_u32(sample_bytes &out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; i++) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

sample_bytes sample_fastfile_bytes(const sample_ff_archive &archive) {
  constexpr size_t header = 28, entry = 24;
  const size_t n = archive.members.size();
  const uint32_t dir_bytes = static_cast<uint32_t>(header + entry * n);
  sample_bytes out(dir_bytes, 0);
  const char magic[8] = {'F', 'A', 'S', 'T', 'F', '1', '0', '1'};
  for (int i = 0; i < 8; i++) out[i] = static_cast<uint8_t>(magic[i]);
  put_u32(out, 8, dir_bytes);
  put_u32(out, 12, archive.flags);
  put_u32(out, 16, 0);
  put_u32(out, 20, archive.first);
  // Counts the members from index first onward; 0 when first is at or past the end.
  put_u32(out, 24, static_cast<uint32_t>(n > archive.first ? n - archive.first : 0));
  for (size_t i = 0; i < n; i++) {
    const sample_ff_member &m = archive.members[i];
    const size_t at = header + entry * i;
    for (size_t k = 0; k < 12 && k < m.name.size(); k++)
      out[at + k] = static_cast<uint8_t>(std::toupper(static_cast<unsigned char>(m.name[k])));
    // The offset is from the start of the file, taken just before the data is appended. With
    // ctrl_z, a 0x1A follows each member outside its size: with two members, a 10-byte first one
    // sits at 76 and the second starts at 87.
    put_u32(out, at + 12, static_cast<uint32_t>(out.size()));
    put_u32(out, at + 16, static_cast<uint32_t>(m.data.size()));
    put_u32(out, at + 20, 0);
    out.insert(out.end(), m.data.begin(), m.data.end());
    if (archive.ctrl_z) out.push_back(0x1A);
  }
  return out;
}

bool sample_write_fastfile(const std::string &dir, const sample_ff_archive &archive) {
  return sample_write_file(dir + "/FASTFILE.DAT", sample_fastfile_bytes(archive));
}

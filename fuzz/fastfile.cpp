// Fuzz target: FASTFILE.DAT directories. The input is the archive; every name its directory could
// hold is opened as a member and read to its end by bytes, blocks, seeks and tokens. A member
// must give exactly its size in bytes, never a byte of its neighbours.
#include <cstdlib>
#include <string>
#include <vector>

#include "core/base/ff.h"
#include "core/base/stream.h"
#include "fuzz/fuzz_files.h"
#include "fuzz/fuzz_support.h"

static bool plain_name_char(uint8_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_';
}

// The names in the first entries' name fields, kept to characters that cannot leave the folder.
static std::vector<std::string> candidate_names(const uint8_t *data, size_t size) {
  std::vector<std::string> names = {"A", "X.DAT", "MEMBER.TXT"};
  for (size_t i = 0; i < 16; i++) {
    const size_t at = 28 + 24 * i;
    if (at + 12 > size) break;
    std::string name;
    for (size_t k = 0; k < 12 && data[at + k] && plain_name_char(data[at + k]); k++)
      name += char(data[at + k]);
    if (!name.empty() && name != "FASTFILE.DAT") names.push_back(name);
  }
  return names;
}

static void read_member(sFFStream *s) {
  const uint32_t size = s->entry ? s->entry->size : 0;
  uint32_t got = 0;
  while (ff_getc(s) >= 0) {
    if (s->entry && ++got > size) std::abort();  // ran past the member
  }
  if (s->entry && s->binary && got != size) std::abort();  // text mode may end at a Ctrl-Z
  if (!ff_feof(s)) std::abort();
  char block[64];
  ff_fseek(s, SEEK_END, -4);
  ff_read_bytes(s, block, sizeof block);
  ff_fseek(s, SEEK_SET, 0);
  ff_fread(s, block, 16, 4);
  ff_fseek(s, SEEK_SET, 0);
  for (int i = 0; i < 64 && ff_read_token(s, block, sizeof block); i++) {
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  sFFRoot *root = fuzz_files_root();
  ff_archives_reset_for_tests();
  fuzz_files_write("FASTFILE.DAT", data, size);
  fuzz_guard([&] {
    for (const std::string &name : candidate_names(data, size)) {
      for (const char *mode : {"rb", "rt"}) {
        sFFStream *s = ff_fopen(root, name.c_str(), mode);
        if (!s) continue;
        read_member(s);
        ff_fclose(s);
      }
    }
  });
  return 0;
}

// Fuzz target: the stream token reader. The input is read as a plain file and as the middle
// member of an archive, in binary and text mode, by a rotation of every reader until the end;
// the member must read exactly as the input did (its neighbours are never reached).
#include "core/base/stream.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "core/base/ff.h"
#include "fuzz/fuzz_files.h"
#include "fuzz/fuzz_support.h"

static void put_u32(std::vector<uint8_t> &b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; i++) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// An archive of "PRE.TXT", "STREAM.TXT" (the input) and "POST.TXT", with no gap between them.
static std::vector<uint8_t> archive_around(const uint8_t *data, size_t size) {
  const char *names[3] = {"PRE.TXT", "STREAM.TXT", "POST.TXT"};
  const std::string pre = "PRE#\"(", post = "POST\"\\\n";
  std::vector<uint8_t> b(28 + 24 * 3, 0);
  const char magic[] = "FASTF101";
  for (int i = 0; i < 8; i++) b[i] = static_cast<uint8_t>(magic[i]);
  put_u32(b, 8, static_cast<uint32_t>(b.size()));
  put_u32(b, 24, 3);
  const std::vector<uint8_t> parts[3] = {
      {pre.begin(), pre.end()}, {data, data + size}, {post.begin(), post.end()}};
  for (int m = 0; m < 3; m++) {
    const size_t at = 28 + 24 * m;
    for (size_t k = 0; names[m][k]; k++) b[at + k] = static_cast<uint8_t>(names[m][k]);
    put_u32(b, at + 12, static_cast<uint32_t>(b.size()));
    put_u32(b, at + 16, static_cast<uint32_t>(parts[m].size()));
    b.insert(b.end(), parts[m].begin(), parts[m].end());
  }
  return b;
}

static void read_everything(sFFStream *s, size_t size) {
  char buf[40];
  int32_t i = 0, three[3];
  uint32_t u = 0;
  float f = 0;
  int16_t h = 0;
  int8_t b8 = 0;
  uint8_t u8 = 0;
  uint16_t u16 = 0;
  const size_t limit = 4 * size + 64;  // every pass consumes a byte or ends
  for (size_t pass = 0; pass < limit && ff_peek(s) >= 0; pass++) {
    switch (pass % 17) {
      case 0: ff_read_token(s, buf, sizeof buf); break;
      case 1: ff_read_word(s, buf, sizeof buf); break;
      case 2: ff_read_int(s, &i); break;
      case 3: ff_read_quoted(s, buf, sizeof buf); break;
      case 4: ff_read_line(s, buf, sizeof buf); break;
      case 5: ff_read_float(s, &f); break;
      case 6: ff_read_uint(s, &u); break;
      case 7: ff_read_int3(s, three); break;
      case 8: ff_read_name(s, buf, sizeof buf); break;
      case 9: ff_skip_line(s); break;
      case 10: ff_read_int16(s, &h); break;
      case 11: ff_read_int8(s, &b8); break;
      case 12: ff_read_u16(s, &u16); break;
      case 13: ff_read_u32(s, &u); break;
      case 14: ff_expect_char(s, '#'); break;
      case 15: ff_skip_blanks(s); break;
      default: ff_read_u8(s, &u8); break;
    }
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  sFFRoot *root = fuzz_files_root();
  ff_archives_reset_for_tests();
  fuzz_files_write("plain.txt", data, size);
  const std::vector<uint8_t> archive = archive_around(data, size);
  fuzz_files_write("FASTFILE.DAT", archive.data(), archive.size());
  fuzz_guard([&] {
    for (const char *name : {"plain.txt", "stream.txt"}) {
      for (const char *mode : {"rb", "rt"}) {
        sFFStream *s = ff_fopen(root, name, mode);
        if (!s) std::abort();
        read_everything(s, size);
        if (mode[1] == 'b') {
          // Byte for byte, the whole input and nothing after it.
          ff_fseek(s, SEEK_SET, 0);
          for (size_t k = 0; k < size; k++)
            if (ff_getc(s) != data[k]) std::abort();
          if (ff_getc(s) != -1 || !ff_feof(s)) std::abort();
        }
        ff_fclose(s);
      }
    }
  });
  return 0;
}

// The packed-file layer: plain files against archive members, member bounds and seeks, path
// resolution without regard to case, roots, and archives with bad directories.
#include <cstring>
#include <filesystem>

#include "core/base/fatal.h"
#include "tests/files/files_fixture.h"

namespace {

// Three members in a fixed order with ALPHA first; the prefix case and the skip.first = 1 case
// further down both depend on that order.
sample_ff_archive three_members() {
  sample_ff_archive a;
  a.members = {{"ALPHA.TXT", bytes_of("alpha member\n")},
               {"BETA.TXT", bytes_of("beta member\n")},
               {"LONGNAME.DAT", bytes_of("twelve chars\n")}};
  return a;
}

TEST_F(FilesTest, PlainFileWinsOverMemberAndMembersAreFoundByUpperCasePrefix) {
  // The root is named with backslashes, while the archive and the plain file are written under the
  // slash spelling of the same folder.
  sFFRoot *r = root("levels\\england", "levels/england");
  ASSERT_NE(r, nullptr);
  write_archive("levels/england", three_members());
  write("levels/england/beta.txt", "beta plain\n");
  struct Case {
    const char *request;
    const char *expect;  // nullptr: not found
    bool member;
  } cases[] = {
      {"beta.txt", "beta plain\n", false},    // the plain file shadows the member
      {"alpha.txt", "alpha member\n", true},  // lower-case request, upper-case entry
      {"ALPHA.TXT", "alpha member\n", true},
      {"ALPHA", "alpha member\n", true},         // the first entry that begins with the request
      {"LONGNAME.DAT", "twelve chars\n", true},  // twelve characters fill the name field
      {"LONGNAME.DATX", nullptr, false},         // thirteen characters never match
      {"gamma.txt", nullptr, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.request);
    sFFStream *s = ff_fopen(r, c.request, "rb");
    if (!c.expect) {
      EXPECT_EQ(s, nullptr);
      continue;
    }
    ASSERT_NE(s, nullptr);
    // A stream served from the archive carries its directory entry, and a plain file's stream
    // carries none.
    EXPECT_EQ(s->entry != nullptr, c.member);
    EXPECT_EQ(s->path == nullptr, c.member);  // a member has no path of its own
    EXPECT_EQ(read_all(s), c.expect);
    EXPECT_EQ(ff_fclose(s), 1);
  }
}

TEST_F(FilesTest, ReadsOfAMemberStopAtItsLastByte) {
  sFFRoot *r = root("data");
  sample_ff_archive a;
  a.ctrl_z = false;  // the next member's bytes follow directly
  a.members = {{"ONE.BIN", bytes_of("12345678")}, {"TWO.BIN", bytes_of("NEXTMEMBER")}};
  write_archive("data", a);

  sFFStream *s = ff_fopen(r, "one.bin", "rb");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(read_all(s), "12345678");
  EXPECT_TRUE(ff_feof(s));
  EXPECT_EQ(ff_peek(s), -1);

  char block[32] = {};
  ASSERT_TRUE(ff_fseek(s, SEEK_SET, 4));
  // From offset 4, ten bytes of size 1 would end at 14, past the member's 8. No whole item is
  // counted, yet the four bytes left are copied, and the zeroed block ends the string after them.
  EXPECT_EQ(ff_fread(s, block, 1, 10), 0) << "a block read past the member's end reports the end";
  EXPECT_STREQ(block, "5678");
  ASSERT_TRUE(ff_fseek(s, SEEK_SET, 4));
  // Four bytes from offset 4 end exactly at byte 8, so the one item is whole and the position
  // lands on the member's end.
  EXPECT_EQ(ff_fread(s, block, 4, 1), 1) << "a block read up to the last byte is whole";
  EXPECT_EQ(ff_read_bytes(s, block, 8), 0);

  ASSERT_TRUE(ff_fseek(s, SEEK_SET, 0));
  char line[64];
  // The member holds no newline, so the first line ends at the member's last byte and the next
  // read finds nothing.
  EXPECT_EQ(ff_read_line(s, line, sizeof line), 1);
  EXPECT_STREQ(line, "12345678");
  EXPECT_EQ(ff_read_line(s, line, sizeof line), 0);
  ASSERT_TRUE(ff_fseek(s, SEEK_SET, 0));
  EXPECT_EQ(ff_read_word(s, line, sizeof line), 1);
  EXPECT_STREQ(line, "12345678");
  uint32_t u = 0;
  ASSERT_TRUE(ff_fseek(s, SEEK_SET, 6));
  // From offset 6 only two of the four bytes lie inside ONE.BIN; the other two would be TWO.BIN's
  // first bytes.
  EXPECT_EQ(ff_read_u32(s, &u), 0) << "a value that would need the next member's bytes is not read";
  ff_fclose(s);
}

TEST_F(FilesTest, SeeksInAMemberAreRelativeToTheMember) {
  sFFRoot *r = root("data");
  sample_ff_archive a;
  // FIRST.BIN comes first so SEEK.BIN starts part way into the archive. A seek measured from the
  // archive's start instead of the member's would read 'x'.
  a.members = {{"FIRST.BIN", bytes_of("xxxxxxxxxxxxxxxx")}, {"SEEK.BIN", bytes_of("0123456789")}};
  write_archive("data", a);
  sFFStream *s = ff_fopen(r, "seek.bin", "rb");
  ASSERT_NE(s, nullptr);
  struct Case {
    int whence;
    long offset;
    int ok;
    int next;  // the byte read after the seek (-1 the end)
  } cases[] = {
      {SEEK_SET, 0, 1, '0'}, {SEEK_SET, 3, 1, '3'},  {SEEK_END, -4, 1, '6'},
      {SEEK_END, 0, 1, -1},  {SEEK_CUR, -3, 1, '7'},  // from the end: three back
      {SEEK_SET, 12, 1, -1},                          // past the end reads nothing
      {SEEK_SET, -1, 0, -1},  // before the member's first byte: refused, position kept
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.whence << " " << c.offset);
    EXPECT_EQ(ff_fseek(s, c.whence, c.offset), c.ok);
    EXPECT_EQ(ff_getc(s), c.next);
    // Stepping back over the byte just read keeps each next case measured from the seek's own
    // position. After SEEK_END 0 nothing was read, so SEEK_CUR -3 goes from 10 to 7.
    if (c.next >= 0) ff_fseek(s, SEEK_CUR, -1);
  }
  // Position 6 of the ten bytes, so four remain.
  ff_fseek(s, SEEK_END, -4);
  EXPECT_EQ(read_all(s), "6789");
  EXPECT_TRUE(ff_feof(s));
  ff_fseek(s, SEEK_SET, 0);
  // A seek back inside the member clears the end-of-file state left by the read.
  EXPECT_FALSE(ff_feof(s));
  ff_fclose(s);
}

TEST_F(FilesTest, PathsResolveWithoutRegardToCaseAndPreferAnExactMatch) {
  std::filesystem::create_directories(dir + "/Levels/ENGLAND/Sub");
  write("Levels/ENGLAND/Sub/Track.Dat", "mixed\n");
  write("Levels/ENGLAND/a.txt", "lower\n");
  // Both spellings sit side by side on disk, which a case-sensitive filesystem allows.
  write("Levels/ENGLAND/A.TXT", "upper\n");
  sFFRoot *r = ff_open_root("levels\\england", base);
  ASSERT_NE(r, nullptr);
  struct Case {
    const char *name;
    const char *expect;
  } cases[] = {
      {"sub\\track.dat", "mixed\n"}, {"SUB/TRACK.DAT", "mixed\n"}, {"a.txt", "lower\n"},
      {"A.TXT", "upper\n"},          {"A.txt", "upper\n"},  // no exact entry: first in byte order
      {"sub\\missing.dat", nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    sFFStream *s = ff_fopen(r, c.name, "rb");
    if (!c.expect) {
      EXPECT_EQ(s, nullptr);
      continue;
    }
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(read_all(s), c.expect);
    ASSERT_NE(s->path, nullptr);
    EXPECT_TRUE(std::filesystem::exists(s->path)) << "the stream keeps the path on disk: " << s->path;
    ff_fclose(s);
  }
  // The folder's archive is found the same way.
  sample_ff_archive a;
  a.members = {{"MEMBER.TXT", bytes_of("in the archive\n")}};
  write_archive("Levels/ENGLAND", a);
  sFFStream *m = ff_fopen(r, "member.txt", "rb");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(read_all(m), "in the archive\n");
  ff_fclose(m);
  // Writing to a new file keeps the caller's spelling of the new name in the found folder.
  sFFStream *w = ff_fopen(r, "SUB\\NewFile.txt", "wb");
  ASSERT_NE(w, nullptr);
  ff_fclose(w);
  // The folder Sub was found without regard to case, while the new file's name keeps its spelling.
  EXPECT_TRUE(std::filesystem::exists(dir + "/Levels/ENGLAND/Sub/NewFile.txt"));
}

TEST_F(FilesTest, WriteModesNeverReachAnArchiveMember) {
  sFFRoot *r = root("data");
  sample_ff_archive a;
  // The member's name holds a backslash path, so a request for sub\x.dat can match it even though
  // no sub folder exists on disk.
  a.members = {{"SUB\\X.DAT", bytes_of("member")}, {"KEEP.DAT", bytes_of("member")}};
  write_archive("data", a);
  for (const char *mode : {"wb", "w", "ab", "r+b", "r+", "w+b"}) {
    SCOPED_TRACE(mode);
    // "sub" does not exist, so the plain open fails for every mode.
    EXPECT_EQ(ff_fopen(r, "sub\\x.dat", mode), nullptr);
  }
  // keep.dat exists only inside the archive, so an update mode finds nothing to open.
  EXPECT_EQ(ff_fopen(r, "keep.dat", "r+b"), nullptr) << "update modes need a plain file";
  sFFStream *s = ff_fopen(r, "sub\\x.dat", "rb");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(read_all(s), "member");
  ff_fclose(s);
  // None of the refused write opens left a folder behind.
  EXPECT_FALSE(std::filesystem::exists(dir + "/data/sub"));
}

TEST_F(FilesTest, AnArchiveWithABadDirectoryIsRefused) {
  const sample_bytes good = sample_fastfile_bytes(three_members());
  // Writes v as four little-endian bytes at offset at into a copy of b. For example, put(good, 24,
  // 0) zeroes bytes 24 to 27; each case's name tells which header field it hits.
  auto put = [](sample_bytes b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    return b;
  };
  const uint32_t size = static_cast<uint32_t>(good.size());
  struct Case {
    const char *what;
    sample_bytes bytes;
  } cases[] = {
      {"wrong magic",
       [&] {
         auto b = good;
         // One byte of the magic changed, leaving the rest of the archive intact.
         b[7] = '2';
         return b;
       }()},
      {"refused by flag bit 0", put(good, 12, 1)},
      {"count 0", put(good, 24, 0)},
      {"negative count", put(good, 24, 0x80000000u)},
      {"directory past the file", put(good, 8, size + 1)},
      {"directory shorter than the header", put(good, 8, 20)},
      {"entries past the directory", put(good, 24, 4)},
      {"first past the directory", put(good, 20, 1000000)},
      {"member offset past the file", put(good, 28 + 12, size)},
      {"member size past the file", put(good, 28 + 16, 0xFFFFFFF0u)},
      {"cut inside the header", sample_bytes(good.begin(), good.begin() + 12)},
      {"cut inside the entries", sample_bytes(good.begin(), good.begin() + 40)},
      {"empty", sample_bytes()},
  };
  // Each case gets its own folder, so one case's bad archive never stands beside another's files.
  int serial = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const std::string sub = "bad" + std::to_string(serial++);
    sFFRoot *r = root(sub);
    ASSERT_TRUE(sample_write_file(dir + "/" + sub + "/FASTFILE.DAT", c.bytes));
    // With the archive refused, the member cannot be found, and no plain file exists yet.
    EXPECT_EQ(ff_fopen(r, "alpha.txt", "rb"), nullptr);
    write(sub + "/alpha.txt", "plain\n");
    sFFStream *s = ff_fopen(r, "alpha.txt", "rb");
    ASSERT_NE(s, nullptr) << "plain files beside a bad archive still open";
    ff_fclose(s);
  }
  // The same archive intact serves its members; the searched range starts at first.
  sFFRoot *r = root("good");
  sample_ff_archive skip = three_members();
  // The search starts at entry 1, so ALPHA at entry 0 is skipped while BETA is still found.
  skip.first = 1;
  write_archive("good", skip);
  EXPECT_EQ(ff_fopen(r, "alpha.txt", "rb"), nullptr) << "entries before first are not searched";
  sFFStream *s = ff_fopen(r, "beta.txt", "rb");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(read_all(s), "beta member\n");
}

TEST_F(FilesTest, TextModeEndsAtCtrlZAndBinaryModeReadsIt) {
  sFFRoot *r = root("data");
  write("data/ctrlz.txt", std::string("before\x1A"
                                      "after"));
  sample_ff_archive a;
  a.members = {{"INNER.TXT", bytes_of(std::string("in\x1A"
                                                  "side"))}};
  write_archive("data", a);
  struct Case {
    const char *name, *mode, *expect;
  } cases[] = {
      {"ctrlz.txt", "rt", "before"},
      {"ctrlz.txt", "rb",
       "before\x1A"
       "after"},
      {"ctrlz.txt", "r",
       "before\x1A"
       "after"},  // no letter: binary
      {"inner.txt", "rt", "in"},
      {"inner.txt", "rb",
       "in\x1A"
       "side"},  // inside a binary member it is an ordinary byte
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " " << c.mode);
    sFFStream *s = ff_fopen(r, c.name, c.mode);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(read_all(s), c.expect);
    EXPECT_TRUE(ff_feof(s));
    char block[16];
    ff_fseek(s, SEEK_SET, 0);
    // read_bytes stops where read_all did: six bytes for "before" in text mode, twelve for the
    // whole binary file, two for "in". strlen works because no expected string holds a NUL.
    EXPECT_EQ(ff_read_bytes(s, block, sizeof block), static_cast<int>(std::strlen(c.expect)));
    ff_fclose(s);
  }
}

TEST_F(FilesTest, RootsAndBaseDirectories) {
  std::filesystem::create_directories(dir + "/tanks/bronze");
  EXPECT_EQ(ff_open_root("tanks\\missing", base), nullptr);
  // dir is an absolute path, so it cannot stand under a base.
  EXPECT_EQ(ff_open_root(dir.c_str(), base), nullptr) << "a root under a base must be relative";
  EXPECT_EQ(ff_open_root("tanks", nullptr), nullptr) << "a root without a base must be absolute";
  sFFRoot *rel = ff_open_root("tanks\\bronze", base);
  ASSERT_NE(rel, nullptr);
  // A relative root's name is kept as given, with a trailing backslash added.
  EXPECT_STREQ(rel->name, "tanks\\bronze\\");
  sFFRoot *abs = ff_open_root(dir.c_str(), nullptr);
  ASSERT_NE(abs, nullptr);
  EXPECT_EQ(abs->bases, nullptr);
  EXPECT_EQ(abs->name[std::strlen(abs->name) - 1], '\\');
  write("tanks/bronze/t.txt", "t");
  // The stream is left open on purpose, for the shutdown below to close.
  sFFStream *s = ff_fopen(abs, "tanks\\bronze\\t.txt", "rb");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(read_all(s), "t");
  EXPECT_EQ(ff_fopen(nullptr, "t.txt", "rb"), nullptr);
  // Closing a null stream reports failure instead of succeeding.
  EXPECT_EQ(ff_fclose(nullptr), 0);

  // A base directory whose folder does not exist is refused.
  EXPECT_EQ(ff_add_base_dir("nowhere", base), nullptr);
  sFFBaseDir *tanks = ff_add_base_dir("tanks", base);
  ASSERT_NE(tanks, nullptr);
  EXPECT_NE(ff_open_root("bronze", tanks), nullptr);
  // The start-up roots: the current directory and the program's directory.
  EXPECT_NE(ff_cwd_root, nullptr);
  EXPECT_NE(ff_program_root, nullptr);
  // The current-directory root has an empty name, so names under it stay relative.
  EXPECT_STREQ(ff_cwd_root->name, "");

  // Shutting down closes what is still open.
  EXPECT_GE(list_count(ff_open_streams), 1);
  ff_shutdown();
  EXPECT_EQ(ff_open_streams, nullptr);
  EXPECT_EQ(ff_cwd_root, nullptr);
  // ff_init and a fresh base put the layer back the way the fixture set it up, for the teardown
  // and later tests.
  ff_init();
  base = ff_add_base_dir(dir.c_str(), nullptr);
}

TEST(FilesPaths, AbsoluteNamesAndExtensions) {
  struct Case {
    const char *path;
    int absolute;
  } cases[] = {{"C:\\game", 1},  {"c:", 1},       {"\\\\server\\share", 1},
               {"/opt/game", 1}, {"\\single", 0}, {"levels\\england", 0},
               {"", 0},          {"1:", 0}};
  // Drive letters, UNC names and leading slashes count as absolute. A single leading backslash
  // does not, and a digit before the colon is not a drive.
  for (const Case &c : cases) EXPECT_EQ(ff_is_absolute(c.path), c.absolute) << c.path;
  // Room for three characters and the terminator.
  char ext[4];
  ff_file_extension("tankb.ss", ext);
  EXPECT_STREQ(ext, ".SS");
  ff_file_extension("picture.sur", ext);
  // The cases show the last three characters upper-cased, so "tankb.ss" keeps its dot and "ab",
  // with fewer than three, gives just "AB".
  EXPECT_STREQ(ext, "SUR");
  ff_file_extension("ab", ext);
  EXPECT_STREQ(ext, "AB");
}

TEST_F(FilesTest, FatalPathClosesEveryOpenStream) {
  write("a.txt", "a");
  write("b.txt", "b");
  // An empty name under the base is the base folder itself.
  sFFRoot *r = ff_open_root("", base);
  ASSERT_NE(ff_fopen(r, "a.txt", "rb"), nullptr);
  ASSERT_NE(ff_fopen(r, "b.txt", "rb"), nullptr);
  EXPECT_EQ(list_count(ff_open_streams), 2);
  EXPECT_EQ(fatal_text_of([] { fatal_error("stop %d", 1); }), "stop 1");
  // Both streams were left open by the test; the fatal path closed them before returning its
  // message.
  EXPECT_EQ(list_count(ff_open_streams), 0);
}

}  // namespace

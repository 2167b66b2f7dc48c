// Fixture of the packed-file tests: a fresh folder per test with the file layer started on it,
// and helpers that put a text into a plain file or an archive member and open it as a stream.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/base/ff.h"
#include "core/base/pool.h"
#include "core/base/stream.h"
#include "tests/support/fatal_trap.h"
#include "tests/support/temp_dir.h"
#include "tools/sample/sample.h"

inline sample_bytes bytes_of(const std::string &text) { return sample_bytes(text.begin(), text.end()); }

class FilesTest : public ::testing::Test {
 protected:
  std::string dir;             // this test's folder
  sFFBaseDir *base = nullptr;  // dir as a base directory
  std::vector<sFFStream *> opened;

  void SetUp() override {
    fatal_trap_install();
    pool_init();
    dir = temp_dir_new("files");
    ASSERT_FALSE(dir.empty());
    ff_init();
    base = ff_add_base_dir(dir.c_str(), nullptr);
    ASSERT_NE(base, nullptr);
  }
  void TearDown() override {
    ff_shutdown();
    fatal_trap_remove();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  // A root on a folder under dir (created first).
  sFFRoot *root(const std::string &name, const std::string &on_disk = "") {
    std::filesystem::create_directories(dir + "/" + (on_disk.empty() ? name : on_disk));
    return ff_open_root(name.c_str(), base);
  }
  void write(const std::string &rel, const std::string &text) {
    ASSERT_TRUE(sample_write_text(dir + "/" + rel, text));
  }
  void write_archive(const std::string &rel_dir, const sample_ff_archive &a) {
    ASSERT_TRUE(sample_write_fastfile(dir + "/" + rel_dir, a));
  }
  std::string read_all(sFFStream *s) {
    std::string out;
    for (int c; (c = ff_getc(s)) >= 0;) out += static_cast<char>(c);
    return out;
  }
};

// How a stream under test holds its text.
enum class Holder { Plain, Member };
inline const char *holder_name(Holder h) { return h == Holder::Plain ? "plain" : "member"; }

// Opens text as a plain file or as the middle member of an archive whose next member follows
// directly (no Ctrl-Z between), so a reader that ran past the member would see "NEXT".
class HeldText : public FilesTest, public ::testing::WithParamInterface<Holder> {
 protected:
  sFFStream *open_text(const std::string &text, const char *mode = "rb") {
    static int serial = 0;
    std::string sub = "t" + std::to_string(serial++);
    sFFRoot *r = root(sub);
    if (GetParam() == Holder::Plain) {
      write(sub + "/text.txt", text);
    } else {
      sample_ff_archive a;
      a.ctrl_z = false;
      a.members = {
          {"BEFORE.TXT", bytes_of("BEFORE")}, {"TEXT.TXT", bytes_of(text)}, {"NEXT.TXT", bytes_of("NEXT\n")}};
      write_archive(sub, a);
    }
    sFFStream *s = ff_fopen(r, "text.txt", mode);
    EXPECT_NE(s, nullptr);
    return s;
  }
};

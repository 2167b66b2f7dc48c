// The network world-file reader's filter, and the proxy tank's correction arithmetic.
#include "core/world.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "core/base/ff.h"
#include "core/objects.h"
#include "core/sym.h"
#include "core/worldfile.h"
#include "frontend/net/net.h"
#include "frontend/net/net_proxy.h"
#include "tests/support/fatal_trap.h"
#include "tests/support/msg_log.h"
#include "tests/support/temp_dir.h"

namespace {

// Each test gets a fresh symbol table, object system and trig tables, plus the five world classes
// and SubFall under Fall made through msg_log_class_create. The fixture also opens a temporary
// directory as the file root that the world files are written into.
class NetWorldTest : public testing::Test {
 protected:
  std::filesystem::path dir;
  sFFRoot *root = nullptr;
  void SetUp() override {
    fatal_trap_install();
    sym_init();
    objects_init();
    objects_init_world();
    fix_trig_init();
    for (const char *name : {"WayPoint", "Lamps", "Fall", "Powerup", "AITank"})
      msg_log_class_create(name, world_class);
    msg_log_class_create("SubFall", class_find("Fall"));
    dir = temp_dir_new("networld");
    ASSERT_FALSE(dir.empty());
    // ff_init runs only while ff_roots is null, so later tests open their root on the existing
    // list.
    if (!ff_roots) ff_init();
    root = ff_open_root(dir.c_str(), nullptr);
    ASSERT_NE(root, nullptr);
  }
  void TearDown() override {
    ff_close_root(root);
    std::filesystem::remove_all(dir);
    world_reset_for_tests();
    objects_reset_for_tests();
    sym_free_all();
    msg_log_clear();
    // Cleared here because OnlyTheSharedClassesAreCreated sets it, and a host flag left behind
    // would change which classes later tests create.
    net_is_host = 0;
    fatal_trap_remove();
  }
  void write(const std::string &name, const std::string &text) {
    std::ofstream(dir / name, std::ios::binary) << text;
  }
  static bool created(const char *name) {
    sSymbol *s = sym_intern(name);
    return s && s->value.tag == SYM_OBJECT;
  }
};

const char *const lines =
    "WayPoint wp0 1.0 0.0 2.0 0 90 0 nil ( :lap )\n"
    "Lamps lamps0 0 0 0 0 0 0 nil ( )\n"
    "Fall rock0 5 0 5 0 0 0 rock ( :margin 3 )\n"
    "Powerup crate0 9 0 9 0 0 0 nil ( :turbo )\n"
    "AITank ai0 3 0 3 0 0 0 nil ( :model 1 )\n"
    "SubFall sub0 4 0 4 0 0 0 nil ( )\n";

TEST_F(NetWorldTest, OnlyTheSharedClassesAreCreated) {
  struct Case {
    int host;
    bool crate;
  };
  // The host creates the Powerup crate and a player does not; AITank never appears. SubFall is
  // left out even though it derives from Fall, so the filter goes by exact class, not by ancestry.
  for (const Case c : {Case{1, true}, Case{0, false}}) {
    SCOPED_TRACE(c.host);
    net_is_host = c.host;
    write("eng.dat", std::string("VUVED 5\n") + lines + "Paths\n");
    ASSERT_EQ(net_load_worldfile("eng.dat", root), 1);
    EXPECT_TRUE(created("wp0"));
    EXPECT_TRUE(created("lamps0"));
    EXPECT_TRUE(created("rock0"));
    EXPECT_EQ(created("crate0"), c.crate);
    EXPECT_FALSE(created("ai0"));
    EXPECT_FALSE(created("sub0"));
    // Rebuilds everything as SetUp does, so objects from the host pass cannot satisfy the player
    // pass.
    world_reset_for_tests();
    objects_reset_for_tests();
    sym_free_all();
    sym_init();
    objects_init();
    objects_init_world();
    for (const char *name : {"WayPoint", "Lamps", "Fall", "Powerup", "AITank"})
      msg_log_class_create(name, world_class);
    msg_log_class_create("SubFall", class_find("Fall"));
  }
}

TEST_F(NetWorldTest, VersionFourIsSkippedLineByLine) {
  write("old.dat",
        "VUVED 4\nObjects 3\n"
        "AITank ai0 3 0 3 0 0 0 nil ( :model 1 )\n"
        "AITank ai1 4 0 4 0 0 0 nil ( :model (2) )\n"
        "WayPoint wp0 1 0 2 0 90 0 nil ( :lap )\n");
  ASSERT_EQ(net_load_worldfile("old.dat", root), 1);
  EXPECT_TRUE(created("wp0"));
  EXPECT_FALSE(created("ai1"));
}

TEST_F(NetWorldTest, TheEngineReadersFailuresStayFatal) {
  write("bad.dat", "VUVED 5\nUfoBase ufo0 0 0 0 0 0 0 nil ( )\nPaths\n");
  EXPECT_EQ(fatal_text_of([&] { net_load_worldfile("bad.dat", root); }),
            "Loader does not recognise class UfoBase");
  write("head.dat", "VUVID 5\n");
  EXPECT_EQ(fatal_text_of([&] { net_load_worldfile("head.dat", root); }),
            "load_worldfile - first token VUVID");
  write("ver.dat", "VUVED 6\n");
  EXPECT_EQ(fatal_text_of([&] { net_load_worldfile("ver.dat", root); }), "load_worldfile - wrong version 6");
  EXPECT_EQ(fatal_text_of([&] { net_load_worldfile("none.dat", root); }), "World file none.dat not found");
  // Declares 2 Things but gives none, so the read runs out and fails.
  write("short.dat", "VUVED 4\nThings 2\n");
  EXPECT_EQ(fatal_text_of([&] { net_load_worldfile("short.dat", root); }), "Error during load short.dat");
}

// The body is read as the engine reader reads it: a file longer than the buffer leaves its last
// word cut, never taken for a whole one, and a short file read after such a one is whole again.
TEST_F(NetWorldTest, TheBodyIsCutExactlyAsTheEngineReaderCutsIt) {
  // Each record is 29 + 900 + 3 = 932 bytes, so before is 37283. The 41st record then starts at
  // body offset WF_TEXT_SIZE - 3, which the compare below confirms.
  const std::string record = "AITank nil 0 0 0 0 0 0 nil ( " + std::string(900, ' ') + " )\n";
  // Blanks after the header put the end of the buffer 3 bytes into the 41st record's class word.
  const size_t before = 40 * record.size() + 3;
  ASSERT_LT(before + 1, static_cast<size_t>(WF_TEXT_SIZE));
  std::string body = "\n" + std::string(WF_TEXT_SIZE - 1 - before, ' ');
  for (int k = 0; k < 45; k++) body += record;
  ASSERT_EQ(body.compare(WF_TEXT_SIZE - 3, 6, "AITank"), 0);
  write("long.dat", "VUVED 5" + body + "Paths\n");
  // No line feed after "Paths": the word touches the end of a body that is whole.
  write("short.dat", "VUVED 5\nWayPoint wp0 1 0 2 0 90 0 nil ( :lap )\nPaths");
  struct Case {
    const char *what;
    std::function<void()> before;
    const char *file;
    std::string fatal;
  } cases[] = {
      {"a cut class word is no class", [] {}, "long.dat", "Error during load long.dat"},
      {"a whole file after the engine read a cut one",
       [&] { fatal_text_of([&] { load_worldfile(root, "long.dat", nullptr); }); }, "short.dat", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    c.before();
    EXPECT_EQ(fatal_text_of([&] { net_load_worldfile(c.file, root); }), c.fatal);
  }
  // Only the second case's load of short.dat can have made wp0.
  EXPECT_TRUE(created("wp0"));
}

TEST(NetTankArithmetic, Corrections) {
  struct Case {
    int32_t diff, rate;
  };
  // Expected rates are eight times the difference, raised to 16384 in magnitude for a nonzero
  // difference below 2048. So 1 gives 16384 and 204800 gives 1638400.
  for (const Case c : {Case{4096, 32768}, Case{2048, 16384}, Case{1, 16384}, Case{-2048, -16384}, Case{0, 0},
                       Case{204800, 1638400}, Case{-4096, -32768}})
    EXPECT_EQ(nettank_correction_rate(c.diff), c.rate) << c.diff;
  EXPECT_EQ(nettank_correction_rate(INT32_MIN), INT32_MIN);  // held, not wrapped
  // 1820 and -1000 both give 698 in magnitude, so a small turret lag still moves at least that
  // much; 5460 gives 2096.
  EXPECT_EQ(nettank_turret_catch_up(1820), 698);
  EXPECT_EQ(nettank_turret_catch_up(-1000), -698);
  EXPECT_EQ(nettank_turret_catch_up(5460), 2096);
  EXPECT_EQ(nettank_turret_catch_up(-5460), -2096);
  // A full turn here is 65520: 40000 - 65520 = -25520, and 32760, exactly half a turn, is left as
  // it is.
  EXPECT_EQ(normalise_angle_diff(40000), -25520);
  EXPECT_EQ(normalise_angle_diff(-40000), 25520);
  EXPECT_EQ(normalise_angle_diff(32760), 32760);
}

}  // namespace

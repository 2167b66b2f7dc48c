// RES.DAT and the command line: the screen they configure, their precedence, the game's
// options and the fatal texts of malformed engine options.
#include "core/cmdline.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/shell/app.h"
#include "game/options.h"
#include "tests/support/fatal_trap.h"
#include "tests/support/temp_dir.h"

namespace {

// Type 5, 640 by 480, 16 bits, flags 0x0E; SetUp copies this and then changes the size to 320 by
// 240.
const sScreenConfig default_config = {5, 640, 480, 16, 0x0E, 0, 0, 0, {}};

class CmdlineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fatal_trap_install();
    app_screen_config = default_config;
    app_screen_config.width = 320;  // something the tests can see change
    app_screen_config.height = 240;
    scenery_draw_distance[0] = 204800;
    scenery_draw_distance[1] = 153600;
    texture_level_drop = 0;
    // Plain words go to the course name and game options go to their own parser; one test removes
    // both hooks to see what the parser does alone.
    cmdline_word_hook = level_name_option;
    cmdline_option_hook = game_option;
    std::strcpy(course_name, "england");
    std::strcpy(tank_file_p1, "tank1.dat");
    std::strcpy(tank_file_p2, "tank2.dat");
    std::strcpy(demo_tank_file, "tank1.dat");
    flat_shading_option = no_perspective_option = sky_variant_option = 0;
    free_camera = tv_camera_mode = tv_after_death = demo_mode = 0;
    vehicle_class = 0;
  }
  void TearDown() override { fatal_trap_remove(); }
};

struct ResCase {
  const char *line;
  int width, height;
  uint32_t flags;
  int32_t near_distance, far_distance;
};

TEST_F(CmdlineTest, ResDatLines) {
  // The first field picks a size by code (6: 640x480, 1: 1024x768, 3: 320x200, 8: 800x600), and an
  // unknown code keeps the current size. W with L gives flags 0x08 and the low distances 102400
  // and 71680; F with H keeps 0x0E and 204800, 153600. Letters are case-blind, and leading white
  // space, tabs and a plus sign are accepted.
  const ResCase cases[] = {
      {"6 W L\n", 640, 480, 0x08, 102400, 71680},
      {"1 F H\n", 1024, 768, 0x0E, 204800, 153600},
      {"7 F H\n", 320, 240, 0x0E, 204800, 153600},  // unknown code keeps the configured size
      {"3 w l", 320, 200, 0x08, 102400, 71680},
      {"8", 800, 600, 0x0E, 204800, 153600},  // short line: the rest keeps its default
      {"", 320, 240, 0x0E, 204800, 153600},
      {"x W L", 320, 240, 0x0E, 204800, 153600},           // no number: nothing is read
      {"99999999999 W L", 320, 240, 0x08, 102400, 71680},  // a number beyond int is no known code
      {" +6\tw\tl", 640, 480, 0x08, 102400, 71680},
  };
  for (const auto &c : cases) {
    // SetUp runs again so that each line starts from 320 by 240, flags 0x0E and the high
    // distances.
    SetUp();
    app_apply_res_line(c.line);
    EXPECT_EQ(app_screen_config.width, c.width) << c.line;
    EXPECT_EQ(app_screen_config.height, c.height) << c.line;
    EXPECT_EQ(app_screen_config.flags, c.flags) << c.line;
    EXPECT_EQ(scenery_draw_distance[0], c.near_distance) << c.line;
    EXPECT_EQ(scenery_draw_distance[1], c.far_distance) << c.line;
  }
}

// The file itself, read from the current directory under the name the launcher writes; the
// game finds it whatever its case, as every other file of the game.
TEST_F(CmdlineTest, ResDatIsReadFromTheCurrentDirectoryWhateverItsCase) {
  char saved[4096];
  ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
  const std::string dir = temp_dir_new("resdat");
  ASSERT_FALSE(dir.empty());
  ASSERT_EQ(chdir(dir.c_str()), 0);
  app_read_res_dat();  // missing: nothing changes
  EXPECT_EQ(app_screen_config.width, 320);
  EXPECT_EQ(app_screen_config.flags, 0x0Eu);
  std::FILE *f = std::fopen("res.dat", "w");
  ASSERT_NE(f, nullptr);
  std::fputs("6 W L\n1 F H\n", f);  // only the first line counts
  std::fclose(f);
  app_read_res_dat();
  EXPECT_EQ(app_screen_config.width, 640);
  EXPECT_EQ(app_screen_config.height, 480);
  EXPECT_EQ(app_screen_config.flags, 0x08u);
  EXPECT_EQ(scenery_draw_distance[0], 102400);
  // The file is removed and the saved directory restored, so the temporary folder can be deleted
  // and later tests run where they started.
  std::remove("res.dat");
  ASSERT_EQ(chdir(saved), 0);
  rmdir(dir.c_str());
}

TEST_F(CmdlineTest, OptionsOverrideResDat) {
  // The command line is applied after the line: -R8 replaces its 320 by 200 with 800 by 600, while
  // the windowed flags and low distances it set stay.
  app_apply_res_line("3 W L");
  ASSERT_EQ(cmdline_parse("-R8"), 1);
  EXPECT_EQ(app_screen_config.width, 800);
  EXPECT_EQ(app_screen_config.height, 600);
  EXPECT_EQ(app_screen_config.flags & 0x06u, 0u);
  EXPECT_EQ(scenery_draw_distance[0], 102400);
}

struct ScreenCase {
  const char *line;
  int type, width, height, bpp;
  uint32_t flags;
};

TEST_F(CmdlineTest, EngineOptionsEditTheScreen) {
  // Options start with - or / and their letters are case-blind. -RX takes a width and height split
  // by x or a comma, and -B sets 8 bits. -W clears flags 0x06, while -~ and the -F letters set
  // flag bits and -FI clears 0x04. -VDM sets 0x10, -VD and -VDX clear 0x08, and -VDH changes
  // nothing. -FZ, -FD, -FT and the -D, -C and -G options are accepted with no effect on the
  // screen.
  const ScreenCase cases[] = {
      {"-r6", 5, 640, 480, 16, 0x0E},
      {"/R6", 5, 640, 480, 16, 0x0E},
      {"-RX800x600", 5, 800, 600, 16, 0x0E},
      {"-rx1280,1024", 5, 1280, 1024, 16, 0x0E},
      {"-RN", 5, 512, 480, 16, 0x0E},
      {"-R1", 5, 1024, 768, 16, 0x0E},
      {"-B", 5, 320, 240, 8, 0x0E},
      {"-W", 5, 320, 240, 16, 0x08},
      {"-~", 5, 320, 240, 16, 0x100E},
      {"-FC -FR -FM -FP -FS -FV", 5, 320, 240, 16, 0x0E | 0x100 | 0x200 | 0x400 | 0x2000 | 0x40 | 0x80},
      {"-fi", 5, 320, 240, 16, 0x0A},
      {"-FZ -FD3DFX -FT16", 5, 320, 240, 16, 0x0E},
      {"-VDH", 5, 320, 240, 16, 0x0E},
      {"-vdm", 5, 320, 240, 16, 0x16},
      {"-VD", 5, 320, 240, 16, 0x06},
      {"-VDX", 5, 320, 240, 16, 0x06},
      {"-DL -dc -DS -C -GM3 -GT -GX", 5, 320, 240, 16, 0x0E},
  };
  for (const auto &c : cases) {
    SetUp();
    // The type is zeroed so that the check below shows a -V option setting it back to 5.
    app_screen_config.type = 0;
    EXPECT_EQ(cmdline_parse(c.line), 1) << c.line;
    EXPECT_EQ(app_screen_config.width, c.width) << c.line;
    EXPECT_EQ(app_screen_config.height, c.height) << c.line;
    EXPECT_EQ(app_screen_config.bpp, c.bpp) << c.line;
    EXPECT_EQ(app_screen_config.flags, c.flags) << c.line;
    if (c.line[1] == 'V' || c.line[1] == 'v') {
      EXPECT_EQ(app_screen_config.type, 5) << c.line;
    }
  }
}

TEST_F(CmdlineTest, TextureLevelDropIsClampedDecimal) {
  EXPECT_EQ(cmdline_parse("-T2"), 1);
  EXPECT_EQ(texture_level_drop, 2);
  // A number too large for an int stops at INT32_MAX instead of wrapping.
  EXPECT_EQ(cmdline_parse("-T99999999999999999999"), 1);
  EXPECT_EQ(texture_level_drop, INT32_MAX);
}

struct FatalCase {
  const char *line;
  const char *text;
};

TEST_F(CmdlineTest, MalformedEngineOptionsAreFatal) {
  // A bad -R code, a -RX size that lacks a part, doubles the separator, is zero or overflows, and
  // unknown -V or -D letters each stop the program with the text shown, which fatal_text_of
  // returns.
  const FatalCase cases[] = {
      {"-R2", "Unknown resolution option: -R2"},
      {"-RX800", "Resolution option not understood: -RX800"},
      {"-RX800xx600", "Resolution option not understood: -RX800xx600"},
      {"-RX0x600", "Resolution option not understood: -RX0x600"},
      {"-RX4294967297x600", "Resolution option not understood: -RX4294967297x600"},  // never wraps to 1
      {"-R", "Unknown resolution option: -R"},
      {"-VQ", "Unrecognised video mode option -VQ"},
      {"-DX", "Unknown debug option -DX"},
      {"-D", "Unknown debug option -D"},
  };
  for (const auto &c : cases) {
    SetUp();
    EXPECT_EQ(fatal_text_of([&] { cmdline_parse(c.line); }), c.text) << c.line;
  }
}

TEST_F(CmdlineTest, WithoutHooksUnknownWordsAreFatal) {
  // With no hooks, neither a plain word nor a game option has anywhere to go, so either one is
  // fatal.
  cmdline_word_hook = nullptr;
  cmdline_option_hook = nullptr;
  EXPECT_EQ(fatal_text_of([] { cmdline_parse("swamp"); }), "Unknown option on command line swamp");
  EXPECT_EQ(fatal_text_of([] { cmdline_parse("-0f"); }), "Unknown option on command line -0f");
}

// A hook's 0 stops parsing at that word.
TEST_F(CmdlineTest, ParsingStopsWhenAHandlerRefuses) {
  // The counter is static so the capture-free lambda below can reach it.
  static int seen;
  seen = 0;
  cmdline_option_hook = [](const char *) {
    seen++;
    return 0;
  };
  // The hook's 0 for -9a makes the parse return 0, and -9b is never offered to the hook.
  EXPECT_EQ(cmdline_parse("-9a -9b"), 0);
  EXPECT_EQ(seen, 1);
}

TEST_F(CmdlineTest, WordsAreCourseNames) {
  // Surrounding spaces and tabs are dropped from the course name.
  EXPECT_EQ(cmdline_parse("  swamp\t"), 1);
  EXPECT_STREQ(course_name, "swamp");
  // A name that cannot fit the course buffer is refused; the course stays as it was.
  std::string longname(200, 'a');
  EXPECT_EQ(cmdline_parse(longname.c_str()), 1);
  EXPECT_STREQ(course_name, "swamp");
}

struct GameOptionCase {
  const char *line;
  int flat, nopersp, sky, freecam, tv, tvdeath, demo, vclass;
  bool low_distance;
};

TEST_F(CmdlineTest, GameOptions) {
  // -0 options set drawing switches, -1 options camera and demo switches, and -3 the vehicle class
  // (G gives 2, s gives 1). -1tn sets only the after-death switch, not the TV mode. -1a accepts a
  // trailing t5 in either case, and -1v lowers the near draw distance to 102400. The unknown
  // letters in the ignored-options line leave every field checked here unchanged.
  const GameOptionCase cases[] = {
      {"-0f", 1, 0, 0, 0, 0, 0, 0, 0, false},
      {"-0P", 0, 1, 0, 0, 0, 0, 0, 0, false},
      {"-0v", 0, 0, 1, 0, 0, 0, 0, 0, false},
      {"-1c", 0, 0, 0, 1, 0, 0, 0, 0, false},
      {"-1t", 0, 0, 0, 0, 1, 0, 0, 0, false},
      {"-1tn", 0, 0, 0, 0, 0, 1, 0, 0, false},
      {"-1a", 0, 0, 0, 0, 0, 0, 1, 0, false},
      {"-1at5", 0, 0, 0, 0, 0, 0, 1, 0, false},
      {"-1AT5", 0, 0, 0, 0, 0, 0, 1, 0, false},
      {"-1v", 0, 0, 0, 0, 0, 0, 0, 0, true},
      {"-3G", 0, 0, 0, 0, 0, 0, 0, 2, false},
      {"-3s", 0, 0, 0, 0, 0, 0, 0, 1, false},
      {"-3x -1i -1b -1s -1x -1w -9q -0z", 0, 0, 0, 0, 0, 0, 0, 0, false},
      {"-1a -1t -3g", 0, 0, 0, 0, 1, 0, 1, 2, false},
  };
  for (const auto &c : cases) {
    SetUp();
    EXPECT_EQ(cmdline_parse(c.line), 1) << c.line;
    EXPECT_EQ(flat_shading_option, c.flat) << c.line;
    EXPECT_EQ(no_perspective_option, c.nopersp) << c.line;
    EXPECT_EQ(sky_variant_option, c.sky) << c.line;
    EXPECT_EQ(free_camera, c.freecam) << c.line;
    EXPECT_EQ(tv_camera_mode, c.tv) << c.line;
    EXPECT_EQ(tv_after_death, c.tvdeath) << c.line;
    EXPECT_EQ(demo_mode, c.demo) << c.line;
    EXPECT_EQ(vehicle_class, c.vclass) << c.line;
    EXPECT_EQ(scenery_draw_distance[0], c.low_distance ? 102400 : 204800) << c.line;
  }
}

TEST_F(CmdlineTest, TankFileOption) {
  // -2t names one tank file for both players and the demo; a name too long for the buffers is
  // refused and the earlier name kept.
  EXPECT_EQ(cmdline_parse("-2tmytank.dat"), 1);
  EXPECT_STREQ(tank_file_p1, "mytank.dat");
  EXPECT_STREQ(tank_file_p2, "mytank.dat");
  EXPECT_STREQ(demo_tank_file, "mytank.dat");
  std::string toolong = "-2t" + std::string(100, 'x');
  EXPECT_EQ(cmdline_parse(toolong.c_str()), 1);
  EXPECT_STREQ(tank_file_p1, "mytank.dat");
}

}  // namespace

// tanksave.dat: the record's layout, the round trip, the checks before anything changes, and the
// crash-safe replacement of the file.
#include "game/settings.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "core/controls.h"
#include "core/sound.h"
#include "frontend/fe.h"
#include "game/startup.h"
#include "graphics/render.h"
#include "platform/plat_files.h"
#include "tests/support/race_harness.h"
#include "tests/support/wait_until.h"

namespace {

std::vector<uint8_t> file_bytes(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

uint32_t u32(const std::vector<uint8_t> &b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

void put32(std::vector<uint8_t> &b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; i++) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    harness_start();
    path = harness_dir() + "/tanksave.dat";
    std::filesystem::remove(path);
  }
  void write(const std::vector<uint8_t> &b) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char *>(b.data()), static_cast<std::streamsize>(b.size()));
  }
  std::vector<uint8_t> saved() {
    EXPECT_EQ(save_settings(), 0);
    return file_bytes(path);
  }
  std::string path;
};

TEST_F(SettingsTest, TheRecordLaysOutEveryFieldAtItsOffset) {
  progress.highest_class = 2;
  progress.special_tank[1] = 1;
  progress.awards = 0x1234;
  progress.courses_unlocked[2] = 5;
  progress.race[1][3][2] = {123456, {'A', 'B', 'C'}, 7};
  progress.lap[2][15][5] = {45678, {'X', 'Y', 'Z'}, 14};
  controls_keys[5] = 0x26;                   // player 1's first stored action
  controls_keys[CONTROLS_SLOTS + 2] = 0x41;  // player 2's last stored action
  controls_buttons[12] = 270;                // stored third: actions 5, 6, 12, ...
  controls_config.use_joystick = 1;
  tank_bob_option = 1;
  low_gravity_option = 1;
  sound_volumes()->effects = 0x1111;
  sound_volumes()->music = 0x2222;
  screen_pos_x = 3;
  std::memcpy(player_initials[1], "QRS", 4);
  option_words[4] = 9;
  fe_paper_style = 4;
  language = 3;
  const std::vector<uint8_t> b = saved();
  ASSERT_EQ(b.size(), SETTINGS_FILE_SIZE);
  EXPECT_EQ(u32(b, 0), 102u);
  EXPECT_EQ(u32(b, 4), 2u);
  EXPECT_EQ(b[4 + 4 + 2], 1);
  EXPECT_EQ(u32(b, 4 + 10) & 0xFFFF, 0x1234u);
  EXPECT_EQ(u32(b, 4 + 12 + 8), 5u);
  const size_t race = 4 + 24 + ((1 * 16 + 3) * 6 + 2) * 8;
  EXPECT_EQ(u32(b, race), 123456u);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(&b[race + 4]), 3), "ABC");
  EXPECT_EQ(b[race + 7], 7);
  const size_t lap = 2328 + 4 + ((2 * 16 + 15) * 6 + 5) * 8;
  EXPECT_EQ(u32(b, lap), 45678u);
  EXPECT_EQ(u32(b, 4636), 0x26u);
  EXPECT_EQ(u32(b, 4636 + 44 + 40), 0x41u);
  EXPECT_EQ(u32(b, 4724 + 8), 270u);
  EXPECT_EQ(u32(b, 4768), 1u);
  EXPECT_EQ(u32(b, 4788), 1u);
  EXPECT_EQ(u32(b, 4792), 1u);
  for (size_t i = 4796; i < 4916; i++) EXPECT_EQ(b[i], 0) << i;
  EXPECT_EQ(u32(b, 4936), 0x22221111u);
  EXPECT_EQ(u32(b, 4940), 3u);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(&b[4952]), 3), "QRS");
  EXPECT_EQ(b[4955], 0);
  EXPECT_EQ(u32(b, 4956 + 16), 9u);
  EXPECT_EQ(u32(b, 4976), 4u);
  EXPECT_EQ(u32(b, 4980), 3u);
}

TEST_F(SettingsTest, ARoundTripGivesTheSameRecord) {
  progress.race[0][0][0].time = 99999;
  option_words[2] = 1;
  const std::vector<uint8_t> first = saved();
  progress.race[0][0][0].time = 1;
  option_words[2] = 0;
  settings_dirty = 1;
  ASSERT_EQ(load_settings(), 0);
  EXPECT_EQ(settings_dirty, 0);
  EXPECT_EQ(controls_config.settings_loaded, 1);
  EXPECT_EQ(progress.race[0][0][0].time, 99999u);
  EXPECT_EQ(option_words[2], 1);
  EXPECT_EQ(saved(), first);
}

struct BadRecord {
  const char *what;
  size_t size;
  size_t at;
  uint32_t value;
};

TEST_F(SettingsTest, ABadRecordChangesNothing) {
  const std::vector<uint8_t> good = saved();
  const BadRecord cases[] = {
      {"missing", 0, 0, 0},
      {"short", 4983, 0, 102},
      {"version 101", 4984, 0, 101},
  };
  for (const BadRecord &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> b = good;
    put32(b, c.at, c.value);
    b[4 + 24] ^= 0x55;  // a changed time that must not arrive
    b.resize(c.size);
    std::filesystem::remove(path);
    if (c.size) write(b);
    const uint32_t before = progress.race[0][0][0].time;
    controls_config.settings_loaded = 0;
    EXPECT_EQ(load_settings(), -1);
    EXPECT_EQ(progress.race[0][0][0].time, before);
    EXPECT_EQ(controls_config.settings_loaded, 0);
  }
}

// One field of an otherwise good file holds a bad value: the file still loads, that field alone
// ends up with `expected` (its start-up value, or the stored value where nothing indexes by it),
// and every other field keeps what the file holds.
struct BadField {
  const char *what;
  size_t at;
  int width;  // 1 or 4 bytes
  uint32_t bad;
  uint32_t expected;
};

TEST_F(SettingsTest, AFieldOutOfRangeAloneTakesItsStartUpValue) {
  // A record whose every checked field holds something other than its start-up value.
  progress.highest_class = 1;
  progress.courses_unlocked[0] = 3;
  progress.courses_unlocked[1] = 2;
  progress.race[0][0][0] = {77000, {'J', 'K', 'L'}, 3};
  progress.lap[1][2][3] = {22000, {'M', 'N', 'O'}, 9};
  controls_config.steering_axis = 2;
  second_axis_selector = 3;
  screen_pos_x = 5;
  screen_pos_y = 6;
  fe_paper_style = 3;
  language = 4;
  option_words[2] = 1;
  std::memcpy(player_initials[0], "ABC", 4);
  const std::vector<uint8_t> good = saved();
  const size_t lap_tank = 4 + 2328 + ((1 * 16 + 2) * 6 + 3) * 8 + 7;
  const BadField cases[] = {
      {"steering axis 6", 4780, 4, 6, 0},
      {"steering axis -1", 4780, 4, 0xFFFFFFFFu, 0},
      {"second axis 6", 4784, 4, 6, 1},
      {"second axis -2147483648", 4784, 4, 0x80000000u, 1},
      {"screen x 65", 4940, 4, 65, 0},
      {"screen x -1", 4940, 4, 0xFFFFFFFFu, 0},
      {"screen y 1000", 4944, 4, 1000, 0},
      {"paper style 6", 4976, 4, 6, 0},
      {"paper style -1", 4976, 4, 0xFFFFFFFFu, 0},
      {"language 6", 4980, 4, 6, 1},
      {"language 0", 4980, 4, 0, 1},
      {"language 0x7FFFFFFF", 4980, 4, 0x7FFFFFFFu, 1},
      // Values that are only compared, or read through a guard, are kept as stored.
      {"class 3", 4, 4, 3, 3},
      {"course count 7", 4 + 12, 4, 7, 7},
      {"course count -1", 4 + 16, 4, 0xFFFFFFFFu, 0xFFFFFFFFu},
      {"best race time tank 0", 4 + 24 + 7, 1, 0, 0},
      {"best lap time tank 200", lap_tank, 1, 200, 200},
  };
  for (const BadField &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> b = good;
    std::vector<uint8_t> expected = good;
    if (c.width == 1) {
      b[c.at] = static_cast<uint8_t>(c.bad);
      expected[c.at] = static_cast<uint8_t>(c.expected);
    } else {
      put32(b, c.at, c.bad);
      put32(expected, c.at, c.expected);
    }
    write(b);
    // Globals that differ from both the file and the start-up values, so a field that is left
    // alone shows as well as one that is copied.
    controls_config.steering_axis = 4;
    second_axis_selector = 4;
    screen_pos_x = screen_pos_y = 9;
    fe_paper_style = 2;
    saved_language = 5;
    progress.highest_class = 0;
    progress.race[0][0][0].time = 1;
    ASSERT_EQ(load_settings(), 0);
    language = saved_language;  // the saved record carries the language in use
    EXPECT_EQ(saved(), expected);
  }
}

TEST_F(SettingsTest, ABindingOutOfRangeTakesItsDefault) {
  controls_init();
  const int32_t default_key = controls_keys[6], default_button = controls_buttons[12];
  std::vector<uint8_t> b = saved();
  put32(b, 4636 + 4, 9999);  // player 1's action 6
  put32(b, 4724 + 8, 5000);  // player 1's button of action 12
  put32(b, 4636 + 0, 0x42);  // action 5 a fine key
  put32(b, 4980, 2);
  write(b);
  controls_keys[6] = 0x99;
  ASSERT_EQ(load_settings(), 0);
  EXPECT_EQ(controls_keys[6], default_key);
  EXPECT_EQ(controls_buttons[12], default_button);
  EXPECT_EQ(controls_keys[5], 0x42);
  EXPECT_EQ(saved_language, 2);
}

// Something other than a regular file in place of tanksave.dat (here a FIFO that no one writes)
// is refused as a missing file is, at once: the load neither waits nor changes anything.
TEST_F(SettingsTest, AFifoInPlaceOfTheFileIsRefusedAsAMissingOne) {
  progress.race[0][0][0].time = 4242;
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(load_settings() == -1 && progress.race[0][0][0].time == 4242 ? 0 : 1);
  // The child reports by ending; a load that waits on the FIFO never does.
  int status = 0;
  const bool ended = wait_until("the load in a child to end, not wait on the FIFO",
                                [&] { return waitpid(child, &status, WNOHANG) == child; });
  if (!ended) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
  }
  EXPECT_TRUE(ended) << "the load waited on the FIFO";
  EXPECT_TRUE(ended && WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::filesystem::remove(path);
}

TEST_F(SettingsTest, ASaveBeforeTheDataAreLoadedWritesNothing) {
  settings_writable = 0;
  EXPECT_EQ(save_settings(), -1);
  EXPECT_FALSE(std::filesystem::exists(path));
  settings_writable = 1;
}

TEST_F(SettingsTest, AWriteFailingHalfWayKeepsTheOldFile) {
  progress.awards = 0x200;
  const std::vector<uint8_t> old = saved();
  progress.awards = 0x400;
  settings_dirty = 0;
  plat_replace_fail_after = 2000;
  EXPECT_EQ(save_settings(), -1);
  plat_replace_fail_after = -1;
  EXPECT_EQ(settings_dirty, 1);
  EXPECT_EQ(file_bytes(path), old);
  for (const auto &e : std::filesystem::directory_iterator(harness_dir()))
    EXPECT_EQ(e.path().filename().string().find("tanksave.dat."), std::string::npos) << e.path();
}

TEST_F(SettingsTest, AChildKilledWhileSavingLeavesAWholeFile) {
  progress.awards = 0x200;
  const std::vector<uint8_t> old = saved();
  for (int round = 0; round < 20; round++) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      progress.awards = 0x800;
      for (;;) save_settings();
    }
    usleep(static_cast<useconds_t>(200 + round * 150));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    const std::vector<uint8_t> now = file_bytes(path);
    ASSERT_EQ(now.size(), SETTINGS_FILE_SIZE) << round;
    EXPECT_EQ(u32(now, 0), 102u);
    const uint32_t awards = u32(now, 4 + 10) & 0xFFFF;
    EXPECT_TRUE(awards == 0x200 || awards == 0x800) << awards;
  }
  (void)old;
}

TEST_F(SettingsTest, TheHiddenInitialsToggleTheTurboFlame) {
  progress.awards = 0;
  turbo_flame_variant = 0;
  std::memcpy(player_initials[0], "Q8W", 4);
  check_cheat_initials();
  EXPECT_EQ(progress.awards & AWARD_TURBO_FLAME, AWARD_TURBO_FLAME);
  EXPECT_EQ(turbo_flame_variant, 1);
  EXPECT_STREQ(player_initials[0], "MPH");
  std::memcpy(player_initials[0], "Q8W", 4);
  check_cheat_initials();
  EXPECT_EQ(progress.awards & AWARD_TURBO_FLAME, 0);
  EXPECT_EQ(turbo_flame_variant, 0);
  EXPECT_STREQ(player_initials[0], "Q8W");
}

TEST_F(SettingsTest, ASavedLanguageLosesToLangDat) {
  language = 4;
  saved();
  // LANG.DAT of the sample says English.
  language = 0;
  load_settings();
  EXPECT_EQ(saved_language, 4);
  language = saved_language;
  read_language_file();
  EXPECT_EQ(language, 1);
}

}  // namespace

// The launcher window in process under a display: its place, the buttons' captions and
// enabling, the actions with stand-in programs, the dialog and the CD prompt driven through the
// input script, and nothing after the closing steps.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "core/base/ff.h"
#include "core/base/list.h"
#include "launcher/launcher.h"
#include "platform/gtk/plat_ui.h"
#include "platform/launcher/plat_drives.h"
#include "platform/launcher/plat_strings.h"
#include "platform/plat_files.h"
#include "tests/launcher/launcher_test_support.h"
#include "tests/support/wait_until.h"

namespace fs = std::filesystem;

namespace {

const int all_ids[7] = {IDC_PLAY,        IDC_PLAY_ALT,  IDC_INSTALL_GAME, IDC_INSTALL_DIRECTX,
                        IDC_PERFORMANCE, IDC_UNINSTALL, IDC_EXIT};

struct LauncherGtk : LauncherWindowFixture {
  void SetUp() override {
    set_up("My Games/Kravolt");
    if (HasFatalFailure()) return;
    setenv("KRAVOLT_STANDIN_LOG", (dir + "/log").c_str(), 1);
  }
  void registry(const char *path, const char *uninstall = nullptr) {
    launcher_write_file(dir + "/registry", launcher_registry_text(path, uninstall));
  }
  std::string enabled_set() {
    std::string s;
    for (int id : all_ids) {
      int enabled = -1;
      plat_ui_test_button(launcher_window, id, &enabled, nullptr, 0);
      s += enabled == 1 ? '1' : enabled == 0 ? '0' : '?';
    }
    return s;
  }
  std::string caption(int id) {
    char text[256] = {};
    plat_ui_test_button(launcher_window, id, nullptr, text, sizeof text);
    return text;
  }
  std::string log() { return launcher_read_file(dir + "/log"); }
  // The stand-in writes its log after it starts: wait for its last line.
  std::string wait_log() { return launcher_wait_log(dir + "/log", "cwd "); }
  void game_standin() { fs::copy_file(KV_STANDIN_BINARY, install + "/KRAVOLT"); }
};

TEST_F(LauncherGtk, CentredOnTheScreenByItsOuterSize) {
  open_window();
  struct Case {
    int w, h, x, y;
  };
  for (const Case &c : {Case{640, 480, 157, -18}, Case{800, 600, 237, 42}, Case{1024, 768, 349, 126}}) {
    plat_ui_test_set_screen_size(c.w, c.h);
    int left, top, right, bottom;
    plat_ui_window_rect(launcher_window, &left, &top, &right, &bottom);
    const int width = right - left, height = bottom - top;
    center_window(launcher_window);
    plat_ui_window_rect(launcher_window, &left, &top, &right, &bottom);
    EXPECT_EQ(left, c.x) << c.w;
    EXPECT_EQ(top, c.y) << c.w;
    // Moved, not resized.
    EXPECT_EQ(right - left, width);
    EXPECT_EQ(bottom - top, height);
  }
}

TEST_F(LauncherGtk, ButtonsEnabledByWhetherTheGameIsRegistered) {
  registry(install.c_str());
  open_window();
  //                      Play, 2nd, Inst, DX, Perf, Uninst, Exit
  EXPECT_EQ(enabled_set(), "1101111");
  // A focus change re-reads the registry.
  launcher_write_file(dir + "/registry", "");
  plat_ui_test_focus(launcher_window, IDC_PLAY_ALT);
  EXPECT_EQ(enabled_set(), "0011001");
  // " " is registered though not installed.
  registry(" ");
  plat_ui_test_double_click(launcher_window, IDC_EXIT);
  EXPECT_EQ(enabled_set(), "1101111");
  // A click on a disabled button's id still runs its action only when the system delivers it;
  // Play with " " does nothing.
  plat_ui_test_click(launcher_window, IDC_PLAY);
  EXPECT_EQ(launcher_closed, 0);
  EXPECT_EQ(log(), "");
}

TEST_F(LauncherGtk, CaptionsFromTheOwnTableOrTheLanguageTable) {
  open_window();
  EXPECT_EQ(caption(IDC_PLAY), "Play Kravolt");
  EXPECT_EQ(caption(IDC_PLAY_ALT), "");
  EXPECT_EQ(caption(IDC_PERFORMANCE), "");
  EXPECT_EQ(caption(IDC_EXIT), "Exit");
  plat_ui_destroy_window(launcher_window);
  launcher_window = nullptr;
  launcher_window_reset_for_tests();
  lang_library = plat_strings_load((program_dir + "/qz_ger").c_str());
  ASSERT_NE(lang_library, nullptr);
  open_window();
  EXPECT_EQ(caption(IDC_PLAY), "Kravolt spielen");
  EXPECT_EQ(caption(IDC_PERFORMANCE), "Leistungseinstellungen");
  EXPECT_EQ(caption(IDC_EXIT), "Beenden");
  // Latin-1 texts reach the window whole.
  plat_ui_destroy_window(launcher_window);
  launcher_window = nullptr;
  launcher_window_reset_for_tests();
  plat_strings_free(lang_library);
  lang_library = plat_strings_load((program_dir + "/qz_fre").c_str());
  open_window();
  EXPECT_EQ(caption(IDC_PLAY), "Jouer \xE0 Kravolt");
  EXPECT_EQ(caption(IDC_UNINSTALL), "D\xE9sinstaller le jeu");
}

TEST_F(LauncherGtk, PlayStartsTheGameInItsFolderAndCloses) {
  game_standin();
  registry((install + "/").c_str());
  open_window();
  plat_ui_test_click(launcher_window, IDC_PLAY_ALT);
  EXPECT_EQ(launcher_closed, 1);
  EXPECT_EQ(wait_log(), "started " + install + "/KRAVOLT\narg -0v\ncwd " + install + "\n");
  EXPECT_EQ(fs::current_path().string(), install);
  // Nothing after the closing steps: no second start, and closing again does nothing.
  fs::remove(dir + "/log");
  plat_ui_test_click(launcher_window, IDC_PLAY);
  plat_ui_test_focus(launcher_window, IDC_PLAY);
  plat_ui_test_close(launcher_window);
  launcher_window_proc(launcher_window, PLAT_UI_PAINT, 0, 0);
  usleep(100000);
  EXPECT_EQ(log(), "");
}

TEST_F(LauncherGtk, AMissingGameShowsTheInstallErrorAndRestoresTheFolder) {
  registry(install.c_str());
  open_window();
  plat_ui_script_set_text("box ok\n");
  plat_ui_test_click(launcher_window, IDC_PLAY);
  EXPECT_EQ(launcher_closed, 0);
  EXPECT_EQ(fs::current_path().string(), before);
  EXPECT_EQ(plat_ui_script_pending(), 0);
  // An install folder that does not exist: nothing at all.
  registry((dir + "/gone").c_str());
  plat_ui_test_click(launcher_window, IDC_PLAY);
  EXPECT_EQ(launcher_closed, 0);
}

TEST_F(LauncherGtk, ExitAndTheCloseBoxRunTheClosingSteps) {
  struct Case {
    const char *what;
    void (*act)();
  } cases[] = {
      {"the close box", [] { plat_ui_test_close(launcher_window); }},
      {"Exit", [] { plat_ui_test_click(launcher_window, IDC_EXIT); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh window each time, its file layer open.
    if (launcher_window) plat_ui_destroy_window(launcher_window);
    launcher_window = nullptr;
    if (!launcher_closed) ff_shutdown();
    launcher_window_reset_for_tests();
    ff_init();
    ASSERT_NE(ff_roots, nullptr);
    open_window();
    ASSERT_EQ(launcher_closed, 0);
    c.act();
    EXPECT_EQ(launcher_closed, 1);
    EXPECT_EQ(ff_roots, nullptr);  // the file layer is shut down
  }
}

TEST_F(LauncherGtk, PerformanceSettingsDialogWritesResDat) {
  registry(install.c_str());
  open_window();
  display_settings = {6, 0, 0};
  // Defaults, no file: OK writes the seven bytes.
  plat_ui_script_set_text("click 1\n");
  plat_ui_test_click(launcher_window, IDC_PERFORMANCE);
  EXPECT_EQ(launcher_read_file(install + "/res.dat"), "6 F H\r\n");
  // An existing RES.DAT in capitals is rewritten, lower-case letters become capitals.
  fs::remove(install + "/res.dat");
  launcher_write_file(install + "/RES.DAT", "8 w l\n");
  plat_ui_script_set_text("click 1\n");
  plat_ui_test_click(launcher_window, IDC_PERFORMANCE);
  EXPECT_EQ(launcher_read_file(install + "/RES.DAT"), "8 W L\r\n");
  EXPECT_FALSE(fs::exists(install + "/res.dat"));
  // A code the list lacks: Cancel keeps it and the file, OK writes the chosen row.
  launcher_write_file(install + "/RES.DAT", "2 W H\r\n");
  plat_ui_script_set_text("escape\n");
  plat_ui_test_click(launcher_window, IDC_PERFORMANCE);
  EXPECT_EQ(display_settings.video_mode_code, 2);
  EXPECT_EQ(launcher_read_file(install + "/RES.DAT"), "2 W H\r\n");
  // The dialog showed 640x480 for it: OK writes that row's code.
  plat_ui_script_set_text("click 1\n");
  plat_ui_test_click(launcher_window, IDC_PERFORMANCE);
  EXPECT_EQ(launcher_read_file(install + "/RES.DAT"), "6 W H\r\n");
  plat_ui_script_set_text("choose 1032 5\nclick 1025\nclick 1027\nclick 1\n");
  plat_ui_test_click(launcher_window, IDC_PERFORMANCE);
  EXPECT_EQ(launcher_read_file(install + "/RES.DAT"), "1 F L\r\n");
  // The close box cancels too.
  plat_ui_script_set_text("choose 1032 0\nclose\n");
  plat_ui_test_click(launcher_window, IDC_PERFORMANCE);
  EXPECT_EQ(launcher_read_file(install + "/RES.DAT"), "1 F L\r\n");
  EXPECT_EQ(launcher_closed, 0);
}

TEST_F(LauncherGtk, NotInstalledTheDialogEditsOnlyTheRecord) {
  registry(" ");
  open_window();
  display_settings = {6, 0, 0};
  // Nothing can be saved: the error box says so.
  plat_ui_script_set_text("choose 1032 4\nclick 1024\nclick 1\nbox ok\n");
  plat_ui_test_click(launcher_window, IDC_PERFORMANCE);
  EXPECT_EQ(plat_ui_script_pending(), 0);
  EXPECT_EQ(display_settings.video_mode_code, 8);
  EXPECT_EQ(display_settings.windowed, 1);
  EXPECT_TRUE(fs::is_empty(install));
}

// Settings that could not be saved show the error box with the settings' text, and the old
// RES.DAT stays; saved settings show no box.
TEST_F(LauncherGtk, SettingsThatCannotBeSavedShowTheSettingsError) {
  const std::string text = launcher_own_text(IDS_SETTINGS_ERROR);
  struct Case {
    const char *what;
    bool folder_gone;  // the registered install folder does not exist
    long fail_after;   // the write is cut short after this many bytes (-1: never)
    bool shown;
  };
  const Case cases[] = {
      {"a write cut short", false, 3, true},
      {"an install folder that is gone", true, -1, true},
      {"saved", false, -1, false},
  };
  display_settings = {6, 0, 0};
  open_window();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    registry(c.folder_gone ? (dir + "/gone").c_str() : install.c_str());
    launcher_write_file(install + "/RES.DAT", "2 W H\r\n");
    testing::internal::CaptureStderr();
    plat_replace_fail_after = c.fail_after;
    plat_ui_script_set_text("click 1\nbox ok\n");
    plat_ui_test_click(launcher_window, IDC_PERFORMANCE);
    plat_replace_fail_after = -1;
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(plat_ui_script_pending(), c.shown ? 0 : 1);
    EXPECT_EQ(err.find(text) != std::string::npos, c.shown) << err;
    EXPECT_EQ(launcher_read_file(install + "/RES.DAT"), c.shown ? "2 W H\r\n" : "6 W H\r\n");
    plat_ui_script_set_text("");
    EXPECT_EQ(launcher_closed, 0);
  }
}

TEST_F(LauncherGtk, CdPromptRetriesUntilTheCdOrCancel) {
  open_window();
  const std::string cd = dir + "/cd";
  fs::create_directories(cd + "/kravolt");
  launcher_write_file(cd + "/kravolt/kravolt.exe", "x");
  // Cancel at the first prompt.
  plat_ui_script_set_text("box cancel\n");
  EXPECT_EQ(find_game_cd(), 0);
  EXPECT_EQ(game_cd_root, nullptr);
  EXPECT_EQ(cd_search_cancelled, 0);
  // One Retry in vain, then Cancel. The prompt stays answerable with a language table that has
  // no texts for it.
  lang_library = plat_strings_parse("", 0);
  plat_ui_script_set_text("box retry\nbox cancel\n");
  EXPECT_EQ(find_game_cd(), 0);
  EXPECT_EQ(plat_ui_script_pending(), 0);
  // The CD inserted while the prompt is up: Retry finds it.
  launcher_write_file(dir + "/mounts", "/dev/sr0 " + cd + " iso9660 ro 0 0\n");
  plat_ui_script_set_text("box retry\n");
  EXPECT_EQ(prompt_insert_cd(), 1);
  ASSERT_NE(game_cd_root, nullptr);
  plat_ui_script_set_text("");
  EXPECT_EQ(find_game_cd(), 1);  // found without a prompt
  ASSERT_NE(game_cd_root, nullptr);
  EXPECT_EQ(std::string(game_cd_root->name), cd + "\\");
}

TEST_F(LauncherGtk, InstallGameFromTheFoundCd) {
  const std::string cd = dir + "/cd";
  fs::create_directories(cd + "/Kravolt");
  launcher_write_file(cd + "/Kravolt/Kravolt.exe", "x");
  fs::copy_file(KV_STANDIN_BINARY, cd + "/SETUP.EXE");
  launcher_write_file(dir + "/mounts", "/dev/sr0 " + cd + " iso9660 ro 0 0\n");
  open_window();
  plat_ui_test_click(launcher_window, IDC_INSTALL_GAME);
  EXPECT_EQ(wait_log(), "started " + cd + "/SETUP.EXE\ncwd " + before + "\n");
  EXPECT_EQ(launcher_closed, 0);  // not installed: the launcher stays
  // Install DirectX: the set-up is missing on this CD, so the CD error box.
  plat_ui_script_set_text("box ok\n");
  plat_ui_test_click(launcher_window, IDC_INSTALL_DIRECTX);
  EXPECT_EQ(plat_ui_script_pending(), 0);
  fs::create_directories(cd + "/REDIST/DirectX6/directx");
  fs::copy_file(KV_STANDIN_BINARY, cd + "/REDIST/DirectX6/directx/DXSETUP.EXE");
  fs::remove(dir + "/log");
  plat_ui_test_click(launcher_window, IDC_INSTALL_DIRECTX);
  EXPECT_EQ(wait_log(), "started " + cd + "/REDIST/DirectX6/directx/DXSETUP.EXE\ncwd " + before + "\n");
  EXPECT_EQ(launcher_closed, 0);
}

TEST_F(LauncherGtk, UninstallStartsAnAbsoluteCommandOnly) {
  registry(install.c_str(), "uninstall.exe -y");
  open_window();
  plat_ui_script_set_text("box ok\n");
  plat_ui_test_click(launcher_window, IDC_UNINSTALL);
  EXPECT_EQ(launcher_closed, 0);
  EXPECT_EQ(plat_ui_script_pending(), 0);
  registry(install.c_str(), (std::string("\"") + KV_STANDIN_BINARY + "\" -y \"" + install + "\";id").c_str());
  plat_ui_test_click(launcher_window, IDC_UNINSTALL);
  EXPECT_EQ(launcher_closed, 1);
  EXPECT_EQ(wait_log(), std::string("started ") + KV_STANDIN_BINARY + "\narg -y\narg " + install +
                            ";id\ncwd " + before + "\n");
}

}  // namespace

namespace {

TEST_F(LauncherGtk, TabAndArrowsDoNotMoveBetweenButtons) {
  registry(install.c_str());
  open_window();
  plat_ui_test_focus(launcher_window, IDC_PLAY);
  ASSERT_EQ(plat_ui_test_focus_id(launcher_window), IDC_PLAY);
  for (const char *key : {"Tab", "ISO_Left_Tab", "Down", "Up", "Right", "Left", "KP_Down"}) {
    EXPECT_EQ(plat_ui_test_key(launcher_window, key), 1) << key;
    EXPECT_EQ(plat_ui_test_focus_id(launcher_window), IDC_PLAY) << key;
  }
  // Other keys reach the buttons.
  EXPECT_EQ(plat_ui_test_key(launcher_window, "a"), 0);
}

}  // namespace

namespace {

TEST_F(LauncherGtk, ThePictureShowsAsStored) {
  open_window();
  struct Case {
    int x, y;
    uint8_t rgb[3];
  };
  // The picture's sky at its top-left, the title's yellow, the road's centre line in white.
  const Case cases[] = {{0, 0, {20, 30, 110}}, {56, 31, {250, 210, 40}}, {160, 224, {255, 255, 255}}};
  // The display draws the window in its own time: the picture is there once its sky shows.
  wait_until("the picture's sky at the window's top-left", [&] {
    plat_ui_test_iterate();
    uint8_t rgb[3] = {};
    return plat_ui_test_pixel(launcher_window, 0, 0, rgb) == 1 && std::memcmp(rgb, cases[0].rgb, 3) == 0;
  });
  for (const Case &c : cases) {
    uint8_t rgb[3] = {};
    ASSERT_EQ(plat_ui_test_pixel(launcher_window, c.x, c.y, rgb), 1);
    EXPECT_EQ(rgb[0], c.rgb[0]) << c.x << "," << c.y;
    EXPECT_EQ(rgb[1], c.rgb[1]) << c.x << "," << c.y;
    EXPECT_EQ(rgb[2], c.rgb[2]) << c.x << "," << c.y;
  }
}

}  // namespace

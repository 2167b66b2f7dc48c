// The launcher window's layout under a display: the column of buttons keeps the heights it was
// given (no button covers its neighbour, in any language), and the Performance Settings dialog
// opens centred on the launcher.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/base/ff.h"
#include "launcher/launcher.h"
#include "platform/gtk/plat_ui.h"
#include "platform/launcher/plat_drives.h"
#include "platform/launcher/plat_strings.h"
#include "tests/launcher/launcher_test_support.h"

namespace fs = std::filesystem;

namespace {

struct LauncherGtkLayout : LauncherWindowFixture {
  void SetUp() override {
    set_up("Kravolt");
    if (HasFatalFailure()) return;
    launcher_write_file(dir + "/registry", launcher_registry_text(install.c_str(), nullptr));
  }
};

TEST_F(LauncherGtkLayout, ButtonsKeepTheirRowsInEveryLanguage) {
  // Top and height of each button of the column, in its order.
  struct Row {
    int id, y, h;
  };
  const Row rows[7] = {{IDC_PLAY, 245, 45},         {IDC_PLAY_ALT, 290, 45},
                       {IDC_INSTALL_GAME, 335, 30}, {IDC_INSTALL_DIRECTX, 365, 30},
                       {IDC_PERFORMANCE, 395, 30},  {IDC_UNINSTALL, 425, 30},
                       {IDC_EXIT, 455, 30}};
  for (const char *table : {"", "qz_eng", "qz_fre", "qz_ger", "qz_ita", "qz_spa"}) {
    SCOPED_TRACE(table);
    if (table[0]) lang_library = plat_strings_load((program_dir + "/" + table).c_str());
    open_window();
    int bottom = 0;
    for (const Row &r : rows) {
      int x, y, w, h;
      ASSERT_TRUE(plat_ui_test_button_box(launcher_window, r.id, &x, &y, &w, &h)) << r.id;
      EXPECT_EQ(y, r.y) << r.id;
      EXPECT_EQ(h, r.h) << r.id;
      EXPECT_GE(y, bottom) << r.id << " covers the button above it";
      bottom = y + h;
    }
    plat_ui_destroy_window(launcher_window);
    launcher_window = nullptr;
    launcher_window_reset_for_tests();
    plat_strings_free(lang_library);
    lang_library = nullptr;
  }
}

TEST_F(LauncherGtkLayout, TheSettingsDialogOpensCentredOnTheLauncher) {
  open_window();
  plat_ui_test_dialog_place = {};
  plat_ui_script_set_text("wait\nwait\nwait\nplace\nescape\n");
  plat_ui_test_click(launcher_window, IDC_PERFORMANCE);
  const sPlatUiTestDialogPlace &p = plat_ui_test_dialog_place;
  ASSERT_GT(p.w, 0);
  ASSERT_GT(p.owner_w, 0);
  EXPECT_NEAR(p.x + p.w / 2, p.owner_x + p.owner_w / 2, 2);
  EXPECT_NEAR(p.y + p.h / 2, p.owner_y + p.owner_h / 2, 2);
}

}  // namespace

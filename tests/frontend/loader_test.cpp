// The menu file and character map: the sample files load whole, and every malformed field is
// fatal naming the file and the field.
#include "tests/frontend/fe_fixture.h"
#include "tools/sample/sample.h"

TEST_F(FeTest, SampleMenusLoad) {
  EXPECT_STREQ(gui_file_name, "guipceng.gui");
  EXPECT_GT(gui_screen_count, 40);
  EXPECT_EQ(fe_state, FE_STATE_MENU);
  EXPECT_EQ(fe_screen, 0);
  EXPECT_EQ(frame_hook, fe_tick);
  EXPECT_EQ(render_custom_hook, fe_render);
  EXPECT_EQ(render_overlay_hook, fe_overlay);
  EXPECT_TRUE(fe_cmap['A'].present);
  EXPECT_TRUE(fe_cmap[0xB5].present);
  EXPECT_TRUE(fe_cmap[0xBA].present);
  EXPECT_NE(fe_best_times_screen, 0);
  EXPECT_NE(fe_quit_screen, 0);
}

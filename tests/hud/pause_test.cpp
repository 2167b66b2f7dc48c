// Pause menu: the menus by mode, moving and confirming, the volume sliders with the sound layer's
// volume record, the music track list and what the menu draws on the recording driver.
#include "game/pause.h"

#include <gtest/gtest.h>

#include "core/cd.h"
#include "core/controls.h"
#include "core/input.h"
#include "core/sound.h"
#include "frontend/net/net.h"
#include "game/mainloop.h"
#include "game/session.h"
#include "hud_fixture.h"

namespace {

// Adds to HudTest's race set-up a pause menu driven only by keyboard rows, with known volumes and
// a CD of six tracks; every test starts on row 0 of a paused race.
class PauseTest : public HudTest {
 protected:
  // Player 1's menu actions on rows of their own.
  static constexpr int ROW_LEFT = 0x25, ROW_RIGHT = 0x27, ROW_UP = 0x26, ROW_DOWN = 0x28, ROW_SELECT = 0x0D,
                       ROW_BACK = 0x1B;
  // Binds control slots 17 to 22 to the fixture's own row codes so that tap() reaches them. It
  // also clears the joystick, so keys alone move the menu. The slider tests derive their numbers
  // from the volumes set here: effects 0, music 0x8000 and a saved effects level of 0xC000.
  void SetUp() override {
    HudTest::SetUp();
    std::memset(key_state_table, 0, sizeof key_state_table);
    controls_keys[17] = ROW_LEFT;
    controls_keys[18] = ROW_RIGHT;
    controls_keys[19] = ROW_UP;
    controls_keys[20] = ROW_DOWN;
    controls_keys[21] = ROW_SELECT;
    controls_keys[22] = ROW_BACK;
    controls_config.use_joystick = 0;
    controls_config.joystick_ready[0] = 0;
    std::memset(controls_config.axis_values, 0, sizeof controls_config.axis_values);
    game_frame_ms = 20;
    race_paused = 1;
    leave_race_requested = restart_requested = choose_course_requested = 0;
    quit_flag = 0;
    net_lobby_launched = 0;
    ketchup_mode = 0;
    music_choice = 3;
    music_more_than_five = 0;
    cd_last_track = 6;
    sound_volumes()->effects = 0;  // what pausing leaves
    sound_volumes()->music = 0x8000;
    race_saved_effects_volume = 0xC000;
    // The reset comes before idle(): one pass with every key released, so a first tap counts as a
    // new press and not as a key held over from earlier.
    pause_menu_reset();
    idle();
  }
  // cd_last_track is put back to 0 because tests change it.
  void TearDown() override {
    cd_last_track = 0;
    HudTest::TearDown();
  }
  // One input pass with all keys up, so the menu sees a release; each step below needs one.
  void idle() {
    std::memset(key_state_table, 0, sizeof key_state_table);
    pause_menu_input();
  }
  // Press for exactly one pass, then release, giving one step per call.
  void tap(int row) {
    key_state_table[row] = 1;
    pause_menu_input();
    idle();
  }
  // Taps until pause_row matches. The row must exist in the current menu, because rows stop at the
  // list ends and the loop would otherwise not end.
  void go_to_row(int row) {
    while (pause_row < row) tap(ROW_DOWN);
    while (pause_row > row) tap(ROW_UP);
  }
};

// The five-row menu belongs to championship and network modes, the seven-row menu to single and
// split modes. Every menu begins with RESUME and ends with the music track row.
TEST_F(PauseTest, MenusByMode) {
  const struct {
    int mode, count, row1_action, row2_text;
  } cases[] = {
      {GAME_MODE_CHAMPIONSHIP, 5, PAUSE_LEAVE, HUD_TEXT_SFX_VOLUME},
      {GAME_MODE_NET_BATTLE, 5, PAUSE_LEAVE, HUD_TEXT_SFX_VOLUME},
      {GAME_MODE_NET_RACE, 5, PAUSE_LEAVE, HUD_TEXT_SFX_VOLUME},
      {GAME_MODE_SINGLE_RACE, 7, PAUSE_CHOOSE_COURSE, HUD_TEXT_RESTART},
      {GAME_MODE_SPLIT_BATTLE, 7, PAUSE_CHOOSE_COURSE, HUD_TEXT_RESTART},
      {GAME_MODE_SPLIT_RACE, 7, PAUSE_CHOOSE_COURSE, HUD_TEXT_QUIT_RACE},
  };
  for (const auto &c : cases) {
    game_mode = c.mode;
    const sPauseMenu *m = pause_menu_current();
    EXPECT_EQ(m->count, c.count) << c.mode;
    EXPECT_EQ(m->rows[0].action, PAUSE_RESUME) << c.mode;
    EXPECT_EQ(m->rows[1].action, c.row1_action) << c.mode;
    EXPECT_EQ(m->rows[2].text_id, c.row2_text) << c.mode;
    EXPECT_EQ(m->rows[m->count - 1].action, PAUSE_MUSIC_TRACK) << c.mode;
  }
}

TEST_F(PauseTest, RowsMoveOncePerPressWithinTheList) {
  key_state_table[ROW_DOWN] = 1;
  for (int i = 0; i < 5; i++) pause_menu_input();  // held: one step
  EXPECT_EQ(pause_row, 1);
  idle();
  // The ten taps stop on row 6, the last of seven rows, and do not wrap round; going up stops at 0
  // the same way.
  for (int i = 0; i < 10; i++) tap(ROW_DOWN);
  EXPECT_EQ(pause_row, 6);
  for (int i = 0; i < 10; i++) tap(ROW_UP);
  EXPECT_EQ(pause_row, 0);
}

TEST_F(PauseTest, JoystickAxesMoveTheMenuOnlyWhileTheJoystickIsReady) {
  controls_config.use_joystick = 1;
  controls_config.steering_axis = 0;
  second_axis_selector = 1;
  axis_calibration[0] = axis_calibration[1] = {4000, -32768, 32767};
  controls_config.axis_values[1] = 30000;  // the second axis pushed down
  pause_menu_input();
  EXPECT_EQ(pause_row, 0);  // not ready: ignored
  controls_config.joystick_ready[0] = 1;
  EXPECT_EQ(menu_axis_up_down(), 1);
  EXPECT_EQ(menu_axis_left_right(), 0);
  pause_menu_input();
  pause_menu_input();  // held: one step
  EXPECT_EQ(pause_row, 1);
  controls_config.axis_values[1] = 0;
  // The axis returns to 0 between pushes so the upward push counts as a new press.
  pause_menu_input();
  controls_config.axis_values[1] = -30000;
  pause_menu_input();
  EXPECT_EQ(pause_row, 0);
  // The steering axis works the sliders.
  controls_config.axis_values[1] = 0;
  pause_menu_input();
  // Row 5 is the music slider in the seven-row menu.
  go_to_row(5);
  tap(ROW_SELECT);
  ASSERT_EQ(pause_adjust, PAUSE_ADJUST_MUSIC);
  int32_t before = pause_slider;
  controls_config.axis_values[0] = -30000;
  pause_menu_input();
  // The steering axis moves the slider by 20 per 20 ms pass, the same step as a held key.
  EXPECT_EQ(pause_slider, before - 20);
  controls_config.axis_values[0] = 0;
  controls_config.use_joystick = 0;
  controls_config.joystick_ready[0] = 0;
}

TEST_F(PauseTest, HoldingRightFillsTheEffectsSliderInAboutTwoSeconds) {
  race_saved_effects_volume = 0;
  go_to_row(4);
  tap(ROW_SELECT);
  ASSERT_EQ(pause_adjust, PAUSE_ADJUST_SFX);
  EXPECT_EQ(pause_slider, 0);
  key_state_table[ROW_RIGHT] = 1;
  int frames = 0;
  while (pause_slider < PAUSE_SLIDER_MAX && frames < 1000) {
    pause_menu_input();
    frames++;
  }
  EXPECT_EQ(frames, 103);  // 2.06 s of 20 ms frames
  EXPECT_EQ(sound_volumes()->effects, 65535);
  EXPECT_EQ(race_saved_effects_volume, 65535u);
  // The knob moves one pixel per 16 slider units.
  idle();
  key_state_table[ROW_LEFT] = 1;
  while (pause_slider > 160) pause_menu_input();
  EXPECT_EQ(pause_slider, 148);
  EXPECT_EQ(sound_volumes()->effects, ((148 >> 4) * 65535) / 128);
  recdrv_clear();
  hud_draw_pause_menu();
  bool knob = false;
  for (const sRecPrim &p : recdrv_polygons()) {
    int32_t l = 1 << 30, r = -(1 << 30), t = 1 << 30;
    for (const sVertex &v : p.vertices)
      l = std::min(l, v.x / 4), r = std::max(r, v.x / 4), t = std::min(t, v.y / 4);
    // The knob is 4 pixels wide. Its left edge lies 148 >> 4 = 9 pixels into a slider that starts
    // 66 pixels left of the centre x, 320.
    if (r - l == 4 && l == 320 - 66 + 9) knob = true;
  }
  EXPECT_TRUE(knob);
}

// Opening the effects slider raises the effects to the saved 0xC000 so they can be heard, which
// gives a slider of 49152 * 2048 / 65535 = 1536. Back closes the slider and mutes again, and
// RESUME restores the level that was set.
TEST_F(PauseTest, LeavingTheEffectsSliderMutesAgainAndResumingRestoresTheLevel) {
  go_to_row(4);
  tap(ROW_SELECT);
  EXPECT_EQ(sound_volumes()->effects, 0xC000);  // heard while it is set
  EXPECT_EQ(pause_slider, 0xC000 * 2048 / 65535);
  key_state_table[ROW_LEFT] = 1;
  for (int i = 0; i < 10; i++) pause_menu_input();
  uint16_t set = sound_volumes()->effects;
  EXPECT_LT(set, 0xC000);
  idle();
  tap(ROW_BACK);
  EXPECT_EQ(pause_adjust, PAUSE_ADJUST_NONE);
  EXPECT_EQ(sound_volumes()->effects, 0);
  go_to_row(0);
  tap(ROW_SELECT);
  EXPECT_EQ(race_paused, 0);
  EXPECT_EQ(sound_volumes()->effects, set);
}

// In the five-row network menu the effects slider is row 2. Closing it leaves the effects at
// 0xC000, not muted.
TEST_F(PauseTest, NetworkModesKeepTheEffectsAudible) {
  game_mode = GAME_MODE_NET_RACE;
  sound_volumes()->effects = 0xC000;
  go_to_row(2);
  tap(ROW_SELECT);
  ASSERT_EQ(pause_adjust, PAUSE_ADJUST_SFX);
  tap(ROW_SELECT);
  EXPECT_EQ(pause_adjust, PAUSE_ADJUST_NONE);
  EXPECT_EQ(sound_volumes()->effects, 0xC000);
}

// Expects 1024 on opening (0x8000 scaled to 2048). After one pass the music volume is read back
// through the same formula. The music slider leaves the muted effects alone.
TEST_F(PauseTest, MusicSliderSetsTheMusicVolume) {
  go_to_row(5);
  tap(ROW_SELECT);
  ASSERT_EQ(pause_adjust, PAUSE_ADJUST_MUSIC);
  EXPECT_EQ(pause_slider, 0x8000 * 2048 / 65535);
  key_state_table[ROW_RIGHT] = 1;
  pause_menu_input();
  EXPECT_EQ(sound_volumes()->music, ((pause_slider >> 4) * 65535) / 128);
  EXPECT_EQ(sound_volumes()->effects, 0);
}

// Single race: row 3 leaves, row 2 restarts, row 1 chooses a course and also leaves. A game
// launched from a lobby sets quit_flag for rows 1 to 3 of the seven-row menu and stays paused.
TEST_F(PauseTest, ConfirmationBox) {
  const struct {
    int mode, row;
    bool yes, lobby;
    int leave, restart, choose, quit, paused;
  } cases[] = {
      // Back confirms the highlighted answer, like select; NO changes nothing.
      {GAME_MODE_SINGLE_RACE, 3, false, false, 0, 0, 0, 0, 1},
      {GAME_MODE_SINGLE_RACE, 3, true, false, 1, 0, 0, 0, 0},
      {GAME_MODE_SINGLE_RACE, 2, true, false, 0, 1, 0, 0, 0},
      {GAME_MODE_SINGLE_RACE, 1, true, false, 1, 0, 1, 0, 0},
      {GAME_MODE_SPLIT_RACE, 2, true, false, 1, 0, 0, 0, 0},
      {GAME_MODE_CHAMPIONSHIP, 1, true, false, 1, 0, 0, 0, 0},
      // A game started from a lobby quits instead.
      {GAME_MODE_SINGLE_RACE, 3, true, true, 0, 0, 0, 1, 1},
      {GAME_MODE_SINGLE_RACE, 2, true, true, 0, 0, 0, 1, 1},
      {GAME_MODE_SINGLE_RACE, 1, true, true, 0, 0, 0, 1, 1},
      {GAME_MODE_CHAMPIONSHIP, 1, true, true, 1, 0, 0, 0, 0},  // the five-row menu leaves
  };
  for (const auto &c : cases) {
    game_mode = c.mode;
    net_lobby_launched = c.lobby ? 1 : 0;
    race_paused = 1;
    leave_race_requested = restart_requested = choose_course_requested = quit_flag = 0;
    sound_volumes()->effects = 0;
    pause_menu_reset();
    idle();
    go_to_row(c.row);
    tap(ROW_SELECT);
    ASSERT_EQ(pause_confirm, 1);
    EXPECT_EQ(pause_confirm_yes, 0);  // NO first
    // NO is highlighted when the box opens; one step down selects YES.
    if (c.yes) tap(ROW_DOWN);
    tap(ROW_BACK);
    EXPECT_EQ(pause_confirm, 0);
    EXPECT_EQ(leave_race_requested, c.leave) << c.mode << " " << c.row;
    EXPECT_EQ(restart_requested, c.restart) << c.mode << " " << c.row;
    EXPECT_EQ(choose_course_requested, c.choose) << c.mode << " " << c.row;
    EXPECT_EQ(quit_flag, c.quit) << c.mode << " " << c.row;
    EXPECT_EQ(race_paused, c.paused) << c.mode << " " << c.row;
    // A YES that ends the pause brings the effects back to the saved 0xC000. NO keeps them muted.
    EXPECT_EQ(sound_volumes()->effects, c.yes ? 0xC000 : 0) << c.mode << " " << c.row;
  }
}

// In split race row 3 is the ketchup toggle; each select flips it.
TEST_F(PauseTest, KetchupRowToggles) {
  game_mode = GAME_MODE_SPLIT_RACE;
  go_to_row(3);
  tap(ROW_SELECT);
  EXPECT_EQ(ketchup_mode, 1);
  tap(ROW_SELECT);
  EXPECT_EQ(ketchup_mode, 0);
}

// Each case gives the last CD track, the more-than-five flag, the current choice and the expected
// first and last offered tracks.
TEST_F(PauseTest, MusicTrackList) {
  const struct {
    int last_track, more_than_five, choice;
    int first, last;
  } cases[] = {
      {2, 0, 2, 2, 2},    // one audio track: track 2 only
      {6, 0, 4, 3, 6},    //
      {7, 1, 4, 3, 6},    // more than five tracks: the last is not offered
      {14, 0, 3, 3, 10},  // at most 10
      {0, 0, 0, 3, 0},    // no CD: nothing moves
  };
  for (const auto &c : cases) {
    cd_last_track = c.last_track;
    music_more_than_five = c.more_than_five;
    music_choice = c.choice;
    pause_menu_reset();
    idle();
    go_to_row(6);
    tap(ROW_SELECT);
    ASSERT_EQ(pause_adjust, PAUSE_ADJUST_TRACK);
    EXPECT_EQ(pause_track_first, c.first) << c.last_track;
    EXPECT_EQ(pause_track_last, c.last) << c.last_track;
    for (int i = 0; i < 12; i++) tap(ROW_DOWN);
    // With an empty list (last below first, as with no CD), the highlighted track stays on the
    // current choice.
    int bottom = c.last >= c.first ? c.last : c.choice;
    EXPECT_EQ(pause_track, bottom) << c.last_track;
    // music_track is checked only when the highlight actually moved off the choice.
    if (bottom != c.choice) {
      EXPECT_EQ(music_track, bottom) << c.last_track;
    }
    for (int i = 0; i < 12; i++) tap(ROW_UP);
    EXPECT_EQ(pause_track, c.last >= c.first ? c.first : c.choice) << c.last_track;
    tap(ROW_SELECT);
    EXPECT_EQ(pause_adjust, PAUSE_ADJUST_NONE);
  }
}

// The box top is 240 - 56 - 8 = 176: seven rows 16 pixels apart centred on 240, and an 8-pixel
// margin.
TEST_F(PauseTest, DrawsRowsBoxAndTrackCaptions) {
  // Row list: seven rows 16 pixels apart from the top cy - 8 x 7.
  recdrv_clear();
  hud_draw_pause_menu();
  extent rows = drawn();
  EXPECT_EQ(rows.top, 240 - 56 - 8);  // the box
  // The track list of a one-track disc: the title and one caption.
  cd_last_track = 2;
  music_choice = 2;
  go_to_row(6);
  tap(ROW_SELECT);
  recdrv_clear();
  hud_draw_pause_menu();
  extent one = drawn();
  int title = static_cast<int>(std::string("MUSICTRACK").size());
  std::string caption = music_track_captions[2];
  int glyphs = static_cast<int>(caption.size() - std::count(caption.begin(), caption.end(), ' '));
  // One polygon for the box, one per title glyph and one per caption glyph. Spaces draw nothing.
  EXPECT_EQ(one.count, 1 + title + glyphs);
  // A one-track list has a smaller box, with its top at 240 - 24 - 8 = 208.
  EXPECT_EQ(one.top, 240 - 8 * 3 - 8);
  // Without CD audio no list is shown.
  cd_last_track = 0;
  recdrv_clear();
  hud_draw_pause_menu();
  // With cd_last_track 0 only the box and the title remain.
  EXPECT_EQ(drawn().count, 1 + title);
}

}  // namespace

// NETPREFS.DAT and the network ids with their per-player tables.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "frontend/fe.h"
#include "frontend/fe_gui.h"
#include "frontend/net/net.h"
#include "frontend/net/net_ids.h"
#include "frontend/net/net_prefs.h"
#include "frontend/net/net_session.h"
#include "game/mainloop.h"
#include "platform/plat_files.h"
#include "tests/support/fatal_trap.h"
#include "tests/support/temp_dir.h"

namespace {

// The length is passed explicitly, so the text needs no terminator and the parser is told its
// exact size.
void parse(const std::string &text) { netprefs_parse(text.data(), static_cast<int>(text.size())); }

// Each setting is written on its own line, the key right-aligned before its quoted value. A double
// quote in the player name becomes a blank in the output.
TEST(NetPrefs, WrittenLineByLine) {
  netprefs_defaults();
  std::snprintf(netpref_player_name, sizeof netpref_player_name, "Ann \"Ace\"");
  std::snprintf(netpref_host_address, sizeof netpref_host_address, "10.0.0.2:28431");
  char text[2048];
  netprefs_format(text, sizeof text);
  EXPECT_STREQ(text,
               "            PLAYER_NAME \"Ann  Ace \"\n"
               "    CREATE_SESSION_NAME \"Session\"\n"
               "           PHONE_NUMBER \"\"\n"
               "           HOST_ADDRESS \"10.0.0.2:28431\"\n"
               "                COMPORT \"COM1\"\n"
               "               BAUDRATE \"57600\"\n"
               "               STOPBITS \"1\"\n"
               "                 PARITY \"None\"\n"
               "            FLOWCONTROL \"RTS/DTR\"\n");
  // The double quotes became blanks in the setting as well.
  EXPECT_STREQ(netpref_player_name, "Ann  Ace ");
  // The settings are globals, so they are put back to their defaults for the tests that follow.
  netprefs_defaults();
}

// The cases show the following: keys match regardless of case, a name is cut to 15 characters, and
// 115200 and "even" select baud 4 and parity 2. Unknown keys are skipped, a repeated key keeps the
// last value, an escaped quote stays in the value, and a bare key or empty text leaves the
// defaults.
TEST(NetPrefs, ReadCases) {
  struct Case {
    const char *text;
    const char *name;
    const char *address;
    int baud, parity;
  };
  const Case cases[] = {
      {"player_name \"Zed\"\n", "Zed", "", 3, 0},
      {"PLAYER_NAME \"ABCDEFGHIJKLMNOPQRST\"\n", "ABCDEFGHIJKLMNO", "", 3, 0},
      {"BAUDRATE \"9600\"\n", "Player", "", 3, 0},
      {"BAUDRATE \"115200\" parity \"even\"\n", "Player", "", 4, 2},
      {"PLAYER_NAME \"One\" PLAYER_NAME \"Two\"\n", "Two", "", 3, 0},
      {"UNKNOWN \"x\" HOST_ADDRESS \"host:1\"\n", "Player", "host:1", 3, 0},
      {"HOST_ADDRESS \"a\\\"b\"\n", "Player", "a\"b", 3, 0},
      {"PLAYER_NAME", "Player", "", 3, 0},
      {"", "Player", "", 3, 0},
  };
  for (const Case &c : cases) {
    netprefs_defaults();
    parse(c.text);
    EXPECT_STREQ(netpref_player_name, c.name) << c.text;
    EXPECT_STREQ(netpref_host_address, c.address) << c.text;
    EXPECT_EQ(netpref_baudrate, c.baud) << c.text;
    EXPECT_EQ(netpref_parity, c.parity) << c.text;
  }
  netprefs_defaults();
}

TEST(NetPrefs, SavedWholeOrNotAtAll) {
  // The save writes into the current directory, so the test moves into a fresh temporary directory
  // and returns afterwards.
  const std::filesystem::path dir = temp_dir_new("netprefs");
  ASSERT_FALSE(dir.empty());
  const std::filesystem::path old = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  netprefs_defaults();
  std::snprintf(netpref_player_name, sizeof netpref_player_name, "Kept");
  save_netprefs();
  std::snprintf(netpref_player_name, sizeof netpref_player_name, "Lost");
  // With plat_replace_fail_after at 10 the save fails at the replace step. The file from the first
  // save must survive intact, and -1 turns the failure off again.
  plat_replace_fail_after = 10;
  save_netprefs();
  plat_replace_fail_after = -1;
  netprefs_defaults();
  load_netprefs();
  EXPECT_STREQ(netpref_player_name, "Kept");
  int files = 0;
  for (const auto &e : std::filesystem::directory_iterator(dir)) files += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 1);  // no temporary left behind
  std::filesystem::current_path(old);
  std::filesystem::remove_all(dir);
  netprefs_defaults();
}

// A save that fails is told: in the menus' file message while the menus are on screen, on
// standard error once the game is closing; a save that works tells nothing.
TEST(NetPrefs, AFailedSaveIsTold) {
  const std::filesystem::path dir = temp_dir_new("netprefs-told");
  ASSERT_FALSE(dir.empty());
  const std::filesystem::path old = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  // The failure message is read from gui_texts[19], so the count and that text are saved, forced
  // to hold the expected text, and restored at the end.
  const int texts_were = gui_text_count;
  char text20_was[GUI_TEXT_SIZE];
  std::memcpy(text20_was, gui_texts[19], sizeof text20_was);
  gui_text_count = std::max(gui_text_count, 20);
  std::snprintf(gui_texts[19], sizeof gui_texts[19], "Could not save");
  struct Case {
    const char *what;
    bool fails, menus, quitting;
    int result;
    bool message, stderr_line;
  };
  const Case cases[] = {
      {"saved from the menus", false, true, false, 0, false, false},
      {"saved at exit", false, false, true, 0, false, false},
      {"failed in the menus", true, true, false, -1, true, false},
      {"failed while the menus close the game", true, true, true, -1, false, true},
      {"failed at exit", true, false, true, -1, false, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    fe_message_line1[0] = 0;
    fe_state = FE_STATE_MENU;
    // fe_tick as the frame hook means the menus are on screen. With quit_flag also set, the
    // failure goes to standard error instead of the menu message.
    frame_hook = c.menus ? fe_tick : nullptr;
    quit_flag = c.quitting;
    plat_replace_fail_after = c.fails ? 10 : -1;
    // Standard error is captured around each save, so only that save's output is checked.
    testing::internal::CaptureStderr();
    const int r = save_netprefs();
    const std::string err = testing::internal::GetCapturedStderr();
    plat_replace_fail_after = -1;
    EXPECT_EQ(r, c.result);
    EXPECT_EQ(std::string(fe_message_line1) == "Could not save", c.message);
    // Only a failure shown in the menus switches the front end to its message state.
    EXPECT_EQ(fe_state == FE_STATE_MESSAGE, c.message);
    EXPECT_EQ(err.find("NETPREFS.DAT") != std::string::npos, c.stderr_line) << err;
  }
  // The hook, quit flag, front-end state, message and GUI text are all global and are put back for
  // later tests.
  frame_hook = nullptr;
  quit_flag = 0;
  fe_state = FE_STATE_MENU;
  fe_message_line1[0] = 0;
  std::memcpy(gui_texts[19], text20_was, sizeof text20_was);
  gui_text_count = texts_were;
  std::filesystem::current_path(old);
  std::filesystem::remove_all(dir);
  netprefs_defaults();
}

// The trap lets fatal_text_of catch a fatal error and read its text. Resetting the ids before and
// after keeps each test's allocation order from 0.
struct NetIdsTest : testing::Test {
  void SetUp() override {
    fatal_trap_install();
    reset_netobj_ids();
  }
  void TearDown() override {
    reset_netobj_ids();
    fatal_trap_remove();
  }
};

TEST_F(NetIdsTest, IdsComeInOrderAndReturnToTheBack) {
  // Ids come from 0 upward, and a freed id joins the back of the free queue.
  EXPECT_EQ(alloc_netobj_id(), 0);
  EXPECT_EQ(alloc_netobj_id(), 1);
  EXPECT_EQ(alloc_netobj_id(), 2);
  free_netobj_id(1);
  free_netobj_id(0x101);  // only the low byte counts: already free
  // Ids 0..254 make 255. After three are taken and one returned, 253 are free. The next 252 are
  // 3..254, then the freed 1 returns, and with none left the next call is fatal.
  EXPECT_EQ(net_free_id_count(), 253);
  int last = -1;
  for (int i = 0; i < 252; i++) last = alloc_netobj_id();
  EXPECT_EQ(last, 254);
  EXPECT_EQ(alloc_netobj_id(), 1);
  EXPECT_EQ(fatal_text_of([] { alloc_netobj_id(); }), "No free netobj_ids!");
}

TEST_F(NetIdsTest, TablesPerPlayer) {
  net_hash_insert(0x20, 1000, 0);
  net_hash_insert(0x20, 1064, 64);  // the same bucket
  net_hash_insert(0x21, 2000, 0);
  EXPECT_EQ(net_hash_lookup(0x20, 0), 1000u);
  EXPECT_EQ(net_hash_lookup(0x20, 64), 1064u);
  EXPECT_EQ(net_hash_lookup(0x21, 0), 2000u);
  net_hash_remove(0x20, 0);
  // Removing id 0 must leave id 64 of the same bucket in place.
  EXPECT_EQ(net_hash_lookup(0x20, 0), 0u);
  EXPECT_EQ(net_hash_lookup(0x20, 64), 1064u);
  // A duplicate shadows the older node until it goes.
  net_hash_insert(0x21, 2001, 0);
  EXPECT_EQ(net_hash_lookup(0x21, 0), 2001u);
  net_hash_remove(0x21, 0);
  EXPECT_EQ(net_hash_lookup(0x21, 0), 2000u);
  // A lookup for a new player claims a table; the seventeenth player is fatal.
  for (uint32_t p = 0x30; p < 0x30 + 14; p++) EXPECT_EQ(net_hash_lookup(p, 1), 0u);
  EXPECT_EQ(fatal_text_of([] { net_hash_lookup(0x99, 1); }), "No free sNetHashTables!");
}

TEST_F(NetIdsTest, LocalObjectsRegisterUnderTheOwnPlayer) {
  // A local object takes the next free id, 0 after the reset, and is stored under net_own_id. The
  // own id is cleared afterwards because it is global.
  net_own_id = 0x44;
  const uint8_t id = register_local_netobj(777);
  EXPECT_EQ(id, 0);
  EXPECT_EQ(net_hash_lookup(0x44, id), 777u);
  net_own_id = 0;
}

}  // namespace

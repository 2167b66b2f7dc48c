// The network settings' round trip through the real game: values stored in NETPREFS.DAT are what
// the game shows and advertises, and what it saves back. Each run is one process of the game on
// its own copy of the sample installation and its own runtime folder, driven by a test script;
// this test program plays the other machine through the session layer on 127.0.0.1. The stored
// host address is 127.0.0.1, so that no search leaves this machine; every query the game could
// not send is in its log, and in a network with only loopback up a query to anywhere else fails
// the test.
// Runs only as the ctest entry netprefs_process (the discovered copy skips itself).
#include <gtest/gtest.h>
#include <signal.h>
#include <strings.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "platform/plat_session.h"
#include "tests/support/menu_script.h"
#include "tests/support/wait_until.h"

namespace {

using Script = MenuScript;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
const sPlatSessionOps &ops = plat_session_enet;

// The stored settings: every kind of value, none of them a default (the host address without
// its port).
const char *const stored_file =
    "            PLAYER_NAME \"Zelda\"\n"
    "    CREATE_SESSION_NAME \"Arena Nine\"\n"
    "           PHONE_NUMBER \"5550100\"\n"
    "           HOST_ADDRESS \"127.0.0.1\"\n"
    "                COMPORT \"COM3\"\n"
    "               BAUDRATE \"115200\"\n"
    "               STOPBITS \"2\"\n"
    "                 PARITY \"Even\"\n"
    "            FLOWCONTROL \"XON/XOFF\"\n";

Script to_network_screen() {
  Script s{"seed 3\n0 net_bind 127.0.0.1:0\n"};
  s.wait(180, "screen " + std::to_string(SCREEN_MAIN)).key("down").key("right").selected(5).key("enter");
  s.screen(SCREEN_CONNECT).key("enter").screen(SCREEN_NETWORK);
  return s;
}

// A copy of the sample installation whose NETPREFS.DAT is the stored file.
std::string sample_with_stored_prefs(const std::string &name) {
  const fs::path dir = fs::path(KV_BINARY_DIR) / "test-runs" / name;
  fs::remove_all(dir);
  fs::create_directories(dir / "runtime");
  fs::permissions(dir / "runtime", fs::perms::owner_all, fs::perm_options::replace);
  for (const auto &e : fs::directory_iterator(KV_SAMPLE_DIR))
    fs::copy(e.path(), dir / e.path().filename(), fs::copy_options::recursive);
  for (const auto &e : fs::directory_iterator(dir))
    if (strcasecmp(e.path().filename().c_str(), "NETPREFS.DAT") == 0) fs::remove(e.path());
  std::ofstream(dir / "NETPREFS.DAT", std::ios::binary) << stored_file;
  return dir.string();
}

std::string read_file(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

pid_t start_game(const std::string &dir, const std::string &script) {
  std::ofstream(dir + "/script.txt") << script;
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    setenv("KRAVOLT_TEST_SCRIPT", (dir + "/script.txt").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (dir + "/runtime").c_str(), 1);
    if (!freopen("out.txt", "w", stdout) || !freopen("err.txt", "w", stderr)) _exit(127);
    execl(KV_GAME_BINARY, KV_GAME_BINARY, "-W", "-R3", static_cast<char *>(nullptr));
    _exit(127);
  }
  return pid;
}

// The child's exit status once it ends (-1 when it had to be killed at the deadline); meanwhile
// runs poll, which may end the wait early by returning false.
template <class P>
int finish(pid_t pid, Clock::time_point deadline, P poll) {
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (Clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    poll();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string logs(const std::string &dir) { return read_file(dir + "/out.txt") + read_file(dir + "/err.txt"); }

// The queries the game in dir could not send.
std::string unsent(const std::string &dir) { return unsent_queries(read_file(dir + "/err.txt")); }

// The names the session lists.
std::set<std::string> names(sPlatSession *s) {
  sPlatPlayer p[PLAT_MAX_PLAYERS];
  const int n = ops.players(s, p, PLAT_MAX_PLAYERS);
  std::set<std::string> out;
  for (int i = 0; i < n; i++) out.insert(p[i].name);
  return out;
}

// The game hosts with the stored session name and its stored player name; it leaves the file as
// it was.
TEST(NetPrefsProcess, AHostAdvertisesTheStoredNames) {
  if (!std::getenv("KV_NETPREFS_PROCESS")) GTEST_SKIP() << "runs as the ctest entry netprefs_process";
  const auto deadline = Clock::now() + std::chrono::minutes(8);
  const std::string dir = sample_with_stored_prefs("netprefs-host");
  // HOST; RACE (yes to its question); PLAY TOO; START HOSTING; the port written out; then wait
  // for a second player.
  Script s = to_network_screen();
  s.key("down").selected(1).key("enter").screen(SCREEN_HOST);
  s.key("down").selected(1).key("right").selected(2).key("enter").yes();
  s.selected(2).key("right").key("right").selected(4).key("enter");
  s.key("down").selected(5).key("enter");
  s.screen(SCREEN_HOST_ROOM).step("write_port " + dir + "/port.txt");
  s.wait(120, "players 2");
  s.at = 500;
  s.step("quit");
  const pid_t pid = start_game(dir, s.text);
  ASSERT_GT(pid, 0);
  int port = 0;
  sPlatSession *probe = ops.create();
  sPlatSessionFound found[4] = {};
  int count = 0;
  std::set<std::string> seen;
  const int status = finish(pid, deadline, [&] {
    if (!port) port = std::atoi(read_file(dir + "/port.txt").c_str());
    if (!port || count) return;
    // The session query: the host's answer carries the session name.
    const std::string address = "127.0.0.1:" + std::to_string(port);
    count = ops.find(probe, address.c_str(), found, 4);
    if (count != 1) return;
    uint32_t id = 0;
    if (ops.join(probe, &found[0]) == PLAT_OK && ops.create_player(probe, "Probe", 0, &id) == PLAT_OK) {
      // The host's players, while it is there.
      wait_until("the host's player among the session's players", [&] {
        for (const std::string &n : names(probe)) seen.insert(n);
        return seen.count("Zelda") > 0;
      });
    }
  });
  ops.destroy(probe);
  EXPECT_EQ(status, 0) << logs(dir);
  ASSERT_NE(port, 0) << logs(dir);
  ASSERT_EQ(count, 1) << logs(dir);
  EXPECT_STREQ(found[0].name, "Arena Nine");
  EXPECT_TRUE(seen.count("Zelda")) << logs(dir);
  EXPECT_EQ(read_file(dir + "/NETPREFS.DAT"), stored_file);
  EXPECT_EQ(unsent(dir), "");
}

// The game searches the stored address with the host's port typed after it and finds the session
// there; the address is saved at the end with every other stored value kept.
TEST(NetPrefsProcess, ASearchSavesTheTypedAddressAndKeepsEveryStoredValue) {
  if (!std::getenv("KV_NETPREFS_PROCESS")) GTEST_SKIP() << "runs as the ctest entry netprefs_process";
  const auto deadline = Clock::now() + std::chrono::minutes(8);
  const std::string dir = sample_with_stored_prefs("netprefs-search");
  sPlatSession *host = ops.create();
  sPlatSessionDesc d{};
  d.max_players = 7;
  std::snprintf(d.name, sizeof d.name, "Test host");
  ASSERT_EQ(ops.host(host, &d, "127.0.0.1:0"), PLAT_OK);
  const std::string address = "127.0.0.1:" + std::to_string(ops.port(host));
  // JOIN; the address field; the port typed after the stored address (Enter searches); the
  // session found; quit.
  Script s = to_network_screen();
  s.key("down").key("right").selected(2).key("enter").screen(SCREEN_SESSIONS);
  s.key("down").selected(1).key("enter").wait(MENU_KEY_WAIT_S, "state " + std::to_string(STATE_TEXT_ENTRY));
  s.step("type :" + std::to_string(ops.port(host))).key("enter");
  s.wait(MENU_SCREEN_WAIT_S, "sessions 1").wait(MENU_KEY_WAIT_S, "state " + std::to_string(STATE_MENU));
  s.at = 500;
  s.step("quit");
  const pid_t pid = start_game(dir, s.text);
  ASSERT_GT(pid, 0);
  const int status = finish(pid, deadline, [] {});
  ops.destroy(host);
  EXPECT_EQ(status, 0) << logs(dir);
  std::string expected = stored_file;
  const std::string stored = "HOST_ADDRESS \"127.0.0.1\"";
  expected.replace(expected.find(stored), stored.size(), "HOST_ADDRESS \"" + address + "\"");
  EXPECT_EQ(read_file(dir + "/NETPREFS.DAT"), expected);
  EXPECT_EQ(unsent(dir), "");
}

}  // namespace

// A network race between two processes of the real game on 127.0.0.1: each on its own copy of the
// sample installation and its own runtime folder, both driven through the menus by the test
// script. The host opens a race session on a free port and waits for the player; the player types
// the host's port after the address its installation holds, 127.0.0.1, into the session search
// (no search leaves this machine), finds the session and joins; both pick a tank, the
// host starts, the autopilot drives each tank three laps of england (its keys recorded), and both
// end on the network results page and write the results table out: the two tables are equal.
// A shorter network battle, hosted on the arena that the host screen's BATTLE item chooses, ends
// with the host the last one standing. Each player plays under the name it typed. A player who
// quits a network race from the pause menu tells the host, which drops it at once.
// Every query either process could not send is in its log: in a network with only loopback up,
// a query to anywhere else fails the test.
// Runs only as the ctest entry netrace_two_processes (the discovered copies skip themselves).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/menu_script.h"

namespace {

using Script = MenuScript;

namespace fs = std::filesystem;

// The names the two players type; the default name "Player" stays in front of them.
const char *const HOST_NAME = "PlayerHosty", *const GUEST_NAME = "PlayerGuest";

// Main menu -> NETWORK -> TCP/IP -> the network screen, where the player's own name is typed
// after the default one.
Script to_network_screen(const char *name) {
  Script s{"seed 7\n"};
  s.wait(180, "screen " + std::to_string(SCREEN_MAIN)).key("down").key("right").selected(5).key("enter");
  s.screen(SCREEN_CONNECT).key("enter").screen(SCREEN_NETWORK);
  s.selected(0).key("enter").wait(MENU_KEY_WAIT_S, "state " + std::to_string(STATE_TEXT_ENTRY));
  s.step(std::string("type ") + (name + 6))
      .key("enter")
      .wait(MENU_KEY_WAIT_S, "state " + std::to_string(STATE_MENU));
  return s;
}

// A lap of england takes the autopilot about a minute and a half of the real clock, and the race
// ends with the other player's last lap: only a stuck race runs past this limit.
constexpr int LAP_LIMIT_S = 420;

// Both sides: race with the autopilot (the crates the race shares shown at its start), its
// tank's three laps one by one, then write the results table once its page shows.
void race_and_write(Script &s, const std::string &dir) {
  s.wait(300, "racing").step("show").step("autopilot on " + dir + "/keys.txt");
  for (int lap = 1; lap <= 3; lap++) s.wait(LAP_LIMIT_S, "laps " + std::to_string(lap));
  s.wait(LAP_LIMIT_S, "net_results").step("write_results " + dir + "/results.txt").step("show");
  s.at = 2000;
  s.step("quit");
}

// The host's way to its room: HOST; RACE (yes to unlimited shells) or BATTLE (no: power-ups
// only); PLAY TOO; START HOSTING; its port written out.
Script host_to_room(const std::string &dir, bool battle) {
  Script s = to_network_screen(HOST_NAME);
  s.text = "seed 7\n0 net_bind 127.0.0.1:0\n" + s.text.substr(std::string("seed 7\n").size());
  s.key("down").selected(1).key("enter").screen(SCREEN_HOST);
  s.key("down").selected(1);
  if (battle)
    s.key("enter").no().selected(1).key("right");
  else
    s.key("right").selected(2).key("enter").yes();
  s.selected(2).key("right").key("right").selected(4).key("enter");
  s.key("down").selected(5).key("enter");
  s.screen(SCREEN_HOST_ROOM).step("write_port " + dir + "/port.txt");
  // The host's items carry the mode's course: the session is packed with it. The first tank;
  // once the player is in, START (after the last tank in the row).
  s.key("enter").wait(180, "players 2");
  s.key("right").key("right").key("right").key("right").key("right").selected(5).key("enter");
  return s;
}

// The crates and the option of the network game from a process's "show" lines (-1: none shown).
std::pair<int, int> shown_crates(const std::string &out) {
  const size_t at = out.find("test script: network crates ");
  int crates = -1, option = -1;
  if (at != std::string::npos)
    std::sscanf(out.c_str() + at, "test script: network crates %d option %d", &crates, &option);
  return {crates, option};
}

std::vector<std::string> lines_of(const std::string &text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// The other players' tanks the host tracks, from its "show" lines.
std::vector<int> shown_tanks(const std::string &out) {
  std::vector<int> tanks;
  for (const std::string &line : lines_of(out)) {
    const size_t at = line.find(" tanks ");
    if (line.rfind("test script: state", 0) == 0 && at != std::string::npos)
      tanks.push_back(std::atoi(line.c_str() + at + 7));
  }
  return tanks;
}

std::string host_script(const std::string &dir) {
  Script s = host_to_room(dir, false);
  race_and_write(s, dir);
  return s.text;
}

// The player's way into the host's room by its typed address.
Script player_to_room(int port) {
  Script s = to_network_screen(GUEST_NAME);
  // JOIN; the address field; the port typed after the stored 127.0.0.1 (Enter searches);
  // REFRESH's row; JOIN.
  s.key("down").key("right").selected(2).key("enter").screen(SCREEN_SESSIONS);
  s.key("down").selected(1).key("enter").wait(MENU_KEY_WAIT_S, "state " + std::to_string(STATE_TEXT_ENTRY));
  s.step("type :" + std::to_string(port)).key("enter");
  s.wait(MENU_SCREEN_WAIT_S, "sessions 1").wait(MENU_KEY_WAIT_S, "state " + std::to_string(STATE_MENU));
  s.key("down").selected(2).key("down").selected(4).key("right").selected(5).key("enter");
  s.screen(SCREEN_JOIN_ROOM).key("enter");
  return s;
}

std::string player_script(const std::string &dir, int port) {
  Script s = player_to_room(port);
  race_and_write(s, dir);
  return s.text;
}

// A copy of the sample installation whose session searches go to 127.0.0.1.
std::string copy_sample(const std::string &name) {
  const fs::path dir = fs::path(KV_BINARY_DIR) / "test-runs" / name;
  fs::remove_all(dir);
  fs::create_directories(dir / "runtime");
  fs::permissions(dir / "runtime", fs::perms::owner_all, fs::perm_options::replace);
  for (const auto &e : fs::directory_iterator(KV_SAMPLE_DIR))
    fs::copy(e.path(), dir / e.path().filename(), fs::copy_options::recursive);
  std::ofstream(dir / "NETPREFS.DAT", std::ios::binary) << LOOPBACK_NETPREFS;
  return dir.string();
}

std::string read_file(const std::string &path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The queries the game in dir could not send.
std::string unsent(const std::string &dir) { return unsent_queries(read_file(dir + "/err.txt")); }

// The game in dir with its script; standard output and error go to files there.
pid_t start_game(const std::string &dir, const std::string &script) {
  std::ofstream(dir + "/script.txt") << script;
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    setenv("KRAVOLT_TEST_SCRIPT", (dir + "/script.txt").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (dir + "/runtime").c_str(), 1);
    if (!freopen("out.txt", "w", stdout) || !freopen("err.txt", "w", stderr)) _exit(127);
    // 320 x 200 races: a quarter of the drawing of the menus' 640 x 480.
    execl(KV_GAME_BINARY, KV_GAME_BINARY, "-W", "-R3", static_cast<char *>(nullptr));
    _exit(127);
  }
  return pid;
}

// Waits for the child until the deadline; its exit status, or -1 when killed at the deadline.
int finish(pid_t pid, std::chrono::steady_clock::time_point deadline) {
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The host's port once it hosts (0 when it ends or five minutes pass first; it is killed then).
int hosted_port(const std::string &host, pid_t pid) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(5);
  while (std::chrono::steady_clock::now() < until) {
    if (const int port = std::atoi(read_file(host + "/port.txt").c_str())) return port;
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return 0;
}

TEST(NetRace, TwoProcessesRaceThreeLapsThroughTheMenusAndEndOnEqualResults) {
  if (!std::getenv("KV_NETRACE")) GTEST_SKIP() << "runs as the ctest entry netrace_two_processes";
  const auto start = std::chrono::steady_clock::now();
  const auto deadline = start + std::chrono::minutes(25);
  const std::string host = copy_sample("netrace-host"), player = copy_sample("netrace-player");
  const pid_t host_pid = start_game(host, host_script(host));
  ASSERT_GT(host_pid, 0);
  const int port = hosted_port(host, host_pid);
  ASSERT_NE(port, 0) << "the host did not host a session\n"
                     << read_file(host + "/out.txt") << read_file(host + "/err.txt");
  const pid_t player_pid = start_game(player, player_script(player, port));
  ASSERT_GT(player_pid, 0);
  const int player_status = finish(player_pid, deadline);
  const int host_status = finish(host_pid, deadline);
  const auto wall =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
  std::printf("two-process network race: %lld s\n", static_cast<long long>(wall.count()));
  EXPECT_EQ(host_status, 0) << read_file(host + "/out.txt") << read_file(host + "/err.txt");
  EXPECT_EQ(player_status, 0) << read_file(player + "/out.txt") << read_file(player + "/err.txt");
  for (const std::string &dir : {host, player}) EXPECT_EQ(unsent(dir), "") << dir;

  // The race has its crates on both machines, shells for everyone (the host's yes).
  for (const std::string &dir : {host, player}) {
    const std::pair<int, int> crates = shown_crates(read_file(dir + "/out.txt"));
    EXPECT_GT(crates.first, 0) << dir;
    EXPECT_EQ(crates.second, 0) << dir;
  }
  // Both tables: two players, each with three laps' time, and equal on both machines.
  const std::string table = read_file(host + "/results.txt");
  EXPECT_EQ(table, read_file(player + "/results.txt"));
  const std::vector<std::string> rows = lines_of(table);
  ASSERT_EQ(rows.size(), 3u) << table;
  EXPECT_EQ(rows[0], "race 2");
  std::vector<std::string> names;
  for (size_t i = 1; i < rows.size(); i++) {
    unsigned place = 0, id = 0, tank = 0, lobby = 0, ms = 0;
    char name[32] = {};
    ASSERT_EQ(std::sscanf(rows[i].c_str(), "%u id %u name %31s tank %u lobby %u ms %u", &place, &id, name,
                          &tank, &lobby, &ms),
              6)
        << rows[i];
    EXPECT_EQ(place, i);
    names.push_back(name);
    EXPECT_GE(id, 0x10u) << "player ids are handed out from 0x10";
    EXPECT_EQ(tank, 1u);
    // Three laps of about 1600 units at bronze speeds.
    EXPECT_GT(ms, 150000u) << rows[i];
    EXPECT_LT(ms, 600000u) << rows[i];
  }
  // Each player under the name it typed.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{GUEST_NAME, HOST_NAME}));
  // The autopilot's keys were recorded on both machines: throttle from the start.
  for (const std::string &dir : {host, player}) {
    const std::vector<std::string> keys = lines_of(read_file(dir + "/keys.txt"));
    ASSERT_GE(keys.size(), 2u) << dir;
    long long frame = 0;
    unsigned bits = 0;
    ASSERT_EQ(std::sscanf(keys[0].c_str(), "%lld %u", &frame, &bits), 2);
    EXPECT_NE(bits & 4, 0u);
  }
}

// A network battle on bm1: once both fight, the player's process ends; the host hears nothing
// from it for ten seconds, drops its tank, is the last one standing and wins, holds its finish
// view ten seconds and shows the battle results page with itself as the winner.
TEST(NetRace, ABattleHostWinsWhenTheOtherPlayerGoesSilent) {
  if (!std::getenv("KV_NETRACE")) GTEST_SKIP() << "runs as the ctest entry netrace_two_processes";
  const auto start = std::chrono::steady_clock::now();
  const auto deadline = start + std::chrono::minutes(12);
  const std::string host = copy_sample("netbattle-host"), player = copy_sample("netbattle-player");
  Script h = host_to_room(host, true);
  h.wait(300, "racing").step("show");
  h.wait(300, "net_results").step("write_results " + host + "/results.txt").step("show");
  h.at = 2000;
  h.step("quit");
  const pid_t host_pid = start_game(host, h.text);
  ASSERT_GT(host_pid, 0);
  const int port = hosted_port(host, host_pid);
  ASSERT_NE(port, 0) << read_file(host + "/out.txt") << read_file(host + "/err.txt");
  Script p = player_to_room(port);
  p.wait(300, "racing").step("show").wait(600, "net_results");
  const pid_t player_pid = start_game(player, p.text);
  ASSERT_GT(player_pid, 0);
  // Both fight; after 15 s of it (the host's winner check waits for 10 s of battle) the player
  // goes.
  bool fighting = false;
  while (!fighting && std::chrono::steady_clock::now() < deadline) {
    fighting = read_file(player + "/out.txt").find("racing") != std::string::npos &&
               read_file(host + "/out.txt").find("racing") != std::string::npos;
    int status = 0;
    if (waitpid(player_pid, &status, WNOHANG) == player_pid) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  if (fighting) std::this_thread::sleep_for(std::chrono::seconds(15));
  kill(player_pid, SIGKILL);
  waitpid(player_pid, nullptr, 0);
  ASSERT_TRUE(fighting) << read_file(player + "/out.txt") << read_file(player + "/err.txt");
  // The battle has its crates on both machines, and power-ups only (the host's no).
  for (const std::string &dir : {host, player}) {
    const std::pair<int, int> crates = shown_crates(read_file(dir + "/out.txt"));
    EXPECT_GT(crates.first, 0) << dir;
    EXPECT_EQ(crates.second, 1) << dir;
  }
  const int host_status = finish(host_pid, deadline);
  EXPECT_EQ(host_status, 0) << read_file(host + "/out.txt") << read_file(host + "/err.txt");
  for (const std::string &dir : {host, player}) EXPECT_EQ(unsent(dir), "") << dir;
  const std::vector<std::string> rows = lines_of(read_file(host + "/results.txt"));
  ASSERT_EQ(rows.size(), 2u) << read_file(host + "/out.txt");
  EXPECT_EQ(rows[0], "battle 1");
  unsigned place = 0, id = 0, tank = 0, lobby = 0, lasted = 0;
  char name[32] = {};
  ASSERT_EQ(std::sscanf(rows[1].c_str(), "%u id %u name %31s tank %u lobby %u lasted %u", &place, &id, name,
                        &tank, &lobby, &lasted),
            6)
      << rows[1];
  EXPECT_EQ(lasted, 1u);
  EXPECT_STREQ(name, HOST_NAME);
  EXPECT_GE(id, 0x10u);
  std::printf("two-process network battle: %lld s\n",
              static_cast<long long>(
                  std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start)
                      .count()));
}

// A player quits the race from the pause menu (Escape, QUIT RACE, YES) as soon as the pause key
// works. The host hears it leave: its session soon lists only itself, and it tracks no other
// tank. A player that only closed its session would be dropped after ten seconds of silence, so
// the host must see the player gone well within that time of the player reporting it left.
TEST(NetRace, APlayerWhoQuitsTheRaceTellsTheHost) {
  if (!std::getenv("KV_NETRACE")) GTEST_SKIP() << "runs as the ctest entry netrace_two_processes";
  using clock = std::chrono::steady_clock;
  const auto start = clock::now();
  const auto deadline = start + std::chrono::minutes(8);
  const std::string host = copy_sample("netleave-host"), player = copy_sample("netleave-player");
  Script h = host_to_room(host, false);
  h.wait(300, "racing").step("show");
  h.wait(120, "players_at_most 1").step("show").step("quit");
  const pid_t host_pid = start_game(host, h.text);
  ASSERT_GT(host_pid, 0);
  const int port = hosted_port(host, host_pid);
  ASSERT_NE(port, 0) << read_file(host + "/out.txt") << read_file(host + "/err.txt");
  Script p = player_to_room(port);
  p.wait(300, "racing").wait(MENU_SCREEN_WAIT_S, "faded_in").step("show");
  p.key("escape").key("down").key("enter").key("down").key("enter");
  p.wait(MENU_SCREEN_WAIT_S, "screen " + std::to_string(SCREEN_MAIN)).step("show").step("quit");
  const pid_t player_pid = start_game(player, p.text);
  ASSERT_GT(player_pid, 0);
  // When the player reports it is out of the session (its last "show": no players listed), and
  // when the host reports the session without it. The host's script ends either way.
  const clock::time_point never{};
  clock::time_point left = never, dropped = never;
  while (clock::now() < deadline && (left == never || dropped == never)) {
    if (left == never && read_file(player + "/out.txt").find(" players 0 ") != std::string::npos)
      left = clock::now();
    if (dropped == never && read_file(host + "/out.txt").find(" players 1 tanks ") != std::string::npos)
      dropped = clock::now();
    if (kill(host_pid, 0) != 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  const int player_status = finish(player_pid, deadline);
  const int host_status = finish(host_pid, deadline);
  EXPECT_EQ(player_status, 0) << read_file(player + "/out.txt") << read_file(player + "/err.txt");
  EXPECT_EQ(host_status, 0) << read_file(host + "/out.txt") << read_file(host + "/err.txt");
  for (const std::string &dir : {host, player}) EXPECT_EQ(unsent(dir), "") << dir;
  const std::string out = read_file(host + "/out.txt");
  ASSERT_NE(left, never) << read_file(player + "/out.txt");
  ASSERT_NE(dropped, never) << out;
  const auto late = std::chrono::duration_cast<std::chrono::milliseconds>(dropped - left).count();
  EXPECT_LT(late, 5000) << "the host dropped the player only as a silent one\n" << out;
  // Once the session lists the host alone, the host tracks no other tank.
  const std::vector<int> tanks = shown_tanks(out);
  ASSERT_EQ(tanks.size(), 2u) << out;
  EXPECT_EQ(tanks[1], 0) << out;
  std::printf(
      "two-process network race left by a player: %lld s, the host saw it %lld ms after\n",
      static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(clock::now() - start).count()),
      static_cast<long long>(late));
}

}  // namespace

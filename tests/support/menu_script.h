// Test support: the test script of a game process that walks the sample menus, built as lines
// (key presses held a quarter second, each after the last, and waits on the game's conditions;
// see script/script_hooks.h and platform/plat_script.h), the sample menu file's screens the
// network scripts pass through (their indexes in the sample's file), and what keeps a network
// script's game on this machine.
#pragma once
#include <sstream>
#include <string>

inline constexpr int SCREEN_MAIN = 0, SCREEN_CONNECT = 34, SCREEN_NETWORK = 35, SCREEN_SESSIONS = 36,
                     SCREEN_JOIN_ROOM = 37, SCREEN_HOST = 38, SCREEN_HOST_ROOM = 39;
inline constexpr int STATE_MENU = 1, STATE_TEXT_ENTRY = 15;

// The caps of the scripts' waits, in seconds of the real clock: what a key does (a selection, a
// state) comes within a frame or two, a new screen after its fade, a session search after its
// query; a game several times slower than on a loaded two-core machine still meets them, and a
// wait met early costs nothing.
inline constexpr int MENU_KEY_WAIT_S = 60, MENU_SCREEN_WAIT_S = 120;

struct MenuScript {
  std::string text;  // the script so far, from its opening lines
  int at = 0;        // ms after the last wait
  explicit MenuScript(std::string opening) : text(std::move(opening)) {}
  MenuScript &key(const char *name) {
    text +=
        std::to_string(at + 300) + " down " + name + "\n" + std::to_string(at + 550) + " up " + name + "\n";
    at += 500;
    return *this;
  }
  MenuScript &wait(int seconds, const std::string &condition) {
    text += "wait " + std::to_string(seconds) + " " + condition + "\n";
    at = 0;
    return *this;
  }
  MenuScript &step(const std::string &word) {
    text += std::to_string(at) + " " + word + "\n";
    return *this;
  }
  MenuScript &selected(int item) { return wait(MENU_KEY_WAIT_S, "selected " + std::to_string(item)); }
  // Yes (or no) to the question the last key opened, then the wait until the menus take keys
  // again.
  MenuScript &yes() {
    key("enter");
    return wait(MENU_KEY_WAIT_S, "state " + std::to_string(STATE_MENU));
  }
  MenuScript &no() {
    key("right");
    return yes();
  }
  MenuScript &screen(int index) { return wait(MENU_SCREEN_WAIT_S, "screen " + std::to_string(index)); }
};

// A test installation's NETPREFS.DAT: its session searches ask this machine, not the LAN's
// broadcast, which would go to whatever network the machine stands on. A typed ":port" after it
// makes the address of a session hosted here.
inline constexpr const char *LOOPBACK_NETPREFS = "           HOST_ADDRESS \"127.0.0.1\"\n";

// The lines of a game's log that tell of a session query it could not send (empty when it sent
// every one): in a network with only loopback up, a query to anywhere else is one of them.
inline std::string unsent_queries(const std::string &log) {
  std::istringstream in(log);
  std::string out;
  for (std::string line; std::getline(in, line);)
    if (line.find("session query to ") != std::string::npos && line.find(" not sent: ") != std::string::npos)
      out += line + "\n";
  return out;
}

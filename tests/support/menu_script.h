// Test support: the test script of a game process that walks the sample menus, built as lines
// (key presses held a quarter second, each after the last, and waits on the game's conditions;
// see script/script_hooks.h and platform/plat_script.h), and the sample menu file's screens the
// network scripts pass through (their indexes in the sample's file).
#pragma once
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

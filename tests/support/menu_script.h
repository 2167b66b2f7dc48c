// Test support: the test script of a game process that walks the sample menus, built as lines
// (key presses held a quarter second, each after the last, and waits on the game's conditions;
// see script/script_hooks.h and platform/plat_script.h), and the sample menu file's screens the
// network scripts pass through (their indexes in the sample's file).
#pragma once
#include <string>

inline constexpr int SCREEN_MAIN = 0, SCREEN_CONNECT = 34, SCREEN_NETWORK = 35, SCREEN_SESSIONS = 36,
                     SCREEN_JOIN_ROOM = 37, SCREEN_HOST = 38, SCREEN_HOST_ROOM = 39;
inline constexpr int STATE_MENU = 1, STATE_TEXT_ENTRY = 15;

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
  MenuScript &selected(int item) { return wait(10, "selected " + std::to_string(item)); }
  // Yes (or no) to the question the last key opened, then the wait until the menus take keys
  // again.
  MenuScript &yes() {
    key("enter");
    return wait(10, "state " + std::to_string(STATE_MENU));
  }
  MenuScript &no() {
    key("right");
    return yes();
  }
  MenuScript &screen(int index) { return wait(30, "screen " + std::to_string(index)); }
};

// HUD texts: the race's and the pause menu's texts by id, built-in English that the language's
// text file ("enghud.txt" ...: lines of a number and a quoted text) replaces id by id. Read at
// start-up and again when the player changes the language.
#pragma once

constexpr int HUD_TEXT_COUNT = 32;  // ids 0..31
constexpr int HUD_TEXT_SIZE = 32;   // 31 characters and the terminator
constexpr int HUD_TEXT_SHORT = 16;  // "YES" and "NO": 15 and the terminator
constexpr int HUD_TEXT_FILE_MAX = 4096;

// Ids used by the game.
enum {
  HUD_TEXT_DEMO = 2,
  HUD_TEXT_RESUME = 3,
  HUD_TEXT_CHOOSE_COURSE = 4,
  HUD_TEXT_QUIT_RACE = 5,
  HUD_TEXT_SFX_VOLUME = 6,
  HUD_TEXT_MUSIC_VOLUME = 7,
  HUD_TEXT_MUSIC_TRACK = 8,
  HUD_TEXT_LAP = 9,
  HUD_TEXT_YOU_CAME = 10,
  HUD_TEXT_WINNER = 19,
  HUD_TEXT_LOSER = 20,
  HUD_TEXT_SURE = 21,
  HUD_TEXT_YES = 22,
  HUD_TEXT_NO = 23,
  HUD_TEXT_RESTART = 24,
  HUD_TEXT_WRONG_WAY = 25,
  HUD_TEXT_KETCHUP_ON = 26,
  HUD_TEXT_KETCHUP_OFF = 27,
  HUD_TEXT_WASTED = 29,
  HUD_TEXT_IS_WINNER = 30,
  HUD_TEXT_WAITING = 31
};

// ---- text state -----------------------------------------------------------------------------
extern char hud_texts[HUD_TEXT_COUNT][HUD_TEXT_SIZE];  // by id; unused ids are empty

// The text of an id ("" for an unused or out-of-range id).
const char *hud_text(int id);
// Puts the built-in English texts back.
void hud_texts_defaults();
// Reads the HUD text file of `language` over the texts (the built-in ones stay for every id the
// file does not give). A missing file changes nothing.
void load_hud_texts();
// Parses a text file's bytes over the texts (what load_hud_texts does with the bytes it read).
void hud_parse_texts(const char *text, int length);

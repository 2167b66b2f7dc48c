// The German texts, the menus' and the HUD's, address the player as "Sie" ("Sind Sie sicher?"):
// one list of the familiar forms that must not appear, shared by the checks of both.
#pragma once
#include <string>
#include <string_view>
#include <vector>

// The words of the familiar form in a text (letters compared without regard to case; any other
// byte, a NUL between lines too, ends a word), in the order they appear.
std::vector<std::string> german_familiar_words(std::string_view text);

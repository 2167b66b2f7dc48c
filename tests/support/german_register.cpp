/*
 * Splits a text into lowercased runs of letters and keeps every run equal to a familiar form.
 */
#include "tests/support/german_register.h"

#include <cctype>

std::vector<std::string> german_familiar_words(std::string_view text) {
  static const char *const familiar[] = {"du",     "dich",   "dir",    "dein", "deine", "deinen",
                                         "deinem", "deiner", "deines", "bist", "hast"};
  std::vector<std::string> found;
  std::string word;
  auto end_word = [&] {
    for (const char *f : familiar)
      if (word == f) found.push_back(word);
    word.clear();
  };
  for (char ch : text) {
    // The cast keeps bytes above 127 from reaching isalpha and tolower as negative values.
    if (std::isalpha(static_cast<unsigned char>(ch)))
      word += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    else
      end_word();
  }
  // Ends the last word, since a text ending in a letter has no separator after it.
  end_word();
  return found;
}

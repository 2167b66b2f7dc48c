// Shared by the sample menu writers.
#pragma once
#include <cstddef>

#include "tools/sample/sample.h"

// A text in the five languages (English first); an empty entry keeps the English text.
struct sample_gui_tr {
  int number;
  const char *text[5];
};
const sample_gui_tr *sample_gui_fixed_texts(size_t *count);
const sample_gui_tr *sample_gui_base_texts(size_t *count);
// The text of a language 1-5.
const char *sample_gui_pick(const sample_gui_tr &t, int language);

// The fixed-text base of the sample menu files, and the first text number of the captions.
constexpr int SAMPLE_GUI_BASE = 230;
constexpr int SAMPLE_GUI_CAPTIONS = 310;
constexpr int SAMPLE_GUI_TEXTS = 480;

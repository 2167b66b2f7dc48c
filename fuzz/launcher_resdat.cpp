// RES.DAT's line is outside text: any bytes give some settings (the number saturating at the int
// range), never an overrun or an overflow.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "launcher/launcher.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string text(reinterpret_cast<const char *>(data), size);
  // As the launcher reads it: one line of at most 62 characters.
  std::string line = text.substr(0, text.find_first_of("\r\n"));
  if (line.size() > 62) line.resize(62);
  sDisplaySettings s = {6, 0, 0};
  display_scan_line(line.c_str(), &s);
  if (s.windowed > 1 || s.low_draw_distance > 1 || s.windowed < 0 || s.low_draw_distance < 0) std::abort();
  display_scan_line(text.c_str(), &s);
  (void)display_code_to_index(s.video_mode_code);
  return 0;
}

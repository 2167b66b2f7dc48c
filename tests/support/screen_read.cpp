/*
 * Reads the screen surface back as packed 8-bit RGB by locking it read-only and copying it row by
 * row, and can save that as a binary PPM. Drawing is switched to the front page around the lock
 * and switched back afterwards, so the lock reads that page.
 */
#include "tests/support/screen_read.h"

#include <cstddef>
#include <cstdio>

#include "graphics/drv.h"
#include "graphics/gfx.h"

std::vector<uint8_t> screen_read_rgb(int width, int height) {
  // Zero-filled, so the picture stays black if the lock fails, and also where the surface is
  // smaller than requested.
  std::vector<uint8_t> rgb(size_t(width) * size_t(height) * 3);
  drv_draw_to_front(1);
  sLockDesc d{};
  d.flags = LOCK_WHOLE_LEVEL | LOCK_READ_ONLY;
  if (gfx_surface_lock(gfx_screen_surface, &d)) {
    std::vector<sColour> row(static_cast<size_t>(width));
    for (int y = 0; y < height && y < d.height; y++) {
      // Reads at most the narrower of the two widths; for example, a 320-wide surface read into
      // 640 fills only x 0..319.
      d.read_colours(&d, 0, y, d.width < width ? d.width : width, row.data());
      for (int x = 0; x < width && x < d.width; x++) {
        uint8_t *p = &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
        p[0] = row[size_t(x)].red, p[1] = row[size_t(x)].green, p[2] = row[size_t(x)].blue;
      }
    }
    gfx_surface_unlock(&d);
  }
  drv_draw_to_front(0);
  return rgb;
}

void screen_write_ppm(const std::string &path, int width, int height) {
  const std::vector<uint8_t> rgb = screen_read_rgb(width, height);
  if (FILE *f = std::fopen(path.c_str(), "wb")) {
    // The header carries the requested size, which matches the width*height*3 bytes of rgb even
    // when the screen is smaller.
    std::fprintf(f, "P6\n%d %d\n255\n", width, height);
    std::fwrite(rgb.data(), 1, rgb.size(), f);
    std::fclose(f);
  }
}

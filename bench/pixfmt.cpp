// Pixel-format span routines: a 640-pixel row written and read on the inline 5-6-5 path
// (BM_WriteRow565, BM_ReadRow565) against a layout (blue in the top bits) that goes through the
// surface's own pack and unpack routines, a call per pixel (BM_WriteRowGeneral, BM_ReadRowGeneral).
#include "graphics/pixfmt.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

struct Row {
  sSurface surface{};
  std::vector<uint8_t> pixels = std::vector<uint8_t>(640 * 2);
  std::vector<sColour> colours = std::vector<sColour>(640);
  sLockDesc lock{};
  explicit Row(sChannelLayout layout) {
    surface.format = 16;
    surface.layout = layout;
    gfx_match_pixel_format(&surface);
    for (size_t i = 0; i < colours.size(); i++)
      colours[i] =
          sColour{static_cast<uint8_t>(i), static_cast<uint8_t>(i * 3), static_cast<uint8_t>(i * 7), 255};
    lock.surface = &surface;
    lock.pixels = pixels.data();
    lock.pitch = static_cast<int32_t>(pixels.size());
    gfx_lock_set_spans(&lock, &gfx_span_rows[0]);
  }
};

void write_row(benchmark::State &state, sChannelLayout layout) {
  Row row(layout);
  for (auto _ : state) {
    row.lock.write_colours(&row.lock, 0, 0, 640, row.colours.data());
    benchmark::DoNotOptimize(row.pixels.data());
  }
  state.SetItemsProcessed(state.iterations() * 640);
}

void read_row(benchmark::State &state, sChannelLayout layout) {
  Row row(layout);
  for (auto _ : state) {
    row.lock.read_colours(&row.lock, 0, 0, 640, row.colours.data());
    benchmark::DoNotOptimize(row.colours.data());
  }
  state.SetItemsProcessed(state.iterations() * 640);
}

void BM_WriteRow565(benchmark::State &state) { write_row(state, {0, 0, 11, 5, 5, 6, 0, 5}); }
void BM_WriteRowGeneral(benchmark::State &state) { write_row(state, {0, 0, 0, 5, 5, 6, 11, 5}); }
void BM_ReadRow565(benchmark::State &state) { read_row(state, {0, 0, 11, 5, 5, 6, 0, 5}); }
void BM_ReadRowGeneral(benchmark::State &state) { read_row(state, {0, 0, 0, 5, 5, 6, 11, 5}); }

}  // namespace

BENCHMARK(BM_WriteRow565);
BENCHMARK(BM_WriteRowGeneral);
BENCHMARK(BM_ReadRow565);
BENCHMARK(BM_ReadRowGeneral);
BENCHMARK_MAIN();

// The credits texts: read whole when they fit, cut to their buffers (2047 and 16383 bytes, always
// terminated) when they do not, empty when the file is missing; the tick sound's pitch.
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/frontend/fe_fixture.h"
#include "tests/support/temp_dir.h"

TEST_F(FeTest, CreditsTextsAreCutToTheirBuffers) {
  struct Case {
    bool end;    // the end credits (after the gold championship) or the credits page
    int length;  // of the file; -1 missing
    size_t shown;
  };
  const Case cases[] = {
      {false, 100, 100},  {false, 2047, 2047},  {false, 2048, 2047},  {false, 9000, 2047},  {false, -1, 0},
      {true, 3000, 3000}, {true, 16383, 16383}, {true, 16384, 16383}, {true, 40000, 16383}, {true, -1, 0},
  };
  const std::filesystem::path dir = temp_dir_new("fe_credits");
  ASSERT_FALSE(dir.empty());
  std::filesystem::create_directories(dir / "data");
  sFFBaseDir *base = ff_add_base_dir(dir.c_str(), nullptr);
  language = 1;
  for (const Case &c : cases) {
    const auto file = dir / "data" / (c.end ? "engcrede.txt" : "engcred.txt");
    std::filesystem::remove(file);
    // A text that shows where it was cut: each byte its position's letter.
    std::string text;
    for (int i = 0; i < c.length; i++) text += char('a' + i % 26);
    if (c.length >= 0) {
      ASSERT_TRUE(sample_write_text(file.string(), text));
    }
    ff_data_root = ff_open_root("data", base);
    char *buffer = c.end ? fe_end_credits_text : fe_credits_text;
    const size_t size = c.end ? sizeof fe_end_credits_text : sizeof fe_credits_text;
    std::memset(buffer, 'z', size);  // what an earlier language left
    if (c.end)
      load_end_credits();
    else
      load_credits();
    EXPECT_EQ(std::strlen(buffer), c.shown) << c.end << " " << c.length;
    EXPECT_EQ(std::string(buffer), text.substr(0, c.shown)) << c.end << " " << c.length;
    ff_close_root(ff_data_root);
    ff_data_root = nullptr;
  }
  ff_remove_base_dir(base);
  std::filesystem::remove_all(dir);
}

// The tick's pitch rises with the item number and stays at the highest frequency a sound can be
// given from there on, rather than wrapping to a low note.
TEST_F(FeTest, TheTickRisesToTheHighestFrequency) {
  struct Case {
    int item;
    uint16_t frequency;
  } cases[] = {{0, 22050}, {20, 42050}, {43, 65050}, {44, 65535}, {90, 65535}};
  for (const Case &c : cases) EXPECT_EQ(fe_tick_frequency(c.item), c.frequency) << c.item;
}

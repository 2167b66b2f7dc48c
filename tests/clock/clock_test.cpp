// The frame clock over an injected millisecond tick, and the random sequence.
#include "core/clock.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "platform/plat_time.h"

namespace {

// A fake system tick that only moves when the clock sleeps (or the test advances it). A sleep
// of 0 (the spin's yield) moves it by 1 ms, so that no wait can hang a test.
struct FakeTime {
  static inline uint32_t now;
  static inline std::vector<uint32_t> sleeps;
  static uint32_t tick() { return now; }
  static void sleep(uint32_t ms) {
    sleeps.push_back(ms);
    now += ms ? ms : 1;
  }
};

class ClockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FakeTime::now = 50000;
    FakeTime::sleeps.clear();
    plat_set_tick_source(FakeTime::tick, FakeTime::sleep);
    ASSERT_EQ(clock_init(), 1);
  }
  void TearDown() override {
    plat_set_tick_source(nullptr, nullptr);
    clock_init();
  }
  // Lets ms pass, then ticks; returns the time the tick waited.
  static uint32_t pass(uint32_t ms) {
    FakeTime::now += ms;
    FakeTime::sleeps.clear();
    uint32_t before = FakeTime::now;
    clock_tick();
    return FakeTime::now - before;
  }
};

TEST_F(ClockTest, InitSetsTheStartValues) {
  clock_frame_ms = 55;
  clock_frame_count = 7;
  clock_frame_mod4 = 3;
  clock_pause_count = 2;
  clock_last_tick = 1234;
  clock_pause_start = 777;
  EXPECT_EQ(clock_init(), 1);
  EXPECT_EQ(clock_frame_ms, 10);
  EXPECT_EQ(clock_frame_cs, 1);
  EXPECT_EQ(clock_fps, 100);
  EXPECT_EQ(clock_total_ms, 10);
  EXPECT_EQ(clock_total_cs, 1);
  EXPECT_EQ(clock_frame_count, 0);
  EXPECT_EQ(clock_frame_mod4, 0);
  EXPECT_EQ(clock_frame_mod16, 0);
  EXPECT_EQ(clock_pause_count, 0);
  EXPECT_EQ(clock_last_tick, 0u);
  EXPECT_EQ(clock_pause_start, 777u) << "the pause start is left alone";
}

TEST_F(ClockTest, FirstTickMeasuresTheMinimumWithoutWaiting) {
  clock_tick();
  EXPECT_EQ(clock_frame_ms, 10);
  EXPECT_EQ(clock_fps, 100);
  EXPECT_EQ(clock_frame_count, 1);
  EXPECT_EQ(clock_last_tick, 50000u);
  EXPECT_TRUE(FakeTime::sleeps.empty());
}

struct PassCase {
  uint32_t took;  // ms the pass took before the tick
  int32_t frame_ms, fps, frame_cs;
  uint32_t waited;               // ms the tick held the pass back
  std::vector<uint32_t> sleeps;  // what it slept: up to a ms before the deadline, then spins
};

std::ostream &operator<<(std::ostream &os, const PassCase &c) { return os << c.took << " ms pass"; }

class ClockPassTest : public ClockTest, public ::testing::WithParamInterface<PassCase> {};

TEST_P(ClockPassTest, TickMeasuresThePassAndHoldsItToTenMilliseconds) {
  const PassCase &c = GetParam();
  clock_tick();
  EXPECT_EQ(pass(c.took), c.waited);
  EXPECT_EQ(clock_frame_ms, c.frame_ms);
  EXPECT_EQ(clock_fps, c.fps);
  EXPECT_EQ(clock_frame_cs, c.frame_cs);
  EXPECT_EQ(FakeTime::sleeps, c.sleeps);
  EXPECT_EQ(clock_total_ms, 10 + 10 + c.frame_ms);
  EXPECT_EQ(clock_total_cs, 1 + 1 + c.frame_cs);
  EXPECT_EQ(clock_last_tick, FakeTime::now);
  EXPECT_EQ(clock_frame_count, 2);
}

INSTANTIATE_TEST_SUITE_P(Durations, ClockPassTest,
                         ::testing::Values(PassCase{0, 10, 100, 1, 10, {9, 0}},
                                           PassCase{5, 10, 100, 1, 5, {4, 0}},
                                           PassCase{8, 10, 100, 1, 2, {1, 0}},
                                           PassCase{9, 10, 100, 1, 1, {0}}, PassCase{10, 10, 100, 1, 0, {}},
                                           PassCase{37, 37, 27, 3, 0, {}}, PassCase{999, 999, 1, 99, 0, {}},
                                           PassCase{1000, 1000, 1, 100, 0, {}},
                                           PassCase{2500, 1000, 1, 100, 0, {}}));

TEST_F(ClockTest, TickAcrossTheWrapOfTheSystemTick) {
  FakeTime::now = 0xFFFFFFF0u;
  clock_tick();
  pass(0x20);
  EXPECT_EQ(FakeTime::now, 0x10u);
  EXPECT_EQ(clock_frame_ms, 32);
}

TEST_F(ClockTest, FrameCountersWrapModFourAndSixteen) {
  for (int i = 1; i <= 40; i++) {
    pass(16);
    ASSERT_EQ(clock_frame_count, i);
    ASSERT_EQ(clock_frame_mod4, i % 4);
    ASSERT_EQ(clock_frame_mod16, i % 16);
  }
  // The first tick after clock_init measures the minimum, whatever time has passed.
  EXPECT_EQ(clock_total_ms, 10 + 10 + 39 * 16);
  EXPECT_EQ(clock_total_cs, 1 + 1 + 39 * 1);
}

TEST_F(ClockTest, PausesNestAndOnlyTheOutermostResumeShiftsTheClock) {
  clock_tick();  // at 50000
  FakeTime::now = 50004;
  struct Step {
    int pause;
    uint32_t advance_after;  // ms that pass after the call
    uint32_t result;
    int32_t count;
  };
  const Step steps[] = {
      {1, 100, 50004, 1},  // outermost pause: its start tick
      {1, 100, 2, 2},      // nested: the new count
      {0, 100, 1, 1},      // inner resume: still paused
      {0, 3, 300, 0},      // outermost resume: the paused time
      {0, 0, 0, 0},        // resuming a running clock does nothing
  };
  for (const Step &s : steps) {
    EXPECT_EQ(clock_pause(s.pause), s.result) << "pause(" << s.pause << ") at " << FakeTime::now;
    EXPECT_EQ(clock_pause_count, s.count);
    if (s.count > 0) {
      clock_tick();
      EXPECT_EQ(clock_frame_count, 1) << "a paused clock does not tick";
    }
    FakeTime::now += s.advance_after;
  }
  EXPECT_EQ(clock_last_tick, 50300u);
  FakeTime::sleeps.clear();
  clock_tick();
  EXPECT_EQ(clock_frame_ms, 10) << "4 ms before the pause and 3 after: held to the minimum";
  EXPECT_EQ(FakeTime::sleeps, (std::vector<uint32_t>{2, 0}));
}

// Minimised for a minute: the first frame after the restore measures only the running time.
TEST_F(ClockTest, MinimisedForAMinuteGivesTheFirstFrameSinceRestore) {
  clock_tick();
  FakeTime::now += 5;
  clock_pause(1);
  FakeTime::now += 60000;
  EXPECT_EQ(clock_pause(0), 60000u);
  EXPECT_EQ(pass(30), 0u);
  EXPECT_EQ(clock_frame_ms, 35);
  EXPECT_EQ(clock_frame_count, 2);
}

// Paused before the first tick: the first tick still measures the minimum, not the pause.
TEST_F(ClockTest, PauseBeforeTheFirstTickLeavesItTheMinimum) {
  clock_pause(1);
  FakeTime::now += 60000;
  clock_pause(0);
  EXPECT_EQ(clock_last_tick, 0u);
  clock_tick();
  EXPECT_EQ(clock_frame_ms, 10);
}

// The real tick and sleep: a tick right after another still waits out the minimum.
TEST(ClockRealTime, TickWaitsOutTheMinimumOnTheSystemTick) {
  plat_set_tick_source(nullptr, nullptr);
  clock_init();
  clock_tick();
  uint32_t first = plat_tick_ms();
  clock_tick();
  EXPECT_GE(clock_frame_ms, 10);
  EXPECT_GE(plat_tick_ms() - first, 9u);
  clock_init();
}

TEST(GameRandom, SequenceFromSeedZero) {
  uint32_t saved = game_random_seed;
  game_random_seed = 0;
  const uint32_t expected[] = {1013904223u, 1196435762u, 3519870697u, 2868466484u};
  for (uint32_t e : expected) EXPECT_EQ(game_random(), e);
  EXPECT_EQ(game_random_seed, expected[3]);
  game_random_seed = 0xFFFFFFFFu;
  EXPECT_EQ(game_random(), 0xFFFFFFFFu * 1664525u + 1013904223u) << "wraps modulo 2^32";
  game_random_seed = saved;
}

struct DiffCase {
  uint64_t a, b, result;
};

std::ostream &operator<<(std::ostream &os, const DiffCase &c) { return os << c.a << " to " << c.b; }

class PerfDiffTest : public ::testing::TestWithParam<DiffCase> {};

TEST_P(PerfDiffTest, ReplacesTheStartWithTheDifference) {
  uint64_t a = GetParam().a;
  perf_counter_diff(&a, GetParam().b);
  EXPECT_EQ(a, GetParam().result);
}

INSTANTIATE_TEST_SUITE_P(Counters, PerfDiffTest,
                         ::testing::Values(DiffCase{100, 350, 250}, DiffCase{0, 0, 0},
                                           DiffCase{1ull << 40, (1ull << 40) + 123456789, 123456789},
                                           DiffCase{UINT64_MAX, 4, 5}));

}  // namespace

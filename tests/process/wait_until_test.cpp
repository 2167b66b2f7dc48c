// The tests' shared wait: it ends as soon as its condition holds and, when the cap passes first,
// fails the test naming what it waited for.
#include "tests/support/wait_until.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <chrono>

namespace {

TEST(WaitUntil, EndsWhenTheConditionHoldsOrNamesItAtTheCap) {
  struct Case {
    const char *what;
    int holds_at;  // the call of the condition that first returns true (0: none does)
    int cap_ms;
    bool met;
  };
  const Case cases[] = {
      // Met at the first call: no second call and no sleep, however long the cap.
      {"the stand-in's log line", 1, 600000, true},
      {"the third look", 3, 600000, true},
      {"a door that never opens", 0, 50, false},
      {"nothing at all, with no time to wait", 0, 0, false},
  };
  for (const Case &c : cases) {
    int calls = 0;
    auto holds = [&] { return ++calls == c.holds_at; };
    bool got = !c.met;
    if (c.met) {
      const auto start = std::chrono::steady_clock::now();
      got = wait_until(c.what, holds, c.cap_ms);
      EXPECT_EQ(calls, c.holds_at) << c.what;
      EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(c.cap_ms / 2)) << c.what;
    } else {
      EXPECT_NONFATAL_FAILURE(got = wait_until(c.what, holds, c.cap_ms, 5), c.what);
      EXPECT_GE(calls, 1) << c.what;
    }
    EXPECT_EQ(got, c.met) << c.what;
  }
}

}  // namespace

// Test support: waits on a condition that the code under test, or a process it started, reports,
// polling it until it holds or a cap passes that a machine several times slower than a loaded
// two-core one still meets.
#pragma once
#include <functional>

// The cap of a wait whose condition holds within a second or two on a lightly loaded machine. It
// costs nothing when the condition holds early.
inline constexpr int WAIT_CAP_MS = 60000;

// Asks holds() at once and then every poll_ms of the real clock: true as soon as it returns true;
// false once cap_ms have passed without it, with a non-fatal test failure naming what, the
// condition waited for.
bool wait_until(const char *what, const std::function<bool()> &holds, int cap_ms = WAIT_CAP_MS,
                int poll_ms = 10);

// Test support: runs a check in a child process with a deadline, so that a call that would block
// for good fails the test instead of holding it.
#pragma once
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/wait_until.h"

// The child's exit status (f's result), or -1 when it was still running after ms (it is killed,
// and the test fails saying so).
template <class F>
int run_in_child(F f, int ms = WAIT_CAP_MS) {
  const pid_t pid = fork();
  if (pid == 0) _exit(f());
  if (pid < 0) return -2;
  int status = 0;
  if (!wait_until(
          "a check in a child process to end", [&] { return waitpid(pid, &status, WNOHANG) != 0; }, ms, 5)) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -3;
}

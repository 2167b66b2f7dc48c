// Test support: runs a check in a child process with a deadline, so that a call that would block
// for good fails the test instead of holding it.
#pragma once
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

// The child's exit status (f's result), or -1 when it was still running after ms (it is killed).
template <class F>
int run_in_child(F f, int ms = 10000) {
  const pid_t pid = fork();
  if (pid == 0) _exit(f());
  if (pid < 0) return -2;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > until) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -3;
}

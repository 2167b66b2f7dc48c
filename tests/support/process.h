// Test support: runs a program as a child process and collects its exit status and output.
#pragma once
#include <string>
#include <vector>

struct ProcessResult {
  int exit_status = -1;    // the exit status, or -1 when it did not exit normally
  int signal = 0;          // the signal that ended it, if any
  bool text_seen = false;  // run_process_until: the awaited text came
  std::string out, err;
};

// Runs argv[0] with the arguments in folder cwd (empty: the current one). When
// signal_after_ms >= 0, sends SIGTERM after that many ms. Kills it after timeout_ms.
ProcessResult run_process(const std::vector<std::string> &argv, const std::string &cwd,
                          int signal_after_ms = -1, int timeout_ms = 60000);

// As run_process, but sends SIGTERM once the process has written `text` on its standard output
// or standard error: a condition the process reports, however slow the machine. A process that
// never writes it is killed after timeout_ms (text_seen stays false).
ProcessResult run_process_until(const std::vector<std::string> &argv, const std::string &cwd,
                                const std::string &text, int timeout_ms = 120000);

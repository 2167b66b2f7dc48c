/*
 * Runs a program in a forked child with its standard output and error on two pipes, which the
 * parent polls until both close. While polling, it sends SIGTERM once the awaited text appears or
 * the signal time passes, and SIGKILL at the timeout. Afterwards it reaps the child and reports
 * its exit status or signal.
 */
#include "tests/support/process.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

static ProcessResult run(const std::vector<std::string> &argv, const std::string &cwd, int signal_after_ms,
                         const std::string *signal_text, int timeout_ms) {
  ProcessResult r;
  int out_pipe[2], err_pipe[2];
  // If pipe creation fails, the default result is returned with exit_status -1 and nothing is run.
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) return r;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    close(out_pipe[0]);
    close(err_pipe[0]);
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(127);
    std::vector<char *> args;
    for (const auto &a : argv) args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    // argv[0] is used as a path, with no PATH search. Exit status 127 marks a failed chdir or
    // exec.
    execv(args[0], args.data());
    _exit(127);
  }
  // The parent drops its write ends so that read reports end of file once every writer has gone.
  close(out_pipe[1]);
  close(err_pipe[1]);
  auto start = std::chrono::steady_clock::now();
  bool signalled = false;
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  int open_fds = 2;
  int status = 0;
  bool reaped = false;  // the process has ended
  int reaped_at = 0;
  while (open_fds > 0) {
    int elapsed = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
            .count());
    // The text is searched in everything read so far, so text split across two reads is still
    // found.
    if (signal_text && !signalled &&
        (r.out.find(*signal_text) != std::string::npos || r.err.find(*signal_text) != std::string::npos)) {
      r.text_seen = true;
      kill(pid, SIGTERM);
      signalled = true;
    }
    if (signal_after_ms >= 0 && !signalled && elapsed >= signal_after_ms) {
      kill(pid, SIGTERM);
      signalled = true;
    }
    // SIGKILL then break. The blocking waitpid below collects the killed child, whose signal
    // becomes 9.
    if (!reaped && elapsed >= timeout_ms) {
      kill(pid, SIGKILL);
      break;
    }
    // A process of its own that inherited the pipes may outlive it: its output is awaited a
    // moment after it ended, not until that one ends too.
    if (!reaped && waitpid(pid, &status, WNOHANG) == pid) reaped = true, reaped_at = elapsed;
    if (reaped && elapsed - reaped_at > 2000) break;
    // The 50 ms poll keeps the clock checks above running even while the child writes nothing.
    if (poll(fds, 2, 50) <= 0) continue;
    for (auto &f : fds) {
      if (f.fd < 0 || !(f.revents & (POLLIN | POLLHUP))) continue;
      char buf[4096];
      ssize_t n = read(f.fd, buf, sizeof buf);
      // Zero or a read error closes that pipe. The loop ends when both are closed.
      if (n <= 0) {
        close(f.fd);
        f.fd = -1;
        open_fds--;
      } else {
        (f.fd == out_pipe[0] ? r.out : r.err).append(buf, static_cast<size_t>(n));
      }
    }
  }
  for (auto &f : fds)
    if (f.fd >= 0) close(f.fd);
  if (!reaped) waitpid(pid, &status, 0);
  if (WIFEXITED(status)) r.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
  return r;
}

ProcessResult run_process(const std::vector<std::string> &argv, const std::string &cwd, int signal_after_ms,
                          int timeout_ms) {
  return run(argv, cwd, signal_after_ms, nullptr, timeout_ms);
}

ProcessResult run_process_until(const std::vector<std::string> &argv, const std::string &cwd,
                                const std::string &text, int timeout_ms) {
  return run(argv, cwd, -1, &text, timeout_ms);
}

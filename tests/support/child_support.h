// SPDX-License-Identifier: MIT
// Running a piece of a test in a child process, for faults whose failure is a wait
// without end or a process-wide change: the test binary neither hangs nor inherits it.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

namespace testing_support {

// Runs `body` in a child process; its exit status (128 + the signal that ended it), or
// -1 when it had not ended after `limit` (it is killed then).
inline int InChildWithin(const std::function<int()>& body,
                         std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) _exit(body());
  const auto until = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > until) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace testing_support

// SPDX-License-Identifier: MIT
// Another local user for the tests of shared directories: a forked child that takes
// another uid and gid (which only root may give it), and a directory as /tmp is, sticky
// and world-writable, inside the scratch directory.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <thread>

namespace testing_support {

inline constexpr uid_t kIntruder = 65534;  // nobody: the other user who plants entries
inline constexpr uid_t kVictim = 65533;    // a user without root's privileges

inline bool CanBecomeOthers() { return ::geteuid() == 0; }

// In a child: takes user and group `uid` for good.
inline bool Become(uid_t uid) {
  return ::setgroups(0, nullptr) == 0 && ::setresgid(uid, uid, uid) == 0 && ::setresuid(uid, uid, uid) == 0;
}

// Runs `body` in a child process as user (and group) `uid` (this process's own: no change); its result as exit status, or
// -1 when it had not ended after `limit` (it is killed then) or could not take the uid.
inline int AsUser(uid_t uid, const std::function<int()>& body,
                  std::chrono::seconds limit = std::chrono::seconds(30)) {
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (uid != ::geteuid() && !Become(uid)) ::_exit(125);
    ::_exit(body());
  }
  const auto until = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > until) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return WIFEXITED(status) && WEXITSTATUS(status) != 125 ? WEXITSTATUS(status) : -1;
}

// The same for a body that succeeds or not: true when it ran as `uid` and succeeded.
inline bool AsUserSucceeds(uid_t uid, const std::function<bool()>& body) {
  return AsUser(uid, [&] { return body() ? 0 : 1; }) == 0;
}

// A child as user `uid` that runs `step` again and again until it is stopped; it counts
// the steps that returned true. Stop() ends it and gives that count.
class Loop {
 public:
  Loop(uid_t uid, std::function<bool()> step) {
    std::fflush(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
      if (uid != ::geteuid() && !Become(uid)) ::_exit(255);
      static volatile sig_atomic_t stop = 0;
      ::signal(SIGTERM, [](int) { stop = 1; });
      int hits = 0;
      while (!stop)
        if (step() && hits < 254) ++hits;
      ::_exit(hits);
    }
  }
  ~Loop() { Stop(); }
  Loop(const Loop&) = delete;
  Loop& operator=(const Loop&) = delete;

  int Stop() {
    if (pid_ <= 0) return result_;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    result_ = WIFEXITED(status) ? WEXITSTATUS(status) : 255;
    return result_;
  }

 private:
  pid_t pid_ = -1;
  int result_ = 255;
};

// A sticky world-writable directory "shared" inside the scratch directory (which others
// may then pass through), the current directory while it lives.
class SharedDir {
 public:
  SharedDir() : old_(std::filesystem::current_path()) {
    ::chmod(".", 0711);
    std::filesystem::create_directory("shared");
    ::chmod("shared", 01777);
    std::filesystem::current_path("shared");
  }
  ~SharedDir() { std::filesystem::current_path(old_); }
  const std::filesystem::path& Outside() const { return old_; }  // the scratch directory

 private:
  std::filesystem::path old_;
};

}  // namespace testing_support

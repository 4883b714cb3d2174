// SPDX-License-Identifier: MIT
// Starting a program for a test or a bench: the one place where an exec's argument and
// environment vectors are built and a child's standard descriptors, directory and session
// are set up. Waiting for the child stays with the caller, which knows how long to wait
// and what an end means to it.
#pragma once

#include <sys/types.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

// What a child's standard descriptor 0, 1 or 2 becomes.
struct Stdio {
  int fd = -1;       // this descriptor, when not -1
  std::string path;  // else this file, when not empty: read for 0, created anew for 1 and 2
  static Stdio Fd(int fd) { return {fd, {}}; }
  static Stdio File(std::string path) { return {-1, std::move(path)}; }
  static Stdio Null() { return File("/dev/null"); }
};

struct SpawnSpec {
  std::vector<std::string> argv;  // argv[0] is the program, run as given
  bool searchPath = false;        // a bare argv[0] is looked for along the environment's PATH
  // The whole environment, NAME=value each; nullopt: this process's.
  std::optional<std::vector<std::string>> env;
  std::string cwd;  // empty: this process's
  Stdio in, out, err;  // neither fd nor path: inherited
  bool errToOut = false;  // standard error shares standard output's file and offset
  bool newSession = false;  // setsid: no controlling terminal, as a cron job has
  std::vector<int> closeInChild;  // this process's ends of pipes, closed in the child
  // Runs in the child just before the exec (after the descriptors and the directory);
  // false ends the child with 126.
  std::function<bool()> inChild;
  // When not -1, a child that fails writes two ints there before it ends: the SpawnStep
  // that failed and its errno. Give it close-on-exec, so that a successful exec closes it.
  int failFd = -1;
};

// The steps of a child's start, in their order, as SpawnSpec::failFd reports them.
enum SpawnStep : int { kSpawnStdio, kSpawnDirectory, kSpawnInChild, kSpawnExec };

// This process's environment with `changes` set on top, as SpawnSpec::env wants it.
std::vector<std::string> EnvironWith(const std::map<std::string, std::string>& changes);
// NAME=value for each entry of `vars`.
std::vector<std::string> EnvOf(const std::map<std::string, std::string>& vars);

// Forks and starts spec.argv in the child. The child's pid, or -1 when fork failed. A
// child that could not be set up ends with 126, one whose program could not be started
// with 127.
pid_t Spawn(const SpawnSpec& spec);

}  // namespace testing_support

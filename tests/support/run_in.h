// SPDX-License-Identifier: MIT
// A command run to its end in a scratch directory, its standard output and error apart,
// with the pty harness's plain environment and no controlling terminal.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "tests/support/pty/harness.h"

namespace borvante_e2e {

using e2e::ScratchFiles;

struct Ran {
  int status = -1;
  std::string out, err;
};

// Runs `argv` in `dir` with nothing on standard input and the harness's plain
// environment (and `env`); standard output and error apart.
inline Ran RunIn(const ScratchFiles& dir, std::vector<std::string> argv, const std::map<std::string, std::string>& env = {}) {
  std::map<std::string, std::string> all = {{"PATH", "/usr/local/bin:/usr/bin:/bin"},
                                            {"HOME", dir / "home"},
                                            {"LANG", "C.UTF-8"},
                                            {"XDG_DATA_DIRS", dir / "xdg-data-dirs"}};
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
    if (const char* v = std::getenv(name)) all[name] = v;
  for (const auto& [k, v] : env) all[k] = v;
  std::vector<std::string> strings;
  for (const auto& [k, v] : all) strings.push_back(k + "=" + v);
  std::vector<char*> envp, args;
  for (std::string& s : strings) envp.push_back(s.data());
  envp.push_back(nullptr);
  for (std::string& s : argv) args.push_back(s.data());
  args.push_back(nullptr);
  const std::string out = dir / ".out", err = dir / ".err";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setsid();  // no controlling terminal: /dev/tty is not there, as in a cron job
    const int i = ::open("/dev/null", O_RDONLY);
    const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (i < 0 || o < 0 || e < 0 || ::chdir(dir.path().c_str()) != 0) _exit(126);
    ::dup2(i, 0), ::dup2(o, 1), ::dup2(e, 2);
    ::execve(args[0], args.data(), envp.data());
    _exit(127);
  }
  Ran r;
  int status = 0;
  if (pid > 0 && ::waitpid(pid, &status, 0) == pid) r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
  r.out = dir.Read(".out").value_or("");
  r.err = dir.Read(".err").value_or("");
  return r;
}

}  // namespace borvante_e2e

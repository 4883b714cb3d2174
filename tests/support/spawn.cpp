// SPDX-License-Identifier: MIT
#include "tests/support/spawn.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

extern char** environ;

namespace testing_support {
namespace {

// Pointers into `strings`, ended by a null one, as exec takes them.
std::vector<char*> PointersTo(std::vector<std::string>& strings) {
  std::vector<char*> p;
  p.reserve(strings.size() + 1);
  for (std::string& s : strings) p.push_back(s.data());
  p.push_back(nullptr);
  return p;
}

// Makes `target` (0, 1 or 2) what `io` names; true when there was nothing to do.
bool Attach(const Stdio& io, int target) {
  int fd = io.fd;
  if (fd < 0 && !io.path.empty())
    fd = target == 0 ? ::open(io.path.c_str(), O_RDONLY) : ::open(io.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  else if (fd < 0)
    return true;
  return fd >= 0 && (fd == target || ::dup2(fd, target) == target);
}

}  // namespace

std::vector<std::string> EnvironWith(const std::map<std::string, std::string>& changes) {
  std::map<std::string, std::string> all;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const size_t eq = entry.find('=');
    if (eq != std::string::npos) all.emplace(entry.substr(0, eq), entry.substr(eq + 1));
  }
  for (const auto& [name, value] : changes) all[name] = value;
  return EnvOf(all);
}

std::vector<std::string> EnvOf(const std::map<std::string, std::string>& vars) {
  std::vector<std::string> out;
  for (const auto& [name, value] : vars) out.push_back(name + "=" + value);
  return out;
}

pid_t Spawn(const SpawnSpec& spec) {
  // Everything the child needs is built before the fork: the child only makes system calls.
  std::vector<std::string> args = spec.argv;
  std::vector<char*> argv = PointersTo(args);
  std::vector<std::string> envStrings = spec.env.value_or(std::vector<std::string>{});
  std::vector<char*> envp = PointersTo(envStrings);
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  // A failed step is told on failFd, if there is one, and ends the child.
  auto fail = [&spec](SpawnStep step, int code) {
    if (spec.failFd >= 0) {
      const int report[2] = {step, errno};
      [[maybe_unused]] const ssize_t n = ::write(spec.failFd, report, sizeof report);
    }
    ::_exit(code);
  };
  for (int fd : spec.closeInChild) ::close(fd);
  if (spec.newSession) ::setsid();
  if (!Attach(spec.in, 0) || !Attach(spec.out, 1)) fail(kSpawnStdio, 126);
  if (spec.errToOut ? ::dup2(1, 2) != 2 : !Attach(spec.err, 2)) fail(kSpawnStdio, 126);
  if (!spec.cwd.empty() && ::chdir(spec.cwd.c_str()) != 0) fail(kSpawnDirectory, 126);
  if (spec.inChild && !spec.inChild()) fail(kSpawnInChild, 126);
  if (spec.env) environ = envp.data();
  if (spec.searchPath)
    ::execvp(argv[0], argv.data());
  else
    ::execve(argv[0], argv.data(), environ);
  fail(kSpawnExec, 127);
  return -1;  // not reached
}

}  // namespace testing_support

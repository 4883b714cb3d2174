// SPDX-License-Identifier: MIT
// Runs commands many times, taking turns, and reports each one's medians: CPU (user +
// system) per run and peak resident set, read from each child's own resource usage
// (wait4), so the runner's own work never counts. Taking turns spreads the machine's
// other load evenly over the commands compared. Standard input comes from a file,
// standard output goes to /dev/null.
//   banner_runs RUNS INPUT COMMAND [ARG...] [::: COMMAND [ARG...]]...
//   prints a line per command: <median CPU ms> <median peak RSS KiB> <worst exit status>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/spawn.h"

namespace {

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double Ms(const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; }

struct Command {
  std::vector<std::string> argv;
  std::vector<double> cpu, rss;
  int worst = 0;
};

// One run of `c`; false when it could not be started or waited for.
bool RunOnce(Command& c, const char* input) {
  testing_support::SpawnSpec spec;
  spec.argv = c.argv;
  spec.searchPath = true;
  spec.in = testing_support::Stdio::File(input);
  spec.out = testing_support::Stdio::Null();
  const pid_t pid = testing_support::Spawn(spec);
  if (pid < 0) return false;
  int status = 0;
  rusage usage{};
  if (::wait4(pid, &status, 0, &usage) != pid) return false;
  c.worst = std::max(c.worst, WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
  c.cpu.push_back(Ms(usage.ru_utime) + Ms(usage.ru_stime));
  c.rss.push_back(static_cast<double>(usage.ru_maxrss));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fputs("usage: banner_runs RUNS INPUT COMMAND [ARG...] [::: COMMAND [ARG...]]...\n", stderr);
    return 2;
  }
  const int runs = std::atoi(argv[1]);
  const char* input = argv[2];
  std::vector<Command> commands(1);
  for (int i = 3; i < argc; ++i) {
    if (std::string_view(argv[i]) == ":::") {
      commands.emplace_back();
      continue;
    }
    commands.back().argv.push_back(argv[i]);
  }
  for (const Command& c : commands)
    if (c.argv.empty()) return 2;
  for (int i = 0; i < runs; ++i)
    for (Command& c : commands)
      if (!RunOnce(c, input)) return 1;
  for (const Command& c : commands) std::printf("%.3f %.0f %d\n", Median(c.cpu), Median(c.rss), c.worst);
  return 0;
}

// SPDX-License-Identifier: MIT
#include "tests/support/run_command.h"

#include <sys/wait.h>

#include "tests/support/spawn.h"

namespace testing_support {

// Starts the command through Spawn with standard error sharing the log's descriptor, then blocks
// in waitpid until that child ends; a failed fork, a failed wait and a death by signal all give
// -1.
int RunCommand(const std::vector<std::string>& argv, const std::string& log,
               const std::map<std::string, std::string>& env, const std::string& cwd) {
  SpawnSpec spec;
  spec.argv = argv;
  spec.searchPath = true;
  spec.env = EnvironWith(env);
  spec.cwd = cwd;
  spec.out = Stdio::File(log);
  spec.errToOut = true;
  const pid_t pid = Spawn(spec);
  if (pid < 0) return -1;
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace testing_support

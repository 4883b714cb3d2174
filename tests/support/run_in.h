// SPDX-License-Identifier: MIT
// A command run to its end in a scratch directory, its standard output and error apart,
// with the pty harness's plain environment and no controlling terminal.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "tests/support/plain_env.h"
#include "tests/support/pty/harness.h"
#include "tests/support/spawn.h"

namespace borvante_e2e {

using e2e::ScratchFiles;

struct Ran {
  int status = -1;
  std::string out, err;
};

// Runs `argv` in `dir` with nothing on standard input and the harness's plain
// environment (and `env`); standard output and error apart.
inline Ran RunIn(const ScratchFiles& dir, std::vector<std::string> argv, const std::map<std::string, std::string>& env = {}) {
  std::map<std::string, std::string> all = PlainEnv(dir);
  for (const auto& [k, v] : env) all[k] = v;
  testing_support::SpawnSpec spec;
  spec.argv = std::move(argv);
  spec.env = testing_support::EnvOf(all);
  spec.cwd = dir.path();
  spec.in = testing_support::Stdio::Null();
  spec.out = testing_support::Stdio::File(dir / ".out");
  spec.err = testing_support::Stdio::File(dir / ".err");
  spec.newSession = true;  // no controlling terminal: /dev/tty is not there, as in a cron job
  const pid_t pid = testing_support::Spawn(spec);
  Ran r;
  int status = 0;
  if (pid > 0 && ::waitpid(pid, &status, 0) == pid) r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
  r.out = dir.Read(".out").value_or("");
  r.err = dir.Read(".err").value_or("");
  return r;
}

}  // namespace borvante_e2e

// SPDX-License-Identifier: MIT
// A command run to its end for a test, its standard output and error in a log file.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace testing_support {

// Runs `argv` (a bare name is looked for along PATH) in `cwd` (empty: this process's),
// with `env` set on top of this process's environment; standard output and error go to
// `log`. The exit status; -1 when it did not exit, 126 when the log or `cwd` could not be
// had, 127 when the program could not be started.
int RunCommand(const std::vector<std::string>& argv, const std::string& log,
               const std::map<std::string, std::string>& env = {}, const std::string& cwd = {});

}  // namespace testing_support

// SPDX-License-Identifier: MIT
// Where the program (and its tools) look for the configuration and font files.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process/runenv.h"

namespace borvante {

enum class SearchKind { kFont, kConfig };

// The directories looked in after the current directory and PATH, in order. Fonts: the
// user's data directory ($XDG_DATA_HOME/borvante), each $XDG_DATA_DIRS/borvante, then
// the program's data directory. The configuration: the user's configuration directory
// ($XDG_CONFIG_HOME/borvante), each $XDG_CONFIG_DIRS/borvante (/etc/xdg/borvante), then
// the data directory, so the user's beats the system's.
std::vector<std::string> AfterPathDirs(SearchKind kind, const platform::RunEnv& run);

// Every directory searched, in order, as the user is told of them: the current
// directory, PATH's directories, then AfterPathDirs.
std::vector<std::string> SearchedDirs(SearchKind kind, const platform::RunEnv& run);

// The name as written, the current directory, PATH (the list ".;" and PATH, cut to 255
// characters as ever; in PATH's directories under the name's common spellings), then
// AfterPathDirs in any letter case. Gives the first file found, as it was tried; empty
// when there is none. A file `accept` turns down is passed over.
std::string SearchFor(std::string_view name, SearchKind kind, const platform::RunEnv& run,
                      const std::function<bool(const std::string&)>& accept = {});
// The same for the program, with the current machine's record.
std::string SearchFor(std::string_view name, SearchKind kind);

}  // namespace borvante

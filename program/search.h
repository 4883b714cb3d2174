// Where the program looks for its configuration and font files.
#pragma once

#include <string>
#include <string_view>

namespace borvante {

enum class SearchKind { kFont, kConfig };

// The current directory, then PATH (the list ".;" and PATH, cut to 255 characters as
// ever; in PATH's directories under the name's common spellings), then the program's
// data directory, and for the configuration file at last the user's configuration
// directory. Gives the first file found, as it was tried; empty when there is none.
std::string SearchFor(std::string_view name, SearchKind kind);

}  // namespace borvante

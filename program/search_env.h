// The program's file search for code that runs without a machine (the font tools): the
// data directory comes from the run-time record it is given.
#pragma once

#include <string>
#include <string_view>

#include "platform/runenv.h"
#include "program/search.h"

namespace borvante {

// SearchFor(name, kind) with `run` in place of the current machine's record.
std::string SearchFor(std::string_view name, SearchKind kind, const platform::RunEnv& run);

}  // namespace borvante

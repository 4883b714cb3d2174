// The file search on a given run-time record.
#include "program/search_env.h"

#include <vector>

#include "platform/names.h"

namespace borvante {

// Looks along the current directory and PATH first, and tries the data and configuration
// directories only when that finds nothing. Gives an empty string when no place has the file.
std::string SearchFor(std::string_view name, SearchKind kind, const platform::RunEnv& run) {
  std::string list = ".;" + platform::GetEnv("Path");
  if (list.size() > 255) list.resize(255);
  std::string found = platform::FSearch(name, list, platform::SearchCase::kCommonSpellingsAlongPath);
  if (!found.empty()) return found;

  std::vector<std::string> dirs = {run.DataDir()};
  if (kind == SearchKind::kConfig) dirs.push_back(platform::ConfigDir());
  for (const std::string& dir : dirs) {
    // Without this, an empty directory would make the candidate "/" plus the name, in the root.
    if (dir.empty()) continue;
    std::string candidate = dir + "/" + std::string(name);
    if (platform::IsFileEntry(candidate)) return candidate;
  }
  return {};
}

}  // namespace borvante

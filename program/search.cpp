/*
 * Finds a named file by walking a path list first and trying fixed directories only when that
 * gives nothing.
 */
#include "program/search.h"

#include <vector>

#include "platform/machine.h"
#include "platform/names.h"
#include "platform/runenv.h"

namespace borvante {

std::string SearchFor(std::string_view name, SearchKind kind) {
  std::string list = ".;" + platform::GetEnv("Path");
  // The leading ".;" counts too, so 253 characters of PATH remain and its last directory may be
  // cut mid-name.
  if (list.size() > 255) list.resize(255);
  std::string found = platform::FSearch(name, list, platform::SearchCase::kCommonSpellingsAlongPath);
  if (!found.empty()) return found;

  std::vector<std::string> dirs = {platform::M().run.DataDir()};
  if (kind == SearchKind::kConfig) dirs.push_back(platform::ConfigDir());
  for (const std::string& dir : dirs) {
    if (dir.empty()) continue;
    std::string candidate = dir + "/" + std::string(name);
    if (platform::IsFileEntry(candidate)) return candidate;
  }
  return {};
}

}  // namespace borvante

// SPDX-License-Identifier: MIT
#include "lettering/search.h"

#include <sys/stat.h>

#include <algorithm>

#include "platform/process/machine.h"
#include "platform/files/names.h"

namespace borvante {

namespace {

// ".;" and PATH, as the PC program built its search list.
std::string SearchList() {
  std::string list = ".;" + platform::GetEnv("Path");
  // The cut can fall inside a directory's name; the fragment is then searched like any other
  // element.
  if (list.size() > 255) list.resize(255);
  return list;
}

void AddOnce(std::vector<std::string>& dirs, std::string dir) {
  // The first occurrence keeps its place, so adding a directory again never changes the order of
  // precedence.
  if (!dir.empty() && std::find(dirs.begin(), dirs.end(), dir) == dirs.end()) dirs.push_back(std::move(dir));
}

}  // namespace

std::vector<std::string> AfterPathDirs(SearchKind kind, const platform::RunEnv& run) {
  std::vector<std::string> dirs;
  if (kind == SearchKind::kFont) {
    for (std::string& dir : platform::XdgFontDirs()) AddOnce(dirs, std::move(dir));
  } else {
    AddOnce(dirs, platform::ConfigDir());
    for (std::string& dir : platform::XdgConfigDirs()) AddOnce(dirs, std::move(dir));
  }
  AddOnce(dirs, run.DataDir());
  return dirs;
}

std::vector<std::string> SearchedDirs(SearchKind kind, const platform::RunEnv& run) {
  std::vector<std::string> dirs;
  const std::string list = SearchList();
  // With pos allowed to equal the size, a separator at the very end still yields a last, empty
  // element; end + 1 then ends the loop.
  for (size_t pos = 0; pos <= list.size();) {
    // Both separators count, since the list joins a ";" prefix to a PATH written with ":";
    // ".;/usr/bin:/bin" gives ".", "/usr/bin" and "/bin".
    size_t end = list.find_first_of(";:", pos);
    if (end == std::string::npos) end = list.size();
    const std::string element = list.substr(pos, end - pos);
    // An empty element of PATH stands for the current directory, already listed as ".", so AddOnce
    // drops it.
    AddOnce(dirs, element.empty() ? std::string(".") : element);
    pos = end + 1;
  }
  for (std::string& dir : AfterPathDirs(kind, run)) AddOnce(dirs, std::move(dir));
  return dirs;
}

std::string SearchFor(std::string_view name, SearchKind kind, const platform::RunEnv& run,
                      const std::function<bool(const std::string&)>& accept) {
  // The later directories are tried only when nothing along the list was both found and accepted.
  std::string found = platform::FSearch(name, SearchList(), platform::SearchCase::kCommonSpellingsAlongPath, accept);
  if (!found.empty()) return found;
  for (const std::string& dir : AfterPathDirs(kind, run)) {
    // A directory that is not there as written holds nothing: its parents are not listed
    // for another spelling of it (listing /usr/share was most of the cost of a start).
    struct stat st;
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
    std::string candidate = dir + "/" + std::string(name);
    // A candidate turned down does not end the search, and an empty accept takes the first file
    // there is.
    if (platform::IsFileEntry(candidate) && (!accept || accept(candidate))) return candidate;
  }
  return {};
}

std::string SearchFor(std::string_view name, SearchKind kind) { return SearchFor(name, kind, platform::M().run); }

}  // namespace borvante

// SPDX-License-Identifier: MIT
// The font listing: each search directory's .FNT files, and which one a name loads.
#include "tools/fnt/fontlist.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <utility>

#include "platform/text/ascii.h"
#include "platform/files/names.h"
#include "lettering/fontfile.h"
#include "lettering/search.h"
#include "tools/fnt/shown.h"

namespace fnttool {
namespace {

// The file behind a name, to tell two spellings of one file from two files.
std::pair<dev_t, ino_t> Identity(const std::string& path) {
  // stat follows links, so a link and the file it points to have the same identity. {0, 0} stands
  // for a path that cannot be examined.
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return {0, 0};
  return {st.st_dev, st.st_ino};
}

// More than 4 characters, so a file called just ".FNT" does not count as a font.
bool IsFntName(std::string_view name) {
  return name.size() > 4 && platform::SameIgnoringCase(name.substr(name.size() - 4), ".FNT");
}

// Only for names that passed IsFntName: a shorter one would make the subtraction wrap.
std::string WithoutExtension(const std::string& name) { return name.substr(0, name.size() - 4); }

}  // namespace

std::vector<ListedFont> FindFonts(const platform::RunEnv& run) {
  std::vector<ListedFont> fonts;
  std::set<std::pair<dev_t, ino_t>> seenDirs;
  for (const std::string& dir : borvante::SearchedDirs(borvante::SearchKind::kFont, run)) {
    const auto id = Identity(dir);
    if (id == std::pair<dev_t, ino_t>{0, 0} || !seenDirs.insert(id).second) continue;
    std::vector<ListedFont> here;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
      const std::string name = entry.path().filename().string();
      const std::string path = dir + "/" + name;
      struct stat st;
      if (!IsFntName(name) || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
      ListedFont listed;
      listed.name = name;
      listed.dir = dir;
      listed.font.path = path;
      here.push_back(std::move(listed));
    }
    std::sort(here.begin(), here.end(), [](const ListedFont& a, const ListedFont& b) {
      const std::string ua = platform::UpCase(a.name), ub = platform::UpCase(b.name);
      return ua != ub ? ua < ub : a.name < b.name;
    });
    for (ListedFont& font : here) fonts.push_back(std::move(font));
  }

  for (ListedFont& listed : fonts) {
    borvante::FontFile file = borvante::ReadFnt(listed.font.path);
    listed.size = file.size;
    listed.font.rows = file.rows;
    listed.font.glyphs = std::move(file.glyphs);
    // The program upper-cases a font option and searches for it: what does it load?
    // As the search tried it: resolved to the entry it matched, in any letter case.
    const std::string found =
        platform::ResolveName(borvante::SearchFor(platform::UpCase(listed.name), borvante::SearchKind::kFont, run));
    if (found.empty())
      listed.reachable = false;
    else if (Identity(found) != Identity(listed.font.path))
      listed.hiddenBy = found.find('/') == std::string::npos ? "./" + found : found;
  }
  return fonts;
}

std::string ListingUtf8(const std::vector<ListedFont>& fonts, std::string_view text, const borvante::BannerStyle& style) {
  std::string out;
  for (const ListedFont& listed : fonts) {
    // Names are shown escaped: anyone may name a file in a shared directory.
    std::string line = fnttool::Shown(listed.name) + "  ";
    if (listed.font.rows > 0)
      line += "8 × " + std::to_string(listed.font.rows);
    else
      line += std::to_string(listed.size) + " bytes, too short for a font";
    line += "  " + fnttool::Shown(listed.dir);
    if (!listed.hiddenBy.empty()) line += "  (hidden by " + fnttool::Shown(listed.hiddenBy) + ")";
    if (!listed.reachable) line += "  (not found under this spelling: rename it in capitals)";
    out += line + "\n";
    if (listed.font.rows > 0) {
      std::vector<std::string> leftOut;
      const std::string drawn = text.empty() ? TextToCp437(WithoutExtension(listed.name), leftOut) : std::string(text);
      out += BannerUtf8(listed.font, drawn, style);
    }
    out += "\n";
  }
  return out;
}

}  // namespace fnttool

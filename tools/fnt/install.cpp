// SPDX-License-Identifier: MIT
// --install: the sources converted (or .FNT files copied) into the user's font directory.
#include "tools/fnt/install.h"

#include <sys/stat.h>

#include <cerrno>
#include <utility>

#include "platform/ascii.h"
#include "platform/names.h"
#include "platform/wholefile.h"
#include "program/fontfile.h"
#include "program/search.h"
#include "tools/fnt/fontconv.h"

namespace fontconv {
namespace {

bool IsFnt(const std::string& path) {
  return path.size() > 4 && platform::SameIgnoringCase(std::string_view(path).substr(path.size() - 4), ".FNT");
}

std::string BaseName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

struct Prepared {
  std::string name;
  std::vector<uint8_t> bytes;
  std::vector<uint8_t> unmapped;
  std::vector<std::string> notes;
};

// A .FNT as it is, once the program would draw something with it.
Prepared Copied(const std::string& source, std::string name) {
  const borvante::FontFile font = borvante::ReadFont(source);
  if (!font.opened) throw FontError(source + ": cannot be opened for reading");
  if (font.rows == 0)
    throw FontError(source + ": " + std::to_string(font.size) + " bytes, too short for a font");
  std::string bytes;
  if (!platform::ReadWholeFile(source, bytes, borvante::kLargestFontSize)) {
    if (errno != EFBIG) throw FontError(source + ": cannot be read");
    throw FontError(source + ": larger than a font of " + std::to_string(borvante::kMaxFontRows) + " rows (" +
                    std::to_string(borvante::kLargestFontSize) + " bytes at most)");
  }
  return {std::move(name), std::vector<uint8_t>(bytes.begin(), bytes.end()), {}, {}};
}

Prepared Converted(const std::vector<std::string>& sources, std::string name, const std::string& label) {
  std::vector<SourceFont> fonts;
  std::vector<std::string> notes;
  for (const std::string& s : sources) {
    fonts.push_back(LoadFont(s));
    if (std::string note = CodeOrderNote(s, fonts.back()); !note.empty()) notes.push_back(note);
  }
  FntResult r = BuildFnt(fonts, label.empty() ? SourceLabel(sources.front()) : label);
  return {std::move(name), std::move(r.bytes), std::move(r.unmapped), std::move(notes)};
}

}  // namespace

std::vector<InstalledFont> InstallFonts(const InstallRequest& request, const platform::RunEnv& run) {
  if (request.sources.empty()) throw FontError("no source font");
  const std::string dir = platform::UserDataDir();
  if (dir.empty()) throw FontError("no home directory to install into: set HOME or XDG_DATA_HOME");

  std::vector<Prepared> fonts;
  if (!request.name.empty()) {
    if (request.name.find('/') != std::string::npos)
      throw FontError("--name takes a font's name, not a path: " + request.name);
    const std::string name = platform::UpCase(borvante::SettledFontName(request.name));
    const bool copy = IsFnt(request.sources.front());
    if (copy && !request.label.empty())
      throw FontError(request.sources.front() + ": a .FNT is installed as it is, with its own header");
    if (copy && request.sources.size() > 1)
      throw FontError(request.sources.front() + ": a .FNT is installed as it is, not filled from other fonts");
    fonts.push_back(copy ? Copied(request.sources.front(), name) : Converted(request.sources, name, request.label));
  } else {
    for (const std::string& source : request.sources) {
      if (IsFnt(source)) {
        if (!request.label.empty()) throw FontError(source + ": a .FNT is installed as it is, with its own header");
        fonts.push_back(Copied(source, BaseName(source)));
      } else {
        fonts.push_back(Converted({source}, platform::UpCase(SourceLabel(source)) + ".FNT", request.label));
      }
      for (size_t i = 0; i + 1 < fonts.size(); ++i)
        if (platform::SameIgnoringCase(fonts[i].name, fonts.back().name))
          throw FontError(source + ": would be installed as " + fonts.back().name + ", as " + request.sources[i] +
                          " is; give them one at a time with --name");
    }
  }

  std::vector<InstalledFont> done;
  for (Prepared& font : fonts) {
    InstalledFont installed;
    installed.path = platform::ResolveName(dir + "/" + font.name);  // the spelling already there, if any
    installed.name = BaseName(installed.path);
    installed.rows = static_cast<int>((font.bytes.size() - 16) / 256);
    installed.replaced = platform::IsFileEntry(installed.path);
    installed.unmapped = std::move(font.unmapped);
    installed.notes = std::move(font.notes);
    WriteFileAtomic(installed.path, font.bytes, true);  // the directory is made on the way
    // As the search tried it: resolved to the entry it matched, in any letter case.
    const std::string found =
        platform::ResolveName(borvante::SearchFor(platform::UpCase(installed.name), borvante::SearchKind::kFont, run));
    if (!found.empty() && !SameFile(found, installed.path))
      installed.hiddenBy = found.find('/') == std::string::npos ? "./" + found : found;
    done.push_back(std::move(installed));
  }
  return done;
}

}  // namespace fontconv

// SPDX-License-Identifier: MIT
// --install: the sources converted (or .FNT files copied) into the user's font directory.
#include "tools/fnt/install.h"

#include <sys/stat.h>

#include <cerrno>
#include <utility>

#include "platform/text/ascii.h"
#include "platform/files/names.h"
#include "platform/files/wholefile.h"
#include "lettering/fontfile.h"
#include "lettering/search.h"
#include "tools/fnt/fontconv.h"

namespace fnttool {
namespace {

bool IsFnt(const std::string& path) {
  // A name that is nothing but ".fnt" has four characters and does not count; the same test keeps
  // size() - 4 from wrapping round on shorter ones.
  return path.size() > 4 && platform::SameIgnoringCase(std::string_view(path).substr(path.size() - 4), ".FNT");
}

std::string BaseName(const std::string& path) {
  // "a/b.fnt" gives "b.fnt"; a path without a slash is already the name.
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  // Device and inode are compared, so two spellings of a path, or a link and its target, count as
  // one file. If either cannot be examined the answer is false.
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// A font ready to be written. For a copied .FNT `unmapped` and `notes` stay empty.
struct Prepared {
  std::string name;
  std::vector<uint8_t> bytes;
  std::vector<uint8_t> unmapped;
  std::vector<std::string> notes;
};

// A label given for a .FNT, which keeps its own.
FontError WithOwnHeader(const std::string& source) {
  return FontError(source + ": a .FNT is installed as it is, with its own header",
                   source + ": un .FNT se instala tal cual, con su propia cabecera");
}

// A .FNT as it is, once the program would draw something with it.
Prepared Copied(const std::string& source, std::string name) {
  const borvante::FontFile font = borvante::ReadFnt(source);
  if (!font.opened)
    throw FontError(source + ": cannot be opened for reading", source + ": no se puede abrir para leerlo");
  const std::string size = std::to_string(font.size);
  if (font.rows == 0)
    throw FontError(source + ": " + size + " bytes, too short for a font",
                    source + ": " + size + " bytes, demasiado corto para ser un font");
  std::string bytes;
  // ReadFnt served only to check the font. The bytes are read again from the file, so that the
  // copy keeps the header exactly as it was.
  if (!platform::ReadWholeFile(source, bytes, borvante::kLargestFontSize)) {
    // errno is looked at before any other call can change it; EFBIG tells a file over the limit
    // from one that failed to read.
    if (errno != EFBIG) throw FontError(source + ": cannot be read", source + ": no se puede leer");
    const std::string rows = std::to_string(borvante::kMaxFontRows), most = std::to_string(borvante::kLargestFontSize);
    throw FontError(source + ": larger than a font of " + rows + " rows (" + most + " bytes at most)",
                    source + ": más grande que un font de " + rows + " filas (" + most + " bytes como mucho)");
  }
  return {std::move(name), std::vector<uint8_t>(bytes.begin(), bytes.end()), {}, {}};
}

Prepared Converted(const std::vector<std::string>& sources, std::string name, const std::string& label, bool spanish) {
  std::vector<SourceFont> fonts;
  std::vector<std::string> notes;
  for (const std::string& s : sources) {
    fonts.push_back(ReadSourceFont(s));
    if (std::string note = CodeOrderNote(s, fonts.back(), spanish); !note.empty()) notes.push_back(note);
  }
  // All the sources go into one font, in the order given, and without a label the first of them
  // names it.
  FntResult r = BuildFnt(fonts, label.empty() ? SourceLabel(sources.front()) : label);
  return {std::move(name), std::move(r.bytes), std::move(r.unmapped), std::move(notes)};
}

}  // namespace

// `run` serves only the search at the end; where the fonts go depends on UserDataDir() alone.
std::vector<InstalledFont> InstallFonts(const InstallRequest& request, const platform::RunEnv& run) {
  if (request.sources.empty()) throw FontError("no source font", "ningún font de origen");
  const std::string dir = platform::UserDataDir();
  if (dir.empty())
    throw FontError("no home directory to install into: set HOME or XDG_DATA_HOME",
                    "no hay directorio personal en el que instalar: defina HOME o XDG_DATA_HOME");

  std::vector<Prepared> fonts;
  if (!request.name.empty()) {
    // The name is joined to `dir` further down, so a slash in it would lead to another directory.
    if (request.name.find('/') != std::string::npos)
      throw FontError("--name takes a font's name, not a path: " + request.name,
                      "--name lleva el nombre de un font, no un camino: " + request.name);
    // Settling comes first and adds the extension where there is no dot, so "big" is installed as
    // BIG.FNT.
    const std::string name = platform::UpCase(borvante::SettledFontName(request.name));
    const bool copy = IsFnt(request.sources.front());
    const std::string& first = request.sources.front();
    if (copy && !request.label.empty()) throw WithOwnHeader(first);
    if (copy && request.sources.size() > 1)
      throw FontError(first + ": a .FNT is installed as it is, not filled from other fonts",
                      first + ": un .FNT se instala tal cual, no se completa con otros fonts");
    fonts.push_back(copy ? Copied(first, name) : Converted(request.sources, name, request.label, request.spanish));
  } else {
    for (const std::string& source : request.sources) {
      if (IsFnt(source)) {
        if (!request.label.empty()) throw WithOwnHeader(source);
        fonts.push_back(Copied(source, BaseName(source)));
      } else {
        fonts.push_back(
            Converted({source}, platform::UpCase(SourceLabel(source)) + ".FNT", request.label, request.spanish));
      }
      // Each source adds exactly one font, so index i means the same in `fonts` and in
      // request.sources. Letter case is ignored because ResolveName would take both names to one
      // file, and the second font would overwrite the first.
      for (size_t i = 0; i + 1 < fonts.size(); ++i)
        if (platform::SameIgnoringCase(fonts[i].name, fonts.back().name))
          throw FontError(source + ": would be installed as " + fonts.back().name + ", as " + request.sources[i] +
                              " is; give them one at a time with --name",
                          source + ": se instalaría como " + fonts.back().name + ", igual que " + request.sources[i] +
                              "; déselos de uno en uno con --name");
    }
  }

  std::vector<InstalledFont> done;
  for (Prepared& font : fonts) {
    InstalledFont installed;
    installed.path = platform::ResolveName(dir + "/" + font.name);  // the spelling already there, if any
    installed.name = BaseName(installed.path);
    // The height follows from the size alone: 272 bytes, a 16-byte header and 256 glyphs of one
    // byte, make one row.
    installed.rows = static_cast<int>(borvante::FntRows(static_cast<int64_t>(font.bytes.size())));
    // Has to be asked before the write, after which the file is there in any case.
    installed.replaced = platform::IsFileEntry(installed.path);
    installed.unmapped = std::move(font.unmapped);
    installed.notes = std::move(font.notes);
    WriteFileAtomic(installed.path, font.bytes, true);  // the directory is made on the way
    // As the search tried it: resolved to the entry it matched, in any letter case.
    const std::string found =
        platform::ResolveName(borvante::SearchFor(platform::UpCase(installed.name), borvante::SearchKind::kFont, run));
    // The search runs after the write, so the new font takes part in it. Files are compared rather
    // than paths, since the search may spell the same one differently. A bare name gets "./" to
    // show that it lies in the current directory.
    if (!found.empty() && !SameFile(found, installed.path))
      installed.hiddenBy = found.find('/') == std::string::npos ? "./" + found : found;
    done.push_back(std::move(installed));
  }
  return done;
}

}  // namespace fnttool

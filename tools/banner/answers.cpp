// SPDX-License-Identifier: MIT
#include "tools/banner/answers.h"

#include "borvante_version.h"
#include "platform/text/ascii.h"
#include "lettering/fontfile.h"
#include "lettering/fontkind.h"
#include "lettering/search.h"
#include "tools/banner/run.h"
#include "tools/fnt/fontlist.h"

namespace bannertool {

namespace {

// The name without its .FNT, as figlet names a font without its .flf.
std::string WithoutFnt(std::string name) {
  // A name must be longer than the suffix, so a bare ".FNT" stays whole. "normal.fnt" has 10
  // characters and is cut to 6, "normal".
  if (name.size() > 4 && platform::SameIgnoringCase(name.substr(name.size() - 4), ".FNT")) name.resize(name.size() - 4);
  return name;
}

}  // namespace

std::string InfoText(const Options& o, Lang lang, const platform::RunEnv& run, int outFd) {
  switch (o.info) {
    case 0: {
      // Only the first line of the usage text is used, with its LF: find gives the LF's position
      // and the + 1 includes it.
      const std::string usage = Say(lang, Msg::kUsage);
      return "borvante-banner " BORVANTE_PORT_VERSION "\n" + Say(lang, Msg::kInfoAbout) + "\n\n" +
             usage.substr(0, usage.find('\n') + 1);
    }
    case 1: return std::to_string(BORVANTE_PORT_VERSION_NUMBER) + "\n";
    case 2: {
      // A directory given in the options wins over the data directory; with neither, a relative
      // path is the answer.
      if (!o.fontDir.empty()) return o.fontDir + "\n";
      const std::string data = run.DataDir();
      return (data.empty() ? std::string("share/borvante") : data) + "\n";
    }
    case 3: return WithoutFnt(borvante::SettledFontName(o.font)) + "\n";
    case 4: return std::to_string(OutputWidth(o, outFd)) + "\n";
    case 5: return "fnt\n";
    default: return {};
  }
}

int ListFonts(Lang lang, const platform::RunEnv& run, std::string& out, std::string& err) {
  size_t listed = 0;
  for (const fnttool::ListedFont& f : fnttool::FindFonts(run)) {
    // What -f cannot reach by this name, or cannot draw with, is left out.
    if (f.font.rows == 0 || !f.reachable || !f.hiddenBy.empty()) continue;
    if (borvante::KindOfFontFile(f.font.path) != borvante::FontKind::kFnt) continue;
    std::string line = f.name;
    // At least two spaces follow the name: 10 characters are padded to 14, while 13 become 15 and
    // push the next column along.
    line.resize(std::max<size_t>(line.size() + 2, 14), ' ');
    std::string height = "8 × " + std::to_string(f.font.rows);
    // Sizes are in bytes, and × takes two in UTF-8: "8 × 16" is 7 bytes, padded to 10, which shows
    // as 9 columns. Each line has one ×, so the columns still agree.
    height.resize(std::max<size_t>(height.size() + 2, 10), ' ');
    out += line + height + f.dir + "\n";
    ++listed;
  }
  if (listed > 0) return 0;
  std::string dirs;
  for (const std::string& dir : borvante::SearchedDirs(borvante::SearchKind::kFont, run))
    dirs += (dirs.empty() ? "" : ", ") + dir;
  err += ErrLine(Say(lang, Msg::kNoFonts, {dirs}));
  return 1;
}

}  // namespace bannertool

// SPDX-License-Identifier: MIT
// borvante-fnt: converts console (PSF) and X11 (BDF, PCF) bitmap fonts into BORVANTE .FNT
// fonts, installs, lists and shows them, exports them for figlet and toilet, and writes
// BORVANTE.CFG.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "borvante_version.h"
#include "platform/text/ascii.h"
#include "platform/text/cp437.h"
#include "platform/files/fdio.h"
#include "lettering/search.h"
#include "platform/lang/codeset.h"
#include "platform/lang/language.h"
#include "tools/fnt/cfgchars.h"
#include "tools/fnt/cli.h"
#include "tools/fnt/figlet.h"
#include "tools/fnt/fontconv.h"
#include "tools/fnt/fontlist.h"
#include "tools/fnt/install.h"
#include "tools/fnt/missing.h"
#include "tools/fnt/preview.h"
#include "tools/fnt/shown.h"

namespace {

using fnttool::ErrLine;
using fnttool::Options;

// Parses the command line, runs the one mode it asks for and turns the outcome into the exit
// status. The modes write nothing to the terminal themselves: they gather drawn text in `out` and
// messages in `err`, and Main sends `err` to standard error first and `out` to standard output
// only when the status is 0. The font errors are caught inside the modes, which add what was left
// undone; any other exception ends in main. Main sets this flag before anything else, because the
// parser, the modes and the handlers in main all choose their language by it.
bool g_spanish = false;  // the messages' language, from the environment

// The English text or, where the messages are Spanish, the Spanish one.
std::string Es(const std::string& english, const std::string& spanish) { return g_spanish ? spanish : english; }

// Writes what a mode drew to standard output; 1, with the reason in `err`, when it could
// not be written.
int Print(const std::string& out, std::string& err) {
  std::fwrite(out.data(), 1, out.size(), stdout);
  // Output is buffered, so a full disk or a closed pipe may show only at the flush; ferror covers
  // a write that had already failed before it.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    err += ErrLine(Es("standard output: ", "salida estándar: ") + std::strerror(errno));
    return 1;
  }
  return 0;
}

void NoteMissing(const Options& o, const std::string& target, const std::vector<uint8_t>& unmapped,
                 std::string& err) {
  // Callers need not test `quiet` themselves. With `verbose` there is one line for each code
  // instead of the summary.
  if (o.quiet) return;
  for (const std::string& line : fnttool::MissingGlyphLines(target, unmapped, o.verbose, g_spanish))
    err += ErrLine(line);
}

// The font's name as `borvante /c` takes it: without its .FNT.
std::string FontOption(const std::string& name) {
  // "NORMAL.FNT" becomes "NORMAL", while a name with another ending is kept whole. The length test
  // also keeps size() - 4 from wrapping round.
  const bool fnt = name.size() > 4 && platform::SameIgnoringCase(name.substr(name.size() - 4), ".FNT");
  return fnt ? name.substr(0, name.size() - 4) : name;
}

// Each mode below gives the exit status, what goes to standard output in `out` and its
// notes and errors in `err`, a line each as ErrLine makes them.

int Convert(const Options& o, std::string& err) {
  // Without an output name the font goes into the current directory, named after the first
  // operand. front() needs at least one operand to be there.
  const std::string output =
      o.outputGiven ? o.output : platform::UpCase(fnttool::SourceLabel(o.operands.front())) + ".FNT";
  try {
    std::vector<std::string> notes;
    // `notes` is filled during the conversion and shown only after it succeeds; a FontError jumps
    // past the notes to the single error line.
    const std::vector<uint8_t> unmapped = fnttool::ConvertFiles(o.operands, output, o.label, &notes, g_spanish);
    if (!o.quiet)
      for (const std::string& note : notes) err += ErrLine(Es("note: ", "nota: ") + note);
    NoteMissing(o, output, unmapped, err);
  } catch (const fnttool::FontError& e) {
    err += ErrLine(e.Text(g_spanish) + Es("; nothing written", "; no se ha escrito nada"));
    return 1;
  }
  return 0;
}

int Install(const Options& o, std::string& out, std::string& err) {
  fnttool::InstallRequest request;
  request.sources = o.operands;
  request.name = o.name;
  request.label = o.label;
  request.spanish = g_spanish;
  // Declared outside the try so that the report below runs only once InstallFonts has returned,
  // with every font written.
  std::vector<fnttool::InstalledFont> installed;
  try {
    installed = fnttool::InstallFonts(request, platform::RunEnv{});
  } catch (const fnttool::FontError& e) {
    err += ErrLine(e.Text(g_spanish) + Es("; nothing installed", "; no se ha instalado nada"));
    return 1;
  }
  for (const fnttool::InstalledFont& font : installed) {
    // The report gives the name without .FNT, as the user would type it after /c or -f.
    const std::string option = FontOption(font.name);
    if (!o.quiet)
      out += (font.replaced ? Es("replaced ", "sustituido ") : Es("installed ", "instalado ")) +
             fnttool::Shown(font.path) + " (8 × " + std::to_string(font.rows) + "): borvante /c" +
             fnttool::Shown(option) + ", borvante-banner -f " + fnttool::Shown(option) + "\n";
    if (!o.quiet)
      for (const std::string& note : font.notes) err += ErrLine(Es("note: ", "nota: ") + note);
    NoteMissing(o, font.name, font.unmapped, err);
    // Being hidden is only worth a note: the font is installed all the same, so the status stays
    // 0.
    if (!font.hiddenBy.empty() && !o.quiet)
      err += ErrLine(Es("note: " + font.hiddenBy + " comes first in the search and is the " + font.name +
                            " that borvante loads",
                        "nota: " + font.hiddenBy + " va antes en la búsqueda y es el " + font.name +
                            " que carga borvante"));
  }
  return 0;
}

int List(const Options& o, std::string& out, std::string& err) {
  const platform::RunEnv run;
  const std::vector<fnttool::ListedFont> fonts = fnttool::FindFonts(run);
  // Having no font at all counts as an error, and the message names the directories that were
  // searched so that the user knows where to put one.
  if (fonts.empty()) {
    std::string dirs;
    for (const std::string& dir : borvante::SearchedDirs(borvante::SearchKind::kFont, run))
      dirs += (dirs.empty() ? "" : ", ") + dir;
    err += ErrLine(Es("no .FNT font in ", "ningún font .FNT en ") + dirs);
    return 1;
  }
  std::vector<std::string> leftOut;
  // With no operand the text stays empty, which makes ListingUtf8 draw each font's own name.
  const std::string text = o.operands.empty() ? std::string() : fnttool::TextToCp437(o.operands.front(), leftOut);
  // `quiet` silences only the warnings; the characters are left out of the text either way.
  if (!o.quiet)
    for (const std::string& ch : leftOut)
      err += ErrLine(Es("warning: \"" + ch + "\" has no code in code page 437; left out",
                        "aviso: «" + ch + "» no tiene código en la página de códigos 437; se omite"));
  borvante::BannerStyle style;
  style.doShadow = o.shadow;
  out = fnttool::ListingUtf8(fonts, text, style);
  return 0;
}

int Preview(const Options& o, std::string& out, std::string& err) {
  fnttool::Request request;
  // No operand leaves the name empty, which stands for the default font. request.program is left
  // empty too, so the data directory is looked for beside this process's own file.
  if (!o.operands.empty()) request.font = o.operands.front();
  request.shadow = o.shadow;
  request.quiet = o.quiet;
  request.spanish = g_spanish;
  return fnttool::RunPreview(request, out, err);
}

int Export(const Options& o, std::string& err) {
  // One function serves both export modes; this flag picks the format, the name in the comment and
  // the example command.
  const bool flf = o.mode == fnttool::Mode::kFiglet;
  try {
    // An empty name loads the default font, as in the preview.
    const fnttool::LoadedFont font =
        fnttool::LoadPreviewFont(o.operands.empty() ? "" : o.operands.front(), {}, g_spanish);
    if (!o.quiet)
      for (const std::string& note : font.notes) err += ErrLine(Es("note: ", "nota: ") + note);
    borvante::BannerStyle style;
    style.doShadow = o.shadow;
    // The font's name, not where this machine keeps it: the file goes to other machines.
    const std::string fontName = font.path.substr(font.path.rfind('/') + 1);
    const std::string comment = std::string(flf ? "FIGlet" : "toilet") + " font from the BORVANTE font " + fontName +
                                " (8 x " + std::to_string(font.rows) + "), by borvante-fnt " BORVANTE_PORT_VERSION +
                                ".\nFull width; characters past ASCII under their Unicode codes: " +
                                (flf ? "figlet -C utf8 -f ./FILE TEXT" : "toilet -f ./FILE TEXT") + ".";
    const std::string file = fnttool::FigletFont(font.glyphs.data(), font.rows,
                                                 flf ? fnttool::FigletKind::kFlf : fnttool::FigletKind::kTlf, style,
                                                 comment);
    // Unlike in Convert there is no name to fall back on: o.output is used as it stands.
    fnttool::WriteFileAtomic(o.output, std::vector<uint8_t>(file.begin(), file.end()));
  } catch (const fnttool::PreviewError& e) {
    // A PreviewError was already worded in the right language by LoadPreviewFont, while a
    // FontError carries both texts and has to be asked for one.
    err += ErrLine(e.what());
    return 1;
  } catch (const fnttool::FontError& e) {
    err += ErrLine(e.Text(g_spanish) + Es("; nothing written", "; no se ha escrito nada"));
    return 1;
  }
  return 0;
}

int WriteCfg(const Options& o, std::string& out, std::string& err) {
  const std::string target = o.outputGiven ? o.output : "BORVANTE.CFG";
  try {
    // The report below reads the first three bytes, so CfgBytes has to give at least that many.
    const std::string bytes = fnttool::CfgBytes(o.cfgChars);
    fnttool::WriteFileAtomic(target, std::vector<uint8_t>(bytes.begin(), bytes.end()));
    if (!o.quiet) {
      // The text is of fixed length, 37 characters and the closing zero, so 64 bytes are ample.
      char codes[64];
      // The casts matter where char is signed: 0xB0 would otherwise be widened as a negative
      // number and printed as 0xFFFFFFB0.
      std::snprintf(codes, sizeof codes, ": space 0x%02X, shadow 0x%02X, fill 0x%02X\n",
                    static_cast<uint8_t>(bytes[0]), static_cast<uint8_t>(bytes[1]), static_cast<uint8_t>(bytes[2]));
      out = fnttool::Shown(target) + codes;
    }
  } catch (const fnttool::FontError& e) {
    err += ErrLine(e.Text(g_spanish) + Es("; nothing written", "; no se ha escrito nada"));
    return 1;
  }
  return 0;
}

// The mode asked for: its exit status, with its output in `out` and its lines in `err`.
int RunMode(const Options& o, std::string& out, std::string& err) {
  switch (o.mode) {
    case fnttool::Mode::kHelp: out = borvante::InMessageCodeset(fnttool::Usage(g_spanish)); return 0;
    case fnttool::Mode::kVersion: out = "borvante-fnt " BORVANTE_PORT_VERSION "\n"; return 0;
    case fnttool::Mode::kConvert: return Convert(o, err);
    case fnttool::Mode::kInstall: return Install(o, out, err);
    case fnttool::Mode::kList: return List(o, out, err);
    case fnttool::Mode::kPreview: return Preview(o, out, err);
    case fnttool::Mode::kFiglet:
    case fnttool::Mode::kToilet: return Export(o, err);
    case fnttool::Mode::kCfg: return WriteCfg(o, out, err);
  }
  // Reached only with a mode that has no case above; answered with the status for bad usage.
  return 2;
}

// The run: 0, 1 on an error, 2 for bad usage. The lines for standard error go out first,
// then what was drawn, as they went before it when each was told at once.
int Main(int argc, char** argv) {
  // Must come before ParseArgs, whose error texts are in this language too.
  g_spanish = borvante::SpanishMessages();
  const fnttool::Parsed parsed = fnttool::ParseArgs(argc, argv, g_spanish);
  std::string out, err;
  // Stays 2 when the arguments are wrong, since no mode is run then.
  int status = 2;
  if (!parsed.error.empty())
    err = ErrLine(parsed.error + Es(" (see --help)", " (véase --help)"));
  else
    status = RunMode(parsed.options, out, err);
  std::fputs(err.c_str(), stderr);
  // A mode that failed has its `out` dropped, so standard output never carries the result of a
  // failed run.
  if (status != 0 || out.empty()) return status;
  // These lines have already gone out; without clearing them the second fputs would repeat them
  // after a failed Print.
  err.clear();
  status = Print(out, err);
  std::fputs(err.c_str(), stderr);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    // bad_alloc is itself a std::exception, so its handler has to stand before the general one,
    // which builds strings and would need memory again.
    return Main(argc, argv);
  } catch (const std::bad_alloc&) {
    // Said without taking memory.
    static const char kOutOfMemory[] = "borvante-fnt: out of memory; stopped\n";
    // Both texts are static arrays, and sizeof less 1 leaves out their closing zero.
    static const char kSinMemoria[] = "borvante-fnt: memoria agotada; se detiene\n";
    if (g_spanish) platform::WriteAll(STDERR_FILENO, kSinMemoria, sizeof kSinMemoria - 1);
    else platform::WriteAll(STDERR_FILENO, kOutOfMemory, sizeof kOutOfMemory - 1);
  } catch (const std::exception& e) {
    std::fputs(ErrLine(Es("stopped by an internal error (", "se detiene por un error interno (") + e.what() + ")").c_str(),
               stderr);
  }
  // Both handlers end here, with the status of an error.
  return 1;
}

// SPDX-License-Identifier: MIT
// The converter: font files read whole, parsed by their format, built into a .FNT.
#include "tools/fnt/fontconv.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/text/ascii.h"
#include "platform/text/cp437.h"
#include "platform/files/safeopen.h"
#include "platform/lang/reasons.h"
#include "platform/files/wholefile.h"
#include "lettering/fontfile.h"

namespace fnttool {

// The limit is inclusive: a glyph of exactly kMaxFontRows rows passes.
void CheckGlyphHeight(long height) {
  const std::string h = std::to_string(height), most = std::to_string(borvante::kMaxFontRows);
  if (height <= 0) throw FontError("glyph height is " + h, "la altura de los caracteres es " + h);
  if (height > borvante::kMaxFontRows)
    throw FontError("glyph height " + h + " is more than " + most + " rows",
                    "la altura de los caracteres, " + h + ", pasa de " + most + " filas");
}

// A row is stored as one byte, one bit a pixel, so 8 is the widest that fits and 9 is refused.
void CheckGlyphWidth(long width) {
  const std::string w = std::to_string(width);
  if (width <= 0) throw FontError("glyph width is " + w, "el ancho de los caracteres es " + w);
  if (width > 8)
    throw FontError("glyphs are " + w + " pixels wide; only fonts up to 8 pixels wide can be converted",
                    "los caracteres tienen " + w + " puntos de ancho; solo se convierten fonts de hasta 8");
}

std::vector<uint8_t> ReadSourceBytes(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // errno is saved first, because building the message strings may change it before both
    // languages have used it.
    const int why = errno;
    throw FontError(path + ": " + std::strerror(why), path + ": " + borvante::SpanishReason(why));
  }
  struct stat st;
  // Opening a directory read-only succeeds, so it has to be caught here; otherwise it would
  // surface at the first read as a bad gzip stream. If fstat itself fails, the read is left to
  // report the trouble.
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    throw FontError(path + ": is a directory", path + ": es un directorio");
  }
  // From here gz owns the descriptor and gzclose closes both, so every later exit calls gzclose
  // and not close.
  gzFile gz = gzdopen(fd, "rb");
  if (gz == nullptr) {
    ::close(fd);
    throw FontError(path + ": cannot open", path + ": no se puede abrir");
  }
  std::vector<uint8_t> out;
  uint8_t buf[65536];
  for (;;) {
    int n = gzread(gz, buf, sizeof buf);
    if (n < 0) {
      int err = 0;
      // The text belongs to gz, so it is copied before gzclose frees it.
      std::string msg = gzerror(gz, &err);
      gzclose(gz);
      throw FontError(path + ": bad gzip stream (" + msg + ")", path + ": datos gzip dañados (" + msg + ")");
    }
    if (n == 0) break;
    out.insert(out.end(), buf, buf + n);
    // The count is of decompressed bytes and is checked after each chunk, so the buffer passes the
    // limit by at most one 64 KiB chunk before the read is abandoned.
    if (out.size() > (64u << 20)) {  // no bitmap font comes near this; a gzip bomb might
      gzclose(gz);
      throw FontError(path + ": more than 64 MiB, not a bitmap font", path + ": más de 64 MiB, no es un font de mapa de bits");
    }
  }
  int err = 0;
  // A gzip stream cut short does not make gzread return -1: it hands over what it has and then 0.
  // Only the error state shows the loss, so it is read after the loop and before gzclose.
  std::string msg = gzerror(gz, &err);
  gzclose(gz);
  if (err != Z_OK) throw FontError(path + ": bad gzip stream (" + msg + ")", path + ": datos gzip dañados (" + msg + ")");
  return out;
}

SourceFont ParseFont(const std::vector<uint8_t>& d) {
  if (d.empty()) throw FontError("empty file", "fichero vacío");
  // The magic's chars are cast to uint8_t because char may be signed, and a byte above 0x7F would
  // then never equal the file's. `at` must not exceed d.size(), or the subtraction wraps.
  auto starts = [&](std::string_view magic, size_t at = 0) {
    return d.size() - at >= magic.size() &&
           std::equal(magic.begin(), magic.end(), d.begin() + static_cast<long>(at),
                      [](char m, uint8_t b) { return static_cast<uint8_t>(m) == b; });
  };
  if (starts(borvante::kPsf1Mark)) return ParsePsf1(d);
  if (starts(borvante::kPsf2Mark)) return ParsePsf2(d);
  // The literal is split because 'f' and 'c' are hex digits and would otherwise be read as part of
  // the \x escape.
  if (starts(std::string_view("\x01" "fcp", 4))) return ParseX11Font(d);
  size_t at = 0;  // BDF is text: blanks and comments may come before STARTFONT
  while (at < d.size() && (d[at] == ' ' || d[at] == '\t' || d[at] == '\r' || d[at] == '\n')) ++at;
  // `at` serves only to recognise the format; the parser still gets the data from its first byte.
  if (starts("STARTFONT", at) || starts("COMMENT", at)) return ParseX11Font(d);
  throw FontError("unknown font format (not PSF1, PSF2, BDF or PCF)",
                  "formato de font desconocido (no es PSF1, PSF2, BDF ni PCF)");
}

long GlyphForCode(const SourceFont& font, uint8_t code) {
  // Without a table the code is the index, so a 128-glyph font gives -1 from 0x80 up, and code
  // 0x00 does get glyph 0. Glyphs past 255 are never reached.
  if (!font.has_unicode) return code < font.glyph_count ? static_cast<long>(code) : -1;
  if (code == 0x00) return -1;
  auto it = font.unicode.find(platform::Cp437Character(code));
  if (it != font.unicode.end()) return static_cast<long>(it->second);
  // Look-alikes come second, so a font's own glyph for the character wins. The search goes on
  // after a miss, since one code may have several entries; the first one the font holds is taken.
  for (const platform::Cp437LookAlike& alike : platform::Cp437LookAlikes()) {
    if (alike.code != code) continue;
    auto jt = font.unicode.find(alike.character);
    if (jt != font.unicode.end()) return static_cast<long>(jt->second);
  }
  return -1;
}

FntResult BuildFnt(const SourceFont& font, std::string_view label) {
  return BuildFnt(std::vector<SourceFont>{font}, label);
}

FntResult BuildFnt(const std::vector<SourceFont>& fonts, std::string_view label) {
  if (fonts.empty()) throw FontError("no source font", "ningún font de origen");
  int height = fonts.front().height;
  // A .FNT has one height for all its glyphs, so slices of different heights cannot be merged.
  for (const SourceFont& f : fonts)
    if (f.height != height)
      throw FontError("fonts differ in height (" + std::to_string(height) + " and " + std::to_string(f.height) + " rows)",
                      "los fonts tienen distinta altura (" + std::to_string(height) + " y " + std::to_string(f.height) +
                          " filas)");
  FntResult r;
  auto h = static_cast<size_t>(height);
  // Zero-filled, so the codes skipped below are left as blank glyphs.
  r.bytes.assign(static_cast<size_t>(borvante::FntSize(height)), 0);
  std::string head(label);
  for (char& c : head)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) c = '?';
  std::string suffix = " " + std::to_string(height);
  constexpr auto kHeader = static_cast<size_t>(borvante::kFntHeaderSize);
  // The label is cut, never the height: with 16 rows the suffix " 16" takes 3 of the 16 bytes, so
  // "abcdefghijklmnop" becomes "abcdefghijklm 16".
  if (head.size() + suffix.size() > kHeader) head.resize(kHeader - suffix.size());
  head += suffix;
  head.resize(kHeader, ' ');
  std::copy(head.begin(), head.end(), r.bytes.begin());
  for (int c = 0; c < borvante::kFntGlyphs; ++c) {
    auto code = static_cast<uint8_t>(c);
    const uint8_t* src = nullptr;
    // The order of the sources is their priority: a later font only fills codes that the earlier
    // ones lack.
    for (const SourceFont& f : fonts) {
      long g = GlyphForCode(f, code);
      // Index 0 is a valid glyph; only -1 means missing.
      if (g >= 0) {
        src = f.Glyph(static_cast<size_t>(g));
        break;
      }
    }
    if (src == nullptr) {
      // Only codes without a glyph in any source are listed; a glyph that is present but blank
      // counts as mapped.
      if (code != 0x00) r.unmapped.push_back(code);
      continue;
    }
    // Neither Glyph nor this copy checks bounds, so a reader must fill `unicode` only with indexes
    // below glyph_count and give the bitmap `height` bytes for each glyph.
    std::copy(src, src + h, r.bytes.begin() + static_cast<long>(borvante::FntGlyphAt(code, h)));
  }
  return r;
}

std::string SourceLabel(std::string_view path) {
  size_t slash = path.rfind('/');
  std::string name(slash == std::string_view::npos ? path : path.substr(slash + 1));
  // The order matters: ".gz" goes first so that the format's extension is then at the end.
  // "fonts/lat1.psfu.gz" becomes "lat1.psfu", then "lat1".
  for (std::string_view ext : {".gz", ".psfu", ".psf", ".bdf", ".pcf"}) {
    // The strict comparison keeps a name that is nothing but an extension, such as ".psf", from
    // becoming empty.
    if (name.size() > ext.size() && platform::SameIgnoringCase(std::string_view(name).substr(name.size() - ext.size()), ext))
      name.resize(name.size() - ext.size());
  }
  return name;
}

void WriteFileAtomic(const std::string& path, const std::vector<uint8_t>& bytes, bool makeDirs) {
  using Step = platform::Replacement::Step;
  platform::FilePlace place;
  if (!platform::LocateForWriting(path, place, makeDirs)) {
    // Saved at once, before the string building can change errno.
    const int why = errno;
    throw FontError(path + ": cannot create (" + std::strerror(why) + ")",
                    path + ": no se puede crear (" + borvante::SpanishReason(why) + ")");
  }
  const platform::Replacement r = platform::ReplaceFileAt(
      place, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  if (r) return;
  // This failure concerns what already stands at the path, so its message carries no system
  // reason.
  if (r.failed == Step::kTarget) throw FontError(path + ": not a plain file", path + ": no es un fichero normal");
  // Any step not named here falls to "cannot write". The Spanish chain below must test the same
  // steps, or the two languages would report different failures.
  const char* what = r.failed == Step::kCreate  ? "cannot create"
                     : r.failed == Step::kFlush ? "cannot flush"
                     : r.failed == Step::kRename ? "cannot rename into place"
                                                 : "cannot write";
  const char* que = r.failed == Step::kCreate  ? "no se puede crear"
                    : r.failed == Step::kFlush ? "no se puede volcar al disco"
                    : r.failed == Step::kRename ? "no se puede poner en su sitio"
                                                : "no se puede escribir";
  throw FontError(path + ": " + what + " (" + std::strerror(r.error) + ")",
                  path + ": " + que + " (" + borvante::SpanishReason(r.error) + ")");
}

SourceFont ReadSourceFont(const std::string& path) {
  try {
    return ParseFont(ReadSourceBytes(path));
  } catch (const FontError& e) {
    std::string msg = e.what();
    // Errors from ReadSourceBytes already begin with the path and pass through untouched; those
    // from the parsers get it added, so "empty file" becomes "a.psf: empty file".
    if (msg.rfind(path + ":", 0) == 0) throw;
    const std::string spanish = e.Text(true);
    // Text(true) falls back to English, so equal texts mean there is no Spanish one; the empty
    // string keeps that fallback working in the new error.
    throw FontError(path + ": " + msg, spanish == msg ? std::string() : path + ": " + spanish);
  }
}

std::string CodeOrderNote(const std::string& path, const SourceFont& font, bool spanish) {
  if (font.has_unicode) return {};
  return path + (spanish ? ": sin tabla Unicode, así que sus caracteres se toman como los de CP437 en orden de código"
                         : ": no Unicode table, so its glyphs are taken as CP437's in code order");
}

// Every source is read and the whole font built before the target is touched, so a bad source
// leaves an existing target as it was, and the target may itself be one of the sources.
std::vector<uint8_t> ConvertFiles(const std::vector<std::string>& sources, const std::string& target,
                                  std::string_view label, std::vector<std::string>* notes, bool spanish) {
  if (sources.empty()) throw FontError("no source font", "ningún font de origen");
  std::vector<SourceFont> fonts;
  for (const std::string& s : sources) {
    fonts.push_back(ReadSourceFont(s));
    if (std::string note = CodeOrderNote(s, fonts.back(), spanish); notes != nullptr && !note.empty())
      notes->push_back(note);
  }
  FntResult r = BuildFnt(fonts, label.empty() ? SourceLabel(sources.front()) : std::string(label));
  // makeDirs stays false, so a missing target directory is an error here.
  WriteFileAtomic(target, r.bytes);
  return r.unmapped;
}

}  // namespace fnttool

// The converter: font files read, parsed into glyphs and Unicode maps, built into a .FNT.
#include "tools/fnt/fontconv.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "platform/ascii.h"
#include "platform/cp437.h"
#include "platform/utf8.h"
#include "platform/wholefile.h"
#include "program/fontfile.h"

namespace fontconv {
namespace {

// Taller glyphs would lose rows when the program reads the .FNT.
constexpr int kMaxHeight = borvante::kMaxFontRows;

uint32_t Le16(const std::vector<uint8_t>& d, size_t at) {
  return static_cast<uint32_t>(d[at] | (d[at + 1] << 8));
}

uint32_t Le32(const std::vector<uint8_t>& d, size_t at) {
  return static_cast<uint32_t>(d[at]) | (static_cast<uint32_t>(d[at + 1]) << 8) |
         (static_cast<uint32_t>(d[at + 2]) << 16) | (static_cast<uint32_t>(d[at + 3]) << 24);
}

std::string Hex(uint32_t v, int digits) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*X", digits, v);
  return buf;
}

void CheckHeight(uint32_t height) {
  if (height == 0) throw FontError("glyph height is 0");
  if (height > kMaxHeight)
    throw FontError("glyph height " + std::to_string(height) + " is more than " +
                    std::to_string(kMaxHeight) + " rows");
}

// First glyph wins when a character is listed for several glyphs.
void AddMapping(SourceFont& font, char32_t u, size_t glyph) { font.unicode.emplace(u, glyph); }

// The UTF-8 character at `at` (advancing it); throws on a malformed one.
char32_t NextUtf8(const std::vector<uint8_t>& d, size_t& at, size_t end) {
  const std::string_view rest(reinterpret_cast<const char*>(d.data()) + at, end - at);
  const platform::Utf8 c = platform::DecodeUtf8(rest, false);
  if (c.used == 0) throw FontError("truncated Unicode table: UTF-8 character cut at the end of the file");
  if (!c.ok) {
    // A byte that could begin a character has gone wrong after it; any other begins none.
    if (platform::DecodeUtf8(rest.substr(0, 1), false).used == 0)
      throw FontError("corrupt Unicode table: bad UTF-8 sequence at offset " + std::to_string(at));
    throw FontError("corrupt Unicode table: byte 0x" + Hex(d[at], 2) + " at offset " +
                    std::to_string(at) + " is no UTF-8");
  }
  at += c.used;
  return c.cp;
}

std::string Trim(std::string s) {
  size_t a = s.find_first_not_of(" \t\r");
  size_t b = s.find_last_not_of(" \t\r");
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// A property value without its surrounding blanks and double quotes.
std::string Unquote(std::string s) {
  s = Trim(s);
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
  return s;
}

// A whole decimal number; anything else is an error naming the BDF line.
long ParseLong(const std::string& word, int line, const char* what) {
  try {
    size_t used = 0;
    long v = std::stol(word, &used, 10);
    if (used == word.size()) return v;
  } catch (const std::exception&) {
  }
  throw FontError("BDF line " + std::to_string(line) + ": bad " + what + " \"" + word + "\"");
}

}  // namespace

std::vector<uint8_t> ReadFontFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw FontError(path + ": " + std::strerror(errno));
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    throw FontError(path + ": is a directory");
  }
  gzFile gz = gzdopen(fd, "rb");
  if (gz == nullptr) {
    ::close(fd);
    throw FontError(path + ": cannot open");
  }
  std::vector<uint8_t> out;
  uint8_t buf[65536];
  for (;;) {
    int n = gzread(gz, buf, sizeof buf);
    if (n < 0) {
      int err = 0;
      std::string msg = gzerror(gz, &err);
      gzclose(gz);
      throw FontError(path + ": bad gzip stream (" + msg + ")");
    }
    if (n == 0) break;
    out.insert(out.end(), buf, buf + n);
    if (out.size() > (64u << 20)) {  // no bitmap font comes near this; a gzip bomb might
      gzclose(gz);
      throw FontError(path + ": more than 64 MiB, not a bitmap font");
    }
  }
  int err = 0;
  std::string msg = gzerror(gz, &err);
  gzclose(gz);
  if (err != Z_OK) throw FontError(path + ": bad gzip stream (" + msg + ")");
  return out;
}

SourceFont ParsePsf1(const std::vector<uint8_t>& d) {
  if (d.size() < 4 || d[0] != 0x36 || d[1] != 0x04) throw FontError("not a PSF1 font");
  uint8_t mode = d[2];
  uint32_t height = d[3];
  CheckHeight(height);
  SourceFont f;
  f.format = "PSF1";
  f.width = 8;
  f.height = static_cast<int>(height);
  f.glyph_count = (mode & 0x01) ? 512 : 256;
  size_t glyph_bytes = f.glyph_count * height;
  if (d.size() < 4 + glyph_bytes)
    throw FontError("truncated PSF1 font: " + std::to_string(f.glyph_count) + " glyphs of " +
                    std::to_string(height) + " bytes need " + std::to_string(4 + glyph_bytes) +
                    " bytes, the file has " + std::to_string(d.size()));
  f.bitmap.assign(d.begin() + 4, d.begin() + static_cast<long>(4 + glyph_bytes));
  if (mode & 0x06) {
    f.has_unicode = true;
    size_t at = 4 + glyph_bytes;
    for (size_t g = 0; g < f.glyph_count; ++g) {
      bool in_sequence = false;
      std::vector<char32_t> seq;
      for (;;) {
        if (at + 2 > d.size())
          throw FontError("truncated PSF1 Unicode table: entry of glyph " + std::to_string(g) +
                          " has no end");
        uint32_t v = Le16(d, at);
        at += 2;
        if (v == 0xFFFF || v == 0xFFFE) {
          if (in_sequence && seq.size() == 1) AddMapping(f, seq[0], g);
          seq.clear();
          in_sequence = true;
          if (v == 0xFFFF) break;
        } else if (in_sequence) {
          seq.push_back(v);
        } else {
          AddMapping(f, v, g);
        }
      }
    }
  }
  return f;
}

SourceFont ParsePsf2(const std::vector<uint8_t>& d) {
  if (d.size() < 4 || Le32(d, 0) != 0x864AB572u) throw FontError("not a PSF2 font");
  if (d.size() < 32) throw FontError("truncated PSF2 header");
  uint32_t header = Le32(d, 8), flags = Le32(d, 12), count = Le32(d, 16), charsize = Le32(d, 20),
           height = Le32(d, 24), width = Le32(d, 28);
  if (header < 32 || header > d.size())
    throw FontError("corrupt PSF2 header: header size " + std::to_string(header));
  if (width == 0) throw FontError("corrupt PSF2 header: width 0");
  if (width > 8)
    throw FontError("glyphs are " + std::to_string(width) + " pixels wide; only fonts up to 8 "
                    "pixels wide can be converted");
  CheckHeight(height);
  if (charsize != height)  // one byte per row at widths up to 8
    throw FontError("corrupt PSF2 header: " + std::to_string(charsize) + " bytes per glyph for " +
                    std::to_string(width) + "x" + std::to_string(height));
  if (count == 0 || count > 0x110000) throw FontError("corrupt PSF2 header: " +
                                                      std::to_string(count) + " glyphs");
  uint64_t glyph_bytes = static_cast<uint64_t>(count) * charsize;
  if (d.size() < header + glyph_bytes)
    throw FontError("truncated PSF2 font: " + std::to_string(count) + " glyphs of " +
                    std::to_string(charsize) + " bytes need " +
                    std::to_string(header + glyph_bytes) + " bytes, the file has " +
                    std::to_string(d.size()));
  SourceFont f;
  f.format = "PSF2";
  f.width = static_cast<int>(width);
  f.height = static_cast<int>(height);
  f.glyph_count = count;
  f.bitmap.assign(d.begin() + header, d.begin() + static_cast<long>(header + glyph_bytes));
  // Rows are left-aligned; whatever lies in the padding bits is not part of the glyph.
  auto mask = static_cast<uint8_t>(0xFF << (8 - width));
  for (auto& b : f.bitmap) b &= mask;
  if (flags & 0x01) {
    f.has_unicode = true;
    size_t at = static_cast<size_t>(header + glyph_bytes), end = d.size();
    for (size_t g = 0; g < count; ++g) {
      bool in_sequence = false;
      std::vector<char32_t> seq;
      for (;;) {
        if (at >= end)
          throw FontError("truncated PSF2 Unicode table: entry of glyph " + std::to_string(g) +
                          " has no end");
        uint8_t b = d[at];
        if (b == 0xFF || b == 0xFE) {
          ++at;
          if (in_sequence && seq.size() == 1) AddMapping(f, seq[0], g);
          seq.clear();
          in_sequence = true;
          if (b == 0xFF) break;
          continue;
        }
        char32_t u = NextUtf8(d, at, end);
        if (in_sequence)
          seq.push_back(u);
        else
          AddMapping(f, u, g);
      }
    }
  }
  return f;
}

SourceFont ParseBdf(const std::vector<uint8_t>& d) {
  std::istringstream in(std::string(d.begin(), d.end()));
  std::string line;
  int lineno = 0;
  auto words = [](const std::string& s) {
    std::istringstream ws(s);
    std::vector<std::string> w;
    for (std::string x; ws >> x;) w.push_back(x);
    return w;
  };

  SourceFont f;
  f.format = "BDF";
  bool started = false, have_bbox = false, ended = false;
  long fw = 0, fh = 0, fx = 0, fy = 0;
  std::string registry, encoding, xlfd;

  struct Pending {
    long enc = -1;
    std::vector<uint8_t> rows;
  };
  std::vector<Pending> chars;

  while (std::getline(in, line)) {
    ++lineno;
    std::vector<std::string> w = words(line);
    if (w.empty()) continue;
    const std::string& key = w[0];
    if (!started) {
      if (key == "COMMENT") continue;
      if (key != "STARTFONT") throw FontError("not a BDF font (no STARTFONT line)");
      started = true;
      continue;
    }
    if (key == "FONT" && w.size() >= 2) {
      xlfd = Trim(line.substr(4));
    } else if (key == "FONTBOUNDINGBOX") {
      // The glyphs read so far were cut to the box they came after.
      if (!chars.empty())
        throw FontError("BDF line " + std::to_string(lineno) + ": FONTBOUNDINGBOX after the first glyph");
      if (w.size() < 5)
        throw FontError("BDF line " + std::to_string(lineno) + ": FONTBOUNDINGBOX needs 4 numbers");
      fw = ParseLong(w[1], lineno, "width");
      fh = ParseLong(w[2], lineno, "height");
      fx = ParseLong(w[3], lineno, "x offset");
      fy = ParseLong(w[4], lineno, "y offset");
      if (fw <= 0) throw FontError("BDF font bounding box has width " + std::to_string(fw));
      if (fw > 8)
        throw FontError("glyphs are " + std::to_string(fw) +
                        " pixels wide; only fonts up to 8 pixels wide can be converted");
      if (fh <= 0) throw FontError("glyph height is " + std::to_string(fh));
      CheckHeight(static_cast<uint32_t>(fh));
      have_bbox = true;
    } else if (key == "CHARSET_REGISTRY") {
      registry = platform::UpCase(Unquote(line.substr(line.find(key) + key.size())));
    } else if (key == "CHARSET_ENCODING") {
      encoding = platform::UpCase(Unquote(line.substr(line.find(key) + key.size())));
    } else if (key == "STARTCHAR") {
      if (!have_bbox) throw FontError("BDF line " + std::to_string(lineno) +
                                      ": STARTCHAR before FONTBOUNDINGBOX");
      Pending p;
      bool have_bbx = false, done = false;
      long bw = 0, bh = 0, bx = 0, by = 0;
      int start = lineno;
      while (!done && std::getline(in, line)) {
        ++lineno;
        std::vector<std::string> cw = words(line);
        if (cw.empty()) continue;
        if (cw[0] == "ENCODING" && cw.size() >= 2) {
          p.enc = ParseLong(cw[1], lineno, "ENCODING");
        } else if (cw[0] == "BBX") {
          if (cw.size() < 5)
            throw FontError("BDF line " + std::to_string(lineno) + ": BBX needs 4 numbers");
          bw = ParseLong(cw[1], lineno, "BBX width");
          bh = ParseLong(cw[2], lineno, "BBX height");
          bx = ParseLong(cw[3], lineno, "BBX x offset");
          by = ParseLong(cw[4], lineno, "BBX y offset");
          if (bw < 0 || bh < 0 || bh > 4096)
            throw FontError("BDF line " + std::to_string(lineno) + ": bad BBX size");
          have_bbx = true;
        } else if (cw[0] == "BITMAP") {
          if (!have_bbx)
            throw FontError("BDF line " + std::to_string(lineno) + ": BITMAP without BBX");
          p.rows.assign(static_cast<size_t>(fh), 0);
          // Row 0 of the cell is the top of the font's bounding box.
          long top = (fy + fh) - (by + bh);
          long left = bx - fx;
          for (long r = 0; r < bh; ++r) {
            if (!std::getline(in, line))
              throw FontError("truncated BDF font: bitmap of the glyph at line " +
                              std::to_string(start) + " has no end");
            ++lineno;
            std::string hex = Trim(line);
            if (hex == "ENDCHAR")
              throw FontError("BDF line " + std::to_string(lineno) + ": bitmap has " +
                              std::to_string(r) + " rows, BBX says " + std::to_string(bh));
            if (static_cast<long>(hex.size()) * 4 < bw)
              throw FontError("BDF line " + std::to_string(lineno) + ": bitmap row too short");
            long cell_row = top + r;
            for (long x = 0; x < bw; ++x) {
              char c = hex[static_cast<size_t>(x / 4)];
              int nib;
              if (c >= '0' && c <= '9')
                nib = c - '0';
              else if (c >= 'A' && c <= 'F')
                nib = c - 'A' + 10;
              else if (c >= 'a' && c <= 'f')
                nib = c - 'a' + 10;
              else
                throw FontError("BDF line " + std::to_string(lineno) + ": bad hex digit '" +
                                std::string(1, c) + "'");
              bool on = (nib >> (3 - x % 4)) & 1;
              long col = left + x;
              if (on && cell_row >= 0 && cell_row < fh && col >= 0 && col < fw)
                p.rows[static_cast<size_t>(cell_row)] |= static_cast<uint8_t>(0x80 >> col);
            }
          }
        } else if (cw[0] == "ENDCHAR") {
          done = true;
        } else if (cw[0] == "STARTCHAR" || cw[0] == "ENDFONT") {
          throw FontError("BDF line " + std::to_string(lineno) + ": glyph started at line " +
                          std::to_string(start) + " has no ENDCHAR");
        }
      }
      if (!done)
        throw FontError("truncated BDF font: glyph at line " + std::to_string(start) +
                        " has no ENDCHAR");
      if (p.rows.empty()) p.rows.assign(static_cast<size_t>(fh), 0);  // no BITMAP: blank
      chars.push_back(std::move(p));
    } else if (key == "ENDFONT") {
      ended = true;
      break;
    }
  }
  if (!started) throw FontError("not a BDF font (no STARTFONT line)");
  if (!have_bbox) throw FontError("BDF font has no FONTBOUNDINGBOX");
  if (!ended) throw FontError("truncated BDF font: no ENDFONT");

  if (registry.empty() && !xlfd.empty()) {  // -...-REGISTRY-ENCODING at the end of the XLFD name
    size_t last = xlfd.rfind('-');
    if (last != std::string::npos && last > 0) {
      size_t prev = xlfd.rfind('-', last - 1);
      if (prev != std::string::npos) {
        registry = platform::UpCase(xlfd.substr(prev + 1, last - prev - 1));
        encoding = platform::UpCase(xlfd.substr(last + 1));
      }
    }
  }
  bool cp437 = (registry == "IBM" && (encoding == "CP437" || encoding == "437")) ||
               registry == "CP437" || (registry == "MICROSOFT" && encoding == "CP437");
  bool unicode = registry.empty() || registry == "ISO10646" ||
                 (registry == "ISO8859" && encoding == "1");  // Latin-1 codes are Unicode's
  if (!cp437 && !unicode)
    throw FontError("BDF charset " + registry + "-" + encoding +
                    " is not supported (ISO10646, ISO8859-1 or IBM-CP437)");

  f.width = static_cast<int>(fw);
  f.height = static_cast<int>(fh);
  f.glyph_count = chars.size();
  f.has_unicode = true;
  f.bitmap.reserve(chars.size() * static_cast<size_t>(fh));
  for (size_t g = 0; g < chars.size(); ++g) {
    f.bitmap.insert(f.bitmap.end(), chars[g].rows.begin(), chars[g].rows.end());
    long e = chars[g].enc;
    if (e < 0) continue;  // a glyph outside the encoding
    if (cp437) {
      if (e > 0 && e < 256) AddMapping(f, platform::Cp437Character(static_cast<uint8_t>(e)), g);
    } else if (e <= 0x10FFFF) {
      AddMapping(f, static_cast<char32_t>(e), g);
    }
  }
  return f;
}

SourceFont ParseFont(const std::vector<uint8_t>& d) {
  if (d.size() >= 2 && d[0] == 0x36 && d[1] == 0x04) return ParsePsf1(d);
  if (d.size() >= 4 && Le32(d, 0) == 0x864AB572u) return ParsePsf2(d);
  size_t at = 0;
  while (at < d.size() && (d[at] == ' ' || d[at] == '\t' || d[at] == '\r' || d[at] == '\n')) ++at;
  static constexpr std::string_view kStart = "STARTFONT", kComment = "COMMENT";
  auto starts = [&](std::string_view w) {
    return d.size() - at >= w.size() && std::equal(w.begin(), w.end(), d.begin() + at);
  };
  if (starts(kStart) || starts(kComment)) return ParseBdf(d);
  if (d.empty()) throw FontError("empty file");
  throw FontError("unknown font format (not PSF1, PSF2 or BDF)");
}

long GlyphForCode(const SourceFont& font, uint8_t code) {
  if (!font.has_unicode) return code < font.glyph_count ? static_cast<long>(code) : -1;
  if (code == 0x00) return -1;
  auto it = font.unicode.find(platform::Cp437Character(code));
  if (it != font.unicode.end()) return static_cast<long>(it->second);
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
  if (fonts.empty()) throw FontError("no source font");
  int height = fonts.front().height;
  for (const SourceFont& f : fonts)
    if (f.height != height)
      throw FontError("fonts differ in height (" + std::to_string(height) + " and " +
                      std::to_string(f.height) + " rows)");
  FntResult r;
  auto h = static_cast<size_t>(height);
  r.bytes.assign(16 + 256 * h, 0);
  std::string head(label);
  for (char& c : head)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) c = '?';
  std::string suffix = " " + std::to_string(height);
  if (head.size() + suffix.size() > 16) head.resize(16 - suffix.size());
  head += suffix;
  head.resize(16, ' ');
  std::copy(head.begin(), head.end(), r.bytes.begin());
  for (int c = 0; c < 256; ++c) {
    auto code = static_cast<uint8_t>(c);
    const uint8_t* src = nullptr;
    for (const SourceFont& f : fonts) {
      long g = GlyphForCode(f, code);
      if (g >= 0) {
        src = f.Glyph(static_cast<size_t>(g));
        break;
      }
    }
    if (src == nullptr) {
      if (code != 0x00) r.unmapped.push_back(code);
      continue;
    }
    std::copy(src, src + h, r.bytes.begin() + static_cast<long>(16 + code * h));
  }
  return r;
}

std::string SourceLabel(std::string_view path) {
  size_t slash = path.rfind('/');
  std::string name(slash == std::string_view::npos ? path : path.substr(slash + 1));
  for (std::string_view ext : {".gz", ".psfu", ".psf", ".bdf"}) {
    if (name.size() > ext.size() && platform::SameIgnoringCase(std::string_view(name).substr(name.size() - ext.size()), ext))
      name.resize(name.size() - ext.size());
  }
  return name;
}

void WriteFileAtomic(const std::string& path, const std::vector<uint8_t>& bytes) {
  using Step = platform::Replacement::Step;
  const platform::Replacement r = platform::ReplaceFile(
      path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  if (r) return;
  if (r.failed == Step::kTarget) throw FontError(path + ": not a plain file");
  const char* what = r.failed == Step::kCreate  ? "cannot create"
                     : r.failed == Step::kFlush ? "cannot flush"
                     : r.failed == Step::kRename ? "cannot rename into place"
                                                 : "cannot write";
  throw FontError(path + ": " + what + " (" + std::strerror(r.error) + ")");
}

SourceFont LoadFont(const std::string& path) {
  try {
    return ParseFont(ReadFontFile(path));
  } catch (const FontError& e) {
    std::string msg = e.what();
    if (msg.rfind(path + ":", 0) == 0) throw;
    throw FontError(path + ": " + msg);
  }
}

std::vector<uint8_t> ConvertFiles(const std::vector<std::string>& sources,
                                  const std::string& target, std::string_view label) {
  if (sources.empty()) throw FontError("no source font");
  std::vector<SourceFont> fonts;
  for (const std::string& s : sources) fonts.push_back(LoadFont(s));
  FntResult r = BuildFnt(fonts, label.empty() ? SourceLabel(sources.front()) : std::string(label));
  WriteFileAtomic(target, r.bytes);
  return r.unmapped;
}

}  // namespace fontconv

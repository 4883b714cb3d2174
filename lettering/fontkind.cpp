// SPDX-License-Identifier: MIT
#include "lettering/fontkind.h"

#include "lettering/fontlayout.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace borvante {

// Tells a .FNT from other programs' fonts by its size and leading bytes, and words the refusal.
// KindOfFontFile takes up to 16 bytes and the size of a regular file and hands both to KindOfFont;
// the resulting kind selects the sentence ForeignFontText gives. Whatever cannot be read or
// recognised counts as kFnt, for which that text is empty.
FontKind KindOfFont(std::string_view head, int64_t size) {
  // The exact size is tested before the marks: 4112 bytes give 16 rows and 16 + 256 × 16 is 4112
  // again, while 4113 also gives 16 rows but fails the equality.
  if (FntRows(size) >= 1 && size == FntSize(FntRows(size))) return FontKind::kFnt;
  const auto starts = [&](std::string_view mark) { return head.substr(0, mark.size()) == mark; };
  if (starts("flf2a") || starts("tlf2a")) return FontKind::kFiglet;
  if (starts(kPsf1Mark) || starts(kPsf2Mark)) return FontKind::kPsf;
  if (starts("\x1F\x8B")) return FontKind::kGzip;
  if (starts("STARTFONT")) return FontKind::kBdf;
  // The octal escape ends at the f; written as \x01 it would take the f and c as further hex
  // digits.
  if (starts("\1fcp")) return FontKind::kPcf;
  return FontKind::kFnt;
}

FontKind KindOfFontFile(const std::string& path) {
  // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return FontKind::kFnt;
  struct stat st;
  char head[16];
  ssize_t got = -1;
  // Anything but a regular file leaves got at -1, and so counts as kFnt below.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) got = ::read(fd, head, sizeof head);
  ::close(fd);
  if (got <= 0) return FontKind::kFnt;
  return KindOfFont(std::string_view(head, static_cast<size_t>(got)), st.st_size);
}

std::string ForeignFontText(FontKind kind, bool spanish) {
  const char* convert = spanish ? "; conviértalo con borvante-fnt -o NOMBRE.FNT FICHERO"
                                : "; convert it with borvante-fnt -o NAME.FNT FILE";
  switch (kind) {
    case FontKind::kFnt: break;
    case FontKind::kFiglet:
      return spanish ? "un font de FIGlet o toilet, no un .FNT; lo dibuja figlet (borvante-fnt --flf hace lo "
                       "contrario: un font de FIGlet de un .FNT)"
                     : "a FIGlet or toilet font, not a .FNT; figlet draws it (borvante-fnt --flf goes the "
                       "other way: a FIGlet font from a .FNT)";
    case FontKind::kPsf:
      return (spanish ? "un font de consola PSF, no un .FNT" : "a PSF console font, not a .FNT") + std::string(convert);
    case FontKind::kGzip:
      return (spanish ? "un fichero comprimido con gzip (¿un font de consola?), no un .FNT"
                      : "a gzip-compressed file (a console font?), not a .FNT") +
             std::string(convert);
    case FontKind::kBdf:
      return (spanish ? "un font BDF de X11, no un .FNT" : "an X11 BDF font, not a .FNT") + std::string(convert);
    case FontKind::kPcf:
      return (spanish ? "un font PCF de X11, no un .FNT" : "an X11 PCF font, not a .FNT") + std::string(convert);
  }
  return {};
}

}  // namespace borvante

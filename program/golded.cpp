// SPDX-License-Identifier: MIT
// Insertion mode: the run's banners collected in a work file of the run's own, then put
// into the mail editor's message before its closing lines. The directory may be shared:
// no entry someone else made is ever written, followed, or read into the message.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/cp437.h"
#include "platform/fdio.h"
#include "platform/machine.h"
#include "platform/names.h"
#include "platform/wholefile.h"
#include "platform/workfile.h"
#include "program/borvante.h"
#include "program/hardline.h"
#include "program/msgcharset.h"
#include "program/msgfile.h"
#include "program/msgrewrite.h"
#include "program/reasons.h"

namespace borvante {

namespace {

constexpr const char* kMessage = "GOLDED.MSG";
constexpr const char* kBanners = "TMP.TMP";

// Opens the run's work file `name` in the current directory, if it still is the file
// `id`; -1 with errno set (ESTALE: another file has taken its name).
int OpenOwnFile(const std::string& name, const platform::FileId& id, int flags) {
  struct stat st;
  const int fd = platform::OpenPlainFile(AT_FDCWD, name, flags | O_NOFOLLOW, st);
  if (fd < 0 || platform::IdOf(st) == id) return fd;
  ::close(fd);
  errno = ESTALE;
  return -1;
}

bool ReadAll(int fd, std::string& bytes) {
  char chunk[16384];
  for (;;) {
    const ssize_t r = platform::ReadSome(fd, chunk, sizeof chunk);
    if (r < 0) return false;
    if (r == 0) return true;
    bytes.append(chunk, static_cast<size_t>(r));
  }
}

}  // namespace

void Borvante::PrepareGolded() {
  Golded = true;
  StdFile = kBanners;
  BannerFile = {};
  platform::Erase(kBanners);  // a failure, as when there is none, is no matter
  std::string name = kBanners;
  int fd = platform::CreateOwnFile(AT_FDCWD, name);
  // A TMP.TMP that could not be erased, or one planted again at once, is not the run's:
  // the banners go to a file of its own beside it.
  if (fd < 0 && errno == EEXIST) fd = platform::CreateOwnFileNamed(AT_FDCWD, "TMP", ".TMP", name);
  const int error = errno;
  if (!BannerFile.Hold(fd)) {
    platform::M().Tell("No se pudo crear " + std::string(kBanners) + " (" + SpanishReason(error) +
                       "); los banners de esta sesión no se guardan.");
    return;
  }
  StdFile = name;
}

void Borvante::OpenBannerFile() {
  platform::Console& crt = platform::M().crt;
  T.Assign(StdFile, [&crt](std::string_view s) { crt.Write(s); });
  if (!BannerFile.Known()) return;  // there is no work file: told when it could not be made
  // Read and write: appending looks at the file's last bytes for a Ctrl-Z.
  const int fd = OpenOwnFile(StdFile, BannerFile.id, O_RDWR | O_APPEND);
  if (fd < 0) {
    platform::M().Tell("No se pudo abrir " + StdFile + " (" + SpanishReason(errno) +
                       "); faltarán banners en GOLDED.MSG.");
    return;
  }
  T.AppendOpened(fd);
}

void Borvante::InsertFile() {
  platform::Console& crt = platform::M().crt;
  const std::string where = "; los banners siguen en " + StdFile + ".";
  platform::FilePlace place;
  struct stat st;
  platform::UniqueFd message;
  // A link is followed to the editor's real message, which is the file replaced.
  if (platform::LocateFile(platform::ResolveName(kMessage), place))
    message.Reset(platform::OpenPlainFile(place.dir.Get(), place.name, O_RDONLY | O_NOFOLLOW, st));
  if (!message.Valid()) {
    const int error = errno;
    crt.Write("GOLDED.MSG no se encuentra.");
    crt.WriteLn();
    if (BannerFile.Known())
      platform::M().Tell("GOLDED.MSG no se encuentra" + (error == ENOENT ? "" : " (" + SpanishReason(error) + ")") + where);
    platform::Halt(0);
  }

  std::string banners;
  if (!BannerFile.Known()) return;
  const platform::UniqueFd own(OpenOwnFile(StdFile, BannerFile.id, O_RDONLY));
  if (!own.Valid() || !ReadAll(own.Get(), banners)) {
    platform::M().Tell("No se pudo leer " + StdFile + " (" + SpanishReason(errno) +
                       "); GOLDED.MSG queda como estaba.");
    return;
  }

  // The rows go in as the editor would write them itself, so that it reads each back as
  // it is: in its charset (/u forcing UTF-8), with its hard line marker; the line ends
  // stay the message's. The old message is replaced only by a complete, flushed new one;
  // after any failure it stays as it was and the banners stay in their file.
  std::vector<std::string> lines = BannerLines(banners);
  const RowCharset charset = RowCharset::ForEditor(DoUtf8);
  const std::string marker = HardLineMarker();
  for (std::string& line : lines) line = MarkRow(charset.Convert(line), marker);
  const platform::Replacement r = RewriteMessage(place, message.Get(), st, std::move(lines));
  if (!r) {
    crt.Write(platform::Cp437("No se pudo reescribir GOLDED.MSG" + where));
    crt.WriteLn();
    platform::M().Tell("No se pudo reescribir GOLDED.MSG (" + SpanishReason(r.error) + ")" + where);
    platform::Halt(1);
  }
  platform::EraseIfSame(AT_FDCWD, StdFile, BannerFile.id);
  BannerFile = {};
}

}  // namespace borvante

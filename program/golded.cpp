// SPDX-License-Identifier: MIT
// Insertion mode: the run's banners collected in a work file of the run's own, then put
// into the mail editor's message before its closing lines. The directory may be shared:
// no entry someone else made is ever written, followed, or read into the message.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/text/cp437.h"
#include "platform/files/filelock.h"
#include "platform/files/fdio.h"
#include "platform/process/machine.h"
#include "platform/files/names.h"
#include "platform/files/wholefile.h"
#include "platform/files/workfile.h"
#include "program/borvante.h"
#include "program/hardline.h"
#include "program/msgcharset.h"
#include "program/msginsert.h"
#include "platform/lang/reasons.h"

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

// Erases a TMP.TMP that a run left behind; one that a live run holds locked is its work
// file, and is left alone. False when it stays.
bool EraseLeftover() {
  struct stat st;
  const platform::UniqueFd old(platform::OpenPlainFile(AT_FDCWD, kBanners, O_RDONLY | O_NOFOLLOW, st));
  if (!old.Valid()) {
    platform::Erase(kBanners);  // a failure, as when there is none, is no matter
    return true;
  }
  if (!platform::TryLockFile(old.Get())) return false;
  platform::EraseIfSame(AT_FDCWD, kBanners, platform::IdOf(st));
  return true;
}

// The lock that tells other runs the work file `fd`, just made as `name`, is alive. A run
// that was about to erase it as a leftover may have got there first: then it is not ours.
bool Claim(int fd, const std::string& name) {
  struct stat own, named;
  return platform::TryLockFile(fd) && ::fstat(fd, &own) == 0 &&
         ::fstatat(AT_FDCWD, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && platform::IdOf(own) == platform::IdOf(named);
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
  std::string name = kBanners;
  int fd = -1;
  if (EraseLeftover()) {
    fd = platform::CreateOwnFile(AT_FDCWD, name);
    if (fd >= 0 && !Claim(fd, name)) {
      ::close(fd);
      fd = -1;
      errno = EEXIST;
    }
  } else {
    errno = EEXIST;  // another live run's
  }
  // A TMP.TMP that is another run's, could not be erased, or was planted again at once
  // is not this run's: the banners go to a file of its own beside it.
  if (fd < 0 && errno == EEXIST) {
    fd = platform::CreateOwnFileNamed(AT_FDCWD, "TMP", ".TMP", name);
    if (fd >= 0) (void)platform::TryLockFile(fd);
  }
  const int error = errno;
  if (!BannerFile.Hold(fd)) {
    platform::M().Tell(Told("Could not create ", "No se pudo crear ") + kBanners + " (" + ToldReason(error) +
                       Told("); this session's banners are not kept.", "); los banners de esta sesión no se guardan."));
    return;
  }
  StdFile = name;
}

void Borvante::OpenBannerFile() {
  T.Assign(StdFile, platform::M().crt.AsSink());
  if (!BannerFile.Known()) return;  // there is no work file: told when it could not be made
  // Read and write: appending looks at the file's last bytes for a Ctrl-Z.
  const int fd = OpenOwnFile(StdFile, BannerFile.id, O_RDWR | O_APPEND);
  if (fd < 0) {
    const int error = errno;
    platform::M().Tell(Told("Could not open ", "No se pudo abrir ") + StdFile + " (" + ToldReason(error) +
                       Told("); banners will be missing from GOLDED.MSG.", "); faltarán banners en GOLDED.MSG."));
    return;
  }
  T.AppendOpened(fd);
}

// What is left where, as the user is told after a failure: the banners' file, if any.
std::string Borvante::BannersLeft(bool screen) const {
  if (!BannerFile.Known()) return ".";
  const std::string spanish = BannersLost ? "; los banners que se pudieron guardar siguen en " + StdFile + "."
                                          : "; los banners siguen en " + StdFile + ".";
  if (screen) return spanish;
  return Told(BannersLost ? "; the banners that could be saved are still in " + StdFile + "."
                          : "; the banners are still in " + StdFile + ".",
              spanish);
}

void Borvante::MessageMissing(int error) {
  platform::Console& crt = platform::M().crt;
  if (MessageNotFound(error)) {
    crt.Write("GOLDED.MSG no se encuentra.");
    crt.WriteLn();
    if (BannerFile.Known())
      platform::M().Tell(Told("GOLDED.MSG not found", "GOLDED.MSG no se encuentra") +
                         (error == ENOENT ? "" : " (" + ToldReason(error) + ")") + BannersLeft());
    platform::Halt(0);
  }
  // It is there, but could not be had.
  const std::string why = error == EWOULDBLOCK ? "GOLDED.MSG sigue bloqueado por otro programa"
                                               : "No se pudo abrir GOLDED.MSG (" + SpanishReason(error) + ")";
  crt.Write(platform::Cp437(why + BannersLeft(true)));
  crt.WriteLn();
  platform::M().Tell((error == EWOULDBLOCK
                          ? Told("GOLDED.MSG is still locked by another program", why)
                          : Told("Could not open GOLDED.MSG (", "No se pudo abrir GOLDED.MSG (") + ToldReason(error) + ")") +
                     BannersLeft());
  platform::Halt(1);
}

void Borvante::InsertFile() {
  platform::Console& crt = platform::M().crt;
  std::string banners;
  const bool read = BannerFile.Known() && [&] {
    const platform::UniqueFd own(OpenOwnFile(StdFile, BannerFile.id, O_RDONLY));
    return own.Valid() && ReadAll(own.Get(), banners);
  }();
  if (!read) {
    const int error = errno;
    // Nothing to put in: whether the message is there is all that is told.
    platform::FilePlace place;
    struct stat st;
    platform::UniqueFd message;
    if (platform::LocateFile(platform::ResolveName(kMessage), place))
      message.Reset(platform::OpenPlainFile(place.dir.Get(), place.name, O_RDONLY | O_NOFOLLOW, st));
    if (!message.Valid()) MessageMissing(errno);
    if (BannerFile.Known())
      platform::M().Tell(Told("Could not read ", "No se pudo leer ") + StdFile + " (" + ToldReason(error) +
                         Told("); GOLDED.MSG is left as it was.", "); GOLDED.MSG queda como estaba."));
    return;
  }

  // The rows go in as the editor would write them itself, so that it reads each back as
  // it is: in its charset (/u forcing UTF-8), with its hard line marker; the line ends
  // stay the message's. A Ctrl-Z drawing character would end the message's text: "»"
  // stands in for it (in UTF-8 it is the glyph →, which has no such byte). The old
  // message is replaced only by a complete, flushed new one; after any failure it stays
  // as it was and the banners stay in their file.
  std::vector<std::string> lines = WorkFileLines(banners);
  const RowCharset charset = RowCharset::ForEditor(DoUtf8);
  if (charset.kind() != RowCharset::Kind::kUtf8) ReplaceCtrlZ(lines, '\xAF');
  const std::string marker = HardLineMarker();
  for (std::string& line : lines) line = MarkRow(charset.Convert(line), marker);
  const Insertion r = InsertIntoMessage(kMessage, lines);
  switch (r.outcome) {
    case Insertion::Outcome::kDone: break;
    case Insertion::Outcome::kNotFound:
    case Insertion::Outcome::kUnreadable: MessageMissing(r.error);
    case Insertion::Outcome::kNoClosingLine: {
      crt.Write(platform::Cp437("GOLDED.MSG no tiene líneas de cierre" + BannersLeft(true)));
      crt.WriteLn();
      platform::M().Tell(Told("GOLDED.MSG has no closing line ('---', '...', '-+-' or ' * '); it is left as it was",
                              "GOLDED.MSG no tiene ninguna línea de cierre («---», «...», «-+-» o « * »); queda como "
                              "estaba") +
                         BannersLeft());
      platform::Halt(1);
    }
    case Insertion::Outcome::kFailed:
      crt.Write(platform::Cp437("No se pudo reescribir GOLDED.MSG" + BannersLeft(true)));
      crt.WriteLn();
      platform::M().Tell(Told("Could not rewrite GOLDED.MSG (", "No se pudo reescribir GOLDED.MSG (") +
                         ToldReason(r.error) + ")" + BannersLeft());
      platform::Halt(1);
  }
  platform::EraseIfSame(AT_FDCWD, StdFile, BannerFile.id);
  BannerFile = {};
}

}  // namespace borvante

// SPDX-License-Identifier: MIT
#include "program/msginsert.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "platform/files/fdio.h"
#include "platform/files/filelock.h"
#include "platform/files/names.h"
#include "program/msgfile.h"
#include "program/msgrewrite.h"

namespace borvante {

namespace {

using Outcome = Insertion::Outcome;
using Step = platform::Replacement::Step;

constexpr long kWatchNanos = 20'000'000;  // between two looks at a message being written

Insertion Failure(int error) {
  Insertion r;
  r.outcome = MessageNotFound(error) ? Outcome::kNotFound : Outcome::kUnreadable;
  r.error = error;
  return r;
}

bool SameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The same file with the same bytes, as far as its status tells: a write changes its
// size or its times, a save by rename its identity.
bool SameState(const struct stat& a, const struct stat& b) {
  return platform::IdOf(a) == platform::IdOf(b) && a.st_size == b.st_size && SameTime(a.st_mtim, b.st_mtim) &&
         SameTime(a.st_ctim, b.st_ctim);
}

// 0 while `fd` is the file `st` tells of, unchanged and still under its name; ESTALE
// (or the error met) otherwise.
int StillTheSame(int fd, const platform::FilePlace& place, const struct stat& st) {
  struct stat now, named;
  if (::fstat(fd, &now) != 0) return errno;
  if (!SameState(now, st)) return ESTALE;
  if (::fstatat(place.dir.Get(), place.name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT ? ESTALE : errno;
  return platform::IdOf(named) == platform::IdOf(st) ? 0 : ESTALE;
}

// True when the message changes within `settle`: a writer is still at it.
bool ChangesWithin(int fd, const platform::FilePlace& place, const struct stat& st, std::chrono::milliseconds settle) {
  const auto until = std::chrono::steady_clock::now() + settle;
  for (;;) {
    if (StillTheSame(fd, place, st) != 0) return true;
    if (std::chrono::steady_clock::now() >= until) return false;
    const struct timespec pause {0, kWatchNanos};
    ::nanosleep(&pause, nullptr);
  }
}

// The message open for reading, and for writing where that is permitted: the fcntl lock
// needs a writable descriptor. Nothing is ever written through it, and only a regular
// file is opened for writing at all (a device's open for writing may do something).
int OpenMessage(const platform::FilePlace& place, struct stat& st) {
  platform::UniqueFd reader(platform::OpenPlainFile(place.dir.Get(), place.name, O_RDONLY | O_NOFOLLOW, st));
  if (!reader.Valid()) return -1;
  struct stat wst;
  const int writer = ::openat(place.dir.Get(), place.name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (writer < 0) return reader.Release();
  if (::fstat(writer, &wst) != 0 || !S_ISREG(wst.st_mode) || platform::IdOf(wst) != platform::IdOf(st) ||
      ::fcntl(writer, F_SETFL, ::fcntl(writer, F_GETFL) & ~O_NONBLOCK) != 0) {
    ::close(writer);
    return reader.Release();
  }
  st = wst;
  return writer;  // the reader closes here
}

}  // namespace

bool MessageNotFound(int error) {
  return error == ENOENT || error == ENOTDIR || error == EISDIR || error == EINVAL || error == EACCES ||
         error == EPERM || error == ELOOP;
}

Insertion InsertIntoMessage(std::string_view name, const std::vector<std::string>& banners,
                            const InsertionTiming& timing) {
  for (int attempt = 0;; ++attempt) {
    const bool mayRetry = attempt < timing.attempts;
    platform::FilePlace place;
    struct stat st;
    if (!platform::LocateFile(platform::ResolveName(name), place)) return Failure(errno);
    const platform::UniqueFd message(OpenMessage(place, st));
    if (!message.Valid()) return Failure(errno);
    if (!platform::LockMessage(message.Get(), timing.lockPatience)) {
      Insertion r;
      r.outcome = Outcome::kUnreadable;
      r.error = errno;
      return r;
    }
    // Whoever held the lock may have put a new message in this one's place meanwhile.
    if (::fstat(message.Get(), &st) != 0) return Failure(errno);
    if (StillTheSame(message.Get(), place, st) != 0) {
      if (mayRetry) continue;
      return {Outcome::kFailed, ESTALE, Step::kStale};
    }

    RewriteOptions options;
    options.lastCheck = [&] {
      if (timing.beforeReplace) timing.beforeReplace();
      return StillTheSame(message.Get(), place, st);
    };
    bool inserted = false;
    const platform::Replacement r = RewriteMessage(place, message.Get(), st, banners, options, &inserted);
    if (!r) {
      // A message that changed while it was read or rewritten: again on what it is now.
      if (mayRetry && StillTheSame(message.Get(), place, st) != 0) continue;
      return {Outcome::kFailed, r.error, r.failed};
    }
    if (!inserted) {
      // An empty or unfinished message may be an editor's save still under way.
      if (mayRetry && ChangesWithin(message.Get(), place, st, timing.settle)) continue;
      return {Outcome::kNoClosingLine, 0, Step::kNone};
    }
    return {};
  }
}

std::vector<std::string> WorkFileLines(std::string_view file) {
  const size_t end = file.find_last_not_of('\x1A');
  return CrLines(file.substr(0, end == std::string_view::npos ? 0 : end + 1));
}

void ReplaceCtrlZ(std::vector<std::string>& rows, char standIn) {
  for (std::string& row : rows) std::replace(row.begin(), row.end(), '\x1A', standIn);
}

}  // namespace borvante

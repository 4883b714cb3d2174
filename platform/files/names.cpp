// SPDX-License-Identifier: MIT
#include "platform/files/names.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <optional>
#include <vector>

#include "platform/text/ascii.h"
#include "platform/files/fdio.h"

namespace platform {

namespace {

constexpr size_t kMaxString = 255;  // the length of a string of the run-time library

bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// Directory listings for lookups that ignore case, kept for the run: each directory is
// listed once, and again only once its times show a change. While its listing is kept a
// directory stays open, so that its inode number cannot pass to another directory, which
// could then be taken for it.
struct Listing {
  int pin = -1;
  dev_t dev = 0;
  ino_t ino = 0;
  struct timespec mtime {};
  struct timespec ctime {};
  std::vector<std::string> names;
};

constexpr size_t kMaxKept = 32;  // directories beyond these are listed at each lookup
std::vector<Listing> g_kept;     // the program is single-threaded
size_t g_listingsMade = 0;

bool SameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Reads the entries of `dir` into `into`, with the directory's identity and times from
// before the reading: a change while it is read shows at the next look. `keep`: the
// listing is kept, and its directory pinned by the descriptor it was read with.
bool ReadListing(const std::string& dir, Listing& into, bool keep) {
  const int fd = OpenRetry(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return false;
  }
  ++g_listingsMade;
  into.dev = st.st_dev;
  into.ino = st.st_ino;
  into.mtime = st.st_mtim;
  into.ctime = st.st_ctim;
  into.names.clear();
  // Read straight from the kernel: the C library's directory stream would ask the
  // descriptor's flags and state again. Left uninitialised, the buffer's pages are only
  // touched as far as the entries fill them.
  constexpr size_t kBuffer = 32 * 1024;
  const std::unique_ptr<char[]> buf(new char[kBuffer]);
  bool read = true;
  for (;;) {
    const ssize_t n = ::getdents64(fd, buf.get(), kBuffer);
    if (n == 0) break;
    if (n < 0) {
      read = false;
      break;
    }
    for (ssize_t at = 0; at < n;) {
      const auto* e = reinterpret_cast<const struct dirent64*>(buf.get() + at);
      at += e->d_reclen;
      const std::string_view entry(e->d_name);
      if (entry != "." && entry != "..") into.names.emplace_back(entry);
    }
  }
  if (read && keep && into.pin < 0) {
    into.pin = fd;
    return true;
  }
  ::close(fd);
  return read;
}

// The entry of `dir` whose name equals `comp` ignoring the case of a to z; none if none.
std::optional<std::string> FindIgnoringCase(const std::string& dir, std::string_view comp) {
  struct stat st;
  if (::stat(dir.c_str(), &st) != 0) return std::nullopt;
  if (!S_ISDIR(st.st_mode)) return std::nullopt;
  Listing* listing = nullptr;
  for (Listing& l : g_kept)
    if (l.dev == st.st_dev && l.ino == st.st_ino) listing = &l;
  Listing once;  // for a directory beyond those kept
  const bool fresh = !listing;
  if (fresh) listing = g_kept.size() < kMaxKept ? &g_kept.emplace_back() : &once;
  if (fresh || !SameTime(listing->mtime, st.st_mtim) || !SameTime(listing->ctime, st.st_ctim)) {
    if (!ReadListing(dir, *listing, listing != &once)) {
      if (fresh && listing != &once) g_kept.pop_back();
      return std::nullopt;
    }
  }
  for (const std::string& n : listing->names)
    if (SameIgnoringCase(n, comp)) return n;
  return std::nullopt;
}

// The spellings a name is looked for under in a PATH directory: first as written, then
// its base name as written, in capitals, in small letters and capitalised ("Grande"),
// each with its extension in capitals and in small letters.
std::vector<std::string> CommonSpellings(std::string_view name) {
  const size_t slash = name.rfind('/');
  const size_t leaf = slash == std::string_view::npos ? 0 : slash + 1;
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot < leaf) dot = name.size();
  const std::string_view base = name.substr(0, dot), ext = name.substr(dot);
  std::string title = LowCase(base);
  if (leaf < title.size()) title[leaf] = static_cast<char>(UpCase(static_cast<uint8_t>(title[leaf])));
  const std::string bases[] = {std::string(base), UpCase(base), LowCase(base), title};
  const std::string exts[] = {UpCase(ext), LowCase(ext)};
  std::vector<std::string> out{std::string(name)};
  for (const std::string& b : bases)
    for (const std::string& e : exts)
      if (std::find(out.begin(), out.end(), b + e) == out.end()) out.push_back(b + e);
  return out;
}

// A regular file, or a link to one: anything else counts as not found.
bool IsRegularEntry(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// ResolveName's work; `found` tells whether the result names an existing entry, so that
// a caller need not ask the system again about a name that is not there.
std::string Resolve(std::string_view name, bool& found) {
  std::string whole(name);
  found = true;
  if (!Usable(name) || Exists(whole)) {  // the usual case: written exactly so
    found = Usable(name);
    return whole;
  }
  found = false;

  std::string out;
  out.reserve(name.size());
  size_t pos = 0;
  bool first = true;
  bool matching = true;
  bool exactSoFar = true;  // every name so far exists as written
  while (true) {
    size_t slash = name.find('/', pos);
    std::string_view comp =
        name.substr(pos, slash == std::string_view::npos ? std::string_view::npos : slash - pos);
    if (!first) out += '/';
    if (!matching || comp.empty() || comp == "." || comp == "..") {
      out += comp;
    } else {
      std::string exact = out + std::string(comp);
      // Written exactly up to the last name, the whole name was just looked for.
      const bool last = slash == std::string_view::npos;
      if (!(last && exactSoFar) && Exists(exact)) {
        out = std::move(exact);
      } else {
        exactSoFar = false;
        const std::string dir = first ? std::string(".") : out;
        const std::optional<std::string> match = FindIgnoringCase(dir, comp);
        if (match) {
          out += *match;
        } else {
          // From here on the name is new: it is created as written.
          matching = false;
          out += comp;
        }
      }
    }
    if (slash == std::string_view::npos) break;
    pos = slash + 1;
    first = false;
  }
  // Not known for "." or ".." at the end: the system is asked.
  found = matching;
  return out;
}

}  // namespace

std::string ResolveName(std::string_view name) {
  bool found = false;
  return Resolve(name, found);
}

bool IsFileEntry(std::string_view name) {
  bool found = false;
  const std::string resolved = Resolve(name, found);
  return found && IsRegularEntry(resolved);
}

size_t ListingsMade() { return g_listingsMade; }

void NoteCreated(const struct stat& before, const struct stat& after, std::string_view name) {
  for (Listing& l : g_kept) {
    if (l.dev != after.st_dev || l.ino != after.st_ino) continue;
    if (!SameTime(l.mtime, before.st_mtim) || !SameTime(l.ctime, before.st_ctim)) return;
    l.names.emplace_back(name);
    l.mtime = after.st_mtim;
    l.ctime = after.st_ctim;
    return;
  }
}

std::string FSearch(std::string_view name, std::string_view list, SearchCase pathCase,
                    const std::function<bool(const std::string&)>& accept) {
  auto tryName = [&accept](const std::string& candidate) {
    return candidate.size() <= kMaxString && IsFileEntry(candidate) && (!accept || accept(candidate));
  };
  std::string candidate(name);
  if (tryName(candidate)) return candidate;
  // A bare name was just tried in the current directory: "." and empty elements would
  // only try the same file again.
  const bool triedHere = name.find('/') == std::string_view::npos;
  size_t pos = 0;
  bool firstElement = true;
  std::vector<std::string_view> seen;  // a directory named twice holds nothing new
  while (pos <= list.size()) {
    size_t end = list.find_first_of(";:", pos);
    if (end == std::string_view::npos) end = list.size();
    std::string_view element = list.substr(pos, end - pos);
    const bool again = std::find(seen.begin(), seen.end(), element) != seen.end();
    seen.push_back(element);
    if (again) {
      // Tried already.
    } else if (element.empty() || ((element == "." || element == "./") && triedHere)) {
      if (!triedHere) {
        candidate = std::string(name);
        if (tryName(candidate)) return candidate;
      }
    } else {
      std::string dir(element);
      if (dir.back() != '/') dir += '/';
      // The list's first element is the current directory's "."; the rest are PATH's.
      if (pathCase == SearchCase::kCommonSpellingsAlongPath && !firstElement && element != ".") {
        for (const std::string& v : CommonSpellings(name)) {
          candidate = dir + v;
          if (candidate.size() <= kMaxString && Usable(candidate) && IsRegularEntry(candidate) &&
              (!accept || accept(candidate)))
            return candidate;
        }
      } else {
        candidate = dir + std::string(name);
        if (tryName(candidate)) return candidate;
      }
    }
    if (end == list.size()) break;
    pos = end + 1;
    firstElement = false;
  }
  return {};
}

}  // namespace platform

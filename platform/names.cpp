#include "platform/names.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <vector>

#include "platform/ascii.h"
#include "platform/fdio.h"

namespace platform {

namespace {

constexpr size_t kMaxString = 255;  // the length of a string of the run-time library

bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// Directory listings for lookups that ignore case. The searches along PATH read the same
// big directories again and again; a listing is kept while the directory is unchanged. One
// whose last change is too recent is not kept: a change within the file system's clock
// step could leave its time as it was.
struct Listing {
  dev_t dev = 0;
  ino_t ino = 0;
  struct timespec mtime {};
  struct timespec ctime {};
  std::vector<std::string> names;
};

bool SameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The entry of `dir` whose name equals `comp` ignoring the case of a to z; null if none.
const std::string* FindIgnoringCase(const std::string& dir, std::string_view comp) {
  static std::vector<Listing> kept;  // the program is single-threaded
  if (kept.capacity() == 0) kept.reserve(32);  // what was handed out stays where it is
  static std::string scratch;
  struct stat st;
  if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return nullptr;
  const Listing* listing = nullptr;
  for (const Listing& l : kept)
    if (l.dev == st.st_dev && l.ino == st.st_ino && SameTime(l.mtime, st.st_mtim) &&
        SameTime(l.ctime, st.st_ctim))
      listing = &l;
  if (!listing) {
    Listing fresh;
    fresh.dev = st.st_dev;
    fresh.ino = st.st_ino;
    fresh.mtime = st.st_mtim;
    fresh.ctime = st.st_ctim;
    DIR* d = ::opendir(dir.c_str());
    if (!d) return nullptr;
    while (struct dirent* e = ::readdir(d)) {
      std::string_view entry(e->d_name);
      if (entry != "." && entry != "..") fresh.names.emplace_back(entry);
    }
    ::closedir(d);
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    const bool settled = now.tv_sec - st.st_mtim.tv_sec >= 2 && now.tv_sec - st.st_ctim.tv_sec >= 2;
    if (!settled || kept.size() >= 32) {
      for (const std::string& n : fresh.names)
        if (SameIgnoringCase(n, comp)) return &(scratch = n);
      return nullptr;
    }
    kept.push_back(std::move(fresh));
    listing = &kept.back();
  }
  for (const std::string& n : listing->names)
    if (SameIgnoringCase(n, comp)) return &n;
  return nullptr;
}

// The spellings a name is looked for under in a PATH directory: as written, in capitals,
// in small letters, and capitalised ("Grande.fnt").
std::vector<std::string> CommonSpellings(std::string_view name) {
  std::string upper = UpCase(name), lower = LowCase(name), title = lower;
  if (!title.empty()) title[0] = static_cast<char>(UpCase(static_cast<uint8_t>(title[0])));
  std::vector<std::string> out{std::string(name)};
  for (std::string* v : {&upper, &lower, &title})
    if (std::find(out.begin(), out.end(), *v) == out.end()) out.push_back(*v);
  return out;
}

bool IsPlainEntry(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

}  // namespace

std::string ResolveName(std::string_view name) {
  std::string whole(name);
  if (!Usable(name) || Exists(whole)) return whole;  // the usual case: written exactly so

  // The next most usual: the directory is written exactly, only the last name differs.
  const size_t lastSlash = whole.rfind('/');
  const std::string leaf = lastSlash == std::string::npos ? whole : whole.substr(lastSlash + 1);
  if (!leaf.empty() && leaf != "." && leaf != "..") {
    const std::string parent = lastSlash == std::string::npos ? "." : lastSlash == 0 ? "/" : whole.substr(0, lastSlash);
    struct stat pst;
    if (::stat(parent.c_str(), &pst) == 0 && S_ISDIR(pst.st_mode)) {
      const std::string* match = FindIgnoringCase(parent, leaf);
      if (lastSlash == std::string::npos) return match ? *match : whole;
      return whole.substr(0, lastSlash + 1) + (match ? *match : leaf);
    }
  }

  std::string out;
  out.reserve(name.size());
  size_t pos = 0;
  bool first = true;
  bool matching = true;
  while (true) {
    size_t slash = name.find('/', pos);
    std::string_view comp =
        name.substr(pos, slash == std::string_view::npos ? std::string_view::npos : slash - pos);
    if (!first) out += '/';
    if (!matching || comp.empty() || comp == "." || comp == "..") {
      out += comp;
    } else {
      std::string exact = out + std::string(comp);
      if (Exists(exact)) {
        out = std::move(exact);
      } else {
        const std::string dir = first ? std::string(".") : out;
        const std::string* match = FindIgnoringCase(dir, comp);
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
  return out;
}

bool IsFileEntry(std::string_view name) {
  if (!Usable(name)) return false;
  struct stat st;
  return ::stat(ResolveName(name).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::string FSearch(std::string_view name, std::string_view list, SearchCase pathCase) {
  auto tryName = [](const std::string& candidate) {
    return candidate.size() <= kMaxString && IsFileEntry(candidate);
  };
  std::string candidate(name);
  if (tryName(candidate)) return candidate;
  // A bare name was just tried in the current directory: "." and empty elements would
  // only try the same file again.
  const bool triedHere = name.find('/') == std::string_view::npos;
  size_t pos = 0;
  bool firstElement = true;
  while (pos <= list.size()) {
    size_t end = list.find_first_of(";:", pos);
    if (end == std::string_view::npos) end = list.size();
    std::string_view element = list.substr(pos, end - pos);
    if (element.empty() || ((element == "." || element == "./") && triedHere)) {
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
          if (candidate.size() <= kMaxString && Usable(candidate) && IsPlainEntry(candidate)) return candidate;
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

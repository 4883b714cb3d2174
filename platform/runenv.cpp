/*
 * Answers questions about the program's surroundings from its arguments, its own path, the
 * environment and the password database. Nothing is cached here: a lookup reads its source anew at
 * each call. A failed lookup comes back as an empty string, so callers test for emptiness instead
 * of catching an error.
 */
#include "platform/runenv.h"

#include <pwd.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/ascii.h"

namespace platform {

namespace {

constexpr size_t kMaxString = 255;  // the length of a string of the run-time library
constexpr size_t kMaxEnvName = 31;

// Works on the text alone, ignoring trailing and doubled slashes: "/usr//bin/" gives "/usr", a
// bare name gives ".", and "/" stays "/".
std::string ParentOf(const std::string& path) {
  size_t end = path.find_last_not_of('/');
  if (end == std::string::npos) return "/";
  size_t slash = path.find_last_of('/', end);
  if (slash == std::string::npos) return ".";
  size_t keep = path.find_last_not_of('/', slash);
  return keep == std::string::npos ? "/" : path.substr(0, keep + 1);
}

}  // namespace

int RunEnv::ParamCount() const { return static_cast<int>(args.size()); }

std::string RunEnv::ParamStr(int n) const {
  if (n < 1 || static_cast<size_t>(n) > args.size()) return {};
  return args[static_cast<size_t>(n) - 1].substr(0, kMaxString);
}

std::string RunEnv::DataDir() const {
  std::string program = programPath;
  if (program.find('/') == std::string::npos) {
    // A bare name (or none) tells no directory; ask the kernel for the running file.
    char buf[PATH_MAX];
    // readlink adds no terminating zero, so the count it returns sets the string's length.
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    program.assign(buf, static_cast<size_t>(n));
  } else if (char* real = ::realpath(program.c_str(), nullptr)) {
    program = real;  // follow a link to where the program and its data really are
    std::free(real);
  }
  // Two steps up drop the file name and its directory: /opt/b/bin/prog gives /opt/b. A prefix of
  // "/" is emptied so the result doesn't start with two slashes.
  std::string prefix = ParentOf(ParentOf(program));
  if (prefix == "/") prefix.clear();
  return prefix + "/share/borvante";
}

std::string GetEnv(std::string_view name) {
  const std::string key = UpCase(name.substr(0, kMaxEnvName));
  // getenv would stop at an embedded zero and look up a shorter name.
  if (key.empty() || key.find('\0') != std::string::npos || key.find('=') != std::string::npos) return {};
  const char* value = std::getenv(key.c_str());
  if (!value) return {};
  return std::string(value, strnlen(value, kMaxString));
}

std::string ConfigDir() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && xdg[0] == '/') return std::string(xdg) + "/borvante";  // relative ones are invalid
  std::string home;
  // An empty HOME counts as unset and falls through to the password entry.
  if (const char* h = std::getenv("HOME"); h && *h) {
    home = h;
  } else if (const struct passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) {
    home = pw->pw_dir;
  }
  if (home.empty()) return {};
  if (home.size() > 1 && home.back() == '/') home.pop_back();
  return home + "/.config/borvante";
}

}  // namespace platform

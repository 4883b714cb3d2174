// SPDX-License-Identifier: MIT
#include "platform/process/runenv.h"

#include <pwd.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/text/ascii.h"

namespace platform {

namespace {

constexpr size_t kMaxString = 255;  // the length of a string of the run-time library
constexpr size_t kMaxEnvName = 31;

std::string ParentOf(const std::string& path) {
  size_t end = path.find_last_not_of('/');
  if (end == std::string::npos) return "/";
  size_t slash = path.find_last_of('/', end);
  if (slash == std::string::npos) return ".";
  size_t keep = path.find_last_not_of('/', slash);
  return keep == std::string::npos ? "/" : path.substr(0, keep + 1);
}

// Where a shell found the program `name`: the name itself when it has a directory, else
// the first entry of PATH that holds an executable file of that name; empty when none does.
std::string OnPath(const std::string& name) {
  if (name.empty() || name.find('/') != std::string::npos) return name;
  const char* path = std::getenv("PATH");
  std::string list = path ? path : "";
  for (size_t start = 0; start <= list.size();) {
    size_t end = list.find(':', start);
    if (end == std::string::npos) end = list.size();
    std::string dir = list.substr(start, end - start);
    if (dir.empty()) dir = ".";
    const std::string candidate = dir + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return {};
}

}  // namespace

int RunEnv::ParamCount() const { return static_cast<int>(args.size()); }

std::string RunEnv::ParamStr(int n) const {
  if (n < 1 || static_cast<size_t>(n) > args.size()) return {};
  return args[static_cast<size_t>(n) - 1].substr(0, kMaxString);
}

std::string RunEnv::DataDir() const {
  if (dataDir_ && dataDirFor_ == programPath) return *dataDir_;
  std::string program = programPath;
  bool fromKernel = false;
  if (program.find('/') == std::string::npos) {
    // A bare name (or none) tells no directory; ask the kernel for the running file,
    // else (no /proc) look for the name the program was started by, as the shell did.
    char buf[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    fromKernel = n > 0;
    program = fromKernel ? std::string(buf, static_cast<size_t>(n)) : OnPath(program.empty() ? invokedAs : program);
    if (program.empty()) return {};
  }
  if (!fromKernel) {
    if (char* real = ::realpath(program.c_str(), nullptr)) {
      program = real;  // follow a link to where the program and its data really are
      std::free(real);
    }
  }
  std::string prefix = ParentOf(ParentOf(program));
  if (prefix == "/") prefix.clear();
  dataDirFor_ = programPath;
  dataDir_ = prefix + "/share/borvante";
  return *dataDir_;
}

std::string EnvValue(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

std::string GetEnv(std::string_view name) {
  const std::string key = UpCase(name.substr(0, kMaxEnvName));
  if (key.empty() || key.find('\0') != std::string::npos || key.find('=') != std::string::npos) return {};
  const char* value = std::getenv(key.c_str());
  if (!value) return {};
  return std::string(value, strnlen(value, kMaxString));
}

namespace {

// The home directory: $HOME, else the password database's; empty when neither says.
std::string Home() {
  std::string home;
  if (const char* h = std::getenv("HOME"); h && *h) {
    home = h;
  } else if (const struct passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) {
    home = pw->pw_dir;
  }
  if (home.size() > 1 && home.back() == '/') home.pop_back();
  return home;
}

// An XDG base directory: the variable when it is an absolute path, else `fallback`
// under the home directory (empty without a home).
std::string XdgDir(const char* variable, const char* fallback) {
  const char* xdg = std::getenv(variable);
  if (xdg && xdg[0] == '/') return xdg;  // relative ones are invalid
  const std::string home = Home();
  return home.empty() ? std::string() : home + "/" + fallback;
}

std::string WithoutTrailingSlash(std::string dir) {
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

}  // namespace

std::string ConfigDir() {
  const std::string base = XdgDir("XDG_CONFIG_HOME", ".config");
  return base.empty() ? base : WithoutTrailingSlash(base) + "/borvante";
}

std::string UserDataDir() {
  const std::string base = XdgDir("XDG_DATA_HOME", ".local/share");
  return base.empty() ? base : WithoutTrailingSlash(base) + "/borvante";
}

namespace {

// The absolute entries of the list in `variable` (else `fallback`), each with borvante
// behind it, appended to `dirs`.
void AddListDirs(const char* variable, std::string_view fallback, std::vector<std::string>& dirs) {
  const char* list = std::getenv(variable);
  std::string_view rest = list && *list ? list : fallback;
  while (!rest.empty()) {
    const size_t colon = rest.find(':');
    const std::string_view entry = rest.substr(0, colon);
    if (!entry.empty() && entry[0] == '/') dirs.push_back(WithoutTrailingSlash(std::string(entry)) + "/borvante");
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
}

}  // namespace

std::vector<std::string> XdgConfigDirs() {
  std::vector<std::string> dirs;
  AddListDirs("XDG_CONFIG_DIRS", "/etc/xdg", dirs);
  return dirs;
}

std::vector<std::string> XdgFontDirs() {
  std::vector<std::string> dirs;
  if (std::string user = UserDataDir(); !user.empty()) dirs.push_back(user);
  AddListDirs("XDG_DATA_DIRS", "/usr/local/share:/usr/share", dirs);
  return dirs;
}

}  // namespace platform

// SPDX-License-Identifier: MIT
#include "tests/support/scratch_dir.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace testing_support {

namespace fs = std::filesystem;

// Makes and removes a scratch directory, and writes and reads whole files as raw bytes. Failing to
// create or write throws, failing to read gives nothing, and failing to remove is ignored.
TempDir::TempDir(std::string_view prefix, std::string_view fallbackBase) {
  const char* tmp = std::getenv("TMPDIR");
  const std::string base = tmp && *tmp ? std::string(tmp) : std::string(fallbackBase);
  std::string templ = base + "/" + std::string(prefix) + "-XXXXXX";
  // mkdtemp replaces the six X's in place, so templ holds the real path only after the call.
  if (!::mkdtemp(templ.data()))
    throw std::runtime_error("mkdtemp " + templ + ": " + std::strerror(errno));
  path_ = templ;
}

TempDir::~TempDir() {
  const char* keep = std::getenv("BORVANTE_KEEP_TMP");
  if (keep && *keep) {
    std::fprintf(stderr, "kept %s\n", path_.c_str());
    return;
  }
  // File errors land in ec instead of being thrown out of the destructor.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

void WriteFile(const std::string& path, std::string_view bytes) {
  const fs::path p(path);
  if (p.has_parent_path()) fs::create_directories(p.parent_path());
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffer, so a write that fails late still shows in the check below.
  f.close();
  if (!f) throw std::runtime_error("cannot write " + path);
}

std::optional<std::string> ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return std::nullopt;
  std::string data((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (f.bad()) return std::nullopt;
  return data;
}

}  // namespace testing_support

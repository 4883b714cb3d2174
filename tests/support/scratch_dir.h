// SPDX-License-Identifier: MIT
// Scratch directories and byte-exact files for the tests, the bench and the fuzz targets.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace testing_support {

// A fresh directory <base>/<prefix>-XXXXXX, base being TMPDIR or else `fallbackBase`.
// Removed with everything in it at the end, unless BORVANTE_KEEP_TMP is set and not
// empty (then its path is printed to stderr, to look at after a failure).
class TempDir {
 public:
  explicit TempDir(std::string_view prefix, std::string_view fallbackBase = "/tmp");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Creates missing parent directories; throws std::runtime_error on failure.
void WriteFile(const std::string& path, std::string_view bytes);
// Nothing if the file cannot be read.
std::optional<std::string> ReadFile(const std::string& path);

}  // namespace testing_support

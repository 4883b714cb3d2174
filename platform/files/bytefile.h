// SPDX-License-Identifier: MIT
// Files of bytes, read only: the font files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace platform {

class ByteFile {
 public:
  ByteFile() = default;
  ~ByteFile();
  ByteFile(const ByteFile&) = delete;
  ByteFile& operator=(const ByteFile&) = delete;

  // Opens the name, matched ignoring case; anything but a regular file counts as missing.
  bool Reset(std::string_view name);
  int32_t FileSize();                     // 0 when not open
  size_t BlockRead(void* dst, size_t n);  // bytes read, in file order
  bool Skip(size_t n);                    // moves on `n` bytes without reading them
  bool Close();

 private:
  int fd_ = -1;
};

}  // namespace platform

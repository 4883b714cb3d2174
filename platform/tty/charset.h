// SPDX-License-Identifier: MIT
// Input charset conversion: a terminal's bytes in the locale's character set, as UTF-8.
#pragma once

#include <iconv.h>

#include <string>
#include <string_view>

namespace platform {

// The character set's name says UTF-8 ("UTF-8", "utf8", any case).
bool IsUtf8(std::string_view codeset);

// Turns the bytes a terminal sends in `codeset` into UTF-8 for the key decoder. Owns its
// iconv descriptor: move-only, closed in the destructor.
class InputCharset {
 public:
  InputCharset() = default;  // bytes pass unchanged
  // A character set the decoder can take as it is, or one iconv does not know, passes
  // unchanged.
  explicit InputCharset(const std::string& codeset);
  ~InputCharset();
  InputCharset(InputCharset&& other) noexcept;
  InputCharset& operator=(InputCharset&& other) noexcept;
  InputCharset(const InputCharset&) = delete;
  InputCharset& operator=(const InputCharset&) = delete;

  bool Converts() const { return cd_ != kNone; }
  // The UTF-8 for `bytes`. A byte that is no character is dropped; the start of a
  // character whose rest is still to come is held for the next call.
  std::string Convert(std::string_view bytes);

 private:
  static inline const iconv_t kNone = reinterpret_cast<iconv_t>(-1);
  void Close();

  iconv_t cd_ = kNone;
  std::string pending_;  // an incomplete character
};

}  // namespace platform

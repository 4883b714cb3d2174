// SPDX-License-Identifier: MIT
// Input charset conversion through iconv, for terminals that do not speak UTF-8.
#include "platform/tty/charset.h"

#include <cerrno>
#include <utility>

#include "platform/text/ascii.h"

namespace platform {

namespace {

// Character sets whose bytes the decoder can take as they are: ASCII passes unchanged
// and anything above it is most likely the terminal speaking UTF-8 anyway.
bool PassesUnchanged(const std::string& codeset) {
  std::string c = LowCase(codeset);
  return c.empty() || IsUtf8(c) || c == "ansi_x3.4-1968" || c == "ascii" || c == "us-ascii" ||
         c == "posix";
}

// No character is longer than this in any character set: more held is garbage.
constexpr size_t kMaxPending = 16;

}  // namespace

bool IsUtf8(std::string_view codeset) {
  std::string c = LowCase(codeset);
  return c == "utf-8" || c == "utf8";
}

InputCharset::InputCharset(const std::string& codeset) {
  if (!PassesUnchanged(codeset)) cd_ = iconv_open("UTF-8", codeset.c_str());
}

InputCharset::~InputCharset() { Close(); }

InputCharset::InputCharset(InputCharset&& other) noexcept
    : cd_(std::exchange(other.cd_, kNone)), pending_(std::move(other.pending_)) {}

InputCharset& InputCharset::operator=(InputCharset&& other) noexcept {
  if (this != &other) {
    Close();
    cd_ = std::exchange(other.cd_, kNone);
    pending_ = std::move(other.pending_);
  }
  return *this;
}

void InputCharset::Close() {
  if (cd_ != kNone) iconv_close(cd_);
  cd_ = kNone;
  pending_.clear();
}

std::string InputCharset::Convert(std::string_view bytes) {
  if (!Converts()) return std::string(bytes);
  pending_.append(bytes);
  std::string out;
  char* in = pending_.data();
  size_t inLeft = pending_.size();
  while (inLeft > 0) {
    char buf[512];
    char* o = buf;
    size_t oLeft = sizeof buf;
    size_t r = iconv(cd_, &in, &inLeft, &o, &oLeft);
    out.append(buf, static_cast<size_t>(o - buf));
    if (r != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) continue;
    if (errno == EILSEQ) {  // no character: the byte is dropped
      ++in;
      --inLeft;
      continue;
    }
    break;  // EINVAL: the rest of a character is still to come
  }
  pending_.erase(0, pending_.size() - inLeft);
  if (pending_.size() > kMaxPending) pending_.clear();
  return out;
}

}  // namespace platform

// SPDX-License-Identifier: MIT
#include "program/msgcharset.h"

#include <iconv.h>

#include "platform/lang/codeset.h"
#include "platform/process/runenv.h"
#include "platform/text/ascii.h"
#include "platform/text/cp437.h"
#include "platform/tty/charset.h"
#include "program/rowbytes.h"

namespace borvante {

namespace {

bool IsCp437(std::string_view codeset) {
  std::string c;
  for (char ch : codeset)
    if (ch != '-' && ch != '_' && ch != ' ') c += ch;
  c = platform::LowCase(c);
  return c.empty() || c == "cp437" || c == "ibm437" || c == "437" || c == "cspc8codepage437";
}

// `utf8` in the charset `cd` converts to; empty when it has no such character.
std::string Through(iconv_t cd, std::string_view utf8) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);  // a fresh start for each character
  char out[32];
  char* in = const_cast<char*>(utf8.data());
  size_t inLeft = utf8.size(), outLeft = sizeof out;
  char* to = out;
  if (iconv(cd, &in, &inLeft, &to, &outLeft) == static_cast<size_t>(-1) || inLeft > 0) return {};
  if (iconv(cd, nullptr, nullptr, &to, &outLeft) == static_cast<size_t>(-1)) return {};  // a shift back
  return std::string(out, static_cast<size_t>(to - out));
}

}  // namespace

RowCharset::RowCharset(std::string_view codeset) {
  if (IsCp437(codeset)) return;
  if (platform::IsUtf8(codeset)) {
    kind_ = Kind::kUtf8;
    return;
  }
  kind_ = Kind::kOther;
  const iconv_t cd = iconv_open(std::string(codeset).c_str(), "UTF-8");
  for (int c = 0; c < 256; ++c) {
    const auto code = static_cast<uint8_t>(c);
    // A charset iconv does not know gets ASCII, which nearly every charset has.
    if (cd != reinterpret_cast<iconv_t>(-1)) bytes_[code] = Through(cd, platform::Cp437Utf8(code));
    if (bytes_[code].empty()) bytes_[code] = std::string(1, platform::Cp437Ascii(code));
  }
  if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
}

RowCharset RowCharset::ForEditor(bool utf8) {
  if (BytesFor(RowPlace::kMessage, utf8) == RowBytes::kUtf8) return RowCharset("UTF-8");
  const std::string forced = platform::EnvValue(kCharsetVariable);  // empty counts as unset
  return RowCharset(forced.empty() ? LocaleCodesetName() : forced);
}

std::string RowCharset::Convert(std::string_view cp437) const {
  switch (kind_) {
    case Kind::kCp437:
      return std::string(cp437);
    case Kind::kUtf8:
      return platform::Cp437ToUtf8(cp437);
    case Kind::kOther:
      break;
  }
  std::string out;
  for (char c : cp437) out += bytes_[static_cast<uint8_t>(c)];
  return out;
}

}  // namespace borvante

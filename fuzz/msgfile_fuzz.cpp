// SPDX-License-Identifier: MIT
// The message rewrite on any message and banner file, fed in pieces. What comes out is
// the message with the banner lines put in before its first closing line and nothing else
// changed: the output minus the inserted lines is the input, but for the line end a last
// unended line gets; without a closing line nothing goes in; the bytes from the first
// Ctrl-Z on stay. The banner file's lines end at CR and its text at its first Ctrl-Z; each
// goes in as it is, with the message's line end.
//
// Input: two bytes for the length of the banner file, the banner file, then the message.
// The size of the pieces comes from the input's length.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "program/msgfile.h"

namespace {

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// The message's line end, told from its first ended line; CR LF when it has none.
std::string LineEnd(std::string_view text) {
  const size_t i = text.find_first_of("\r\n");
  if (i == std::string_view::npos) return "\r\n";
  if (text[i] == '\n') return "\n";
  return i + 1 < text.size() && text[i + 1] == '\n' ? "\r\n" : "\r";
}

// Where the first closing line starts; npos when there is none. Lines start at the
// beginning and after each LF, and after a CR that no LF follows.
size_t FirstClosingLine(std::string_view text) {
  for (size_t p = 0; p < text.size(); ++p) {
    const bool lineStart =
        p == 0 || text[p - 1] == '\n' || (text[p - 1] == '\r' && text[p] != '\n');
    if (!lineStart) continue;
    const std::string_view head = text.substr(p, 3);
    if (head == "---" || head == "..." || head == "-+-" || head == " * ") return p;
  }
  return std::string_view::npos;
}

// The banner file's lines: each ends at a CR, which an LF may follow; the text ends at
// its first Ctrl-Z.
std::vector<std::string> BannerFileLines(std::string_view file) {
  std::vector<std::string> lines;
  std::string line;
  bool started = false;
  for (size_t i = 0; i < file.size() && file[i] != '\x1A'; ++i) {
    if (file[i] == '\r') {
      lines.push_back(line);
      line.clear();
      started = false;
      if (i + 1 < file.size() && file[i + 1] == '\n') ++i;
    } else {
      line += file[i];
      started = true;
    }
  }
  if (started) lines.push_back(line);
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  size_t bannerSize = data[0] | size_t{data[1]} << 8;
  const std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);
  if (bannerSize > rest.size()) bannerSize = rest.size();
  const std::string_view banners = rest.substr(0, bannerSize);
  const std::string_view message = rest.substr(bannerSize);

  const size_t chunk = 1 + size % 13;
  const std::string out = borvante::InsertBanners(message, banners, chunk);
  FUZZ_CHECK(out == borvante::InsertBanners(message, banners));  // the pieces make no difference

  const size_t eof = message.find('\x1A');
  const std::string_view text = message.substr(0, eof);
  const std::string_view tail = eof == std::string_view::npos ? "" : message.substr(eof);
  FUZZ_CHECK(out.size() >= tail.size());
  FUZZ_CHECK(std::string_view(out).substr(out.size() - tail.size()) == tail);
  const std::string_view body = std::string_view(out).substr(0, out.size() - tail.size());

  const std::string end = LineEnd(text);
  const std::string added = !text.empty() && !IsLineEnd(text.back()) ? end : "";

  const size_t at = FirstClosingLine(text);
  std::string inserted;
  for (const std::string& line : BannerFileLines(banners)) inserted += line + end;

  std::string expected;
  if (at == std::string_view::npos) {
    expected = std::string(text) + added;
  } else {
    expected = std::string(text.substr(0, at)) + inserted + std::string(text.substr(at)) + added;
  }
  FUZZ_CHECK(body == expected);
  return 0;
}

// The message rewrite on any message and banner file. What comes out is the message with
// the banner lines put in before its first closing line and nothing else changed: the
// output minus the inserted lines is the input, but for the line end a last unended line
// gets; without a closing line nothing goes in; the bytes from the first Ctrl-Z on stay.
//
// Input: two bytes for the length of the banner file, the banner file, then the message.
#include <cstdint>
#include <string>
#include <string_view>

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  size_t bannerSize = data[0] | size_t{data[1]} << 8;
  const std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);
  if (bannerSize > rest.size()) bannerSize = rest.size();
  const std::string_view banners = rest.substr(0, bannerSize);
  const std::string_view message = rest.substr(bannerSize);

  const std::string out = borvante::InsertBanners(message, banners);

  const size_t eof = message.find('\x1A');
  const std::string_view text = message.substr(0, eof);
  const std::string_view tail = eof == std::string_view::npos ? "" : message.substr(eof);
  FUZZ_CHECK(out.size() >= tail.size());
  FUZZ_CHECK(std::string_view(out).substr(out.size() - tail.size()) == tail);
  const std::string_view body = std::string_view(out).substr(0, out.size() - tail.size());

  const std::string end = LineEnd(text);
  const std::string added = !text.empty() && !IsLineEnd(text.back()) ? end : "";

  // The banner file's lines (CR LF ended; a last one may lack it) with the message's end.
  std::string inserted;
  for (size_t pos = 0; pos < banners.size();) {
    const size_t crlf = banners.find("\r\n", pos);
    const size_t stop = crlf == std::string_view::npos ? banners.size() : crlf;
    inserted.append(banners.substr(pos, stop - pos));
    inserted += end;
    pos = crlf == std::string_view::npos ? banners.size() : crlf + 2;
  }

  const size_t at = FirstClosingLine(text);
  std::string expected;
  if (at == std::string_view::npos) {
    expected = std::string(text) + added;
  } else {
    expected = std::string(text.substr(0, at)) + inserted + std::string(text.substr(at)) + added;
  }
  FUZZ_CHECK(body == expected);
  return 0;
}

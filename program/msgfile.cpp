#include "program/msgfile.h"

namespace borvante {

std::vector<MsgLine> ScanLines(std::string_view text) {
  std::vector<MsgLine> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '\r' && c != '\n') continue;
    size_t end = (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
    lines.push_back({start, i - start, end});
    i += end - 1;
    start = i + 1;
  }
  if (start < text.size()) lines.push_back({start, text.size() - start, 0});
  return lines;
}

bool IsMarkerLine(std::string_view line) {
  if (line.size() < 3) return false;
  const std::string_view head = line.substr(0, 3);
  return head == "---" || head == "..." || head == "-+-" || head == " * ";
}

std::string_view LineEndOf(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') return "\n";
    if (text[i] == '\r') return (i + 1 < text.size() && text[i + 1] == '\n') ? "\r\n" : "\r";
  }
  return "\r\n";
}

std::string InsertBanners(std::string_view message, std::string_view banners) {
  const size_t eof = message.find('\x1A');
  const std::string_view text = message.substr(0, eof);
  const std::string_view rest = eof == std::string_view::npos ? std::string_view{} : message.substr(eof);
  const std::string_view lineEnd = LineEndOf(text);

  std::string out;
  out.reserve(message.size() + banners.size() + 16);
  bool inserted = false;
  for (const MsgLine& l : ScanLines(text)) {
    const std::string_view line = text.substr(l.start, l.length);
    if (!inserted && IsMarkerLine(line)) {
      inserted = true;
      // The banner file's lines end in CR LF; they take the message's line end instead.
      for (size_t pos = 0; pos < banners.size();) {
        size_t crlf = banners.find("\r\n", pos);
        size_t len = (crlf == std::string_view::npos ? banners.size() : crlf) - pos;
        out.append(banners.substr(pos, len));
        out.append(lineEnd);
        pos += len + (crlf == std::string_view::npos ? 0 : 2);
      }
    }
    out.append(text.substr(l.start, l.length + l.endSize));
    if (l.endSize == 0) out.append(lineEnd);
  }
  out.append(rest);
  return out;
}

}  // namespace borvante

#include "program/msgfile.h"

#include <cstdint>
#include <cstring>

namespace borvante {

namespace {

constexpr char kCtrlZ = '\x1A';
constexpr size_t kQuoteReach = 10;  // a '>' this near the start makes a line a quote
constexpr size_t kOutBuffer = 65536;

// The next CR, LF or Ctrl-Z at or after `from`; `s.size()` when there is none. Eight
// bytes without a control character, as nearly all text is, are passed over at once.
size_t NextSpecial(std::string_view s, size_t from) {
  constexpr uint64_t kOnes = 0x0101010101010101ULL, kHighs = 0x8080808080808080ULL;
  const char* p = s.data();
  const size_t n = s.size();
  size_t i = from;
  while (i < n) {
    if (n - i >= 8) {
      uint64_t w;
      std::memcpy(&w, p + i, sizeof w);
      if (((w - kOnes * 0x20) & ~w & kHighs) == 0) {  // no byte below 0x20 among them
        i += 8;
        continue;
      }
    }
    const char c = p[i];
    if (c == '\r' || c == '\n' || c == kCtrlZ) return i;
    ++i;
  }
  return n;
}

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

}  // namespace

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
  LineEndScan scan;
  scan.Feed(text);
  return scan.Result();
}

bool LineEndScan::Feed(std::string_view bytes) {
  for (size_t i = 0; !known_ && i < bytes.size();) {
    if (afterCr_) {
      end_ = bytes[i] == '\n' ? "\r\n" : "\r";
      known_ = true;
      break;
    }
    i = NextSpecial(bytes, i);
    if (i == bytes.size()) break;
    const char c = bytes[i++];
    if (c == '\r') {
      afterCr_ = true;
    } else {
      end_ = c == '\n' ? "\n" : "\r\n";  // a Ctrl-Z ends the text before any line end
      known_ = true;
    }
  }
  return known_;
}

std::string_view LineEndScan::Result() const { return !known_ && afterCr_ ? "\r" : end_; }

std::vector<std::string> BannerLines(std::string_view file) {
  const std::string_view text = file.substr(0, file.find(kCtrlZ));
  std::vector<std::string> lines;
  for (size_t pos = 0; pos < text.size();) {
    const size_t cr = text.find('\r', pos);
    if (cr == std::string_view::npos) {
      lines.emplace_back(text.substr(pos));
      break;
    }
    lines.emplace_back(text.substr(pos, cr - pos));
    pos = cr + 1;
    if (pos < text.size() && text[pos] == '\n') ++pos;
  }
  return lines;
}

MessageRewrite::MessageRewrite(std::vector<std::string> banners, std::string lineEnd, Sink out)
    : banners_(std::move(banners)), lineEnd_(std::move(lineEnd)), out_(std::move(out)) {
  buffer_.reserve(kOutBuffer);
}

bool MessageRewrite::Flush() {
  if (ok_ && !buffer_.empty()) ok_ = out_(buffer_);
  buffer_.clear();
  return ok_;
}

void MessageRewrite::Put(std::string_view bytes) {
  if (buffer_.size() + bytes.size() > kOutBuffer) {
    Flush();
    if (bytes.size() >= kOutBuffer) {  // a big piece goes straight on
      if (ok_) ok_ = out_(bytes);
      return;
    }
  }
  buffer_.append(bytes);
}

bool MessageRewrite::Feed(std::string_view s) {
  while (!s.empty() && ok_) {
    if (phase_ == Phase::kTail) {
      Put(s);
      break;
    }
    if (phase_ == Phase::kAfter) {
      const size_t z = s.find(kCtrlZ);
      const std::string_view text = s.substr(0, z);
      Put(text);
      if (!text.empty()) lastByte_ = text.back();
      if (z == std::string_view::npos) break;
      TextEnds();
      s.remove_prefix(z);
      continue;
    }
    if (afterCr_) {
      afterCr_ = false;
      if (s.front() == '\n') {
        Put("\n");
        s.remove_prefix(1);
        continue;
      }
    }
    const size_t j = NextSpecial(s, 0);
    Content(s.substr(0, j));
    s.remove_prefix(j);
    if (phase_ != Phase::kText || s.empty()) continue;  // behind a closing line's start
    if (s.front() == kCtrlZ) {
      TextEnds();
      continue;
    }
    EndLine();
    if (s.front() == '\n') {
      Put("\n");
      s.remove_prefix(1);
    } else if (s.size() == 1) {
      Put("\r");
      afterCr_ = true;  // the LF that may follow comes with the next piece
      s.remove_prefix(1);
    } else {
      const bool crlf = s[1] == '\n';
      Put(crlf ? "\r\n" : "\r");
      s.remove_prefix(crlf ? 2 : 1);
    }
  }
  return ok_;
}

void MessageRewrite::Content(std::string_view bytes) {
  if (bytes.empty()) return;
  for (size_t k = 0; k < bytes.size() && length_ + k < kQuoteReach; ++k)
    if (bytes[k] == '>') quote_ = true;
  if (blank_ && bytes.find_first_not_of(' ') != std::string_view::npos) blank_ = false;
  if (bytes.size() >= 2) {
    last_[0] = bytes[bytes.size() - 2];
  } else {
    last_[0] = last_[1];
  }
  last_[1] = bytes.back();
  length_ += bytes.size();

  if (head_.size() >= 3) {  // known to be no closing line
    Put(bytes);
    return;
  }
  // The first three bytes wait until they tell whether the banners go before this line.
  const size_t take = std::min(3 - head_.size(), bytes.size());
  head_.append(bytes.substr(0, take));
  if (head_.size() < 3) return;
  if (IsMarkerLine(head_)) {
    PutBanners();
    phase_ = Phase::kAfter;
  }
  Put(head_);
  Put(bytes.substr(take));
  lastByte_ = bytes.back();
}

void MessageRewrite::EndLine() {
  if (head_.size() < 3) Put(head_);  // too short for a closing line
  const bool kludge = length_ > 0 && head_[0] == '\x01';
  if (!blank_ && !quote_ && !kludge && length_ >= 2 && std::string_view(last_, 2) == kHardLineMark)
    marked_ = true;
  head_.clear();
  length_ = 0;
  blank_ = true;
  quote_ = false;
  last_[0] = last_[1] = 0;
}

void MessageRewrite::TextEnds() {
  if (phase_ == Phase::kText && length_ > 0) {
    if (head_.size() < 3) Put(head_);
    Put(lineEnd_);
  } else if (phase_ == Phase::kAfter && !IsLineEnd(lastByte_)) {
    Put(lineEnd_);
  }
  afterCr_ = false;
  phase_ = Phase::kTail;
}

void MessageRewrite::PutBanners() {
  for (const std::string& line : banners_) {
    Put(line);
    if (marked_) Put(kHardLineMark);
    Put(lineEnd_);
  }
}

bool MessageRewrite::Finish() {
  if (phase_ != Phase::kTail) TextEnds();
  return Flush();
}

std::string InsertBanners(std::string_view message, std::string_view banners, size_t chunk) {
  if (chunk == 0) chunk = 1;
  LineEndScan scan;
  for (size_t pos = 0; pos < message.size() && !scan.Feed(message.substr(pos, chunk)); pos += chunk) {
  }
  std::string out;
  MessageRewrite rewrite(BannerLines(banners), std::string(scan.Result()), [&out](std::string_view b) {
    out.append(b);
    return true;
  });
  for (size_t pos = 0; pos < message.size(); pos += chunk) rewrite.Feed(message.substr(pos, chunk));
  rewrite.Finish();
  return out;
}

}  // namespace borvante

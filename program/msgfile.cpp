// SPDX-License-Identifier: MIT
#include "program/msgfile.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace borvante {

namespace {

constexpr char kCtrlZ = '\x1A';
constexpr size_t kHeadSize = 3;  // the bytes that tell a closing line

// The CRs, LFs and Ctrl-Zs of a piece of text, each kind looked for with memchr only
// when the search has passed the last one found: per line that is one memchr call, as
// quick as the library's, for a text of one kind of line end.
class Specials {
 public:
  explicit Specials(std::string_view s) : s_(s) {}
  // The first of them at or after `from`; the text's size when there is none.
  size_t Next(size_t from) { return std::min({lf_.From(s_, from), cr_.From(s_, from), z_.From(s_, from)}); }

 private:
  struct Kind {
    char c;
    size_t at = 0;
    bool searched = false;
    size_t From(std::string_view s, size_t from) {
      if (searched && at >= from) return at;
      const void* hit = from < s.size() ? std::memchr(s.data() + from, c, s.size() - from) : nullptr;
      at = hit ? static_cast<size_t>(static_cast<const char*>(hit) - s.data()) : s.size();
      searched = true;
      return at;
    }
  };
  std::string_view s_;
  Kind lf_{'\n'}, cr_{'\r'}, z_{kCtrlZ};
};

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

}  // namespace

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
  Specials specials(bytes);
  for (size_t i = 0; !known_ && i < bytes.size();) {
    if (afterCr_) {
      end_ = bytes[i] == '\n' ? "\r\n" : "\r";
      known_ = true;
      break;
    }
    i = specials.Next(i);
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

std::vector<std::string> CrLines(std::string_view text) {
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

std::vector<std::string> BannerLines(std::string_view file) { return CrLines(file.substr(0, file.find(kCtrlZ))); }

MessageRewrite::MessageRewrite(std::vector<std::string> banners, std::string lineEnd, Out out)
    : banners_(std::move(banners)), lineEnd_(std::move(lineEnd)), out_(std::move(out)) {}

void MessageRewrite::Copy(uint64_t upTo) {
  if (ok_ && upTo > copied_) ok_ = out_.copy(copied_, upTo - copied_);
  copied_ = upTo;
}

void MessageRewrite::Write(std::string_view bytes) {
  if (ok_ && !bytes.empty()) ok_ = out_.write(bytes);
}

bool MessageRewrite::Feed(std::string_view s) {
  const uint64_t base = fed_;
  fed_ += s.size();
  Specials specials(s);
  size_t i = 0;
  while (i < s.size() && ok_ && phase_ == Phase::kText) {
    if (afterCr_) {
      afterCr_ = false;
      if (s[i] == '\n') {  // the LF of a CR LF that the last piece cut in two
        lineStart_ = base + ++i;
        continue;
      }
    }
    const size_t j = specials.Next(i);
    Content(s.substr(i, j - i));
    i = j;
    if (phase_ != Phase::kText || i == s.size()) break;  // behind a closing line's start
    if (s[i] == kCtrlZ) {
      TextEnds(base + i);
      break;
    }
    if (s[i] == '\n' || i + 1 == s.size()) {
      afterCr_ = s[i] == '\r';  // the LF that may follow comes with the next piece
      ++i;
    } else {
      i += s[i + 1] == '\n' ? 2 : 1;
    }
    EndLine(base + i);
  }
  if (phase_ == Phase::kAfter && i < s.size()) {
    const void* z = std::memchr(s.data() + i, kCtrlZ, s.size() - i);
    const size_t end = z ? static_cast<size_t>(static_cast<const char*>(z) - s.data()) : s.size();
    if (end > i) lastByte_ = s[end - 1];
    if (z) TextEnds(base + end);
  }
  return ok_;
}

// The line's first three bytes tell whether it is the first closing line, before which
// the banners go.
void MessageRewrite::Content(std::string_view bytes) {
  if (bytes.empty()) return;
  const bool decided = head_.size() >= kHeadSize;
  if (!decided) head_.append(bytes.substr(0, kHeadSize - head_.size()));
  length_ += bytes.size();
  if (decided || head_.size() < kHeadSize || !IsMarkerLine(head_)) return;
  Copy(lineStart_);
  PutBanners();
  inserted_ = true;
  phase_ = Phase::kAfter;
  lastByte_ = bytes.back();
}

void MessageRewrite::EndLine(uint64_t next) {
  head_.clear();
  length_ = 0;
  lineStart_ = next;
}

void MessageRewrite::TextEnds(uint64_t at) {
  Copy(at);
  if ((phase_ == Phase::kText && length_ > 0) || (phase_ == Phase::kAfter && !IsLineEnd(lastByte_)))
    Write(lineEnd_);
  afterCr_ = false;
  phase_ = Phase::kTail;
}

void MessageRewrite::PutBanners() {
  for (const std::string& line : banners_) {
    Write(line);
    Write(lineEnd_);
  }
}

bool MessageRewrite::Finish() {
  if (phase_ != Phase::kTail) TextEnds(fed_);
  if (ok_) ok_ = out_.copy(copied_, kToEnd);
  return ok_;
}

std::string InsertBanners(std::string_view message, std::string_view banners, size_t chunk) {
  if (chunk == 0) chunk = 1;
  LineEndScan scan;
  for (size_t pos = 0; pos < message.size() && !scan.Feed(message.substr(pos, chunk)); pos += chunk) {
  }
  std::string out;
  MessageRewrite::Out sink{[&](uint64_t offset, uint64_t length) {
                             out.append(message.substr(offset, length));
                             return true;
                           },
                           [&](std::string_view bytes) {
                             out.append(bytes);
                             return true;
                           }};
  MessageRewrite rewrite(BannerLines(banners), std::string(scan.Result()), std::move(sink));
  for (size_t pos = 0; pos < message.size(); pos += chunk) rewrite.Feed(message.substr(pos, chunk));
  rewrite.Finish();
  return out;
}

}  // namespace borvante

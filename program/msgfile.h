// SPDX-License-Identifier: MIT
// The mail message's text: its lines, their ends, and the banners put before its first
// closing line. Byte for byte: whatever is not inserted stays as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace borvante {

// The first three characters of a closing line: tear line, tagline, "-+-" or origin.
bool IsMarkerLine(std::string_view line);

// The message's own line end: that of its first ended line; CR LF when it has none. The
// text is taken up to its first Ctrl-Z.
std::string_view LineEndOf(std::string_view text);

// The same, told from the message's first bytes as they come: fed until it knows.
class LineEndScan {
 public:
  // Takes the next bytes; true once the line end is known.
  bool Feed(std::string_view bytes);
  // The line end; at the message's end, whatever is known by then.
  std::string_view Result() const;

 private:
  bool known_ = false;
  bool afterCr_ = false;  // the last byte was a CR that ended the first line
  std::string_view end_ = "\r\n";
};

// The lines of `text` as a text file's are read: a line ends at CR, and an LF right after
// it belongs to the line end.
std::vector<std::string> CrLines(std::string_view text);

// The lines of the banner file as a text file is read: CrLines up to its first Ctrl-Z.
std::vector<std::string> BannerLines(std::string_view file);

// The message rewritten as it streams by: fed its bytes in pieces of any size, it tells
// `out` what the new message is, in order: runs of the message's own bytes (by offset,
// so they can be copied without passing through here) and bytes of its own. The banner
// lines, each with the message's line end, go before the first closing line. The text
// ends at its first Ctrl-Z; what follows is carried over unchanged, unread. A last line
// without a line end gets the message's one. Without a closing line nothing is inserted.
class MessageRewrite {
 public:
  static constexpr uint64_t kToEnd = UINT64_MAX;  // a run through the message's end
  struct Out {
    // `length` bytes of the message from `offset` (kToEnd: all that follows it).
    std::function<bool(uint64_t offset, uint64_t length)> copy;
    std::function<bool(std::string_view bytes)> write;  // bytes of the rewrite's own
  };  // each false when the output failed

  MessageRewrite(std::vector<std::string> banners, std::string lineEnd, Out out);

  // The next bytes of the message; false once the output failed.
  bool Feed(std::string_view bytes);
  // The message's end, or as far as it needs reading: the rest of the new message.
  bool Finish();
  // Past the text's Ctrl-Z: nothing more needs feeding.
  bool PastText() const { return phase_ == Phase::kTail; }
  // The banners went in: the message has a closing line.
  bool Inserted() const { return inserted_; }

 private:
  enum class Phase {
    kText,   // before the first closing line: every line looked at
    kAfter,  // behind the banners: only the Ctrl-Z and the last byte matter
    kTail,   // behind the Ctrl-Z
  };
  void Copy(uint64_t upTo);              // the message's bytes up to `upTo`, not yet out
  void Write(std::string_view bytes);
  void Content(std::string_view bytes);  // bytes of the current line, no line end among them
  void EndLine(uint64_t next);           // the current line ends; the next starts at `next`
  void TextEnds(uint64_t at);            // the Ctrl-Z at `at`, or the end of the message
  void PutBanners();

  std::vector<std::string> banners_;
  std::string lineEnd_;
  Out out_;
  bool ok_ = true;
  bool inserted_ = false;
  Phase phase_ = Phase::kText;
  uint64_t fed_ = 0;     // the message's bytes fed so far
  uint64_t copied_ = 0;  // the new message has the message's bytes up to here
  bool afterCr_ = false;  // a CR ended the last line; an LF next belongs to it
  // The current line (in kText): where it starts, its first bytes (which tell whether it
  // is a closing line) and its length.
  uint64_t lineStart_ = 0;
  std::string head_;
  uint64_t length_ = 0;
  char lastByte_ = '\n';  // in kAfter: the text's last byte so far
};

// The whole message rewritten, fed in pieces of `chunk` bytes; the banners as the banner
// file holds them.
std::string InsertBanners(std::string_view message, std::string_view banners, size_t chunk = 65536);

}  // namespace borvante

// The mail message's text: its lines, their ends, and the banners put before its first
// closing line. Byte for byte: whatever is not inserted stays as it was.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace borvante {

struct MsgLine {
  size_t start = 0;    // offset of the line's first byte
  size_t length = 0;   // bytes before its end
  size_t endSize = 0;  // 0 (the last line, unended), 1 (CR or LF) or 2 (CR LF)
};

// The lines of a text whose lines end in CR LF, CR or a lone LF.
std::vector<MsgLine> ScanLines(std::string_view text);

// The first three characters of a closing line: tear line, tagline, "-+-" or origin.
bool IsMarkerLine(std::string_view line);

// The mark a mail editor puts right before the end of every line it ended itself (its
// "hard" lines); every other line it joins to the next when it reads the file back.
inline constexpr std::string_view kHardLineMark = "<<";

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

// The lines of the banner file as a text file is read: a line ends at CR (an LF right
// after it belongs to the line end) and the file at its first Ctrl-Z.
std::vector<std::string> BannerLines(std::string_view file);

// The message rewritten as it streams by: fed its bytes in pieces of any size, it hands
// the new message's bytes to `out` in order. The banner lines, each with the message's
// line end, go before the first closing line; when the lines before it carry the hard
// line mark, each banner line carries it too. The text ends at its first Ctrl-Z; what
// follows is handed on unchanged. A last line without a line end gets the message's one.
// Without a closing line nothing is inserted.
class MessageRewrite {
 public:
  using Sink = std::function<bool(std::string_view)>;  // false: the output failed
  MessageRewrite(std::vector<std::string> banners, std::string lineEnd, Sink out);

  // The next bytes of the message; false once the output failed.
  bool Feed(std::string_view bytes);
  // The message's end: the line end a last line lacks.
  bool Finish();
  // Past the text's Ctrl-Z: the rest only needs handing on as it is.
  bool PastText() const { return phase_ == Phase::kTail; }
  bool Inserted() const { return phase_ != Phase::kText; }
  // Hands on what waits in the buffer; false once the output failed.
  bool Flush();

 private:
  enum class Phase {
    kText,   // before the first closing line: every line looked at
    kAfter,  // behind the banners: only the Ctrl-Z and the last byte matter
    kTail,   // behind the Ctrl-Z
  };
  void Put(std::string_view bytes);      // to the output, through the buffer
  void Content(std::string_view bytes);  // bytes of the current line, no line end among them
  void EndLine();                        // the current line's end is reached
  void TextEnds();                       // the Ctrl-Z or the end of the message
  void PutBanners();

  std::vector<std::string> banners_;
  std::string lineEnd_;
  Sink out_;
  std::string buffer_;
  bool ok_ = true;
  Phase phase_ = Phase::kText;
  bool marked_ = false;  // a line before the closing one carries the hard line mark
  bool afterCr_ = false;  // a CR ended the last line; an LF next belongs to it
  // The current line (in kText): its first bytes (written once they tell whether it is a
  // closing line), its length, and what it shows to the search for the hard line mark.
  std::string head_;
  size_t length_ = 0;
  bool blank_ = true;  // spaces only, so far
  bool quote_ = false;  // a '>' among its first characters
  char last_[2] = {0, 0};
  char lastByte_ = '\n';  // in kAfter: the last byte handed on
};

// The whole message rewritten, fed in pieces of `chunk` bytes; the banners as the banner
// file holds them.
std::string InsertBanners(std::string_view message, std::string_view banners, size_t chunk = 65536);

}  // namespace borvante

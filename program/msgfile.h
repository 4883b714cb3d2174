// The mail message's text: its lines, their ends, and the banners put before its first
// closing line. Byte for byte: whatever is not inserted stays as it was.
#pragma once

#include <cstddef>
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

// The message's own line end: that of its first ended line; CR LF when it has none.
std::string_view LineEndOf(std::string_view text);

// The message with the banner lines (ended by CR LF, as the banner file holds them) put
// before its first closing line, each with the message's line end. The message's text
// ends at its first Ctrl-Z; what follows is carried over unchanged. A last line without
// a line end gets the message's one. Without a closing line nothing is inserted.
std::string InsertBanners(std::string_view message, std::string_view banners);

}  // namespace borvante

// SPDX-License-Identifier: MIT
// borvante-banner's streaming against the whole text: a text fed in parts of any size is
// decoded and cut into the same pieces as when it is taken at once, and a text that is
// never cut (-w 0), drawn a row at a time in parts, gives the bytes of its whole banner
// drawn, cropped, halved and trimmed.
// Input: a byte of options, a byte for the piece size, a font of 3 rows, then the text;
// the part sizes come from the text's own bytes.
#include <fuzzer/FuzzedDataProvider.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "tools/banner/encode.h"
#include "tools/banner/lettering.h"
#include "tools/banner/longline.h"
#include "tools/banner/sink.h"
#include "tools/banner/text.h"

namespace {

using namespace bannertool;

// What the sink wrote to a file in memory.
std::string Written(int fd) {
  std::string out;
  char buf[4096];
  ::lseek(fd, 0, SEEK_SET);
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const uint8_t flags = in.ConsumeIntegral<uint8_t>();
  const size_t maxChars = in.ConsumeIntegralInRange<size_t>(1, 20);
  borvante::FontFile font;
  font.rows = 3;
  font.glyphs = in.ConsumeBytes<uint8_t>(256 * 3);
  font.glyphs.resize(256 * 3, 0);
  const std::string text = in.ConsumeBytesAsString(in.remaining_bytes());

  // The text in parts, each as long as its own first byte says (1 to 8).
  Wrapper wrapper(maxChars);
  std::vector<std::string> pieces;
  std::string piece, pending, codes;
  for (size_t at = 0; at < text.size();) {
    const size_t part = 1 + static_cast<uint8_t>(text[at]) % 8;
    pending += text.substr(at, part);
    at += part;
    codes.clear();
    pending.erase(0, AppendTextCodes(pending, at >= text.size(), codes));
    wrapper.Add(codes);
    while (wrapper.NextPiece(piece)) pieces.push_back(piece);
  }
  FUZZ_CHECK(pending.empty());
  if (wrapper.LastPiece(piece)) pieces.push_back(piece);
  const std::string whole = TextCodes(text);
  FUZZ_CHECK(pieces == WrapText(whole, maxChars));
  for (const std::string& p : pieces) FUZZ_CHECK(p.size() <= maxChars);

  Shape shape;
  shape.half = (flags & 1) != 0;
  shape.shadow = !shape.half && (flags & 2) != 0;
  shape.crop = (flags & 4) != 0;
  const Palette palette = shape.half ? HalfPalette({false, true}) : DrawnPalette({'.', '+', '#'}, {true, false});
  Lettering banner;
  Draw(font, whole, shape.shadow, banner);
  if (shape.crop) CropRows(banner);
  if (shape.half) HalveRows(banner);
  if (shape.crop) TrimRows(banner);
  std::string expected;
  Encode(banner, palette, expected);

  const int fd = ::memfd_create("banner", 0);
  FUZZ_CHECK(fd >= 0);
  Sink sink(fd);
  FUZZ_CHECK(DrawLongLine(font, whole, shape, palette, sink) && sink.Flush());
  FUZZ_CHECK(Written(fd) == expected);
  ::close(fd);
  return 0;
}

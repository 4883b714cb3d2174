// SPDX-License-Identifier: MIT
// RECUADRO: the text box drawn, and edited key by key straight in the video buffer.
#include "modules/recuadro.h"

#include "modules/paracaja.h"
#include "platform/process/machine.h"

namespace recuadro {

// Draws an input box and lets one text be edited in it. Init paints the frame and the empty inside
// through the console; Edit then repaints the text before each key by writing characters straight
// into the video segment held here, so StartUp has to choose it first. Offset is the cursor's
// position in the text and OffsetBase the position shown in the box's top-left cell. The keys
// change the text and these two positions, and the next repaint shows the result.
uint16_t SegMenVid = 0;

namespace {

#include "modules/curson.inc"
#include "modules/getkey.inc"

// True on a monochrome display: the equipment word's initial video mode is 80 x 25 mono.
bool MONOCROMO() { return (platform::BiosEquipment(platform::M().screen) & 0x30) == 0x30; }

// The character byte of cell (X, Y) on page 0; its attribute is left alone.
void FastChar(uint8_t X, uint8_t Y, uint8_t C) {
  // A cell takes two bytes, character then attribute, and coordinates start at 1: (1, 1) is at 0,
  // (2, 1) at 2 and (1, 2) at 160.
  auto offset = static_cast<uint16_t>(((Y - 1) * 80 + X - 1) * 2);
  platform::PokeVideo(platform::M().screen, SegMenVid, offset, C);
}

}  // namespace

bool INN(uint16_t K, LIST L) {
  bool found = false;
  for (uint16_t entry : L) found = found || entry == K;
  return found;
}

void TextBox::Init(std::string_view Tit, uint16_t Size, uint8_t XX0, uint8_t YY0, uint8_t XXf,
                   uint8_t YYf, uint8_t AttrM, uint8_t AttrT, bool Borde) {
  platform::Console& crt = platform::M().crt;
  // This takes a new block without freeing an earlier one, so a box used again needs Release
  // before its next Init.
  Texto.Init(Size);
  X0 = XX0;
  Y0 = YY0;
  xf = XXf;
  yf = YYf;
  Title = std::string(Tit.substr(0, 255));
  // The frame's two sides are left out: X0 = 10 and xf = 30 leave 19 columns inside.
  ancho = static_cast<uint8_t>(xf - X0 - 1);
  alto = static_cast<uint8_t>(yf - Y0 - 1);
  AttrTexto = AttrT;
  AttrMarco = AttrM;
  crt.TextAttr = AttrMarco;
  // The full window makes the coordinates that follow absolute.
  crt.Window(1, 1, 80, 25);
  if (Borde) {
    paracaja::HacerCaja(X0, Y0, static_cast<int16_t>(xf - X0 + 1), static_cast<int16_t>(yf - Y0 + 1),
                        paracaja::CaracGraf);
  }
  // ClrScr clears only the current window, in the current attribute; narrowing it to the inside
  // spares the frame, and AttrTexto has to be set before the clearing.
  crt.Window(static_cast<uint8_t>(X0 + 1), static_cast<uint8_t>(Y0 + 1), static_cast<uint8_t>(xf - 1),
             static_cast<uint8_t>(yf - 1));
  crt.TextAttr = AttrTexto;
  crt.ClrScr();
  crt.Window(1, 1, 80, 25);
  crt.GotoXY(static_cast<uint8_t>(X0 + 1), Y0);
  if (Borde) crt.Write(Title);
  Offset = 0;
  OffsetBase = 0;
}

std::string TextBox::GetText() const {
  // A string holds at most 255 characters; a longer text comes out cut.
  return Texto.GET(0, static_cast<uint8_t>(Texto.Len() > 255 ? 255 : Texto.Len()));
}

uint16_t TextBox::Edit(LIST K) {
  platform::Console& crt = platform::M().crt;
  CursorOn();
  // Sums and differences of positions are exact here, as wide as they need to be.
  const uint32_t A = uint32_t{ancho} * alto;
  for (;;) {
    for (uint32_t j = 1; j <= alto; ++j)
      for (uint32_t i = 1; i <= ancho; ++i) {
        uint32_t pos = OffsetBase + ancho * (j - 1) + (i - 1);
        // A position past 16 bits would wrap in the cast and show the text's start again, so it is
        // drawn as a space.
        uint8_t c = pos < 0x10000 ? Texto.GetChar(static_cast<uint16_t>(pos)) : ' ';
        FastChar(static_cast<uint8_t>(X0 + i), static_cast<uint8_t>(Y0 + j), c);
      }
    if (ancho == 0) platform::RunError(200);  // the cursor's column divides by the width
    // With ancho 20, a distance of 45 puts the cursor at column 5 of row 2, both counted from 0
    // inside the box.
    uint32_t d = Offset - OffsetBase;
    crt.GotoXY(static_cast<uint8_t>(X0 + 1 + d % ancho), static_cast<uint8_t>(Y0 + 1 + d / ancho));

    uint16_t key;
    // Zero is read over again, so the unused 0 entries of K cannot end the editing.
    do key = GetKey();
    while (key == 0);

    const uint32_t Len = Texto.Len();
    switch (key) {
      case 0x0008:  // Backspace
        if (Offset > 0) {
          Texto.Delete(static_cast<uint16_t>(Offset - 1), 1);
          --Offset;
          if (Offset < OffsetBase) OffsetBase = Offset;
        }
        break;
      case 0x007F:  // Ctrl+Backspace
        Texto.Clear();
        Offset = 0;
        OffsetBase = 0;
        break;
      case 0x4700:  // Home
        Offset = 0;
        OffsetBase = 0;
        break;
      case 0x4800:  // Up
        if (alto != 1) {
          if (Offset >= ancho) Offset = static_cast<uint16_t>(Offset - ancho);
          if (Offset < OffsetBase)
            OffsetBase = OffsetBase < ancho ? 0 : static_cast<uint16_t>(OffsetBase - ancho);
        }
        break;
      case 0x4B00:  // Left
        if (Offset > 0) --Offset;
        if (Offset < OffsetBase) OffsetBase = Offset;
        break;
      case 0x4D00:  // Right
        if (Offset < Len) ++Offset;
        if (OffsetBase + A < Offset) ++OffsetBase;
        break;
      case 0x4F00:  // End
        Offset = static_cast<uint16_t>(Len);
        // A longer text is shown with the bottom row free for typing: Len 100 in 20 x 3 cells
        // gives 100 - 60 + 20 = 60, and the cursor lands at the start of the last row.
        OffsetBase = A < Len ? static_cast<uint16_t>(Len - A + ancho) : 0;
        break;
      case 0x5000:  // Down
        if (alto != 1) {
          // Down needs a full row of text ahead: from Offset 5 with ancho 20 and Len 24 it stays
          // put.
          if (Offset + uint32_t{ancho} <= Len) Offset = static_cast<uint16_t>(Offset + ancho);
          if (OffsetBase + A < Offset) OffsetBase = static_cast<uint16_t>(OffsetBase + ancho);
        }
        break;
      case 0x5300:  // Del
        if (Offset != Len) Texto.Delete(Offset, 1);
        break;
      default:
        // 0x7F is left out because it is Ctrl+Backspace above; codes over 0xFF are keys without a
        // character.
        if ((key >= 0x20 && key <= 0x7E) || (key >= 0x80 && key <= 0xFF)) {
          // In a full text the key is dropped whole, so Offset does not advance without a
          // character.
          if (Len < Texto.MaxLen()) {
            const char c = static_cast<char>(key);
            Texto.Insert(Offset, std::string_view(&c, 1));
            ++Offset;
            // Typing past the last cell scrolls a row, or one character in a single-row box: in 20
            // x 3 cells, Offset 60 moves the base from 0 to 20.
            if (OffsetBase + A <= Offset)
              OffsetBase = static_cast<uint16_t>(OffsetBase + (alto == 1 ? 1 : ancho));
          }
        }
        break;
    }
    // Tested after the key has acted, so an editing key listed in K does its work and then ends
    // the loop.
    if (INN(key, K)) return key;
  }
}

void TextBox::Release() { Texto.Release(); }

void StartUp() { SegMenVid = MONOCROMO() ? platform::kMonoSegment : platform::kColourSegment; }

}  // namespace recuadro

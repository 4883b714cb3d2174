// SPDX-License-Identifier: MIT
// RECUADRO: a framed, titled input box in which one text is typed and edited.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "modules/xstrings.h"

namespace recuadro {

// Key codes that end editing; 0 entries match no key.
using LIST = std::array<uint16_t, 11>;

// True when any of the 11 entries of L equals K.
bool INN(uint16_t K, LIST L);

// The video buffer's segment: 0xB000 on a monochrome display, else 0xB800.
extern uint16_t SegMenVid;

// A plain object: Init sets it up and draws it, Release gives the text's memory back.
struct TextBox {
  uint8_t X0 = 0, Y0 = 0, xf = 0, yf = 0;
  uint8_t ancho = 0, alto = 0;
  uint8_t AttrTexto = 0, AttrMarco = 0;
  xstrings::XSTRING Texto;
  std::string Title;
  uint16_t OffsetBase = 0;
  uint16_t Offset = 0;

  // Inside (XX0, YY0) to (XXf, YYf), an empty area for a text of at most Size characters;
  // with Borde, the frame on those cells and the title Tit on its top side.
  void Init(std::string_view Tit, uint16_t Size, uint8_t XX0, uint8_t YY0, uint8_t XXf, uint8_t YYf,
            uint8_t AttrM, uint8_t AttrT, bool Borde);
  std::string GetText() const;  // at most 255 characters
  // Edits the text key by key until a key of K; gives that key.
  uint16_t Edit(LIST K);
  void Release();
};

// Module start-up: chooses SegMenVid.
void StartUp();

}  // namespace recuadro

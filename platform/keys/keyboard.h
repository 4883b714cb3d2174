// SPDX-License-Identifier: MIT
// The keyboard: PC keystrokes decoded from the bytes a terminal sends.
//
// Errors in the keys room: none are raised. Bytes that make no key are consumed without
// giving one, and "no keystroke" is an empty optional; the caller learns why (a stop, a
// hang-up) from the pending stop, never from here.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "platform/keys/keycode.h"

namespace platform {

// Where keystrokes come from: the terminal, or a script in tests.
class KeyInput {
 public:
  virtual ~KeyInput() = default;
  // Waits for one keystroke. Gives nothing when the wait was cut short by a signal
  // (a break or a request to end), which the caller then acts upon.
  virtual std::optional<Keystroke> WaitKey() = 0;
  // True when a keystroke has already come, so that WaitKey gives it without waiting.
  virtual bool KeyReady() { return false; }
};

// Decodes terminal input into keystrokes. Escape sequences are recognised from a table;
// one key press is one keystroke however many bytes it took, and an incomplete or unknown
// sequence is consumed whole without giving a key.
class KeyDecoder {
 public:
  // `erase` is the terminal's erase character (termios VERASE): it is Backspace (0x0008);
  // the other of 0x08 and 0x7F is Ctrl+Backspace (0x007F).
  explicit KeyDecoder(uint8_t erase = 0x7F);

  void SetErase(uint8_t erase) { erase_ = erase; }
  void Feed(std::string_view bytes);
  // The next whole keystroke held in the bytes fed so far, if any.
  std::optional<Keystroke> Next();
  // True while buffered bytes may still become a key when more bytes arrive
  // (a lone ESC, part of an escape sequence, part of a UTF-8 character), and right after
  // a CR, whose LF belongs to the same Enter until Expire.
  bool Waiting() const;
  // Waiting only to see whether an LF joins the CR just taken: no key is held back.
  bool OnlyAfterCr() const;
  // No byte came within the Esc timeout: a lone ESC becomes the Esc key (27), and any
  // other incomplete sequence is dropped.
  void Expire();

 private:
  // Decodes the unit at pos_, giving its key (0 for none). False when nothing is left or
  // the bytes so far only start a unit; with `final` every byte left is settled.
  bool Step(bool final, Keystroke& key);

  uint8_t erase_;
  std::string buf_;
  size_t pos_ = 0;               // bytes of buf_ already decoded
  std::deque<Keystroke> ready_;  // keys settled by Expire, given before any later byte
  uint8_t skip_ = 0;             // discarding the rest of an overlong sequence (its kind)
  bool afterCr_ = false;         // the last byte was CR: an LF straight after it is the same Enter
};

}  // namespace platform

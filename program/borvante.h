// SPDX-License-Identifier: MIT
// BORVANTE: short texts as large lettering of block characters, on the screen and
// appended to a text file. The main program's globals are the members of one object.
//
// Errors: nothing here throws. A file's failure is read from its LastError after the
// call and told once, as a line on standard error through Machine::Tell (in the
// messages' language); where the PC program said something on the screen, the screen
// says it too, in Spanish. A pass whose banner cannot be stored goes on. A failure that
// ends the run calls Halt: 0 where the PC program ended with 0 (no font, no message),
// 1 when the insertion failed.
#pragma once

#include <cstdint>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "modules/recuadro.h"
#include "platform/files/textfile.h"
#include "platform/files/workfile.h"
#include "lettering/fontfile.h"

namespace borvante {

inline constexpr std::string_view version = "1.1";

class Borvante {
 public:
  Borvante();
  ~Borvante();
  Borvante(const Borvante&) = delete;
  Borvante& operator=(const Borvante&) = delete;

  // Keys that end editing in the text box: Enter and Esc.
  recuadro::LIST Normal = {0, 0, 0, 0, 0, 0, 0, 0, 13, 27, 0};
  uint8_t FillChar = 0xDB;    // █, where a glyph pixel is set
  uint8_t ShadowChar = 0xB2;  // ▓, the shadow right of a pixel
  uint8_t SpaceChar = 0x20;
  std::string StdFile = "BORVANTE.TXT";
  std::vector<uint8_t> FONT;  // FontH bytes per character, 256 characters; 4096 at least
  uint8_t FontH = 0;
  bool DoShadow = false;
  bool DoUtf8 = false;  // /u: the banners go out as the glyphs the screen shows, with LF
  uint8_t X = 0;  // screen column of the next banner character
  bool Golded = false;
  platform::OwnFile BannerFile;  // insertion mode's work file, once the run has made it
  bool BannersLost = false;  // a pass's banner could not be stored in the work file
  std::string FS;  // font file name
  platform::TextFile T;
  recuadro::TextBox R;
  std::string texto;

  // The driver: first screen, configuration, command line, font, then the input loop.
  // Ends the program (exit code 0) and does not return.
  [[noreturn]] void Main();

  // Configuration and command line.
  void CheckCFG();
  void CheckParams();
  [[noreturn]] void Help();

  // The font: the name completed with its default and extension, then loaded.
  void SettleFontName();
  void LoadFont(std::string S);

  // The banner of S, to T and to the console.
  void Doit(std::string_view S);
  // A to T and, up to column 80, to the console; X counts the row's columns. `lineEnd`:
  // A is the CR or LF that ends a row, not a drawing character of that code (with /u the
  // file gets a drawing character's glyph, and of the line end only the LF).
  void DoubleWrite(uint8_t A, bool lineEnd = false);

  // The pass's output file: opened for appending, or created; closed at the pass's end.
  void OpenOutput();
  // The pass's banner written out to the file, before the prompt waits: a signal that
  // ends the run there loses none of it.
  void StoreOutput();
  void CloseOutput();

  // Insertion into the mail editor's message: banners collected in TMP.TMP during the run,
  // put before the message's first closing line at its end.
  void PrepareGolded();
  void InsertFile();
  // Insertion mode's pass: opens the work file that collects the banners as T.
  void OpenBannerFile();
  // After a failure of the insertion: where the banners are, as a sentence's end, in
  // Spanish for the screen or in the language of the lines on standard error.
  std::string BannersLeft(bool screen = false) const;
  // The message could not be opened (`error`): told, and the program ends.
  [[noreturn]] void MessageMissing(int error);

 private:
  void TitleLine();
  // A banner row being made, for T and for the console.
  struct Row {
    std::string file;
    // What the console gets: characters only while X < 81, so 81 at most from a count of
    // 0, then LF CR; the row is handed on at each LF.
    std::array<char, 84> screen;
    size_t shown = 0;
  };
  // DoubleWrite's half for the console: what of A it shows, by the column count X.
  void Show(uint8_t A, Row& row);
  bool FileGetsBytes() const;  // T gets each banner byte itself, not its glyph
  // The row made so far: first to T, then to the console.
  void FlushRow(Row& row);
};

// Module start-ups in their order, before the main program runs.
void StartModules();

}  // namespace borvante

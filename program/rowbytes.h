// SPDX-License-Identifier: MIT
// Which bytes a banner row gets in each place it is written to. The rows are drawn in
// CP437; /u asks for the glyphs the screen shows, in UTF-8, where a reader takes them.
#pragma once

namespace borvante {

enum class RowPlace {
  kOutputFile,  // BORVANTE.TXT, or standard output when it is not the terminal
  kConsole,     // the screen, standard output on the terminal included
  kWorkFile,    // insertion mode's TMP.TMP, converted as its lines go into the message
  kMessage,     // GOLDED.MSG
};

enum class RowBytes {
  kCp437,   // the bytes as drawn
  kUtf8,    // the glyphs the screen shows
  kEditor,  // the mail editor's charset: the variable's, else the locale's
};

// The one rule: the screen shows CP437 cells and the work file keeps them for the
// message, so both get the bytes; the output file gets UTF-8 with /u (`utf8`); the
// message gets UTF-8 with /u, else the editor's charset.
constexpr RowBytes BytesFor(RowPlace place, bool utf8) {
  switch (place) {
    case RowPlace::kConsole:
    case RowPlace::kWorkFile: return RowBytes::kCp437;
    case RowPlace::kOutputFile: return utf8 ? RowBytes::kUtf8 : RowBytes::kCp437;
    case RowPlace::kMessage: return utf8 ? RowBytes::kUtf8 : RowBytes::kEditor;
  }
  return RowBytes::kCp437;
}

}  // namespace borvante

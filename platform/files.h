// DOS files and names on Linux: case-insensitive names, search lists, text files with
// the run-time library's rules, byte files, erase and rename.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/ascii.h"

namespace platform {

// Resolves `name` component by component to existing directory entries that match it
// ignoring the case of a to z (an exact match first). Components without a match, and
// all after them, stay as written, so a new file is created under the name as given.
std::string ResolveName(std::string_view name);

// True when `name` (resolved) exists and is not a directory.
bool IsFileEntry(std::string_view name);

// How names are matched in the directories of a search list.
enum class SearchCase {
  kAnyCase,  // every element: any letter case, as every name the program opens
  // The list is ".;" and PATH: in PATH's directories the name is tried as written, in
  // capitals, in small letters and capitalised, without listing the directory (a system
  // directory's thousands of entries would cost more than the rest of the start).
  kCommonSpellingsAlongPath,
};

// Tries `name` unchanged, then behind each element of `list` ("/" between them). Elements
// end at ";" or ":"; an empty element is the current directory. Gives the first candidate
// that names an existing entry which is not a directory, in the form it was tried (along
// PATH, in the spelling found); empty when there is none.
std::string FSearch(std::string_view name, std::string_view list,
                    SearchCase pathCase = SearchCase::kAnyCase);

// Ignores SIGPIPE and SIGXFSZ in the whole process, so a closed pipe or a file size limit
// makes a write fail instead of ending the program; the writes then need not hold the two
// signals back one by one.
void IgnoreWriteSignals();

// A text file with the run-time library's rules. Every operation reports its own success;
// none stops the program. An empty name is standard input for reading and standard output
// for writing; on a terminal that output goes through the console at the cursor.
class TextFile {
 public:
  TextFile() = default;
  ~TextFile();  // closes an open file, writing out what is buffered
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  void Assign(std::string_view name);
  bool Reset();    // open for reading
  bool Append();   // open an existing file for writing at its end (cuts a final ^Z)
  bool Rewrite();  // create, or empty an existing file
  bool Close();    // writes out the rest; standard streams stay open
  bool IsOpen() const;
  // Open on standard output that is the terminal: what is written goes through the console.
  bool ToConsole() const;

  // Reading.
  uint8_t ReadChar();               // the next byte; 0x1A at the end or on a failure
  bool ReadLn(std::string& line);   // up to CR or ^Z, at most 255 bytes; skips CR and one LF
  bool Eof();                       // no byte left, the next byte is ^Z, or unreadable

  // Writing; buffered, and written at once on a device.
  bool Write(uint8_t c);
  bool Write(std::string_view s);
  bool WriteLn();  // CR LF

 private:
  struct Impl;
  Impl* impl_ = nullptr;
  std::string name_;
};

// A file of bytes, read only (font files).
class ByteFile {
 public:
  ByteFile() = default;
  ~ByteFile();
  ByteFile(const ByteFile&) = delete;
  ByteFile& operator=(const ByteFile&) = delete;

  bool Reset(std::string_view name);
  int32_t FileSize();                      // 0 when not open
  size_t BlockRead(void* dst, size_t n);   // bytes read, in file order
  bool Close();

 private:
  int fd_ = -1;
};

// The whole content of an existing plain file; false on any failure to open or read it.
bool ReadWholeFile(std::string_view name, std::string& bytes);

// Writes `bytes` to the file `temp`, flushes it to disk and renames it over `target` in
// one step, so `target` is either left as it was or holds all of `bytes`. On a failure
// `temp` is removed and `target` is untouched.
bool ReplaceFile(std::string_view target, std::string_view temp, std::string_view bytes);

bool Erase(std::string_view name);                         // a missing file is a failure
bool Rename(std::string_view from, std::string_view to);   // `to` must not exist

}  // namespace platform

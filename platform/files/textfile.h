// SPDX-License-Identifier: MIT
// Text files with the run-time library's rules, standard output on a terminal to the console.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace platform {

// Where text goes when a file is standard output on the terminal: the console, at its
// cursor, so the bytes are drawn as the screen draws them.
using ConsoleSink = std::function<void(std::string_view)>;

// A text file with the run-time library's rules. Every operation reports its own success;
// none stops the program. An empty name is standard input for reading and standard output
// for writing. Written to a terminal (standard output, or a name that leads to one), the
// text goes to the console sink, when one was given, and never to the terminal raw.
//
// A named file is read only when it is a regular file. For writing, no symbolic link is
// followed that stands in a sticky directory others may write to and belongs neither to
// the user nor to the directory's owner (the open fails with EPERM); a new file is
// created exclusively, never through a link that leads nowhere (EEXIST); a FIFO opens
// only while it has a reader (else ENXIO), and no write to it waits past a break.
class TextFile {
 public:
  TextFile() = default;
  ~TextFile();  // closes an open file, writing out what is buffered
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  // Binds the name (closing an open file first) and the console for standard output.
  void Assign(std::string_view name, ConsoleSink console = {});
  bool Reset();    // open for reading
  bool Append();   // open an existing file for writing at its end (cuts a final ^Z)
  bool Rewrite();  // create, or empty an existing file
  // Append, creating the file when there is none: a file that another process made
  // meanwhile is appended to, never emptied.
  bool AppendOrCreate();
  bool Close();    // writes out the rest; standard streams stay open
  // Writes out what is buffered, so it is in the file now; false when a write of this
  // opening failed.
  bool Flush();
  // Output to a disk file from now on stays here until Flush or Close and then goes out
  // in one write, so no other writer's bytes come in between.
  void HoldUntilFlush();
  // Append on `fd`, a plain file the caller opened for reading and writing and checked:
  // the file takes the descriptor over, closing it on a failure too.
  bool AppendOpened(int fd);
  // Why the last open, write or close failed (an errno value); 0 when it did not. EINTR:
  // a break, SIGTERM or SIGHUP ended a write that had to wait.
  int LastError() const;
  bool IsOpen() const;
  // Open on a terminal: what is written goes through the console.
  bool ToConsole() const;

  uint8_t ReadChar();  // the next byte; 0x1A at the end or on a failure

  // Writing; buffered, and written at once on a device. A line ends with the CR LF the
  // caller writes.
  bool Write(std::string_view s);

 private:
  struct Impl;
  bool OpenAs(int kind);  // Reset, Append and Rewrite: opens in one of the three ways
  Impl* impl_ = nullptr;
  int error_ = 0;
  std::string name_;
  ConsoleSink console_;
};

}  // namespace platform

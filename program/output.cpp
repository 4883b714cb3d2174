// SPDX-License-Identifier: MIT
// The output file of a pass: BORVANTE.TXT, the /f file, standard output, or insertion
// mode's work file. A pass whose banner cannot be stored goes on, as ever; the user is
// told once the terminal is back.
#include "platform/process/machine.h"
#include "program/borvante.h"
#include "platform/lang/reasons.h"

namespace borvante {

namespace {

// The output file as the user is told of it.
std::string Named(const std::string& name) {
  return name.empty() ? Told("standard output", "la salida estándar")
                      : Told("the output file '" + name + "'", "el fichero de salida «" + name + "»");
}

// Standard output is there or not; a named file may also have been created.
std::string OpenFailed(const std::string& name) {
  return name.empty() ? Told("could not open standard output", "no se pudo abrir la salida estándar")
                      : Told("could not open or create ", "no se pudo abrir ni crear ") + Named(name);
}

}  // namespace

void Borvante::OpenOutput() {
  if (Golded) {
    OpenBannerFile();  // which tells of its own failures
  } else {
    T.Assign(StdFile, platform::M().crt.AsSink());
    // A file that appears between the two opens is appended to, not emptied.
    if (!T.Append()) T.AppendOrCreate();
    if (!T.IsOpen()) platform::M().Tell(OpenFailed(StdFile) + ": " + ToldReason(T.LastError()));
  }
  // The pass's banner reaches the file in one write: another writer's bytes never come
  // between its rows.
  T.HoldUntilFlush();
}

void Borvante::StoreOutput() {
  // What fails here is told when the file is closed.
  if (T.IsOpen()) (void)T.Flush();
}

void Borvante::CloseOutput() {
  if (!T.IsOpen()) {  // its open failed, and was told
    if (Golded) BannersLost = true;
    return;
  }
  if (!T.Close()) {
    if (Golded) BannersLost = true;
    platform::M().Tell(Told("could not write to ", "no se pudo escribir en ") + Named(StdFile) + ": " + ToldReason(T.LastError()));
  }
}

}  // namespace borvante

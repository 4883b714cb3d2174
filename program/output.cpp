// The output file of a pass: BORVANTE.TXT, the /f file, standard output, or insertion
// mode's work file.
#include "platform/machine.h"
#include "program/borvante.h"

namespace borvante {

void Borvante::OpenOutput() {
  if (Golded) {
    OpenBannerFile();
    return;
  }
  platform::Console& crt = platform::M().crt;
  T.Assign(StdFile, [&crt](std::string_view s) { crt.Write(s); });
  if (!T.Append()) T.Rewrite();  // the creation's result is not looked at
}

void Borvante::CloseOutput() { T.Close(); }

}  // namespace borvante

#include "platform/cp437.h"
#include "platform/machine.h"
#include "platform/names.h"
#include "platform/wholefile.h"
#include "program/borvante.h"
#include "program/msgfile.h"

namespace borvante {

namespace {
constexpr const char* kMessage = "GOLDED.MSG";
constexpr const char* kBanners = "TMP.TMP";
constexpr const char* kRewrite = "TMP2.TMP";
}  // namespace

void Borvante::PrepareGolded() {
  Golded = true;
  StdFile = kBanners;
  platform::Erase(kBanners);  // a failure, as when there is none, is no matter
}

void Borvante::OpenBannerFile() {
  platform::Console& crt = platform::M().crt;
  T.Assign(StdFile, [&crt](std::string_view s) { crt.Write(s); });
  if (!T.Append()) T.Rewrite();
}

void Borvante::InsertFile() {
  platform::Console& crt = platform::M().crt;
  std::string message;
  if (!platform::ReadWholeFile(kMessage, message)) {
    crt.Write("GOLDED.MSG no se encuentra.");
    crt.WriteLn();
    platform::Halt(0);
  }
  std::string banners;
  if (!platform::ReadWholeFile(kBanners, banners)) return;

  // The old message is replaced only by a complete, flushed new one; after any failure it
  // stays as it was and the banners stay in their file.
  if (!platform::ReplaceFile(platform::ResolveName(kMessage), platform::ResolveName(kRewrite),
                             InsertBanners(message, banners))) {
    crt.Write(platform::Cp437("No se pudo reescribir GOLDED.MSG; los banners siguen en TMP.TMP."));
    crt.WriteLn();
    platform::Halt(1);
  }
  platform::Erase(kBanners);
}

}  // namespace borvante

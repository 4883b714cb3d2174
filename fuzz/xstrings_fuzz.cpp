// SPDX-License-Identifier: MIT
// XSTRING against a model: a std::string kept by the documented rules (deletions stop at
// the end of the text, insertions are appended past it and cut to the free capacity).
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "modules/xstrings.h"

namespace {

// Positions and counts near the text's length, where the clamping happens, and anywhere.
uint16_t Near(FuzzedDataProvider& in, size_t length) {
  if (in.ConsumeBool()) return in.ConsumeIntegral<uint16_t>();
  const int around = static_cast<int>(length) + in.ConsumeIntegralInRange(-3, 3);
  return static_cast<uint16_t>(std::max(around, 0));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  fuzzing::TheMachine();
  const uint16_t capacity =
      in.ConsumeBool() ? in.ConsumeIntegralInRange<uint16_t>(0, 12) : in.ConsumeIntegralInRange<uint16_t>(0, 600);
  xstrings::XSTRING x;
  x.Init(capacity);
  std::string model;

  while (in.remaining_bytes() > 0) {
    switch (in.ConsumeIntegralInRange(0, 4)) {
      case 0: {
        const uint16_t pos = Near(in, model.size()), num = Near(in, model.size());
        x.Delete(pos, num);
        if (pos <= model.size()) model.erase(pos, num);
        break;
      }
      case 1: {
        const uint16_t pos = Near(in, model.size());
        std::string s = in.ConsumeRandomLengthString(300).substr(0, 255);
        x.Insert(pos, s);
        s.resize(std::min<size_t>(s.size(), capacity - model.size()));
        model.insert(std::min<size_t>(pos, model.size()), s);
        break;
      }
      case 2: {
        const uint16_t pos = Near(in, model.size());
        const uint8_t num = in.ConsumeIntegral<uint8_t>();
        const std::string got = x.GET(pos, num);
        if (pos <= model.size())
          FUZZ_CHECK(got == model.substr(pos, num));
        else
          FUZZ_CHECK(got.size() <= 255);  // behind the text: left open, but bounded
        break;
      }
      case 3: {
        const uint16_t pos = Near(in, model.size());
        FUZZ_CHECK(x.GetChar(pos) == (pos < model.size() ? static_cast<uint8_t>(model[pos]) : ' '));
        break;
      }
      case 4:
        x.Clear();
        model.clear();
        break;
    }
    FUZZ_CHECK(x.Len() == model.size());
    FUZZ_CHECK(x.MaxLen() == capacity);
    FUZZ_CHECK(x.Long <= x.Size);
    FUZZ_CHECK(x.GET(0, 255) == model.substr(0, 255));
  }
  x.Release();
  return 0;
}

// Two version texts (UTF-8, split at the first line break) under the three rules.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "platform/sys/text.h"
#include "webupdate/zuVersionRules.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string_view Input(reinterpret_cast<const char*>(Data), Size);
  const std::size_t Break = Input.find('\n');
  const std::u16string Local = sys::Utf8ToUtf16(Input.substr(0, Break));
  const std::u16string Offered = Break == std::string_view::npos ? Local : sys::Utf8ToUtf16(Input.substr(Break + 1));

  for (const TzuVersionFormat Format : {vfStandard, vfString, vfNumber}) {
    // A version is never newer than itself.
    FUZZ_CHECK(!IsNewerVersionText(Local, Local, Format));
    FUZZ_CHECK(!IsNewerVersionText(Offered, Offered, Format));
    const bool Newer = IsNewerVersionText(Local, Offered, Format);
    // Text and numbers are ordered: of two versions at most one is newer than the other.
    if (Format != vfStandard) FUZZ_CHECK(!(Newer && IsNewerVersionText(Offered, Local, Format)));
  }

  for (const std::u16string& Text : {Local, Offered}) {
    double Value = 0;
    if (ReadVersionNumber(Text, Value)) {
      FUZZ_CHECK(!std::isnan(Value));
      // Blanks in front change nothing.
      double Again = 0;
      FUZZ_CHECK(ReadVersionNumber(u"  " + Text, Again) && Again == Value);
    }
    const std::int32_t Integer = ReadVersionInteger(Text);
    FUZZ_CHECK(Integer == ReadVersionInteger(u" " + Text));
  }
  return 0;
}

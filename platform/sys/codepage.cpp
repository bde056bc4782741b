/*
 * Turns single-byte text into UTF-16: ASCII bytes pass unchanged, the others index the chosen
 * page's 128-entry table.
 */
#include <array>

#include "platform/sys/text.h"

namespace sys {

namespace {

struct TCodePage {
  unsigned Number;
  std::array<char16_t, 128> UpperHalf;
};

constexpr TCodePage CodePages[] = {
#include "platform/sys/codepages_table.inc"
};

const TCodePage& CodePage(unsigned Number) {
  for (const auto& Page : CodePages)
    if (Page.Number == Number) return Page;
  // The table must hold 1252, or this fallback would recurse without end.
  return CodePage(1252);
}

}  // namespace

void AppendAnsiText(std::u16string& Text, const char* Bytes, std::size_t Count, unsigned CodePageNumber) {
  const TCodePage& Page = CodePage(CodePageNumber);
  const std::size_t Start = Text.size();
  Text.resize(Start + Count);
  char16_t* Out = Text.data() + Start;
  for (std::size_t I = 0; I < Count; ++I) {
    // A plain char may be negative and would then pass for ASCII below.
    const auto Byte = static_cast<unsigned char>(Bytes[I]);
    Out[I] = Byte < 0x80 ? Byte : Page.UpperHalf[Byte - 0x80];
  }
}

}  // namespace sys

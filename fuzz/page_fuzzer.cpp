// An information page as the engine reads it: its bytes as text of an ANSI code page, split
// into lines, each tag line's name and value read.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_check.h"
#include "platform/sys/text.h"
#include "platform/ui/string_list.h"
#include "webupdate/zuTextRules.h"

namespace {

// The code pages with a table of their own, and one without (read as 1252).
constexpr unsigned CodePages[] = {874, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258, 437};

void CheckValue(const std::u16string& Value, const std::u16string& Line, std::size_t MaxLength) {
  FUZZ_CHECK(Value.size() <= MaxLength);
  FUZZ_CHECK(Value.find(u'"') == std::u16string::npos);
  FUZZ_CHECK(Line.find(Value) != std::u16string::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size == 0) return 0;
  const unsigned CodePage = CodePages[Data[0] % std::size(CodePages)];
  const char* Page = reinterpret_cast<const char*>(Data + 1);
  const std::size_t PageSize = Size - 1;

  std::u16string Text;
  sys::AppendAnsiText(Text, Page, PageSize, CodePage);
  FUZZ_CHECK(Text.size() == PageSize);
  for (std::size_t I = 0; I < PageSize; ++I)
    if (static_cast<unsigned char>(Page[I]) < 0x80) FUZZ_CHECK(Text[I] == static_cast<char16_t>(Page[I]));

  ui::TStringList Lines;
  Lines.SetText(Text);
  std::size_t LineCharacters = 0;
  for (const std::u16string& Line : Lines.Lines()) {
    FUZZ_CHECK(Line.find_first_of(std::u16string_view(u"\r\n\0", 3)) == std::u16string::npos);
    LineCharacters += Line.size();

    bool IsTagLine = false;
    const std::u16string Name = TagNameOf(Line, IsTagLine);
    FUZZ_CHECK(IsTagLine == (Line.find(u"META NAME") != std::u16string::npos));
    CheckValue(Name, Line, 254);
    CheckValue(ExtractContent(Line), Line, 254);
  }
  FUZZ_CHECK(LineCharacters <= Text.size());
  return 0;
}

#include <array>

#include "platform/sys/locale_posix.h"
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
  return CodePage(1252);
}

// Languages whose Windows systems use an ANSI code page other than 1252.
struct TLanguageCodePage {
  const char* Language;
  unsigned CodePage;
};
constexpr TLanguageCodePage LanguageCodePages[] = {
    {"th", 874},   {"cs", 1250}, {"hu", 1250}, {"pl", 1250}, {"ro", 1250}, {"hr", 1250},
    {"sk", 1250},  {"sl", 1250}, {"sq", 1250}, {"bs", 1250}, {"ru", 1251}, {"uk", 1251},
    {"be", 1251},  {"bg", 1251}, {"mk", 1251}, {"sr", 1251}, {"kk", 1251}, {"ky", 1251},
    {"tt", 1251},  {"mn", 1251}, {"el", 1253}, {"tr", 1254}, {"az", 1254}, {"uz", 1254},
    {"he", 1255},  {"yi", 1255}, {"ar", 1256}, {"fa", 1256}, {"ur", 1256}, {"et", 1257},
    {"lv", 1257},  {"lt", 1257}, {"vi", 1258},
};

}  // namespace

unsigned AnsiCodePageOfLocale(std::string_view LocaleName) {
  const std::string_view Language = LocaleName.substr(0, LocaleName.find_first_of("_.@"));
  for (const auto& Entry : LanguageCodePages)
    if (Language == Entry.Language) return Entry.CodePage;
  return 1252;
}

unsigned GetACP() {
  static const unsigned CodePage = AnsiCodePageOfLocale(SystemInterfaceLocale());
  return CodePage;
}

void AppendAnsiText(std::u16string& Text, const char* Bytes, std::size_t Count) {
  AppendAnsiText(Text, Bytes, Count, GetACP());
}

void AppendAnsiText(std::u16string& Text, const char* Bytes, std::size_t Count, unsigned CodePageNumber) {
  const TCodePage& Page = CodePage(CodePageNumber);
  const std::size_t Start = Text.size();
  Text.resize(Start + Count);
  char16_t* Out = Text.data() + Start;
  for (std::size_t I = 0; I < Count; ++I) {
    const auto Byte = static_cast<unsigned char>(Bytes[I]);
    Out[I] = Byte < 0x80 ? Byte : Page.UpperHalf[Byte - 0x80];
  }
}

}  // namespace sys

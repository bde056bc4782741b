/*
 * Derives an ANSI code page from the language of the system's interface locale and decodes with it
 * the bytes of callers that name no page.
 */
#include "platform/sys/locale_posix.h"
#include "platform/sys/text.h"

namespace sys {

namespace {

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
  // Cuts at the first of the three marks: "pl_PL.UTF-8" gives "pl", hence 1250; "C" has none,
  // stays whole and falls through to 1252.
  const std::string_view Language = LocaleName.substr(0, LocaleName.find_first_of("_.@"));
  for (const auto& Entry : LanguageCodePages)
    if (Language == Entry.Language) return Entry.CodePage;
  return 1252;
}

unsigned GetACP() {
  // Initialised once, on the first call, even when threads race; a later change of locale is not
  // seen.
  static const unsigned CodePage = AnsiCodePageOfLocale(SystemInterfaceLocale());
  return CodePage;
}

void AppendAnsiText(std::u16string& Text, const char* Bytes, std::size_t Count) {
  AppendAnsiText(Text, Bytes, Count, GetACP());
}

}  // namespace sys

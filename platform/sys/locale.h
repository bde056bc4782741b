#pragma once
// The system's default user-interface language, as a Windows-style language identifier:
// primary language in the low 10 bits, sub-language above (de_AT gives 0x0C07).

#include <cstdint>
#include <string>
#include <string_view>

namespace sys {

using LANGID = std::uint16_t;

// Read from the system-wide locale settings (/etc/default/locale, then /etc/locale.conf),
// not from the user's environment. English (United States) when nothing is set.
LANGID GetSystemDefaultUILanguage();

// "de_AT.UTF-8@euro" gives 0x0C07; an unknown country gives the language's default
// sub-language; an unknown language, "C" and "POSIX" give 0x0409.
LANGID LanguageIdOfLocale(std::string_view LocaleName);

// The locale or language name that a locale settings file (KEY=value lines) sets for the
// interface, in the order message catalogues take them: the first entry of LANGUAGE (a
// colon-separated list) that names a known language, unless the locale is C; then LC_ALL,
// LC_MESSAGES, LANG. Empty when none is set.
std::string InterfaceLocaleOfSettings(std::string_view SettingsText);

// The system-wide interface locale name, or empty.
std::string SystemInterfaceLocale();

}  // namespace sys

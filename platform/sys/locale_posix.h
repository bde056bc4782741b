#pragma once
// The system's interface language on POSIX systems, for the backends: read from the
// system-wide locale settings (/etc/default/locale, then /etc/locale.conf) and mapped to
// Windows-style identifiers and code pages.

#include <string>
#include <string_view>

#include "platform/sys/locale.h"

namespace sys {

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

// The ANSI code page that a locale name implies ("ru_RU.UTF-8" gives 1251).
unsigned AnsiCodePageOfLocale(std::string_view LocaleName);

}  // namespace sys

#pragma once
// The system's default user-interface language, as a Windows-style language identifier:
// primary language in the low 10 bits, sub-language above (de_AT gives 0x0C07).

#include <cstdint>

namespace sys {

using LANGID = std::uint16_t;

// The language the system was set up in, not the one of the user's environment. English
// (United States) when nothing is set.
LANGID GetSystemDefaultUILanguage();

}  // namespace sys

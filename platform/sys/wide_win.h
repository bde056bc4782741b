#pragma once
// UTF-16 texts of the system as the wide texts of the Windows API (both 16-bit units).

#include <string>
#include <string_view>

namespace sys {

inline std::wstring Wide(std::u16string_view Text) { return {Text.begin(), Text.end()}; }
inline std::u16string FromWide(std::wstring_view Text) { return {Text.begin(), Text.end()}; }

}  // namespace sys

/*
 * Hands case-blind comparison and ANSI conversion to the Windows API, passing UTF-16 units as
 * wchar_t, which has the same size there.
 */
#include <windows.h>

#include "platform/sys/text.h"

namespace sys {

bool SameTextIgnoreCase(std::u16string_view A, std::u16string_view B) {
  return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, reinterpret_cast<const wchar_t*>(A.data()),
                        static_cast<int>(A.size()), reinterpret_cast<const wchar_t*>(B.data()),
                        static_cast<int>(B.size())) == CSTR_EQUAL;
}

// Without the leading :: the function would call itself.
unsigned GetACP() { return ::GetACP(); }

void AppendAnsiText(std::u16string& Text, const char* Bytes, std::size_t Count) {
  // MultiByteToWideChar treats a length of zero as an error.
  if (Count == 0) return;
  const int Length = static_cast<int>(Count);
  // With no output buffer the call only returns the number of units needed.
  const int Needed = MultiByteToWideChar(CP_ACP, 0, Bytes, Length, nullptr, 0);
  const std::size_t Start = Text.size();
  Text.resize(Start + static_cast<std::size_t>(Needed));
  MultiByteToWideChar(CP_ACP, 0, Bytes, Length, reinterpret_cast<wchar_t*>(Text.data() + Start), Needed);
}

}  // namespace sys

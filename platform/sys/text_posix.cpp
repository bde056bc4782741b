/*
 * Compares two UTF-16 texts by folding both to lower case, code point by code point.
 */
#include <clocale>
#include <cwctype>
#include <locale.h>

#include "platform/sys/text.h"
#include "platform/sys/utf16.h"

namespace sys {

namespace {

// Simple case folding without touching the process's global locale.
char32_t FoldCase(char32_t C) {
  // Made on the first call and kept; where the system cannot supply it, only ASCII letters are
  // folded.
  static const locale_t Utf8Locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
  if (C < 0x80) return (C >= 'A' && C <= 'Z') ? C + 32 : C;
  if (Utf8Locale == nullptr) return C;
  return static_cast<char32_t>(towlower_l(static_cast<wint_t>(C), Utf8Locale));
}

}  // namespace

bool SameTextIgnoreCase(std::u16string_view A, std::u16string_view B) {
  std::size_t I = 0, J = 0;
  while (I < A.size() && J < B.size()) {
    if (FoldCase(NextCodePoint(A, I)) != FoldCase(NextCodePoint(B, J))) return false;
  }
  // Both must run out together, or a prefix would equal the longer text.
  return I == A.size() && J == B.size();
}

}  // namespace sys

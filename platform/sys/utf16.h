#pragma once
// Walking UTF-16 text by code points.

#include <cstddef>
#include <string_view>

namespace sys {

// Reads one code point from UTF-16 at I (advancing it); lone surrogates stand for themselves.
inline char32_t NextCodePoint(std::u16string_view Text, std::size_t& I) {
  char32_t C = Text[I++];
  if (C >= 0xD800 && C < 0xDC00 && I < Text.size() && Text[I] >= 0xDC00 && Text[I] < 0xE000) {
    C = 0x10000 + ((C - 0xD800) << 10) + (Text[I++] - 0xDC00);
  }
  return C;
}

}  // namespace sys

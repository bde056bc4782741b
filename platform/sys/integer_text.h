#pragma once
// The one reader of integers in outside text. The engine reads a Content-Length with it and
// the HTTP client ends a body where this reading says, so both agree on where a body ends.
// The HTTP client's module links it on its own (it links no other part of this layer).

#include <cstdint>
#include <string_view>

namespace sys {

// An integer: blanks, an optional sign, then decimal digits, or hexadecimal ones after "$",
// "x", "X", "0x" or "0X" (a 32-bit pattern). The whole text must be used. False for any
// other text and for a value out of range.
bool TryReadInteger(std::u16string_view Text, std::int32_t& Value);

}  // namespace sys

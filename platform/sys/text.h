#pragma once
// Text conversions at the platform boundary. Inside the system every text is UTF-16.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace sys {

// Invalid sequences become U+FFFD; the conversions never throw on content.
std::u16string Utf8ToUtf16(std::string_view Text);
std::string Utf16ToUtf8(std::u16string_view Text);

// True when both texts are equal with letter case ignored, by the simple Unicode case
// mapping (the comparison a Windows host makes with NORM_IGNORECASE).
bool SameTextIgnoreCase(std::u16string_view A, std::u16string_view B);

// Appends Count bytes of 8-bit text in the system's ANSI code page to Text, converted as the
// system converts it: exactly one UTF-16 character for each byte (a zero byte included) in
// the single-byte code pages. The second form reads the given single-byte code page by the
// tables here, a code page without a table as 1252.
void AppendAnsiText(std::u16string& Text, const char* Bytes, std::size_t Count);
void AppendAnsiText(std::u16string& Text, const char* Bytes, std::size_t Count, unsigned CodePage);

// The ANSI code page in force.
unsigned GetACP();

}  // namespace sys

/*
 * Converts text between UTF-8 and UTF-16, one code point at a time. Each direction decodes a code
 * point, puts U+FFFD in place of what cannot be encoded, and appends the result through one of the
 * two helpers. The helpers check nothing themselves: they rely on their callers to pass no
 * surrogate and nothing above U+10FFFF.
 */
#include "platform/sys/text.h"

#include "platform/sys/utf16.h"

namespace sys {

namespace {

constexpr char32_t ReplacementCharacter = 0xFFFD;

void AppendUtf16(std::u16string& Out, char32_t C) {
  if (C < 0x10000) {
    Out.push_back(static_cast<char16_t>(C));
  } else {
    // U+1F600 less 0x10000 is 0xF600: the upper ten bits, 0x3D, give 0xD83D and the lower ten,
    // 0x200, give 0xDE00.
    C -= 0x10000;
    Out.push_back(static_cast<char16_t>(0xD800 + (C >> 10)));
    Out.push_back(static_cast<char16_t>(0xDC00 + (C & 0x3FF)));
  }
}

void AppendUtf8(std::string& Out, char32_t C) {
  if (C < 0x80) {
    Out.push_back(static_cast<char>(C));
  } else if (C < 0x800) {
    Out.push_back(static_cast<char>(0xC0 | (C >> 6)));
    Out.push_back(static_cast<char>(0x80 | (C & 0x3F)));
  } else if (C < 0x10000) {
    Out.push_back(static_cast<char>(0xE0 | (C >> 12)));
    Out.push_back(static_cast<char>(0x80 | ((C >> 6) & 0x3F)));
    Out.push_back(static_cast<char>(0x80 | (C & 0x3F)));
  } else {
    Out.push_back(static_cast<char>(0xF0 | (C >> 18)));
    Out.push_back(static_cast<char>(0x80 | ((C >> 12) & 0x3F)));
    Out.push_back(static_cast<char>(0x80 | ((C >> 6) & 0x3F)));
    Out.push_back(static_cast<char>(0x80 | (C & 0x3F)));
  }
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view Text) {
  std::u16string Out;
  Out.reserve(Text.size());
  std::size_t I = 0;
  while (I < Text.size()) {
    const auto Lead = static_cast<unsigned char>(Text[I]);
    std::size_t Length = Lead < 0x80 ? 1 : (Lead >> 5) == 0x6 ? 2 : (Lead >> 4) == 0xE ? 3 : (Lead >> 3) == 0x1E ? 4 : 0;
    char32_t C = Length == 1 ? Lead : Length == 2 ? Lead & 0x1F : Length == 3 ? Lead & 0x0F : Lead & 0x07;
    // Tested before the loop, which would otherwise read past the end of a sequence cut short.
    bool Valid = Length != 0 && I + Length <= Text.size();
    for (std::size_t K = 1; Valid && K < Length; ++K) {
      const auto Next = static_cast<unsigned char>(Text[I + K]);
      Valid = (Next & 0xC0) == 0x80;
      C = (C << 6) | (Next & 0x3F);
    }
    // Indexed by sequence length, so overlong forms are refused: C0 80 decodes to 0, below the
    // 0x80 that two bytes must reach.
    static constexpr char32_t Smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (Valid) Valid = C >= Smallest[Length] && C <= 0x10FFFF && !(C >= 0xD800 && C < 0xE000);
    if (Valid) {
      AppendUtf16(Out, C);
      I += Length;
    } else {
      Out.push_back(static_cast<char16_t>(ReplacementCharacter));
      // Only one byte is skipped, so decoding picks up again inside a broken sequence: E2 82 41
      // gives U+FFFD twice, then A.
      ++I;
    }
  }
  return Out;
}

std::string Utf16ToUtf8(std::u16string_view Text) {
  std::string Out;
  Out.reserve(Text.size());
  std::size_t I = 0;
  while (I < Text.size()) {
    char32_t C = NextCodePoint(Text, I);
    if (C >= 0xD800 && C < 0xE000) C = ReplacementCharacter;
    AppendUtf8(Out, C);
  }
  return Out;
}

}  // namespace sys

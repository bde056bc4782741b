/*
 * Strips leading spaces, one sign and one hexadecimal prefix, in that order, then adds up the
 * digits in 64 bits against a limit. The caller's result is written only on success.
 */
#include "platform/sys/integer_text.h"

#include <initializer_list>

namespace sys {

namespace {

int DecimalDigit(char16_t C) { return C >= u'0' && C <= u'9' ? C - u'0' : -1; }

int HexDigit(char16_t C) {
  if (C >= u'a' && C <= u'f') return C - u'a' + 10;
  if (C >= u'A' && C <= u'F') return C - u'A' + 10;
  return DecimalDigit(C);
}

}  // namespace

bool TryReadInteger(std::u16string_view Text, std::int32_t& Result) {
  while (!Text.empty() && Text.front() == u' ') Text.remove_prefix(1);
  const bool Negative = !Text.empty() && Text.front() == u'-';
  if (!Text.empty() && (Text.front() == u'-' || Text.front() == u'+')) Text.remove_prefix(1);
  bool Hex = false;
  for (std::u16string_view Prefix : {u"0x", u"0X", u"$", u"x", u"X"}) {
    if (Text.starts_with(Prefix)) {
      Text.remove_prefix(Prefix.size());
      Hex = true;
      break;
    }
  }
  if (Text.empty()) return false;
  std::uint64_t Value = 0;
  // Hexadecimal may fill all 32 bits; decimal keeps to the signed range.
  const std::uint64_t Limit = Hex ? 0xFFFFFFFFull : (Negative ? 2147483648ull : 2147483647ull);
  for (char16_t C : Text) {
    const int Digit = Hex ? HexDigit(C) : DecimalDigit(C);
    if (Digit < 0) return false;
    Value = Value * (Hex ? 16 : 10) + static_cast<unsigned>(Digit);
    // Checked after each digit, so Value stays far too small to overflow 64 bits.
    if (Value > Limit) return false;
  }
  const auto Pattern = static_cast<std::uint32_t>(Value);
  // Negating as unsigned avoids signed overflow: "-2147483648" keeps the pattern 0x80000000, and
  // "$FFFFFFFF" gives -1.
  Result = static_cast<std::int32_t>(Negative ? 0u - Pattern : Pattern);
  return true;
}

}  // namespace sys

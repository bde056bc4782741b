/*
 * Converts between text and the values that the update locks compare: UTC seconds and SHA-256
 * digests. SigningTimeRefusal words its refusals with UtcTimeText, and its empty result stands for
 * a pass. ReadSha256 and Sha256Text undo each other, except that upper-case digits come back in
 * lower case.
 */
#include "webupdate/zuLockRules.h"

#include <chrono>
#include <cstdio>

std::string UtcTimeText(std::int64_t Seconds) {
  using namespace std::chrono;
  const sys_seconds Time{seconds{Seconds}};
  // Rounding down rather than toward zero keeps the clock part non-negative before 1970: -1 gives
  // 1969-12-31T23:59:59Z.
  const sys_days Day = floor<days>(Time);
  const year_month_day Date{Day};
  const hh_mm_ss<seconds> Clock{Time - Day};
  char Text[48];
  std::snprintf(Text, sizeof Text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(Date.year()),
                static_cast<unsigned>(Date.month()), static_cast<unsigned>(Date.day()),
                static_cast<int>(Clock.hours().count()), static_cast<int>(Clock.minutes().count()),
                static_cast<int>(Clock.seconds().count()));
  return Text;
}

std::string SigningTimeRefusal(const std::optional<std::int64_t>& SignedAt, std::int64_t SignedAfter) {
  if (!SignedAt) return "no trusted signing time; signed at or after " + UtcTimeText(SignedAfter) + " required";
  if (*SignedAt < SignedAfter)
    return "signed at " + UtcTimeText(*SignedAt) + ", before " + UtcTimeText(SignedAfter);
  return "";
}

std::optional<trust::TSha256> ReadSha256(std::u16string_view Text) {
  const auto Nibble = [](char16_t C) -> int {
    if (C >= u'0' && C <= u'9') return C - u'0';
    if (C >= u'a' && C <= u'f') return C - u'a' + 10;
    if (C >= u'A' && C <= u'F') return C - u'A' + 10;
    return -1;
  };
  trust::TSha256 Digest{};
  // Checked before the loop, because the indexes up to 2 * I + 1 rely on this exact length.
  if (Text.size() != 2 * Digest.size()) return std::nullopt;
  for (std::size_t I = 0; I < Digest.size(); ++I) {
    const int High = Nibble(Text[2 * I]), Low = Nibble(Text[2 * I + 1]);
    if (High < 0 || Low < 0) return std::nullopt;
    // The first digit is the high half: "a5" gives 10 << 4 | 5 = 165.
    Digest[I] = static_cast<std::uint8_t>(High << 4 | Low);
  }
  return Digest;
}

std::string Sha256Text(const trust::TSha256& Digest) {
  static constexpr char Digits[] = "0123456789abcdef";
  std::string Text;
  for (const std::uint8_t Byte : Digest) {
    Text += Digits[Byte >> 4];
    Text += Digits[Byte & 15];
  }
  return Text;
}

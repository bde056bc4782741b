#pragma once
// The rules of the locks a host may put on a check, for a site whose page comes over plain
// HTTP: the time a signature must be younger than, the digest the page binds the update
// file to, and how a refusal is put into words.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/trust/trust.h"

// "YYYY-MM-DD" (midnight) or "YYYY-MM-DDThh:mm:ssZ", UTC, as seconds since 1970; nothing for
// any other text or a date that does not exist. Usable where a build setting is compiled in.
constexpr std::optional<std::int64_t> ParseUtcTime(std::string_view Text) {
  const auto Number = [&Text](std::size_t At, std::size_t Digits, std::int64_t& Value) {
    Value = 0;
    for (std::size_t I = At; I < At + Digits; ++I) {
      if (Text[I] < '0' || Text[I] > '9') return false;
      Value = Value * 10 + (Text[I] - '0');
    }
    return true;
  };
  const auto At = [&Text](std::size_t Index, char Expected) { return Text[Index] == Expected; };
  if (Text.size() != 10 && Text.size() != 20) return std::nullopt;
  std::int64_t Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0;
  if (!Number(0, 4, Year) || !At(4, '-') || !Number(5, 2, Month) || !At(7, '-') || !Number(8, 2, Day))
    return std::nullopt;
  if (Text.size() == 20 && (!At(10, 'T') || !Number(11, 2, Hour) || !At(13, ':') || !Number(14, 2, Minute) ||
                            !At(16, ':') || !Number(17, 2, Second) || !At(19, 'Z')))
    return std::nullopt;
  const bool Leap = (Year % 4 == 0 && Year % 100 != 0) || Year % 400 == 0;
  const std::int64_t MonthDays[] = {31, Leap ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (Year < 1970 || Month < 1 || Month > 12 || Day < 1 || Day > MonthDays[Month - 1] || Hour > 23 ||
      Minute > 59 || Second > 59)
    return std::nullopt;
  std::int64_t Days = Day - 1;
  for (std::int64_t Y = 1970; Y < Year; ++Y) Days += (Y % 4 == 0 && Y % 100 != 0) || Y % 400 == 0 ? 366 : 365;
  for (std::int64_t M = 1; M < Month; ++M) Days += MonthDays[M - 1];
  return ((Days * 24 + Hour) * 60 + Minute) * 60 + Second;
}

// Seconds since 1970 (UTC) in ISO 8601: "2020-06-01T12:34:56Z".
std::string UtcTimeText(std::int64_t Seconds);

// Why a signature signed at SignedAt does not pass a floor of SignedAfter: empty when it does
// (at or after the floor); a signature without a trusted time never does.
std::string SigningTimeRefusal(const std::optional<std::int64_t>& SignedAt, std::int64_t SignedAfter);

// A digest as a page names it: 64 hexadecimal digits, either case; nothing for any other text.
std::optional<trust::TSha256> ReadSha256(std::u16string_view Text);

// A digest as the tools write it: 64 lower-case hexadecimal digits.
std::string Sha256Text(const trust::TSha256& Digest);

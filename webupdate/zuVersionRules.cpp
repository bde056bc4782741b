#include "webupdate/zuVersionRules.h"

#include <charconv>
#include <limits>
#include <string>

#include "platform/sys/integer_text.h"

namespace {

bool IsDigit(char16_t C) { return C >= u'0' && C <= u'9'; }

// Skips leading blanks and reads an optional sign.
std::u16string_view SkipBlanksAndSign(std::u16string_view Text, bool& Negative) {
  while (!Text.empty() && Text.front() == u' ') Text.remove_prefix(1);
  Negative = !Text.empty() && Text.front() == u'-';
  if (!Text.empty() && (Text.front() == u'-' || Text.front() == u'+')) Text.remove_prefix(1);
  return Text;
}

bool StandardIsNewer(std::u16string_view L, std::u16string_view O) {
  for (;;) {
    const std::size_t DotL = L.find(u'.');
    const std::size_t DotO = O.find(u'.');
    const std::int32_t Local = ReadVersionInteger(L.substr(0, DotL));
    const std::int32_t Offered = ReadVersionInteger(O.substr(0, DotO));
    if (Offered != Local) return Offered > Local;
    // The passes follow the local text: an offered text that has run out keeps its last
    // component for the comparisons that remain.
    if (DotL == std::u16string_view::npos) return false;
    L.remove_prefix(DotL + 1);
    if (DotO != std::u16string_view::npos) O.remove_prefix(DotO + 1);
  }
}

bool NumberIsNewer(std::u16string_view Local, std::u16string_view Offered) {
  double LocalValue = 0, OfferedValue = 0;
  if (!ReadVersionNumber(Local, LocalValue)) return false;
  if (!ReadVersionNumber(Offered, OfferedValue)) return false;
  return OfferedValue > LocalValue;
}

}  // namespace

std::int32_t ReadVersionInteger(std::u16string_view Text) {
  std::int32_t Value = 0;
  return sys::TryReadInteger(Text, Value) ? Value : 0;
}

bool ReadVersionNumber(std::u16string_view Text, double& Value) {
  bool Negative = false;
  Text = SkipBlanksAndSign(Text, Negative);
  if (Text.empty()) return false;
  // Checked here, then rewritten as plain ASCII for the conversion. Leading tells where the
  // first significant digit stands (its power of ten, plus one), which is all a value out
  // of range needs.
  std::string Ascii = "0";
  std::int64_t Leading = 0;
  bool SeenDot = false, Significant = false;
  std::size_t I = 0;
  for (; I < Text.size() && (IsDigit(Text[I]) || (Text[I] == u'.' && !SeenDot)); ++I) {
    SeenDot = SeenDot || Text[I] == u'.';
    Significant = Significant || (Text[I] >= u'1' && Text[I] <= u'9');
    if (IsDigit(Text[I]) && SeenDot != Significant) Leading += Significant ? 1 : -1;
    Ascii.push_back(static_cast<char>(Text[I]));
  }
  std::int64_t Exponent = 0;
  if (I < Text.size() && (Text[I] == u'e' || Text[I] == u'E')) {
    Ascii.push_back('e');
    ++I;
    const bool NegativeExponent = I < Text.size() && Text[I] == u'-';
    if (I < Text.size() && (Text[I] == u'+' || Text[I] == u'-')) {
      if (NegativeExponent) Ascii.push_back('-');
      ++I;
    }
    const std::size_t FirstDigit = I;
    for (; I < Text.size() && IsDigit(Text[I]); ++I) {
      Ascii.push_back(static_cast<char>(Text[I]));
      if (Exponent < 100000) Exponent = Exponent * 10 + (Text[I] - u'0');
    }
    if (I == FirstDigit) return false;
    if (NegativeExponent) Exponent = -Exponent;
  }
  if (I != Text.size()) return false;
  // Correctly rounded, and the same on every system; out of range, infinity or 0 as the C
  // library's strtod gives.
  double Magnitude = 0;
  const std::from_chars_result Read = std::from_chars(Ascii.data(), Ascii.data() + Ascii.size(), Magnitude);
  if (Read.ec == std::errc::result_out_of_range)
    Magnitude = Significant && Leading + Exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  Value = Negative ? -Magnitude : Magnitude;
  return true;
}

bool IsNewerVersionText(std::u16string_view Local, std::u16string_view Offered, TzuVersionFormat Format) {
  switch (Format) {
    case vfStandard:
      return StandardIsNewer(Local, Offered);
    case vfString:
      return Offered > Local;
    case vfNumber:
      return NumberIsNewer(Local, Offered);
  }
  return false;
}

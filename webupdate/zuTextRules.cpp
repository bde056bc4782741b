/*
 * Cuts tag names, values, addresses and file names out of text that may be malformed. TagNameOf
 * and ExtractContent each find a marker, step past it and let UpToQuote take the rest, which reads
 * through Mid so that a line ending early gives an empty text. Results are separate copies, so
 * they outlive the text they were cut from.
 */
#include "webupdate/zuTextRules.h"

#include <algorithm>
#include <string>

#include "platform/sys/text.h"

namespace {

// Values and names end at the first double quote within this many characters.
constexpr std::size_t QuoteWindow = 255;

// The test on Start is needed because substr throws when it lies beyond the end; substr itself
// shortens a Count that is too large.
std::u16string_view Mid(std::u16string_view Text, std::size_t Start, std::size_t Count) {
  return Start >= Text.size() ? std::u16string_view{} : Text.substr(Start, Count);
}

std::u16string UpToQuote(std::u16string_view Text, std::size_t Start) {
  const std::u16string_view Window = Mid(Text, Start, QuoteWindow);
  const std::size_t Quote = Window.find(u'"');
  // Without a quote in the window the result is empty, not a shortened text.
  return Quote == std::u16string_view::npos ? std::u16string{} : std::u16string(Window.substr(0, Quote));
}

char16_t AsciiUpper(char16_t C) { return (C >= u'a' && C <= u'z') ? static_cast<char16_t>(C - 32) : C; }

}  // namespace

std::u16string VersionText(std::int32_t Version) {
  // For example, 277 is 0x115: major 1, minor 0x15 = 21, so "1.21".
  const auto Major = (static_cast<std::uint32_t>(Version) >> 8) & 0xFF;
  const auto Minor = static_cast<std::uint32_t>(Version) & 0xFF;
  return sys::Utf8ToUtf16(std::to_string(Major) + "." + std::to_string(Minor));
}

std::u16string ApplyURLRule(std::u16string_view Value) {
  constexpr std::u16string_view Prefix = u"http://";
  if (sys::SameTextIgnoreCase(Value.substr(0, Prefix.size()), Prefix)) return std::u16string(Value);
  return std::u16string(Prefix) + std::u16string(Value);
}

std::u16string TagNameOf(std::u16string_view Line, bool& Found) {
  const std::size_t Marker = Line.find(u"META NAME");
  Found = Marker != std::u16string_view::npos;
  // Eleven is the nine characters of the marker plus two for =" before the name.
  return Found ? UpToQuote(Line, Marker + 11) : std::u16string{};
}

std::u16string ExtractContent(std::u16string_view Line) {
  std::u16string Upper(Line);
  // Only the search uses this copy. Each character maps to one character, so Marker is also valid
  // in Line, whose letter case the value keeps.
  std::transform(Upper.begin(), Upper.end(), Upper.begin(), AsciiUpper);
  const std::size_t Marker = Upper.find(u"CONTENT=");
  // A tag line without "CONTENT=" has no value.
  return Marker == std::u16string::npos ? std::u16string{} : UpToQuote(Line, Marker + 9);
}

void SplitAddress(std::u16string_view URL, std::u16string& Host, std::u16string& Path) {
  std::u16string Lower(URL);
  for (char16_t& C : Lower)
    if (C >= u'A' && C <= u'Z') C = static_cast<char16_t>(C + 32);
  // Only this scheme is known; its seven characters go whatever they are.
  if (Lower.find(u"http://") != std::u16string::npos) URL.remove_prefix(7);
  const std::size_t Slash = URL.find(u'/');
  // Both are read before either is written: URL may be a view of Host or Path.
  std::u16string NewHost(Slash == std::u16string_view::npos ? std::u16string_view{} : URL.substr(0, Slash));
  std::u16string NewPath(Slash == std::u16string_view::npos ? URL : URL.substr(Slash));
  Host = std::move(NewHost);
  Path = std::move(NewPath);
}

bool SameHostName(std::u16string_view A, std::u16string_view B) {
  // With both ends given, texts of different length compare unequal and neither is read past its
  // end.
  return std::equal(A.begin(), A.end(), B.begin(), B.end(),
                    [](char16_t X, char16_t Y) { return AsciiUpper(X) == AsciiUpper(Y); });
}

std::u16string ClientFileNameOf(std::u16string_view FileName) {
  const std::size_t Separator = FileName.find_last_of(u"\\/");
  std::u16string_view Name = Separator == std::u16string_view::npos ? FileName : FileName.substr(Separator + 1);
  const bool HasDrive = Name.size() >= 2 && Name[1] == u':' &&
                        ((Name[0] >= u'A' && Name[0] <= u'Z') || (Name[0] >= u'a' && Name[0] <= u'z'));
  if (HasDrive) Name.remove_prefix(2);
  // Tested after the drive is removed, so that "C:.." is caught as well.
  if (Name == u"." || Name == u"..") return {};
  return std::u16string(Name);
}

/*
 * Checks the text rules: printing a version, completing a URL, reading names and contents from
 * META lines, reducing a file name to its last component, splitting an address and comparing host
 * names. Most tests run a table of inputs against the exact text expected, odd spellings included.
 * The last one feeds random text to the readers and asks only that they return.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/sys/text.h"
#include "webupdate/zuTextRules.h"
#include "webupdate/zuVersionRules.h"

namespace {

// Makes UTF-16 text printable for the trace messages.
std::string Utf8(std::u16string_view Text) { return sys::Utf16ToUtf8(Text); }

// The high byte comes first: 277 is 0x0115, so 1 and 21. Of -1 only the low 16 bits count, which
// gives 255.255.
TEST(TextRules, VersionTextPrintsBothBytesInDecimal) {
  EXPECT_EQ(VersionText(277), u"1.21");
  EXPECT_EQ(VersionText(0x0A00), u"10.0");
  EXPECT_EQ(VersionText(-1), u"255.255");
}

TEST(TextRules, URLRule) {
  const struct {
    std::u16string Value;
    std::u16string Stored;
  } Cases[] = {
      {u"", u"http://"},
      {u"http://host/x", u"http://host/x"},
      {u"HTTP://Host/Page", u"HTTP://Host/Page"},
      {u"hTtP://a", u"hTtP://a"},
      {u"server/download/version.html", u"http://server/download/version.html"},
      {u"https://host/", u"http://https://host/"},
      {u"http:/", u"http://http:/"},
      {u"http:", u"http://http:"},
      {u" http://x", u"http:// http://x"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Utf8(Case.Value));
    EXPECT_EQ(ApplyURLRule(Case.Value), Case.Stored);
  }
}

// CONTENT=" matches in either case but allows no blank around the equals sign. The first match on
// the line counts, and the value runs to the next double quote; without one it is empty.
TEST(TextRules, ExtractContent) {
  // 254 characters is the longest value returned. One more gives an empty text, not a shortened
  // one.
  const std::u16string Long254(254, u'v');
  const std::u16string Long255(255, u'v');
  const struct {
    std::u16string Line;
    std::u16string Value;
  } Cases[] = {
      {u"<META NAME=\"zuVersion\" CONTENT=\"2.4\">", u"2.4"},
      {u"<META NAME=\"zuVersion\" content=\"2.5.1\">", u"2.5.1"},
      {u"<meta name=\"x\" CoNtEnT=\"Mixed\">", u"Mixed"},
      {u"<META NAME=\"zuVersion\" CONTENT =\"2.4\">", u""},
      {u"<META NAME=\"zuVersion\" CONTENT= \"2.4\">", u""},
      {u"<META NAME=\"zuVersion\" CONTENT=2.4>", u""},
      {u"<META NAME=\"a\" CONTENT=\"  keep blanks  \">", u"  keep blanks  "},
      {u"<META NAME=\"a\" CONTENT=\"&amp;\">", u"&amp;"},
      {u"<META NAME=\"a\" CONTENT=\"open> <next \"x\">", u"open> <next "},
      {u"<meta name=\"a\" content=\"X\"><META NAME=\"zuVersion\" CONTENT=\"2\">", u"X"},
      {u"<META NAME=\"a\" CONTENT=\"" + Long254 + u"\">", Long254},
      {u"<META NAME=\"a\" CONTENT=\"" + Long255 + u"\">", u""},
      {u"<META NAME=\"zuVersion\">", u""},
      {u"CONTENT=", u""},
      {u"CONTENT=\"", u""},
      {u"", u""},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Utf8(Case.Line));
    EXPECT_EQ(ExtractContent(Case.Line), Case.Value);
  }
}

// "META NAME" must match in case and with a single blank. The name starts two characters after it,
// whatever they are, and runs to the next double quote. For NAME = "zuProduct" the two skipped are
// the blank and the equals sign, which leaves a name of one blank.
TEST(TextRules, TagName) {
  const std::u16string Long254(254, u'n');
  const std::u16string Long255(255, u'n');
  const struct {
    std::u16string Line;
    bool Found;
    std::u16string Name;
  } Cases[] = {
      {u"<META NAME=\"zuProduct\" CONTENT=\"x\">", true, u"zuProduct"},
      {u"<meta name=\"zuProduct\" content=\"x\">", false, u""},
      {u"<Meta Name=\"zuProduct\" CONTENT=\"x\">", false, u""},
      {u"<META  NAME=\"zuProduct\">", false, u""},
      {u"<META NAME = \"zuProduct\">", true, u" "},
      {u"<META NAME='zuProduct' CONTENT=\"x\">", true, u"zuProduct' CONTENT="},
      {u"<META NAME=\"\" CONTENT=\"x\">", true, u""},
      {u"<META NAME=\"" + Long254 + u"\">", true, Long254},
      {u"<META NAME=\"" + Long255 + u"\">", true, u""},
      {u"META NAME", true, u""},
      {u"<META NAME=\"a\"><META NAME=\"b\">", true, u"a"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Utf8(Case.Line));
    // Starts as the opposite of the expected answer, so a call that fails to set it is caught.
    bool Found = !Case.Found;
    EXPECT_EQ(TagNameOf(Case.Line, Found), Case.Name);
    EXPECT_EQ(Found, Case.Found);
  }
}

// Both slashes separate, and so does a colon after a single drive letter: "C:setup.exe" loses its
// prefix, "1:x" does not. A last component of "." or ".." gives an empty name, but "..." is kept.
TEST(TextRules, ClientFileNameKeepsOnlyTheLastComponent) {
  const struct {
    std::u16string FileName;
    std::u16string ClientName;
  } Cases[] = {
      {u"setup.exe", u"setup.exe"},
      {u"..\\..\\setup.exe", u"setup.exe"},
      {u"../../setup.exe", u"setup.exe"},
      {u"C:\\Windows\\setup.exe", u"setup.exe"},
      {u"C:setup.exe", u"setup.exe"},
      {u"/etc/passwd", u"passwd"},
      {u"dir/", u""},
      {u"dir\\", u""},
      {u"..", u""},
      {u".", u""},
      {u"a/..", u""},
      {u"", u""},
      {u"C:", u""},
      {u"1:x", u"1:x"},
      {u"...", u"..."},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Utf8(Case.FileName));
    EXPECT_EQ(ClientFileNameOf(Case.FileName), Case.ClientName);
  }
}

// The engine's SplitURL may be handed its own host or path as the address.
TEST(TextRules, SplitAddressMayWriteIntoTheTextItReads) {
  std::u16string Host = u"http://host/dir/file", Path;
  // Host is input and output at once: storing "host" before the path has been taken would lose
  // "/dir/file". The second call does the same with the path.
  SplitAddress(Host, Host, Path);
  EXPECT_EQ(Host, u"host");
  EXPECT_EQ(Path, u"/dir/file");
  std::u16string Text = u"host/page";
  SplitAddress(Text, Host, Text);
  EXPECT_EQ(Host, u"host");
  EXPECT_EQ(Text, u"/page");
}

TEST(TextRules, HostNamesCompareInAsciiOnly) {
  const struct {
    std::u16string A, B;
    bool Same;
  } Cases[] = {
      {u"example.com", u"EXAMPLE.com", true},
      {u"Site-1.Example", u"site-1.example", true},
      {u"", u"", true},
      {u"example.com", u"example.co", false},
      {u"example.com", u"example.com.", false},
      // Locale rules would fold these to ASCII; a host name is ASCII or it is another host.
      {u"\u0130nfo.example", u"info.example", false},  // I with a dot above
      {u"\u0131nfo.example", u"Info.example", false},  // dotless i
      {u"\u212Aey.example", u"key.example", false},    // Kelvin sign
      {u"\uFF45xample.com", u"example.com", false},    // fullwidth e
      {u"stra\u00DFe.example", u"STRASSE.example", false},
      {u"\u00E9.example", u"\u00C9.example", false},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Utf8(Case.A) + " / " + Utf8(Case.B));
    EXPECT_EQ(SameHostName(Case.A, Case.B), Case.Same);
    // Asked both ways round, since folding only one side could pass in one order and fail in the
    // other.
    EXPECT_EQ(SameHostName(Case.B, Case.A), Case.Same);
  }
}

// No text makes a reader throw, crash or read outside it (run under the sanitizers too).
TEST(TextRules, EveryReaderIsTotal) {
  std::u16string Alphabet = u"META NAMEContent=\"'.$xX0x19-+ eE\r\n\\/:\u00E9\uFFFF";
  Alphabet += {u'\0', char16_t(0xD800), char16_t(0xDC00)};
  // The fixed seed gives the same texts in every run, so a failure can be repeated.
  std::mt19937 Random(12345);
  for (int Round = 0; Round < 20000; ++Round) {
    std::u16string Text;
    // 0 to 299 characters: covers empty text and goes past the 254 that a name or content may
    // have.
    const std::size_t Length = Random() % 300;
    for (std::size_t I = 0; I < Length; ++I) Text.push_back(Alphabet[Random() % Alphabet.size()]);
    bool Found = false;
    double Number = 0;
    (void)TagNameOf(Text, Found);
    (void)ExtractContent(Text);
    (void)ClientFileNameOf(Text);
    (void)ApplyURLRule(Text);
    (void)ReadVersionInteger(Text);
    (void)ReadVersionNumber(Text, Number);
    // Length / 2 is never beyond the end of Text, so substr itself cannot throw.
    for (auto Format : {vfStandard, vfString, vfNumber}) (void)IsNewerVersionText(Text, Text.substr(Length / 2), Format);
  }
}

}  // namespace

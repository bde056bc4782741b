/*
 * Checks the conversions between UTF-8, UTF-16 and single-byte code pages, and the comparison
 * without regard to case. Malformed input is part of the contract: it becomes replacement
 * characters and does not stop a conversion.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/sys/text.h"

namespace {

// The emoji lies outside the basic plane, so it takes a surrogate pair in UTF-16 and four bytes in
// UTF-8.
TEST(Text, Utf8RoundTrip) {
  const std::u16string Texts[] = {u"", u"plain", u"Обновление", u"Überprüfen", u"\U0001F600 emoji", u"\u20AC"};
  for (const auto& Text : Texts) EXPECT_EQ(sys::Utf8ToUtf16(sys::Utf16ToUtf8(Text)), Text);
}

TEST(Text, InvalidSequencesBecomeReplacementCharacters) {
  EXPECT_EQ(sys::Utf8ToUtf16("a\xC3"), u"a\uFFFD");
  EXPECT_EQ(sys::Utf8ToUtf16("\xC0\xAF"), u"\uFFFD\uFFFD");        // overlong "/"
  EXPECT_EQ(sys::Utf8ToUtf16("\xED\xA0\x80"), u"\uFFFD\uFFFD\uFFFD");  // encoded surrogate
  // A high surrogate without its partner becomes U+FFFD, and the "x" after it must survive.
  EXPECT_EQ(sys::Utf16ToUtf8(u"\xD800x"), "\xEF\xBF\xBDx");
}

// Bytes without a meaning in their page, such as 0x81 in 1252 or 0x98 in 1251, keep their value as
// a control character. The last row needs explicit lengths because its text contains a zero byte.
TEST(Text, AnsiCodePageGivesOneCharacterPerByte) {
  const struct {
    unsigned CodePage;
    std::string Bytes;
    std::u16string Text;
  } Cases[] = {
      {1252, "A\x80\x81\x8D\x9F\xE9", u"A\u20AC\u0081\u008D\u0178\u00E9"},
      {1251, "\xCE\xE1\x98", u"\u041E\u0431\u0098"},
      {1250, "\x8A\xB9", u"\u0160\u0105"},
      {1253, "\xC1", u"\u0391"},
      {9999, "\x80", u"\u20AC"},  // unknown code page reads as 1252
      {1252, std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
  };
  for (const auto& Case : Cases) {
    // The text starts with a character of its own to show that the function appends and does not
    // overwrite.
    std::u16string Text = u">";
    sys::AppendAnsiText(Text, Case.Bytes.data(), Case.Bytes.size(), Case.CodePage);
    EXPECT_EQ(Text, u">" + Case.Text) << Case.CodePage;
  }
}

TEST(Text, UTF8PageBytesStaySeparateCharacters) {
  std::u16string Text;
  // These two bytes are one "é" in UTF-8, but under page 1252 they must not be joined.
  sys::AppendAnsiText(Text, "\xC3\xA9", 2, 1252);
  EXPECT_EQ(Text, u"\u00C3\u00A9");
}

TEST(Text, SameTextIgnoreCase) {
  EXPECT_TRUE(sys::SameTextIgnoreCase(u"HTTP://", u"http://"));
  EXPECT_TRUE(sys::SameTextIgnoreCase(u"ÜBER", u"über"));
  EXPECT_TRUE(sys::SameTextIgnoreCase(u"ОБНОВЛЕНИЕ", u"обновление"));
  EXPECT_FALSE(sys::SameTextIgnoreCase(u"http:/", u"http://"));
  // Both texts have seven characters, so here the contents must differ, not the lengths as in the
  // line above.
  EXPECT_FALSE(sys::SameTextIgnoreCase(u"https:/", u"http://"));
}

}  // namespace

/*
 * Checks how an offered version is judged newer than the local one under the three formats, and
 * the two number readers behind such comparisons. Under vfStandard whole-number components are
 * compared, under vfString the code units, under vfNumber the texts as decimal numbers. The tables
 * fix what unreadable and out-of-range text gives, since no reader reports an error by throwing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "webupdate/zuVersionRules.h"

namespace {

// The three flags are the expected answers to "is Offered newer than Local", one for each format.
struct TVersionCase {
  std::u16string Local;
  std::u16string Offered;
  bool Standard;
  bool String;
  bool Number;
};

// From "1.2" to "1.10" is newer by components, as 10 > 2, but not by text, as "1" sorts before
// "2", nor by number, as 1.10 < 1.2. Components that only the offered text has do not count under
// vfStandard, so "1.2.1" is not newer than "1.2". With seventeen decimals, the number rounds to
// exactly 1 as a double and is not newer than "1".
const TVersionCase VersionCases[] = {
    {u"1.2", u"1.10", true, false, false},
    {u"1.9", u"1.10", true, false, false},
    {u"1.10", u"1.2", false, true, true},
    {u"1.2", u"1.2", false, false, false},
    {u"1.10", u"1.1", false, false, false},
    {u"1.2", u"1.2.1", false, true, false},
    {u"1.2.0", u"1.2", true, false, false},
    {u"1.2.3", u"1.2", false, false, false},
    {u"1", u"1.5", false, true, true},
    {u"9", u"10", true, false, true},
    {u"0.0", u"1.0", true, true, true},
    {u"0.0", u"0.0.1", false, true, false},
    {u"0.0", u"0", false, false, false},
    {u"1.0", u"01.0", false, false, false},
    {u"1.2", u"1.2beta", false, true, false},
    {u"1.2beta", u"1.3", true, true, false},
    {u"1.0", u"abc", false, true, false},
    {u"", u"1.0", true, true, false},
    {u"0.0", u" 1.0", true, false, true},
    {u"1.0", u"1.0 ", false, true, false},
    {u"1.0", u"1e1", false, true, true},
    {u"1.0", u"1,5", false, false, false},
    {u"1", u"1.00000000000000001", false, true, false},
    // The first component that differs decides, whatever the later ones say.
    {u"2.0", u"1.5", false, false, false},
    {u"1.3.0", u"1.2.9", false, false, false},
    {u"1.10.0", u"1.9.5", false, true, false},
    {u"1.2.9", u"1.3.0", true, true, false},
};

TEST(VersionRules, TableUnderAllThreeFormats) {
  for (const auto& Case : VersionCases) {
    SCOPED_TRACE(std::string(Case.Local.begin(), Case.Local.end()) + " vs " +
                 std::string(Case.Offered.begin(), Case.Offered.end()));
    EXPECT_EQ(IsNewerVersionText(Case.Local, Case.Offered, vfStandard), Case.Standard);
    EXPECT_EQ(IsNewerVersionText(Case.Local, Case.Offered, vfString), Case.String);
    EXPECT_EQ(IsNewerVersionText(Case.Local, Case.Offered, vfNumber), Case.Number);
  }
}

TEST(VersionRules, StringOrderIsByUnsignedCodeUnit) {
  // U+00E9 and a surrogate sort after every ASCII letter; no locale, no case folding.
  EXPECT_TRUE(IsNewerVersionText(u"z", u"\u00E9", vfString));
  // U+1F600 is stored as a surrogate pair starting with 0xD83D, which is below 0xFFFF, although
  // its code point is higher.
  EXPECT_TRUE(IsNewerVersionText(u"\uFFFF", u"\U0001F600", vfString) == false);
  EXPECT_TRUE(IsNewerVersionText(u"B", u"a", vfString));
  EXPECT_FALSE(IsNewerVersionText(u"a", u"B", vfString));
}

// Leading blanks, one sign, and a hex prefix of $, x or 0x are accepted. Anything else gives 0, so
// a result of 0 does not tell "0" from unreadable text. Hex digits fill 32 bits as a pattern,
// which makes $FFFFFFFF -1, while a decimal beyond the range gives 0.
TEST(VersionRules, IntegerReader) {
  const struct {
    std::u16string Text;
    std::int32_t Value;
  } Cases[] = {
      {u"", 0},          {u"0", 0},           {u"42", 42},          {u"  42", 42},       {u"+7", 7},
      {u"-7", -7},       {u"42 ", 0},         {u" - 7", 0},         {u"4 2", 0},         {u"1a", 0},
      {u"$ff", 255},     {u"xFF", 255},       {u"XfF", 255},        {u"0x10", 16},       {u"0X10", 16},
      {u"-$10", -16},    {u"$", 0},           {u"0x", 0},           {u"$g", 0},          {u"2147483647", 2147483647},
      {u"2147483648", 0}, {u"-2147483648", INT32_MIN}, {u"-2147483649", 0}, {u"$FFFFFFFF", -1},
      {u"$80000000", INT32_MIN}, {u"$100000000", 0}, {u"007", 7}, {u"\u0661", 0}, {u"\t1", 0},
      {u"99999999999999999999999", 0},
  };
  for (const auto& Case : Cases) {
    // A label only: characters beyond ASCII lose their high byte here, so U+0661 shows as "a".
    SCOPED_TRACE(std::string(Case.Text.begin(), Case.Text.end()));
    EXPECT_EQ(ReadVersionInteger(Case.Text), Case.Value);
  }
}

// A mantissa without digits is valid and counts as 0, as in "." and "E5", but an exponent needs
// digits. Overflow gives infinity and underflow 0, both still valid: 0.001e312 is 1e309, above the
// largest double, and 1000e-330 is 1e-327, below the smallest.
TEST(VersionRules, DecimalNumberReader) {
  const struct {
    std::u16string Text;
    bool Valid;
    double Value;
  } Cases[] = {
      {u"1.5", true, 1.5},     {u"  -2.25", true, -2.25}, {u"+3", true, 3},     {u".", true, 0},
      {u"E5", true, 0},        {u"1e3", true, 1000},      {u"1E-2", true, 0.01}, {u"2.e1", true, 20},
      {u".5", true, 0.5},      {u"", false, 0},           {u"  ", false, 0},     {u"-", false, 0},
      {u" + ", false, 0},      {u"1.0 ", false, 0},       {u"1.2.3", false, 0},  {u"1,5", false, 0},
      {u"1e", false, 0},       {u"1e+", false, 0},        {u"0x10", false, 0},   {u"inf", false, 0},
      {u"nan", false, 0},      {u"1e400", true, HUGE_VAL}, {u"-1e400", true, -HUGE_VAL},
      {u"1e-400", true, 0},
      // Out of range by the digits alone, or by digits and exponent together.
      {u"1" + std::u16string(400, u'0'), true, HUGE_VAL}, {u"0." + std::u16string(400, u'0') + u"1", true, 0},
      {u"0.001e312", true, HUGE_VAL}, {u"1000e-330", true, 0}, {u"1e-320", true, 1e-320},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(std::string(Case.Text.begin(), Case.Text.end()));
    double Value = -99;
    ASSERT_EQ(ReadVersionNumber(Case.Text, Value), Case.Valid);
    // For invalid text only the refusal is checked; the 0 in those rows is a filler.
    if (Case.Valid) {
      EXPECT_EQ(Value, Case.Value);
    }
  }
}

// Both 1e400 and 1e401 read as infinity, so neither is newer than the other.
TEST(VersionRules, OutOfRangeNumbersCompareWithoutError) {
  EXPECT_TRUE(IsNewerVersionText(u"1", u"1e400", vfNumber));
  EXPECT_FALSE(IsNewerVersionText(u"1e400", u"1e401", vfNumber));
}

}  // namespace

/*
 * Checks the rules that read UTC times, hold a signing time against a floor, and read SHA-256
 * digests from text. ParseUtcTime and UtcTimeText are tested as a pair, and the texts expected
 * from SigningTimeRefusal use the same time format. The readers give an empty optional for text
 * they do not accept, while SigningTimeRefusal gives an empty string when there is nothing to
 * refuse.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "webupdate/zuLockRules.h"

namespace {

// The expected values from `date -u -d TIME +%s`.
TEST(LockRules, UtcTimesReadAsWrittenAndNoOtherWay) {
  // A date alone means midnight. 2000-03-01 is day 11017 after 1970-01-01, counting February 29 of
  // 2000, and 11017 * 86400 = 951868800.
  const struct {
    const char* Text;
    std::optional<std::int64_t> Seconds;
  } Cases[] = {
      {"1970-01-01", 0},
      {"2024-02-29T23:59:59Z", 1709251199},
      {"2000-03-01T00:00:00Z", 951868800},
      {"2100-01-01", 4102444800},
      {"2023-02-29", std::nullopt},  // not a leap year
      {"2100-02-29", std::nullopt},  // nor is a century not divisible by 400
      {"2020-13-01", std::nullopt},
      {"2020-04-31", std::nullopt},
      {"2020-01-01T24:00:00Z", std::nullopt},
      {"2020-01-01T12:00:00", std::nullopt},  // a time without its zone is not UTC
      {"2020-01-01t12:00:00z", std::nullopt},
      {"1969-12-31", std::nullopt},
      {"2020-1-01", std::nullopt},
      {"+020-01-01", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& Case : Cases) {
    EXPECT_EQ(ParseUtcTime(Case.Text), Case.Seconds) << Case.Text;
    if (Case.Seconds) {
      // Compares seconds, not text: "1970-01-01" comes back from UtcTimeText with its time of day
      // written out.
      EXPECT_EQ(ParseUtcTime(UtcTimeText(*Case.Seconds)), Case.Seconds) << Case.Text;
    }
  }
  static_assert(ParseUtcTime("2020-06-01T12:34:56Z") == 1591014896, "usable where a build setting is compiled in");
}

// The floor itself is accepted, one second less is not. A missing time is refused even with a
// floor of 0.
TEST(LockRules, ASigningTimeBeforeTheFloorOrNoneIsRefused) {
  EXPECT_EQ(SigningTimeRefusal(100, 100), "");
  EXPECT_EQ(SigningTimeRefusal(101, 100), "");
  EXPECT_EQ(SigningTimeRefusal(951868799, 951868800), "signed at 2000-02-29T23:59:59Z, before 2000-03-01T00:00:00Z");
  EXPECT_EQ(SigningTimeRefusal(std::nullopt, 0),
            "no trusted signing time; signed at or after 1970-01-01T00:00:00Z required");
}

TEST(LockRules, ADigestIsSixtyFourHexDigitsInEitherCase) {
  // SHA-256 of "abc".
  const std::u16string Abc = u"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
  const std::optional<trust::TSha256> Digest = ReadSha256(Abc);
  ASSERT_TRUE(Digest);
  // Each pair of digits makes one byte, in the order written: "ba" is byte 0 and the closing "ad"
  // is byte 31.
  EXPECT_EQ((*Digest)[0], 0xba);
  EXPECT_EQ((*Digest)[31], 0xad);
  EXPECT_EQ(Sha256Text(*Digest), std::string(Abc.begin(), Abc.end()));
  std::u16string Upper = Abc;
  // Lower and upper case letters lie 32 apart in ASCII; the digits stay as they are.
  for (char16_t& C : Upper) C = C >= u'a' && C <= u'f' ? static_cast<char16_t>(C - 32) : C;
  EXPECT_EQ(ReadSha256(Upper), Digest);
  // In turn: 63 digits, 65 digits, the right length with a leading blank, the right length with a
  // letter past f, and nothing.
  for (const std::u16string& Bad : {Abc.substr(1), Abc + u"0", u" " + Abc.substr(1), Abc.substr(0, 63) + u"g",
                                    std::u16string()})
    EXPECT_FALSE(ReadSha256(Bad)) << std::string(Bad.begin(), Bad.end());
}

}  // namespace

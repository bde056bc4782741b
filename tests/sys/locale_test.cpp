/*
 * Checks how locale names and settings files become Windows language identifiers and code pages.
 * The first three tests pass text straight to the conversion functions, so they do not depend on
 * the machine. The last one asks for the real system language and therefore runs its checks only
 * in a process started under a pinned locale.
 */
#include <gtest/gtest.h>

#include "platform/sys/locale_posix.h"
#include "platform/sys/text.h"
#include "tests/support/system_locale.h"

namespace {

// The low ten bits of an identifier are the language and the bits above them the regional variant:
// 0x0C07 is German (0x07) with variant 3, Austria. An unknown region falls back to the language's
// usual identifier (de_XX gives 0x0407), while an unknown language, C, POSIX and an empty name
// give US English.
TEST(Locale, LanguageIdentifiers) {
  const struct {
    const char* Locale;
    sys::LANGID Id;
  } Cases[] = {
      {"de_DE.UTF-8", 0x0407}, {"de_AT.UTF-8", 0x0C07}, {"de_CH", 0x0807},  {"es_MX.UTF-8", 0x080A},
      {"es_ES.UTF-8", 0x0C0A}, {"fr_FR.UTF-8", 0x040C}, {"fr_CA", 0x0C0C},  {"ru_RU.UTF-8", 0x0419},
      {"uk_UA.UTF-8", 0x0422}, {"zh_CN.UTF-8", 0x0804}, {"zh_TW", 0x0404},  {"pt_BR", 0x0416},
      {"en_GB.UTF-8", 0x0809}, {"en_US.UTF-8", 0x0409}, {"de", 0x0407},     {"de_XX", 0x0407},
      {"C", 0x0409},           {"C.UTF-8", 0x0409},     {"POSIX", 0x0409},  {"", 0x0409},
      {"xx_YY", 0x0409},       {"sr_RS@latin", 0x241A}, {"ca_ES@valencia", 0x0403},
  };
  for (const auto& Case : Cases) EXPECT_EQ(sys::LanguageIdOfLocale(Case.Locale), Case.Id) << Case.Locale;
}

// LC_ALL goes before LC_MESSAGES and that before LANG, wherever they stand in the file, and an
// empty value counts as unset. LANGUAGE is a list whose first usable entry wins: ":eo:C:de_AT:fr"
// passes over the empty entry, eo and C and gives de_AT. It has no effect when the locale is C or
// not set at all. Quotes, "export", surrounding blanks and a carriage return are stripped.
TEST(Locale, InterfaceLocaleOfSettingsFiles) {
  const struct {
    const char* Text;
    const char* Locale;
  } Cases[] = {
      {"# comment\nLANG=de_AT.UTF-8\n", "de_AT.UTF-8"},
      {"LANG=\"ru_RU.UTF-8\"\nLC_MESSAGES=fr_FR.UTF-8\n", "fr_FR.UTF-8"},
      {"LC_ALL=de_DE.UTF-8\nLC_MESSAGES=fr_FR.UTF-8\nLANG=en_US.UTF-8\n", "de_DE.UTF-8"},
      {"LANG=en_US.UTF-8\nLC_ALL=\n", "en_US.UTF-8"},
      {"export LANG='es_MX.UTF-8'", "es_MX.UTF-8"},
      {"LANG = de_DE.UTF-8 \n", "de_DE.UTF-8"},
      {"\tLC_ALL= \" fr_CA.UTF-8 \"\r\n", "fr_CA.UTF-8"},
      {"LANG=en_US.UTF-8\nLANGUAGE=ru:en\n", "ru"},
      {"LANGUAGE=\":eo:C:de_AT:fr\"\nLANG=en_GB.UTF-8\n", "de_AT"},
      {"LANGUAGE=eo:xx\nLANG=es_ES.UTF-8\n", "es_ES.UTF-8"},
      {"LANGUAGE=de\nLANG=C.UTF-8\n", "C.UTF-8"},
      {"LANGUAGE=de\n", ""},
      {"LANG\nLC_MESSAGES\n", ""},
      {"", ""},
  };
  for (const auto& Case : Cases) EXPECT_EQ(sys::InterfaceLocaleOfSettings(Case.Text), Case.Locale) << Case.Text;
}

// The language decides the page: Russian gives 1251, Polish 1250, and an empty locale the Western
// 1252.
TEST(Locale, AnsiCodePageOfLocale) {
  EXPECT_EQ(sys::AnsiCodePageOfLocale("ru_RU.UTF-8"), 1251u);
  EXPECT_EQ(sys::AnsiCodePageOfLocale("pl_PL"), 1250u);
  EXPECT_EQ(sys::AnsiCodePageOfLocale("de_DE.UTF-8"), 1252u);
  EXPECT_EQ(sys::AnsiCodePageOfLocale(""), 1252u);
}

TEST(Locale, SystemLanguageFromEitherSettingsFile) {
  const struct {
    const char* Locale;
    testsupport::TLocaleFile File;
    sys::LANGID Id;
  } Cases[] = {
      {"de_AT.UTF-8", testsupport::TLocaleFile::DefaultLocale, 0x0C07},
      {"fr_CA.UTF-8", testsupport::TLocaleFile::LocaleConf, 0x0C0C},
  };
  const std::string Pinned = testsupport::PinnedSystemLocale();
  // Unpinned, the test asks for one run per row; pinned, it only checks, which keeps a child from
  // starting children of its own. The child recognises its row by Locale alone, so each row needs
  // a different locale.
  for (const auto& Case : Cases) {
    if (Pinned.empty()) {
      testsupport::RunUnderSystemLocale(Case.Locale, Case.File);
    } else if (Pinned == Case.Locale) {
      EXPECT_EQ(sys::GetSystemDefaultUILanguage(), Case.Id);
    }
  }
}

}  // namespace

#pragma once
// Tests of what follows the system's locale settings run under settings of their own. On
// Linux the running test is started again in a child process that sees a private
// /etc/default and, where asked, an /etc/locale.conf of its own (a mount namespace of its
// own), in which the interface locale is the one given. Under Wine the locale is the environment's when the process starts, which a
// process cannot give its children: scripts/test_windows.sh runs such tests once for each
// locale, with the locale in the environment and named in PinnedVariable.

#include <string>

namespace testsupport {

// The environment variable that names the system locale a test process runs under.
inline constexpr const char* PinnedVariable = "UPDATER_TEST_SYSTEM_LOCALE";

// The locale this process was started under (by RunUnderSystemLocale, or by the script
// under Wine); empty in any other.
std::string PinnedSystemLocale();

// The file that holds the system's locale: /etc/default/locale as on Debian, or
// /etc/locale.conf as on systems whose /etc/default/locale (if any) names none.
enum class TLocaleFile { DefaultLocale, LocaleConf };

// Runs the current test in a child that sees Locale as the system's interface locale, in
// File; a failure there fails the current test. The child finds Locale in
// PinnedSystemLocale(). Under Wine the test is skipped: the script's runs under each locale
// stand for it.
void RunUnderSystemLocale(const std::string& Locale, TLocaleFile File = TLocaleFile::DefaultLocale);

}  // namespace testsupport

#pragma once
// Tests of what follows the system's locale settings run under settings of their own: the
// running test is started again in a child process that sees a private /etc/default
// (a mount namespace of its own), in which the interface locale is the one given.

#include <string>

namespace testsupport {

// The locale this process was started under by RunUnderSystemLocale; empty in any other.
std::string PinnedSystemLocale();

// Runs the current test in a child that sees Locale as the system's interface locale; a
// failure there fails the current test. The child finds Locale in PinnedSystemLocale().
void RunUnderSystemLocale(const std::string& Locale);

}  // namespace testsupport

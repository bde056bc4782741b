#pragma once
// What updater answers on its command line. The program takes no arguments: --help and
// --version alone are answered, anything else is refused with the help text, and in either
// case the window is never shown and nothing is fetched.

#include <span>
#include <string>

// The help text: what the program does, that it takes no other arguments, its exit status.
std::u16string HelpText();
// The version, the built-in information address and the certificates the signature test
// trusts (subject and SHA-256 fingerprint of each, or the machine's roots).
std::u16string AboutText();
// Answers Arguments (the program's name not included) and gives the exit status.
int AnswerCommandLine(std::span<char* const> Arguments);

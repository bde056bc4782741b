#pragma once
// The signature fixtures made by make_fixtures.py: a test PKI, signed and damaged files.
// Under ctest they are made once per run (the trust_fixtures test) and found through
// TRUST_FIXTURES; a test program started by hand makes its own in a temporary folder.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace trusttest {

// The folder with the fixtures; made on first use when no finished set is given. On Windows
// the folder TRUST_FIXTURES names, made beforehand; empty when it names none.
const std::filesystem::path& FixtureFolder();

// Runs a program (looked up in PATH) with its output discarded; its exit code, or -1. POSIX
// systems only.
int RunProgram(const std::vector<std::string>& Arguments);

// The name that the signature test of this system gives a signer whose subject OpenSSL
// prints on one line as OneLine ("CN = Test Publisher, O = Updater Tests"): that on POSIX
// systems; on Windows, as CertNameToStr shows names, the last attribute of the encoding first
// ("O=Updater Tests, CN=Test Publisher").
std::string SignerName(std::string_view OneLine);

}  // namespace trusttest

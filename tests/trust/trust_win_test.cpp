// The Windows signature test against the files that the Linux one is tested on, made by
// make_fixtures.py (its folder in TRUST_FIXTURES): the same verdicts on the same files.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/sys/files.h"
#include "platform/sys/text.h"
#include "platform/trust/trust.h"

namespace {

std::filesystem::path Fixtures() {
  const char* Folder = std::getenv("TRUST_FIXTURES");
  return Folder != nullptr ? std::filesystem::path(Folder) : std::filesystem::path();
}

// Wine differs from Windows in a few calls; where it does, a test asserts what Wine does, so
// that a change there is noticed, and what Windows does elsewhere.
bool UnderWine() { return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

trust::TTrustResult Verify(const std::string& Name) {
  const sys::TFileHandle File = sys::OpenForReading(sys::Utf8ToUtf16((Fixtures() / "pe" / Name).string()));
  EXPECT_TRUE(File) << Name;
  return trust::VerifyFileSignature(File);
}

// One process: the built-in anchors (none here: the machine's roots) are in force until the
// test anchors replace them.
TEST(WindowsTrust, SameVerdictsAsOnLinux) {
  if (Fixtures().empty()) GTEST_SKIP() << "TRUST_FIXTURES names no fixture folder";
  EXPECT_EQ(Verify("valid.exe").Reason, "signer not trusted") << "the machine's roots do not hold the test root";
  EXPECT_EQ(trust::VerifyFileSignature(sys::TFileHandle()).Reason, "not a regular file");

  std::string Reason;
  ASSERT_TRUE(trust::UseTrustStoreFile((Fixtures() / "anchors.pem").string(), Reason)) << Reason;
  const struct {
    const char* File;
    bool Valid;
  } Cases[] = {
      {"valid.exe", true},
      {"valid-sha384.exe", true},
      {"valid-sha512.exe", true},
      {"valid-pe32.exe", true},
      {"checksum-changed.exe", true},
      {"unsigned.exe", false},
      {"code-changed.exe", false},
      {"code-changed-pe32.exe", false},
      {"header-changed.exe", false},
      {"overlay-changed.exe", false},
      {"signature-changed.exe", false},
      {"sha1.exe", false},
      {"untrusted.exe", false},
      {"no-code-signing.exe", false},
      {"web-ca.exe", false},
      {"expired.exe", false},
      // The expired signer's timestamped files, valid on Linux and on Windows, are left out:
      // Wine's WinVerifyTrust reports no counter-signer, so they fail under Wine.
      {"expired-timestamped-late.exe", false},
      {"expired-countersigned-untrusted.exe", false},
      {"junk-in-table.exe", false},
      {"second-entry.exe", false},
      {"data-appended.exe", false},
      {"truncated.exe", false},
      {"table-offset-outside.exe", false},
      {"table-size-outside.exe", false},
      {"table-in-image.exe", false},
      {"table-misaligned.exe", false},
      {"signature-too-large.exe", false},
      {"certificate-type.exe", false},
      {"certificate-revision.exe", false},
      {"pe-header-outside.exe", false},
      {"with-root.exe", true},
      {"timestamped.exe", true},
      {"nested.exe", true},
      {"nested-twice.exe", true},
      {"script-attribute.exe", false},
      {"unauthenticated-blob.exe", false},
      {"extra-certificate.exe", false},
      {"revocation-list.exe", false},
      {"timestamp-script-attribute.exe", false},
      {"timestamp-stamped.exe", false},
      {"timestamp-extra-certificate.exe", false},
      {"nested-script-attribute.exe", false},
      {"nested-extra-certificate.exe", false},
      {"countersigned-twice.exe", false},
  };
  for (const auto& Case : Cases) {
    const trust::TTrustResult Result = Verify(Case.File);
    EXPECT_EQ(Result.Valid, Case.Valid) << Case.File << ": " << Result.Reason;
  }
}

TEST(WindowsTrust, AnchorNeedNotBeARoot) {
  if (Fixtures().empty()) GTEST_SKIP() << "TRUST_FIXTURES names no fixture folder";
  // Trusting the issuing CA alone is enough for what it issued, whether or not the signature
  // carries the root above it. Windows 8 and later take the CA as the anchor where it stands
  // (the engine's larger configuration). Wine refuses that configuration and, in the smaller
  // one, ends a chain only at a self-signed certificate in the anchors: it trusts neither.
  std::string Reason;
  ASSERT_TRUE(trust::UseTrustStoreFile((Fixtures() / "pki" / "issuing.pem").string(), Reason)) << Reason;
  const char* const Expected = UnderWine() ? "signer not trusted" : "valid";
  EXPECT_EQ(Verify("valid.exe").Reason, Expected);
  EXPECT_EQ(Verify("with-root.exe").Reason, Expected);
  EXPECT_EQ(Verify("untrusted.exe").Reason, "signer not trusted");
}

}  // namespace

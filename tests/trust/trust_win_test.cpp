// The Windows signature test against the files that the Linux one is tested on, made by
// make_fixtures.py (its folder in TRUST_FIXTURES): the same verdicts on the same files.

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

trust::TTrustResult Verify(const std::string& Name, const char* Folder = "pe") {
  const sys::TFileHandle File = sys::OpenForReading(sys::Utf8ToUtf16((Fixtures() / Folder / Name).string()));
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

  // Installer packages: our own reader checks the structure and the digest before
  // WinVerifyTrust, so the reasons are those of the Linux test too.
  const struct {
    const char* File;
    const char* Reason;
  } Packages[] = {
      {"valid.msi", "valid"},
      {"valid-sha512.msi", "valid"},
      {"timestamped.msi", "valid"},
      {"large.msi", "valid"},
      {"rewritten.msi", "valid"},
      {"version-4.msi", "valid"},
      {"many-free-sectors.msi", "valid"},
      {"unsigned.msi", "no signature"},
      {"sha1.msi", "digest algorithm not accepted"},
      {"untrusted.msi", "signer not trusted"},
      {"extended-signature.msi", "extended package signature not supported"},
      {"stream-changed.msi", "package digest mismatch"},
      {"stream-added.msi", "package digest mismatch"},
      {"stream-removed.msi", "package digest mismatch"},
      {"signature-of-another-package.msi", "package digest mismatch"},
      {"image-signature.msi", "not an Authenticode signature"},
      {"signature-changed.msi", "signature invalid"},
      {"junk-after-signature.msi", "junk in signature stream"},
      {"signature-in-storage.msi", "second signature stream"},
      {"same-name-twice.msi", "two entries with one name"},
      {"data-appended.msi", "data after the package"},
      {"free-sector-with-data.msi", "data outside the package's streams"},
      {"stream-slack.msi", "data outside the package's streams"},
      {"stray-entry.msi", "directory entry outside the tree"},
      {"out-of-order.msi", "directory tree out of order"},
      {"truncated.msi", "sector outside the file"},
      {"sector-used-twice.msi", "sector used twice"},
      {"mini-sector-used-twice.msi", "sector used twice"},
  };
  for (const auto& Case : Packages) {
    const trust::TTrustResult Result = Verify(Case.File, "msi");
    EXPECT_EQ(Result.Reason, Case.Reason) << Case.File;
    EXPECT_EQ(Result.Valid, std::string(Case.Reason) == "valid") << Case.File;
  }
  // Neither an executable nor a package: nothing Windows could start by its signature.
  EXPECT_EQ(Verify("valid.sh", "scripts").Reason, "not a Windows executable or installer package");
}

}  // namespace

// The Windows signature test against the files that the Linux one is tested on, made by
// make_fixtures.py (its folder in TRUST_FIXTURES): the same verdicts on the same files.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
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

// The times that make_fixtures.py's time-stamping authority vouches for (STAMPED_IN_2020,
// COUNTERSIGNED_IN_2020), each apart from the signing time the signer claims (2020-06-01).
constexpr std::int64_t StampedIn2020 = 1591014896;        // 2020-06-01T12:34:56Z
constexpr std::int64_t CounterSignedIn2020 = 1593595800;  // 2020-07-01T09:30:00Z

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
  // Wine's CryptMsgVerifyCountersignatureEncodedEx is a stub that always fails: under Wine a
  // counter-signature vouches for no time, and an expired signer's file that has only such
  // a timestamp is refused. Only Windows shows such files pass, as they do on Linux.
  enum class TUnderWine { Same, CounterSignatureIgnored };
  const struct {
    const char* File;
    bool Valid;
    std::optional<std::int64_t> SignedAt = std::nullopt;
    TUnderWine Wine = TUnderWine::Same;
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
      {"expired-timestamped.exe", true, StampedIn2020},
      {"expired-timestamped-late.exe", false},
      {"expired-timestamp-untrusted.exe", false},
      {"expired-countersigned.exe", true, CounterSignedIn2020, TUnderWine::CounterSignatureIgnored},
      {"expired-countersigned-late.exe", false},
      {"expired-countersigned-untrusted.exe", false},
      // Who may time-stamp, and how (make_fixtures.py's timestamp authority fixtures).
      {"expired-timestamped-via-intermediate.exe", true, StampedIn2020},
      {"expired-timestamped-under-web-ca.exe", false},
      {"expired-timestamped-before-authority.exe", false},
      {"expired-countersigned-by-publisher.exe", false},
      {"expired-timestamp-of-another-signature.exe", false},
      {"expired-countersignature-of-another-signature.exe", false},
      {"expired-timestamp-time-moved.exe", false},
      {"expired-timestamp-time-and-digest-moved.exe", false},
      {"expired-timestamp-remade.exe", true, StampedIn2020},
      {"expired-timestamp-sha1-imprint.exe", false},
      {"expired-timestamp-sha1-signer.exe", false},
      {"expired-countersignature-remade.exe", true, CounterSignedIn2020, TUnderWine::CounterSignatureIgnored},
      {"expired-countersignature-sha1.exe", false},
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
      {"timestamped.exe", true, StampedIn2020},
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
    const bool Ignored = UnderWine() && Case.Wine == TUnderWine::CounterSignatureIgnored;
    const trust::TTrustResult Result = Verify(Case.File);
    EXPECT_EQ(Result.Valid, Case.Valid && !Ignored) << Case.File << ": " << Result.Reason;
    EXPECT_EQ(Result.SignedAt, Ignored ? std::nullopt : Case.SignedAt) << Case.File;
  }

  // Installer packages: our own reader checks the structure and the digest before
  // WinVerifyTrust, so the reasons are those of the Linux test too.
  const struct {
    const char* File;
    const char* Reason;
    std::optional<std::int64_t> SignedAt = std::nullopt;
  } Packages[] = {
      {"valid.msi", "valid"},
      {"valid-sha512.msi", "valid"},
      {"timestamped.msi", "valid", StampedIn2020},
      {"large.msi", "valid"},
      {"rewritten.msi", "valid"},
      {"version-4.msi", "valid"},
      {"many-free-sectors.msi", "valid"},
      {"root-times.msi", "valid"},
      {"stream-times.msi", "data outside the package's streams"},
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
    EXPECT_EQ(Result.SignedAt, Case.SignedAt) << Case.File;
  }
  // Neither an executable nor a package: nothing Windows could start by its signature.
  EXPECT_EQ(Verify("valid.sh", "scripts").Reason, "not a Windows executable or installer package");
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

TEST(WindowsTrust, AnchorMayMarkItsNetscapeCertificateTypeCritical) {
  if (Fixtures().empty()) GTEST_SKIP() << "TRUST_FIXTURES names no fixture folder";
  // As Debian's Secure Boot CA does. Wine's chain engine knows no Netscape certificate type
  // and so fails any chain through a certificate that marks it critical; only Windows shows
  // such a file pass, as it does on Linux.
  std::string Reason;
  ASSERT_TRUE(trust::UseTrustStoreFile((Fixtures() / "pki" / "netscape-type-root.pem").string(), Reason)) << Reason;
  EXPECT_EQ(Verify("netscape-type-root.exe").Reason, UnderWine() ? "signer not trusted" : "valid");
  EXPECT_EQ(Verify("valid.exe").Reason, "signer not trusted");
}

// Reading at an offset moves a Windows file's position too (on a handle opened for
// synchronous use, as all of ours are), so the digest puts it back where its owner left it.
TEST(WindowsFileDigest, LeavesThePositionWhereItWas) {
  if (Fixtures().empty()) GTEST_SKIP() << "TRUST_FIXTURES names no fixture folder";
  const sys::TFileHandle File =
      sys::OpenForReading(sys::Utf8ToUtf16((Fixtures() / "digest" / "three-mib.bin").string()));
  ASSERT_TRUE(File);
  const auto Handle = reinterpret_cast<HANDLE>(File.Native());
  LARGE_INTEGER Position{};
  Position.QuadPart = 12345;
  ASSERT_TRUE(SetFilePointerEx(Handle, Position, nullptr, FILE_BEGIN));
  ASSERT_TRUE(trust::FileSha256(File));
  LARGE_INTEGER After{};
  ASSERT_TRUE(SetFilePointerEx(Handle, {}, &After, FILE_CURRENT));
  EXPECT_EQ(After.QuadPart, 12345);
}

}  // namespace

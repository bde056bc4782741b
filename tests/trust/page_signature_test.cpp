// The detached signature of an information page and a file's SHA-256 digest, on the fixtures
// make_fixtures.py makes: the same verdicts on every system (the test program of each links
// this file after its own file tests, which want the built-in anchors first).

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "platform/sys/files.h"
#include "platform/sys/text.h"
#include "platform/trust/trust.h"
#include "tests/support/temp_folder.h"
#include "tests/trust/fixture_set.h"
#include "tests/trust/page_signature_cases.h"

namespace {

using trusttest::FixtureFolder;
using trusttest::TPageCase;
using trusttest::TPageSignedAt;

std::filesystem::path Pages() { return FixtureFolder() / "pages"; }
std::string PathText(const std::filesystem::path& Path) { return Path.string(); }

// Reads both files afresh and passes them on as bytes, the page first and the signature second.
trust::TTrustResult VerifyPage(const char* Page, const char* Signature) {
  return trust::VerifyDetachedSignature(testsupport::ReadFileBytes(Pages() / Page),
                                        testsupport::ReadFileBytes(Pages() / Signature));
}

sys::TFileHandle OpenFixture(const std::filesystem::path& Path) {
  return sys::OpenForReading(sys::Utf8ToUtf16(Path.string()));
}

// The signing time that `openssl` put into Signature, as the fixture script read it back.
std::optional<std::int64_t> RecordedSigningTime(const char* Signature) {
  std::ifstream Times(Pages() / "signing-times.txt");
  std::string Name;
  std::int64_t Time = 0;
  // The file holds pairs of a signature's name and its time in seconds. The loop ends at the end
  // of the file or at a time that is no number, and both lead to the failure below.
  while (Times >> Name >> Time) {
    if (Name == Signature) return Time;
  }
  // ADD_FAILURE instead of FAIL, because FAIL returns without a value and does not compile in a
  // function that has a result.
  ADD_FAILURE() << "no signing time recorded for " << Signature;
  return std::nullopt;
}

std::optional<std::int64_t> ExpectedSignedAt(const TPageCase& Case) {
  switch (Case.SignedAt) {
    case TPageSignedAt::None:
      return std::nullopt;
    case TPageSignedAt::AsRecorded:
      return RecordedSigningTime(Case.Signature);
    case TPageSignedAt::In2020:
      return trusttest::PageSignedIn2020;
    case TPageSignedAt::StampedIn2020:
      return trusttest::PageStampedIn2020;
  }
  // Reached only by a value that is none of the enumerators; the switch has no default, so a
  // compiler can warn when a new enumerator is not handled.
  return std::nullopt;
}

// The ASSERT leaves only this helper: when the anchors cannot be loaded the failure is recorded,
// but the calling test runs on.
void UsePageAnchors(const std::filesystem::path& Pem) {
  std::string Reason;
  ASSERT_TRUE(trust::UsePageTrustStoreFile(PathText(Pem), Reason)) << Reason;
}

void UseFileAnchors(const std::filesystem::path& Pem) {
  std::string Reason;
  ASSERT_TRUE(trust::UseTrustStoreFile(PathText(Pem), Reason)) << Reason;
}

// Declared first: it needs a process in which no page anchors were given yet.
TEST(TrustPage, AnchorsFollowThoseOfFilesUntilPagesGetTheirOwn) {
  // An empty path means that TRUST_FIXTURES is not set on Windows. The POSIX FixtureFolder makes
  // its own fixtures or throws, so there the test does not skip.
  if (FixtureFolder().empty()) GTEST_SKIP() << "TRUST_FIXTURES names no fixture folder";
  const std::filesystem::path OtherRoot = FixtureFolder() / "pki" / "other-root.pem";
  const std::filesystem::path TestAnchors = FixtureFolder() / "anchors.pem";
  // Only the file anchors are set here, yet the page verdicts follow them: under the other root,
  // untrusted.sig passes and cms.sig does not. Swapping the anchors below turns both verdicts
  // round.
  UseFileAnchors(OtherRoot);
  EXPECT_EQ(VerifyPage("page.html", "cms.sig").Reason, "signer not trusted");
  EXPECT_EQ(VerifyPage("page.html", "untrusted.sig").Reason, "valid");
  UseFileAnchors(TestAnchors);
  EXPECT_EQ(VerifyPage("page.html", "cms.sig").Reason, "valid");
  EXPECT_EQ(VerifyPage("page.html", "untrusted.sig").Reason, "signer not trusted");

  // Anchors of their own: then pages and files go separate ways.
  UsePageAnchors(OtherRoot);
  EXPECT_EQ(VerifyPage("page.html", "cms.sig").Reason, "signer not trusted");
  EXPECT_EQ(VerifyPage("page.html", "untrusted.sig").Reason, "valid");
  EXPECT_EQ(trust::VerifyFileSignature(OpenFixture(FixtureFolder() / "pe" / "valid.exe")).Reason, "valid");
  UsePageAnchors(TestAnchors);
  // The reverse of the state above: the files now get the other root while the pages keep the test
  // anchors, so a change on either side is shown not to reach the other.
  UseFileAnchors(OtherRoot);
  EXPECT_EQ(VerifyPage("page.html", "cms.sig").Reason, "valid");
  EXPECT_EQ(trust::VerifyFileSignature(OpenFixture(FixtureFolder() / "pe" / "valid.exe")).Reason, "signer not trusted");

  // A file that cannot be used leaves the page anchors in force.
  std::string Reason;
  const std::string Missing = PathText(FixtureFolder() / "missing.pem");
  // Reason still holds whatever an earlier call left in it, so the exact comparisons here also
  // show that each failure replaces the text and does not append to it.
  EXPECT_FALSE(trust::UsePageTrustStoreFile(Missing, Reason));
  EXPECT_EQ(Reason, "cannot read " + Missing);
  // This file can be read but holds no PEM certificate, which is a different refusal from a
  // missing file.
  EXPECT_FALSE(trust::UsePageTrustStoreFile(PathText(Pages() / "page.html"), Reason));
  EXPECT_EQ(Reason, "no certificate in trust store");
  EXPECT_EQ(VerifyPage("page.html", "cms.sig").Reason, "valid");
}

TEST(TrustPage, VerdictsOnSignedAndDamagedPages) {
  if (FixtureFolder().empty()) GTEST_SKIP() << "TRUST_FIXTURES names no fixture folder";
  // Sets the anchors itself, since they are state of the whole process and an earlier test may
  // have left others in force.
  UsePageAnchors(FixtureFolder() / "anchors.pem");
  for (const TPageCase& Case : trusttest::PageCases) {
    SCOPED_TRACE(std::string(Case.Page) + " with " + Case.Signature);
    const trust::TTrustResult Result = VerifyPage(Case.Page, Case.Signature);
    // The table has no column for validity: the reason "valid" stands for it. The std::string
    // makes this a comparison of text; two char pointers would compare addresses.
    const bool Valid = std::string(Case.Reason) == "valid";
    EXPECT_EQ(Result.Reason, Case.Reason);
    EXPECT_EQ(Result.Valid, Valid);
    EXPECT_EQ(Result.Signer, trusttest::SignerName(Case.Signer));
    // Every refused row of the table says None, so a refusal must report no time, even where the
    // signature carries one, as cms.sig does beside the changed page.
    EXPECT_EQ(Result.SignedAt, ExpectedSignedAt(Case));
    // A detached signature vouches for the whole page, so the length is the page's size when valid
    // and 0 when refused.
    EXPECT_EQ(Result.SignedLength, Valid ? std::filesystem::file_size(Pages() / Case.Page) : 0u);
  }
}

// A page whose bytes and signature arrive in buffers of their own: only the bytes count.
TEST(TrustPage, ChecksTheBytesGivenNotTheBuffersAroundThem) {
  if (FixtureFolder().empty()) GTEST_SKIP() << "TRUST_FIXTURES names no fixture folder";
  UsePageAnchors(FixtureFolder() / "anchors.pem");
  const std::string Page = testsupport::ReadFileBytes(Pages() / "page.html");
  const std::string Signature = testsupport::ReadFileBytes(Pages() / "cms.sig");
  const std::string Received = "HTTP body: " + Page + Signature + "trailer";
  const std::string_view InPlace(Received);
  // "HTTP body: " has 11 characters, so the page starts at 11 and the signature right behind it,
  // with neither view ending in a null byte. Reading past a view's end would take in the signature
  // or the trailer.
  EXPECT_EQ(trust::VerifyDetachedSignature(InPlace.substr(11, Page.size()),
                                           InPlace.substr(11 + Page.size(), Signature.size()))
                .Reason,
            "valid");
  // Only the page's view is one byte shorter; the signature's offset still counts from the full
  // page size, so the signature is whole and the digest alone fails.
  EXPECT_EQ(trust::VerifyDetachedSignature(InPlace.substr(11, Page.size() - 1),
                                           InPlace.substr(11 + Page.size(), Signature.size()))
                .Reason,
            "content digest mismatch");
  // An empty page gets no reason of its own: it is content like any other, with a digest that does
  // not match.
  EXPECT_EQ(trust::VerifyDetachedSignature({}, Signature).Reason, "content digest mismatch");
}

std::string Hex(const trust::TSha256& Digest) {
  std::string Text;
  char Pair[3];
  for (std::uint8_t Byte : Digest) {
    // Two digits and the terminating null fill the three characters. The leading zero matters:
    // byte 10 must give "0a", as in the expected text, and not "a".
    std::snprintf(Pair, sizeof Pair, "%02x", Byte);
    Text += Pair;
  }
  return Text;
}

TEST(TrustFileDigest, Sha256AsSha256sumGivesIt) {
  if (FixtureFolder().empty()) GTEST_SKIP() << "TRUST_FIXTURES names no fixture folder";
  std::istringstream Sums(testsupport::ReadFileBytes(FixtureFolder() / "digest" / "sha256sums.txt"));
  std::string Expected, Name;
  int Files = 0;
  while (Sums >> Expected >> Name) {
    SCOPED_TRACE(Name);
    ++Files;
    const sys::TFileHandle File = OpenFixture(FixtureFolder() / "digest" / Name);
    ASSERT_TRUE(File);
    const std::optional<trust::TSha256> Digest = trust::FileSha256(File);
    ASSERT_TRUE(Digest);
    EXPECT_EQ(Hex(*Digest), Expected);
    // Digest was compared with the expected text above, so equality here proves the second reading
    // right as well.
    EXPECT_EQ(trust::FileSha256(File), Digest) << "the file stays usable and is read from its start again";
  }
  // Without this count an empty or unreadable list would pass, since the loop would check nothing.
  EXPECT_EQ(Files, 2) << "three-mib.bin and empty.bin";
  // A handle that holds no file gives no digest, as opposed to the digest of empty content, which
  // empty.bin has.
  EXPECT_FALSE(trust::FileSha256(sys::TFileHandle()));
}

}  // namespace

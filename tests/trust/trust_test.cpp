// The signature test against real signatures: PE images and installer packages signed with
// osslsigncode and scripts with appended signatures made with openssl cms, under a test PKI
// made for the run.

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/sys/files_posix.h"
#include "platform/trust/trust.h"
#include "tests/support/temp_folder.h"
#include "tests/trust/fixture_set.h"

namespace {

using trusttest::FixtureFolder;
using trusttest::RunProgram;

constexpr const char* Publisher = "CN = Test Publisher, O = Updater Tests";
constexpr const char* ExpiredPublisher = "CN = Test Expired Publisher, O = Updater Tests";
// The times that make_fixtures.py's time-stamping authority vouches for (STAMPED_IN_2020,
// COUNTERSIGNED_IN_2020), each apart from the signing time the signer claims (2020-06-01).
constexpr std::int64_t StampedIn2020 = 1591014896;        // 2020-06-01T12:34:56Z
constexpr std::int64_t CounterSignedIn2020 = 1593595800;  // 2020-07-01T09:30:00Z

trust::TTrustResult VerifyPath(const std::filesystem::path& Path) {
  sys::TFileHandle File(open(Path.c_str(), O_RDONLY | O_CLOEXEC));
  EXPECT_TRUE(File) << Path;
  return trust::VerifyFileSignature(File);
}

void UseTestAnchors() {
  std::string Reason;
  ASSERT_TRUE(trust::UseTrustStoreFile((FixtureFolder() / "anchors.pem").string(), Reason)) << Reason;
}

// Declared first: a test program run by hand runs it before any test replaces the anchors.
TEST(DefaultTrustStore, DoesNotTrustTheTestRoot) {
  trust::TTrustResult Result = VerifyPath(FixtureFolder() / "pe/valid.exe");
  EXPECT_FALSE(Result.Valid);
  EXPECT_EQ(Result.Reason, "signer not trusted");
  EXPECT_EQ(Result.Signer, Publisher);
}

class TrustTest : public testing::Test {
 protected:
  void SetUp() override { UseTestAnchors(); }
};

enum class TOsslsigncode { Accepts, Refuses };

// A file signed with osslsigncode (PE image or installer package), our verdict and its.
struct TSignedCase {
  const char* File;
  const char* Reason;  // "valid" for a file that passes
  TOsslsigncode Osslsigncode;
  const char* Signer = Publisher;
  std::optional<std::int64_t> SignedAt = std::nullopt;  // of a valid file with a valid timestamp
};

// Rows where our verdict and osslsigncode's differ on purpose: SHA-1 (refused here), junk
// after the signature inside the table (osslsigncode does not look, nor at its size), and a CA that limits
// its certificates to server use (osslsigncode does not check the usage along the chain).
const TSignedCase PeCases[] = {
    {"valid.exe", "valid", TOsslsigncode::Accepts},
    {"valid-sha384.exe", "valid", TOsslsigncode::Accepts},
    {"valid-sha512.exe", "valid", TOsslsigncode::Accepts},
    {"valid-pe32.exe", "valid", TOsslsigncode::Accepts},
    {"code-changed-pe32.exe", "image digest mismatch", TOsslsigncode::Refuses, ""},
    {"checksum-changed.exe", "valid", TOsslsigncode::Accepts},
    {"sha1.exe", "digest algorithm not accepted", TOsslsigncode::Accepts, ""},
    {"unsigned.exe", "no signature", TOsslsigncode::Refuses, ""},
    {"code-changed.exe", "image digest mismatch", TOsslsigncode::Refuses, ""},
    {"header-changed.exe", "image digest mismatch", TOsslsigncode::Refuses, ""},
    {"overlay-changed.exe", "image digest mismatch", TOsslsigncode::Refuses, ""},
    {"signature-changed.exe", "signature invalid", TOsslsigncode::Refuses},
    {"untrusted.exe", "signer not trusted", TOsslsigncode::Refuses, "CN = Other Publisher, O = Elsewhere"},
    {"no-code-signing.exe", "signer lacks code-signing usage", TOsslsigncode::Refuses,
     "CN = Test Mail Signer, O = Updater Tests"},
    {"web-ca.exe", "signer lacks code-signing usage", TOsslsigncode::Accepts,
     "CN = Test Web Publisher, O = Updater Tests"},
    {"expired.exe", "certificate expired and no valid timestamp", TOsslsigncode::Refuses, ExpiredPublisher},
    // Timestamps: RFC 3161 tokens made by osslsigncode, then legacy counter-signatures, each
    // from within the certificate's validity, from after it, and from an authority not trusted.
    {"expired-timestamped.exe", "valid", TOsslsigncode::Accepts, ExpiredPublisher, StampedIn2020},
    {"expired-timestamped-late.exe", "certificate expired and no valid timestamp", TOsslsigncode::Refuses,
     ExpiredPublisher},
    {"expired-timestamp-untrusted.exe", "certificate expired and no valid timestamp", TOsslsigncode::Refuses,
     ExpiredPublisher},
    {"expired-countersigned.exe", "valid", TOsslsigncode::Accepts, ExpiredPublisher, CounterSignedIn2020},
    {"expired-countersigned-late.exe", "certificate expired and no valid timestamp", TOsslsigncode::Refuses,
     ExpiredPublisher},
    {"expired-countersigned-untrusted.exe", "certificate expired and no valid timestamp", TOsslsigncode::Refuses,
     ExpiredPublisher},
    {"junk-in-table.exe", "junk in certificate table", TOsslsigncode::Accepts, ""},
    {"second-entry.exe", "junk in certificate table", TOsslsigncode::Refuses, ""},
    {"data-appended.exe", "data after certificate table", TOsslsigncode::Refuses, ""},
    {"truncated.exe", "certificate table outside the file", TOsslsigncode::Refuses, ""},
    {"table-offset-outside.exe", "certificate table outside the file", TOsslsigncode::Refuses, ""},
    {"table-size-outside.exe", "certificate table outside the file", TOsslsigncode::Refuses, ""},
    {"table-in-image.exe", "certificate table overlaps the image", TOsslsigncode::Refuses, ""},
    {"table-misaligned.exe", "certificate table misaligned", TOsslsigncode::Refuses, ""},
    {"signature-too-large.exe", "signature too large", TOsslsigncode::Accepts, ""},
    {"certificate-type.exe", "unsupported certificate type", TOsslsigncode::Refuses, ""},
    {"certificate-revision.exe", "unsupported certificate revision", TOsslsigncode::Refuses, ""},
    {"optional-header-size.exe", "malformed PE header", TOsslsigncode::Refuses, ""},
    // Without a PE header inside the file it is no PE image, and carries no appended signature.
    {"pe-header-outside.exe", "no signature", TOsslsigncode::Refuses, ""},
    // What real signers add beside their signature passes: the root, a timestamp, nested
    // signatures (the second one as a second value of the same attribute).
    {"with-root.exe", "valid", TOsslsigncode::Accepts},
    {"timestamped.exe", "valid", TOsslsigncode::Accepts, Publisher, StampedIn2020},
    {"nested.exe", "valid", TOsslsigncode::Accepts},
    {"nested-twice.exe", "valid", TOsslsigncode::Accepts},
    // Bytes that no digest covers, added to a valid signature (osslsigncode does not look):
    // script in an unsigned attribute, osslsigncode's own unauthenticated blob, a certificate
    // of no chain, a revocation list; then the same inside a timestamp token and a nested
    // signature; and a second timestamp attribute.
    {"script-attribute.exe", "unsigned attribute not allowed", TOsslsigncode::Accepts},
    {"unauthenticated-blob.exe", "unsigned attribute not allowed", TOsslsigncode::Accepts},
    {"extra-certificate.exe", "certificate outside the signer's chain", TOsslsigncode::Accepts},
    {"revocation-list.exe", "revocation list in signature", TOsslsigncode::Accepts},
    {"timestamp-script-attribute.exe", "unsigned attribute not allowed", TOsslsigncode::Accepts},
    {"timestamp-stamped.exe", "unsigned attribute not allowed", TOsslsigncode::Accepts},
    {"timestamp-extra-certificate.exe", "certificate outside the signer's chain", TOsslsigncode::Accepts},
    {"nested-script-attribute.exe", "unsigned attribute not allowed", TOsslsigncode::Accepts},
    {"nested-extra-certificate.exe", "certificate outside the signer's chain", TOsslsigncode::Accepts},
    {"countersigned-twice.exe", "unsigned attribute repeated", TOsslsigncode::Refuses, ExpiredPublisher},
};

// Our verdict on the file of Case in Folder, and osslsigncode's.
void ExpectVerdicts(const char* Folder, const TSignedCase& Case) {
  SCOPED_TRACE(Case.File);
  const std::string Root = (FixtureFolder() / "root.pem").string();
  std::filesystem::path Path = FixtureFolder() / Folder / Case.File;
  trust::TTrustResult Result = VerifyPath(Path);
  EXPECT_EQ(Result.Reason, Case.Reason);
  EXPECT_EQ(Result.Valid, std::string(Case.Reason) == "valid");
  EXPECT_EQ(Result.Signer, Case.Signer);
  EXPECT_EQ(Result.SignedAt, Case.SignedAt);
  int Osslsigncode = RunProgram({"osslsigncode", "verify", "-in", Path.string(), "-CAfile", Root,
                                 "-TSA-CAfile", Root, "-ignore-cdp", "-ignore-crl"});
  ASSERT_GE(Osslsigncode, 0) << "osslsigncode did not run";
  EXPECT_EQ(Osslsigncode == 0, Case.Osslsigncode == TOsslsigncode::Accepts);
}

TEST_F(TrustTest, AuthenticodeSignedImages) {
  for (const TSignedCase& Case : PeCases) ExpectVerdicts("pe", Case);
}

// Installer packages made with wixl and signed with osslsigncode, then damaged. Where our
// verdict and osslsigncode's differ, on purpose: SHA-1; the extended signature, which we do
// not check; and whatever lies in the file outside the streams the digest covers (bytes
// after the signature or after the file, a free sector that holds data, bytes after a
// stream's end, a stream's times, a named entry outside the tree, a file cut short in its
// last sector) or makes the system's look-ups go astray (a tree out of order), at which
// osslsigncode does not look.
const TSignedCase PackageCases[] = {
    {"valid.msi", "valid", TOsslsigncode::Accepts},
    {"valid-sha512.msi", "valid", TOsslsigncode::Accepts},
    {"timestamped.msi", "valid", TOsslsigncode::Accepts, Publisher, StampedIn2020},
    {"large.msi", "valid", TOsslsigncode::Accepts},
    // The same streams in layouts of our own writing: a balanced tree, 4 KiB sectors, and
    // a FAT large enough for a DIFAT sector, among free sectors.
    {"rewritten.msi", "valid", TOsslsigncode::Accepts},
    {"version-4.msi", "valid", TOsslsigncode::Accepts},
    {"many-free-sectors.msi", "valid", TOsslsigncode::Accepts},
    {"root-times.msi", "valid", TOsslsigncode::Accepts},
    {"stream-times.msi", "data outside the package's streams", TOsslsigncode::Accepts, ""},
    {"unsigned.msi", "no signature", TOsslsigncode::Refuses, ""},
    {"sha1.msi", "digest algorithm not accepted", TOsslsigncode::Accepts, ""},
    {"untrusted.msi", "signer not trusted", TOsslsigncode::Refuses, "CN = Other Publisher, O = Elsewhere"},
    {"extended-signature.msi", "extended package signature not supported", TOsslsigncode::Accepts, ""},
    {"stream-changed.msi", "package digest mismatch", TOsslsigncode::Refuses, ""},
    {"stream-added.msi", "package digest mismatch", TOsslsigncode::Refuses, ""},
    {"stream-removed.msi", "package digest mismatch", TOsslsigncode::Refuses, ""},
    {"signature-of-another-package.msi", "package digest mismatch", TOsslsigncode::Refuses, ""},
    {"image-signature.msi", "not an Authenticode signature", TOsslsigncode::Refuses, ""},
    {"signature-changed.msi", "signature invalid", TOsslsigncode::Refuses},
    {"junk-after-signature.msi", "junk in signature stream", TOsslsigncode::Accepts, ""},
    {"signature-in-storage.msi", "second signature stream", TOsslsigncode::Refuses, ""},
    {"same-name-twice.msi", "two entries with one name", TOsslsigncode::Refuses, ""},
    {"data-appended.msi", "data after the package", TOsslsigncode::Accepts, ""},
    {"free-sector-with-data.msi", "data outside the package's streams", TOsslsigncode::Accepts, ""},
    {"stream-slack.msi", "data outside the package's streams", TOsslsigncode::Accepts, ""},
    {"stray-entry.msi", "directory entry outside the tree", TOsslsigncode::Accepts, ""},
    {"out-of-order.msi", "directory tree out of order", TOsslsigncode::Accepts, ""},
    {"truncated.msi", "sector outside the file", TOsslsigncode::Accepts, ""},
    {"sector-used-twice.msi", "sector used twice", TOsslsigncode::Refuses, ""},
    {"mini-sector-used-twice.msi", "sector used twice", TOsslsigncode::Refuses, ""},
};

TEST_F(TrustTest, SignedInstallerPackages) {
  for (const TSignedCase& Case : PackageCases) ExpectVerdicts("msi", Case);
}

struct TScriptCase {
  const char* File;
  const char* Reason;
  const char* Signer = Publisher;
};

const TScriptCase ScriptCases[] = {
    {"valid.sh", "valid"},
    {"attributes.sh", "valid"},
    {"sha512.sh", "valid"},
    {"anchor-without-certificates.sh", "valid", "CN = Test Direct Publisher, O = Updater Tests"},
    {"unknown-without-certificates.sh", "signer certificate not found", ""},
    {"sha1.sh", "digest algorithm not accepted", ""},
    {"unsigned.sh", "no signature", ""},
    {"empty.sh", "no signature", ""},
    {"content-changed.sh", "signature invalid"},
    {"attributes-content-changed.sh", "content digest mismatch"},
    {"signature-changed.sh", "signature invalid"},
    {"untrusted.sh", "signer not trusted", "CN = Other Publisher, O = Elsewhere"},
    {"no-code-signing.sh", "signer lacks code-signing usage", "CN = Test Mail Signer, O = Updater Tests"},
    {"expired.sh", "certificate expired and no valid timestamp", ExpiredPublisher},
    {"embedded-content.sh", "signature is not detached", ""},
    {"not-yet-valid.sh", "certificate not yet valid", "CN = Test Future Publisher, O = Updater Tests"},
    // Each signer of these is valid on its own.
    {"two-signers.sh", "signature must have exactly one signer", ""},
    {"content-type-mismatch.sh", "signed content type mismatch"},
    {"not-signed-data.sh", "signature is not signed data", ""},
    {"signature-too-large.sh", "signature too large", ""},
    {"data-appended.sh", "no signature", ""},
    {"truncated.sh", "no signature", ""},
    {"length-outside.sh", "signature length outside the file", ""},
    {"length-short.sh", "signature unreadable", ""},
    {"id-type.sh", "unsupported signature type", ""},
    {"info-block.sh", "signature info block invalid", ""},
    {"with-root.sh", "valid"},
    {"extra-certificate.sh", "certificate outside the signer's chain"},
    {"script-attribute.sh", "unsigned attribute not allowed"},
    {"revocation-list.sh", "revocation list in signature"},
};

TEST_F(TrustTest, SignedLengthIsWhatTheSignatureVouchesFor) {
  const std::filesystem::path Image = FixtureFolder() / "pe/valid.exe";
  EXPECT_EQ(VerifyPath(Image).SignedLength, std::filesystem::file_size(Image));
  const std::filesystem::path Package = FixtureFolder() / "msi/valid.msi";
  EXPECT_EQ(VerifyPath(Package).SignedLength, std::filesystem::file_size(Package));
  const std::filesystem::path Script = FixtureFolder() / "scripts/valid.sh";
  EXPECT_EQ(VerifyPath(Script).SignedLength, std::filesystem::file_size(FixtureFolder() / "scripts/unsigned.sh"));
  EXPECT_EQ(VerifyPath(FixtureFolder() / "scripts/untrusted.sh").SignedLength, 0u);
}

TEST_F(TrustTest, AppendedSignatures) {
  for (const TScriptCase& Case : ScriptCases) {
    SCOPED_TRACE(Case.File);
    trust::TTrustResult Result = VerifyPath(FixtureFolder() / "scripts" / Case.File);
    EXPECT_EQ(Result.Reason, Case.Reason);
    EXPECT_EQ(Result.Valid, std::string(Case.Reason) == "valid");
    EXPECT_EQ(Result.Signer, Case.Signer);
  }
}

TEST_F(TrustTest, ReadsThroughTheDescriptorWithoutMovingOrClosingIt) {
  sys::TFileHandle File(open((FixtureFolder() / "scripts/valid.sh").c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_TRUE(File);
  ASSERT_EQ(lseek(sys::Fd(File), 17, SEEK_SET), 17);
  EXPECT_TRUE(trust::VerifyFileSignature(File).Valid);
  EXPECT_EQ(lseek(sys::Fd(File), 0, SEEK_CUR), 17);
  EXPECT_TRUE(trust::VerifyFileSignature(File).Valid) << "the descriptor stays usable";
}

TEST_F(TrustTest, RefusesWhatIsNoRegularFile) {
  int Pipe[2];
  ASSERT_EQ(pipe(Pipe), 0);
  sys::TFileHandle ReadEnd(Pipe[0]), WriteEnd(Pipe[1]);
  EXPECT_EQ(trust::VerifyFileSignature(ReadEnd).Reason, "not a regular file");
  EXPECT_EQ(trust::VerifyFileSignature(sys::TFileHandle()).Reason, "not a regular file");
  sys::TFileHandle Folder(open(FixtureFolder().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  EXPECT_EQ(trust::VerifyFileSignature(Folder).Reason, "not a regular file");
}

// A signed file copied into a scratch file that the test then damages in place.
class TScratchCopy {
 public:
  explicit TScratchCopy(const std::filesystem::path& Source) {
    FBytes = testsupport::ReadFileBytes(Source);
    testsupport::WriteFileBytes(FFolder.File("scratch"), FBytes);
    FFile = sys::TFileHandle(open(FFolder.File("scratch").c_str(), O_RDWR | O_CLOEXEC));
  }
  const std::string& Bytes() const { return FBytes; }
  const sys::TFileHandle& File() const { return FFile; }
  void Truncate(std::size_t Size) { ASSERT_EQ(ftruncate(sys::Fd(FFile), static_cast<off_t>(Size)), 0); }
  void Put(std::size_t At, char Byte) { ASSERT_EQ(pwrite(sys::Fd(FFile), &Byte, 1, static_cast<off_t>(At)), 1); }

 private:
  testsupport::TTempFolder FFolder;
  std::string FBytes;
  sys::TFileHandle FFile;
};

TEST_F(TrustTest, EveryTruncationIsRefused) {
  for (const char* Name : {"pe/valid.exe", "pe/expired-timestamped.exe", "scripts/valid.sh", "msi/valid.msi"}) {
    SCOPED_TRACE(Name);
    TScratchCopy Copy(FixtureFolder() / Name);
    ASSERT_TRUE(trust::VerifyFileSignature(Copy.File()).Valid);
    for (std::size_t Size = Copy.Bytes().size(); Size-- > 0;) {
      Copy.Truncate(Size);
      trust::TTrustResult Result = trust::VerifyFileSignature(Copy.File());
      ASSERT_FALSE(Result.Valid) << "prefix of " << Size << " bytes";
      ASSERT_FALSE(Result.Reason.empty());
    }
  }
}

// Every single-byte change of a signed image: nothing crashes or reads astray, and every
// change to a byte the image digest covers is caught. Inside the signature some bytes carry
// no meaning (the SignedData version, say), so there only the absence of trouble is checked.
void CheckEveryByteChange(const std::filesystem::path& Image) {
  TScratchCopy Copy(Image);
  ASSERT_TRUE(trust::VerifyFileSignature(Copy.File()).Valid);
  const std::string& Bytes = Copy.Bytes();
  auto Le32 = [&Bytes](std::size_t At) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(Bytes[At])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(Bytes[At + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(Bytes[At + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(Bytes[At + 3])) << 24;
  };
  const std::size_t OptionalHeader = Le32(0x3C) + 24;
  const std::size_t CheckSum = OptionalHeader + 64;
  const std::size_t TableOffset = Le32(OptionalHeader + 144);
  for (std::size_t At = 0; At < Bytes.size(); ++At) {
    Copy.Put(At, static_cast<char>(Bytes[At] ^ 0x55));
    trust::TTrustResult Result = trust::VerifyFileSignature(Copy.File());
    Copy.Put(At, Bytes[At]);
    ASSERT_FALSE(Result.Reason.empty());
    bool Hashed = At < TableOffset && (At < CheckSum || At >= CheckSum + 4);
    if (Hashed) {
      ASSERT_FALSE(Result.Valid) << "byte " << At;
    }
  }
}

TEST_F(TrustTest, EveryByteChangedInAnImage) {
  for (const char* Name : {"pe/expired-timestamped.exe", "pe/expired-countersigned.exe"}) {
    SCOPED_TRACE(Name);
    CheckEveryByteChange(FixtureFolder() / Name);
  }
}

// Every single-byte change of a signed package: nothing crashes or reads astray, and every
// change is caught but in the bytes that the fixture script lists: the signature stream, and
// the entries' names, which the package digest covers only by their order. The structure,
// its tables and every free place in the file are checked as strictly as the streams.
TEST_F(TrustTest, EveryByteChangedInAPackage) {
  TScratchCopy Copy(FixtureFolder() / "msi/valid.msi");
  ASSERT_TRUE(trust::VerifyFileSignature(Copy.File()).Valid);
  std::vector<std::pair<std::size_t, std::size_t>> Unhashed;
  std::istringstream Ranges(testsupport::ReadFileBytes(FixtureFolder() / "msi/valid-unhashed.txt"));
  for (std::size_t At = 0, Count = 0; Ranges >> At >> Count;) Unhashed.emplace_back(At, Count);
  ASSERT_FALSE(Unhashed.empty());
  const std::string& Bytes = Copy.Bytes();
  for (std::size_t At = 0; At < Bytes.size(); ++At) {
    Copy.Put(At, static_cast<char>(Bytes[At] ^ 0x55));
    trust::TTrustResult Result = trust::VerifyFileSignature(Copy.File());
    Copy.Put(At, Bytes[At]);
    ASSERT_FALSE(Result.Reason.empty());
    const bool Covered = std::ranges::none_of(
        Unhashed, [At](const auto& Range) { return At >= Range.first && At < Range.first + Range.second; });
    if (Covered) {
      ASSERT_FALSE(Result.Valid) << "byte " << At;
    }
  }
}

TEST_F(TrustTest, EveryByteChangedInAScriptOrItsTrailer) {
  TScratchCopy Copy(FixtureFolder() / "scripts/valid.sh");
  const std::string& Bytes = Copy.Bytes();
  const std::size_t Trailer = Bytes.size() - 40;
  const std::size_t Content = testsupport::ReadFileBytes(FixtureFolder() / "scripts/unsigned.sh").size();
  for (std::size_t At = 0; At < Bytes.size(); ++At) {
    Copy.Put(At, static_cast<char>(Bytes[At] ^ 0x55));
    trust::TTrustResult Result = trust::VerifyFileSignature(Copy.File());
    Copy.Put(At, Bytes[At]);
    ASSERT_FALSE(Result.Reason.empty());
    if (At < Content || At >= Trailer) {
      ASSERT_FALSE(Result.Valid) << "byte " << At;
    }
  }
}

TEST_F(TrustTest, TrustStoreFileThatCannotBeUsedLeavesTheAnchorsInForce) {
  testsupport::TTempFolder Folder;
  testsupport::WriteFileBytes(Folder.File("empty.pem"), "no certificate here\n");
  std::string Reason;
  EXPECT_FALSE(trust::UseTrustStoreFile(Folder.File("missing.pem").string(), Reason));
  EXPECT_EQ(Reason, "cannot read " + Folder.File("missing.pem").string());
  EXPECT_FALSE(trust::UseTrustStoreFile(Folder.File("empty.pem").string(), Reason));
  EXPECT_EQ(Reason, "no certificate in trust store");
  EXPECT_TRUE(VerifyPath(FixtureFolder() / "pe/valid.exe").Valid);
}

TEST_F(TrustTest, AnchorNeedNotBeARoot) {
  // Trusting the issuing CA alone is enough for what it issued, and only for that.
  std::string Reason;
  ASSERT_TRUE(trust::UseTrustStoreFile((FixtureFolder() / "pki/issuing.pem").string(), Reason)) << Reason;
  EXPECT_TRUE(VerifyPath(FixtureFolder() / "pe/valid.exe").Valid);
  // The root the signature carries above that anchor is still part of the signer's chain.
  EXPECT_EQ(VerifyPath(FixtureFolder() / "pe/with-root.exe").Reason, "valid");
  EXPECT_EQ(VerifyPath(FixtureFolder() / "scripts/anchor-without-certificates.sh").Reason, "signer certificate not found");
}

TEST_F(TrustTest, AnchorMayMarkItsNetscapeCertificateTypeCritical) {
  // As Debian's Secure Boot CA does (its signed EFI images pass with it as the anchor).
  std::string Reason;
  ASSERT_TRUE(trust::UseTrustStoreFile((FixtureFolder() / "pki/netscape-type-root.pem").string(), Reason)) << Reason;
  EXPECT_EQ(VerifyPath(FixtureFolder() / "pe/netscape-type-root.exe").Reason, "valid");
  EXPECT_EQ(VerifyPath(FixtureFolder() / "pe/valid.exe").Reason, "signer not trusted");
}

// Who may time-stamp the signature of the publisher whose certificate has expired, and how:
// each image stamped within the certificate's lifetime, wrong in one way only.
// osslsigncode does not check the usages of the CAs above an authority.
const TSignedCase TimestampAuthorityCases[] = {
    {"expired-timestamped-via-intermediate.exe", "valid", TOsslsigncode::Accepts, ExpiredPublisher, StampedIn2020},
    {"expired-timestamped-under-web-ca.exe", "certificate expired and no valid timestamp", TOsslsigncode::Accepts,
     ExpiredPublisher},
    {"expired-timestamped-before-authority.exe", "certificate expired and no valid timestamp",
     TOsslsigncode::Refuses, ExpiredPublisher},
    {"expired-countersigned-by-publisher.exe", "certificate expired and no valid timestamp", TOsslsigncode::Refuses,
     ExpiredPublisher},
    {"expired-timestamp-of-another-signature.exe", "certificate expired and no valid timestamp",
     TOsslsigncode::Refuses, ExpiredPublisher},
    {"expired-countersignature-of-another-signature.exe", "certificate expired and no valid timestamp",
     TOsslsigncode::Refuses, ExpiredPublisher},
    // A token's time moved after it was signed; then its digest among the signed attributes too.
    {"expired-timestamp-time-moved.exe", "certificate expired and no valid timestamp", TOsslsigncode::Refuses,
     ExpiredPublisher},
    {"expired-timestamp-time-and-digest-moved.exe", "certificate expired and no valid timestamp",
     TOsslsigncode::Refuses, ExpiredPublisher},
    // Good stamps made again with the authority's key, as they were and with SHA-1 in one
    // place each; osslsigncode takes SHA-1.
    {"expired-timestamp-remade.exe", "valid", TOsslsigncode::Accepts, ExpiredPublisher, StampedIn2020},
    {"expired-timestamp-sha1-imprint.exe", "certificate expired and no valid timestamp", TOsslsigncode::Accepts,
     ExpiredPublisher},
    {"expired-timestamp-sha1-signer.exe", "certificate expired and no valid timestamp", TOsslsigncode::Accepts,
     ExpiredPublisher},
    {"expired-countersignature-remade.exe", "valid", TOsslsigncode::Accepts, ExpiredPublisher,
     CounterSignedIn2020},
    {"expired-countersignature-sha1.exe", "certificate expired and no valid timestamp", TOsslsigncode::Accepts,
     ExpiredPublisher},
};

TEST_F(TrustTest, TimestampsOnlyFromAnAuthorityOverThisSignature) {
  for (const TSignedCase& Case : TimestampAuthorityCases) ExpectVerdicts("pe", Case);
}

}  // namespace

// Page signatures on Linux: the table of verdicts against `openssl cms -verify`, the
// publisher's signing (SignPage) against the signature test and OpenSSL, and the digest of a
// file read through its descriptor.

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cli/page_signing.h"
#include "platform/sys/files_posix.h"
#include "platform/trust/trust.h"
#include "tests/support/temp_folder.h"
#include "tests/trust/fixture_set.h"
#include "tests/trust/page_signature_cases.h"

namespace {

using trusttest::FixtureFolder;
using trusttest::RunProgram;

std::filesystem::path Pki(const char* Name) { return FixtureFolder() / "pki" / Name; }

// Gives 0 when OpenSSL accepts the pair, a positive code when it refuses, and -1 when it did not
// run to an exit. The signature goes in as -in and the page as -content, because a detached
// signature does not carry what it signs. Only the root is given as trusted, so any issuing CA has
// to come from the signature itself.
int OpenSslVerify(const std::filesystem::path& Page, const std::filesystem::path& Signature) {
  return RunProgram({"openssl", "cms", "-verify", "-binary", "-purpose", "any", "-inform", "DER", "-in",
                     Signature.string(), "-content", Page.string(), "-CAfile", (FixtureFolder() / "root.pem").string(),
                     "-out", "/dev/null"});
}

TEST(TrustPageOpenSsl, SaysWhatTheTableSaysOfIt) {
  for (const trusttest::TPageCase& Case : trusttest::PageCases) {
    SCOPED_TRACE(std::string(Case.Page) + " with " + Case.Signature);
    const int Verdict =
        OpenSslVerify(FixtureFolder() / "pages" / Case.Page, FixtureFolder() / "pages" / Case.Signature);
    // Must come before the comparison below, where -1 would count as a refusal and let every
    // Refuses row pass without OpenSSL.
    ASSERT_GE(Verdict, 0) << "openssl did not run";
    EXPECT_EQ(Verdict == 0, Case.OpenSsl == trusttest::TOpenSslCms::Accepts);
  }
}

class TrustPageSigning : public testing::Test {
 protected:
  void SetUp() override {
    std::string Reason;
    // A fatal failure in SetUp keeps the test body from running, so no test signs or verifies
    // under the wrong anchors.
    ASSERT_TRUE(trust::UsePageTrustStoreFile((FixtureFolder() / "anchors.pem").string(), Reason)) << Reason;
    FPage = FFolder.File("version.html");
    std::filesystem::copy_file(FixtureFolder() / "pages" / "page.html", FPage);
  }

  // Signer is the stem of a key and certificate pair in pki/: "publisher" takes publisher.key and
  // publisher.pem. Chain is the path of a PEM file with further certificates, and Reason receives
  // the text of a refusal.
  bool Sign(const char* Signer, const std::string& Chain, std::string& Reason) {
    const std::string Name(Signer);
    return SignPage(FPage.string(), Pki((Name + ".key").c_str()).string(), Pki((Name + ".pem").c_str()).string(), Chain,
                    Reason);
  }
  std::string SignatureBytes() const { return testsupport::ReadFileBytes(FPage.string() + ".sig"); }
  // The names in the folder: nothing left over from writing.
  std::vector<std::string> Names() const {
    std::vector<std::string> Found;
    for (const auto& Entry : std::filesystem::directory_iterator(FFolder.Path()))
      Found.push_back(Entry.path().filename().string());
    // A directory iterator promises no order; sorting makes the result comparable with a literal
    // list.
    std::sort(Found.begin(), Found.end());
    return Found;
  }

  testsupport::TTempFolder FFolder;
  std::filesystem::path FPage;
};

TEST_F(TrustPageSigning, SignatureVerifiesHereAndWithOpenSsl) {
  // Both bounds are cut to whole seconds, the resolution of a signing time. Starting at 100.9
  // gives 100, so a signature made within that same second still passes the lower bound.
  const std::int64_t Before =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  std::string Reason;
  ASSERT_TRUE(Sign("publisher", Pki("issuing.pem").string(), Reason)) << Reason;
  const std::int64_t After =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  // Nothing but the page and its signature may remain, so a temporary file left by the signing
  // would fail here.
  EXPECT_EQ(Names(), (std::vector<std::string>{"version.html", "version.html.sig"}));

  const trust::TTrustResult Result =
      trust::VerifyDetachedSignature(testsupport::ReadFileBytes(FPage), SignatureBytes());
  EXPECT_EQ(Result.Reason, "valid");
  EXPECT_EQ(Result.Signer, trusttest::PagePublisher);
  // Fatal, because the lines below dereference the optional.
  ASSERT_TRUE(Result.SignedAt);
  EXPECT_GE(*Result.SignedAt, Before);
  EXPECT_LE(*Result.SignedAt, After);
  // The anchors hold the root only: the issuing CA came with the signature.
  EXPECT_EQ(OpenSslVerify(FPage, FPage.string() + ".sig"), 0);
  // Over the bytes as they are, line ends and all.
  EXPECT_EQ(trust::VerifyDetachedSignature(testsupport::ReadFileBytes(FixtureFolder() / "pages" / "page-appended.html"),
                                           SignatureBytes())
                .Reason,
            "content digest mismatch");
}

TEST_F(TrustPageSigning, ChainThatStartsWithTheSignerAndRepeatsItself) {
  // A chain file as CAs hand them out, the signer's certificate first; the root too.
  const std::string Chain = FFolder.File("chain.pem").string();
  // The signer's certificate also arrives as its own argument, and the issuing CA stands here
  // twice. The result must still verify, although the signature test refuses certificates outside
  // the signer's chain.
  testsupport::WriteFileBytes(
      Chain, testsupport::ReadFileBytes(Pki("publisher.pem")) + testsupport::ReadFileBytes(Pki("issuing.pem")) +
                 testsupport::ReadFileBytes(Pki("issuing.pem")) + testsupport::ReadFileBytes(Pki("root.pem")));
  std::string Reason;
  ASSERT_TRUE(Sign("publisher", Chain, Reason)) << Reason;
  EXPECT_EQ(trust::VerifyDetachedSignature(testsupport::ReadFileBytes(FPage), SignatureBytes()).Reason, "valid");
}

TEST_F(TrustPageSigning, RefusesWhatWouldNotVerifyAndLeavesTheSignatureThatWasThere) {
  // Not a real signature, only a marker: any rewriting or emptying of the file shows when it is
  // read back.
  testsupport::WriteFileBytes(FPage.string() + ".sig", "earlier signature");
  const std::string Issuing = Pki("issuing.pem").string();
  // An empty Key stands for the signer's own key. An empty Reason stands for a message of which
  // only the beginning is checked, "no PEM private key in " and the key's path.
  struct {
    const char* Signer;
    std::string Key;
    std::string Chain;
    std::string Reason;
  } Cases[] = {
      {"mailer", "", Issuing, "the certificate in " + Pki("mailer.pem").string() + " lacks the code-signing usage"},
      {"expired", "", Issuing, "the certificate in " + Pki("expired.pem").string() + " has expired"},
      {"future", "", Issuing, "the certificate in " + Pki("future.pem").string() + " is not valid yet"},
      {"publisher", Pki("mailer.key").string(), Issuing,
       "the key in " + Pki("mailer.key").string() + " does not belong to the certificate in " +
           Pki("publisher.pem").string()},
      {"publisher", Pki("publisher.pem").string(), Issuing, ""},  // no key in it
      {"publisher", "", FFolder.File("no-chain.pem").string(),
       "no PEM certificate in " + FFolder.File("no-chain.pem").string()},
  };
  for (const auto& Case : Cases) {
    // The parentheses are needed: they make the right side a std::string first, as two char
    // pointers cannot be added.
    SCOPED_TRACE(Case.Signer + (" " + Case.Key));
    const std::string Name(Case.Signer);
    std::string Reason;
    // Calls SignPage directly, since Sign always pairs a certificate with its own key and two of
    // the rows need another file in the key's place.
    EXPECT_FALSE(SignPage(FPage.string(), Case.Key.empty() ? Pki((Name + ".key").c_str()).string() : Case.Key,
                          Pki((Name + ".pem").c_str()).string(), Case.Chain, Reason));
    if (Case.Reason.empty()) {
      // rfind with position 0 can match only at the start, so this tests for a prefix; whatever
      // follows the path is left open.
      EXPECT_EQ(Reason.rfind("no PEM private key in " + Case.Key, 0), 0u) << Reason;
    } else {
      EXPECT_EQ(Reason, Case.Reason);
    }
    // Checked after each case, so the marker need not be written again: the next case starts from
    // the same state.
    EXPECT_EQ(SignatureBytes(), "earlier signature");
    EXPECT_EQ(Names(), (std::vector<std::string>{"version.html", "version.html.sig"}));
  }
  std::string Reason;
  const std::string Missing = FFolder.File("missing.html").string();
  // The key and certificate are good here, and the expected reason names the missing page, not the
  // empty chain path.
  EXPECT_FALSE(SignPage(Missing, Pki("publisher.key").string(), Pki("publisher.pem").string(), "", Reason));
  EXPECT_EQ(Reason, "cannot read " + Missing);
}

// A write that fails half-way (the file size limit of the process stops it) changes nothing
// beside the page: the signature that was there stays whole, and nothing else is left.
TEST_F(TrustPageSigning, FailedWriteLeavesTheSignatureThatWasThere) {
  testsupport::WriteFileBytes(FPage.string() + ".sig", "earlier signature");
  rlimit Limit{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &Limit), 0);
  // Only the soft limit drops to 512 bytes, which the signature exceeds. The hard limit stays,
  // because a process without privileges could not raise it again afterwards.
  const rlimit Small{512, Limit.rlim_max};
  // By default SIGXFSZ ends the process. Ignored, it lets the write past the limit fail with an
  // error, which SignPage can then report.
  void (*const Handler)(int) = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &Small), 0);
  std::string Reason;
  const bool Signed = Sign("publisher", Pki("issuing.pem").string(), Reason);
  // The limit holds for the whole process, so it is lifted before the checks; a test report
  // written to a file would otherwise hit it too.
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &Limit), 0);
  signal(SIGXFSZ, Handler);
  EXPECT_FALSE(Signed);
  // Only the prefix is compared, as the text after the colon depends on the system.
  EXPECT_EQ(Reason.rfind("cannot write " + FPage.string() + ".sig: ", 0), 0u) << Reason;
  EXPECT_EQ(SignatureBytes(), "earlier signature");
  EXPECT_EQ(Names(), (std::vector<std::string>{"version.html", "version.html.sig"}));
}

TEST(TrustFileDigestPosix, ReadsThroughTheDescriptorWithoutMovingIt) {
  sys::TFileHandle File(open((FixtureFolder() / "digest" / "three-mib.bin").c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_TRUE(File);
  // An offset of 17 is neither the start nor the end of the file, so both a rewind and a read that
  // moves the offset would show in the check below.
  ASSERT_EQ(lseek(sys::Fd(File), 17, SEEK_SET), 17);
  const std::optional<trust::TSha256> Digest = trust::FileSha256(File);
  EXPECT_TRUE(Digest);
  EXPECT_EQ(lseek(sys::Fd(File), 0, SEEK_CUR), 17);

  int Pipe[2];
  ASSERT_EQ(pipe(Pipe), 0);
  sys::TFileHandle ReadEnd(Pipe[0]), WriteEnd(Pipe[1]);
  // Five bytes fit the pipe's buffer, so this does not block. With data waiting, the refusal
  // cannot come from an empty pipe; and as the write end stays open, reading on to the end would
  // hang.
  ASSERT_EQ(write(sys::Fd(WriteEnd), "bytes", 5), 5);
  EXPECT_FALSE(trust::FileSha256(ReadEnd)) << "a pipe cannot be read from its start";
}

}  // namespace

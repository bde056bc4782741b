// The locks against a network that answers for the site: signed pages, the page's digest of
// the installer, the signing-time floor and the version floor. Pages are signed with
// `openssl cms`, the publisher's tool of choice, by the launch tests' publisher.

#include <filesystem>
#include <string>

#include "tests/engine/launch_fixture.h"

namespace enginetest {
namespace {

class LockTest : public LaunchTest {
 public:
  LockTest() {
    Engine.PageSigned() = true;
    Page.ClientFileName = "setup.sh";
    Page.RunParameters = "locked";
    Page.Sha256 = Sha256Of(SignedInstaller);
    ServeUpdate(SignedInstaller);
  }

  // The SHA-256 of Bytes as sha256sum writes it.
  std::string Sha256Of(const std::string& Bytes) {
    testsupport::WriteFileBytes(Folder.File("digested"), Bytes);
    Run("sha256sum '" + Folder.File("digested").string() + "' | cut -c1-64 > '" + Folder.File("digest").string() + "'");
    return testsupport::ReadFileBytes(Folder.File("digest")).substr(0, 64);
  }

  // The detached signature of Bytes by the publisher.
  std::string SignatureOf(const std::string& Bytes) {
    testsupport::WriteFileBytes(Folder.File("page"), Bytes);
    Run("openssl cms -sign -binary -outform DER -md sha256 -nosmimecap -in '" + Folder.File("page").string() +
        "' -signer '" + KeyFile("publisher.pem") + "' -inkey '" + KeyFile("publisher.key") + "' -out '" +
        Folder.File("page.sig").string() + "'");
    return testsupport::ReadFileBytes(Folder.File("page.sig"));
  }

  // Serves Text at Path and its signature at Path.sig.
  void ServeSigned(const std::string& Path, const std::string& Text) {
    Server.Set(Path, testsupport::Page(Text));
    Server.Set(Path + ".sig", testsupport::Page(SignatureOf(Text)));
  }

  int Requests(const std::string& Path) const {
    int Count = 0;
    for (const auto& Request : Server.Requests()) Count += Request.Path == Path;
    return Count;
  }

  // A check that ends at the page, as when it cannot be read: nothing downloaded.
  void ExpectPageRefused(const std::string& Why) {
    const int Downloads = Requests("/download/setup.bin");
    EXPECT_FALSE(Engine.CheckForAnUpdate());
    EXPECT_EQ(Log.Events.back(), "OnDownloadError");
    EXPECT_EQ(Requests("/download/setup.bin"), Downloads);
    EXPECT_TRUE(Engine.ProductVersion().empty());
    EXPECT_NE(Engine.Refusal().find(Why), std::string::npos) << Engine.Refusal();
  }

  // A check that downloads, refuses the file and leaves nothing of it.
  void ExpectFileRefused(const std::string& Why) {
    std::u16string Path;
    Engine.OnBeforeDownload() = [&](ui::TObject*, const std::u16string& FileName) { Path = FileName; };
    EXPECT_TRUE(Engine.CheckForAnUpdate());
    EXPECT_EQ(Log.Events.back(), "OnCannotExecute");
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(Path)));
    EXPECT_FALSE(std::filesystem::exists(StartLog()));
    EXPECT_NE(Engine.Refusal().find(Why), std::string::npos) << Engine.Refusal();
  }

  TSitePage Page;
};

TEST_F(LockTest, StartsTheInstallerThatASignedPageNames) {
  ServeSigned("/download/version.html", Page.Text());
  EXPECT_TRUE(Engine.CheckForAnUpdate());
  EXPECT_EQ(WaitForStart("[locked]"), "[locked]\n");
  EXPECT_EQ(Engine.Refusal(), "");
}

TEST_F(LockTest, APageIsReadOnlyAsItsPublisherSignedIt) {
  const std::string Signed = Page.Text();
  TSitePage Altered = Page;
  Altered.RunParameters = "chosen-by-the-network";
  Server.Set("/download/version.html", testsupport::Page(Altered.Text()));
  Server.Set("/download/version.html.sig", testsupport::Page(SignatureOf(Signed)));
  ExpectPageRefused("signature refused");
}

TEST_F(LockTest, APageWithoutItsSignatureIsRefused) {
  ServeInfo(Page);  // the server answers the signature's address with its 404 page
  ExpectPageRefused("signature refused");
  EXPECT_EQ(Requests("/download/version.html.sig"), 1);
}

TEST_F(LockTest, APageSignedByAnotherKeyIsRefused) {
  const std::string Other = "'" + Folder.File("other").string() + "'";
  Run("'" TEST_PKI "' root " + Other + " && '" TEST_PKI "' publisher " + Other + " " + Other);
  testsupport::WriteFileBytes(Folder.File("page"), Page.Text());
  Run("openssl cms -sign -binary -outform DER -nosmimecap -in '" + Folder.File("page").string() + "' -signer " +
      Other + "/publisher.pem -inkey " + Other + "/publisher.key -out '" + Folder.File("page.sig").string() + "'");
  Server.Set("/download/version.html", testsupport::Page(Page.Text()));
  Server.Set("/download/version.html.sig", testsupport::Page(testsupport::ReadFileBytes(Folder.File("page.sig"))));
  ExpectPageRefused("signer not trusted");
}

// Every page of a chain is signed, or the one that is not could send the check anywhere.
TEST_F(LockTest, EveryPageOfARedirectionChainMustBeSigned) {
  TSitePage First = Page;
  First.Redirection = "/download/second.html";
  ServeSigned("/download/version.html", First.Text());
  Server.Set("/download/second.html", testsupport::Page(Page.Text()));
  ExpectPageRefused("/download/second.html");

  Log.Events.clear();
  ServeSigned("/download/second.html", Page.Text());
  EXPECT_TRUE(Engine.CheckForAnUpdate());
  EXPECT_EQ(WaitForStart("[locked]"), "[locked]\n");
}

TEST_F(LockTest, ASignedPageMustNameTheInstallersDigest) {
  Page.Sha256.clear();
  ServeSigned("/download/version.html", Page.Text());
  ExpectPageRefused("zuSHA256");
}

// The current page with an older installer, validly signed then: the digest tells them apart,
// before the signature test, whether or not pages are signed.
TEST_F(LockTest, AnInstallerThePageDoesNotNameIsRefused) {
  for (const bool SignedPage : {true, false}) {
    SCOPED_TRACE(SignedPage ? "signed page" : "plain page");
    Engine.PageSigned() = SignedPage;
    Log.Events.clear();
    ServeSigned("/download/version.html", Page.Text());
    ServeUpdate(Signed(InstallerScript("#!/bin/sh\n# an older release\n")));
    ExpectFileRefused("differs from the page's " + Page.Sha256);
  }
}

TEST_F(LockTest, TheSigningTimeFloorHoldsForPagesAndInstallers) {
  ServeSigned("/download/version.html", Page.Text());
  // The page was signed a moment ago; the installer's appended signature carries no
  // trusted time, which a floor never lets pass.
  Engine.SignedAfter() = 0;
  ExpectFileRefused("no trusted signing time");

  Log.Events.clear();
  Engine.SignedAfter() = 4102444800;  // 2100-01-01
  ExpectPageRefused(", before 2100-01-01T00:00:00Z");
}

TEST_F(LockTest, AVersionBelowTheFloorIsNotNewer) {
  Engine.PageSigned() = false;
  Engine.ProductInfo().VersionFormat() = vfStandard;
  ServeInfo(Page);  // offers 2.0
  Engine.MinimumVersion() = u"2.0.1";  // by the rule of dotted numbers, 2.0 stops at its own two
  EXPECT_TRUE(Engine.CheckForAnUpdate());
  EXPECT_EQ(WaitForStart("[locked]"), "[locked]\n");

  Engine.MinimumVersion() = u"2.1";
  EXPECT_FALSE(Engine.CheckForAnUpdate());
  EXPECT_EQ(Log.Events.back(), "OnNoUpdateFound");
  EXPECT_EQ(Requests("/download/setup.bin"), 1);
  EXPECT_EQ(Engine.Refusal(), "version 2.0 is older than the minimum version 2.1");

}

// Off, the locks cost nothing on the wire: no signature is asked for.
TEST_F(LockTest, WithoutSignedPagesNoSignatureIsFetched) {
  Engine.PageSigned() = false;
  ServeInfo(Page);
  EXPECT_TRUE(Engine.CheckForAnUpdate());
  EXPECT_EQ(WaitForStart("[locked]"), "[locked]\n");
  EXPECT_EQ(Requests("/download/version.html.sig"), 0);
}

}  // namespace
}  // namespace enginetest

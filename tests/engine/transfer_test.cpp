/*
 * Drives the engine's HTTP side against local test servers and checks what goes over the wire,
 * what the host is told and which file remains. Most tests prepare a page or update file on the
 * server, run ReadInfoPage or the whole CheckForAnUpdate, then compare the event log, the server's
 * recorded requests and setup.bin. The log's FileAtAfterDownload holds the file as it was at
 * OnAfterDownload, which matters because a failed download is removed afterwards. Splitting an
 * address is tested alone, with no server.
 */
#include <algorithm>
#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/sys/text.h"
#include "tests/support/system_locale.h"
#include "tests/engine/engine_fixture.h"

namespace enginetest {
namespace {

// Sets the body and no Content-Length header, so the engine cannot learn the size beforehand.
testsupport::THttpResponse WithoutLength(std::string Body) {
  testsupport::THttpResponse Response;
  Response.Body = std::move(Body);
  return Response;
}

// The using-declaration makes SplitURL public here, so a test can call it directly.
class TSplitter : public TzuWebUpdate {
 public:
  TSplitter() : TzuWebUpdate(nullptr) {}
  using TzuWebUpdate::SplitURL;
};

TEST(SplitURL, DividesHostAndPath) {
  const struct {
    std::u16string URL, Host, Path;
  } Cases[] = {
      {u"http://host/dir/file", u"host", u"/dir/file"},
      {u"HTTP://Host/Page", u"Host", u"/Page"},
      {u"host/page", u"host", u"/page"},
      {u"http://host/", u"host", u"/"},
      {u"/dir/file", u"", u"/dir/file"},
      {u"file.exe", u"", u"file.exe"},
      {u"http://host", u"", u"host"},
      {u"https://host/x", u"https:", u"//host/x"},
      {u"host:8080/x", u"host:8080", u"/x"},
      {u"xxhttp://host/x", u"", u"//host/x"},
      {u"", u"", u""},
  };
  TSplitter Engine;
  for (const auto& Case : Cases) {
    // The stale values show that both outputs are overwritten, even when the result is empty.
    std::u16string Host = u"stale", Path = u"stale";
    Engine.SplitURL(Case.URL, Host, Path);
    EXPECT_EQ(Host, Case.Host) << sys::Utf16ToUtf8(Case.URL);
    EXPECT_EQ(Path, Case.Path) << sys::Utf16ToUtf8(Case.URL);
  }
}

TEST_F(EngineTest, RequestsCarryOnlyTheEnginesHeaders) {
  ASSERT_TRUE(Engine.CheckForAnUpdate());
  const auto Requests = Server.Requests();
  // Exactly one request for the page and one for the update; the assertion also guards the
  // indexing below.
  ASSERT_EQ(Requests.size(), 2u);
  EXPECT_EQ(Requests[0].Method + " " + Requests[0].Path + " " + Requests[0].Version,
            "GET /download/version.html HTTP/1.0");
  EXPECT_EQ(Requests[1].Path, "/download/setup.bin");
  for (const auto& Request : Requests) {
    std::vector<std::string> Names;
    for (const auto& Header : Request.Headers) Names.push_back(Header.first);
    // In whatever order the client writes them.
    std::sort(Names.begin(), Names.end());
    EXPECT_EQ(Names, (std::vector<std::string>{"Accept", "Host", "User-Agent"})) << Request.Raw;
    EXPECT_EQ(Request.Header("User-Agent"), "TzuWebUpdate");
    EXPECT_EQ(Request.Header("Accept"), "*/*");
  }
}

TEST_F(EngineTest, OnlyTheLow16BitsOfThePortCount) {
  // Adding 65536 leaves the low 16 bits alone: for port 8080 the value is 73616, which still has
  // to reach 8080.
  Engine.HTTPPort() = 65536u + Server.Port();
  EXPECT_TRUE(Engine.CheckForAnUpdate());
}

TEST_F(EngineTest, AbortFromProgressShowsEveryReportedChunkThenRemovesTheFile) {
  auto Response = testsupport::GeneratedPage(200000);
  Response.PieceSize = 4096;
  Server.Set("/download/setup.bin", Response);
  std::int32_t ReportedAtAbort = 0;
  Engine.OnDownload() = [&](ui::TObject*, std::int32_t Total, std::int32_t Downloaded) {
    // OnDownload also fires while the page is fetched, so the total of 200000 singles out the
    // update file. The check for zero keeps the count of the first abort.
    if (Total == 200000 && Downloaded >= 10000 && ReportedAtAbort == 0) {
      ReportedAtAbort = Downloaded;
      Engine.Abort();
    }
  };
  EXPECT_FALSE(Engine.CheckForAnUpdate());
  ASSERT_FALSE(Log.Events.empty());
  EXPECT_EQ(Log.Events.back(), "OnAfterDownload");
  EXPECT_EQ(std::count(Log.Events.begin(), Log.Events.end(), "OnDownloadError"), 0);
  EXPECT_FALSE(std::filesystem::exists(Folder.File("setup.bin"))) << "the aborted download stayed";
  ASSERT_TRUE(Log.FileAtAfterDownload);
  const std::string& File = *Log.FileAtAfterDownload;
  // The chunk whose report triggered the abort is in the file and nothing after it is, so the host
  // never sees a count that differs from the bytes stored.
  ASSERT_EQ(File.size(), static_cast<std::size_t>(ReportedAtAbort));
  for (std::size_t I = 0; I < File.size(); ++I) ASSERT_EQ(File[I], testsupport::GeneratedByte(I)) << I;
}

TEST_F(EngineTest, AbortDuringThePageFetchReadsNoPage) {
  Engine.OnDownload() = [&](ui::TObject*, std::int32_t, std::int32_t) { Engine.Abort(); };
  EXPECT_FALSE(Engine.CheckForAnUpdate());
  // An abort during the page fetch is reported as a download error, unlike an abort during the
  // update download, which the test above shows ending without one.
  EXPECT_EQ(Log.Events, (std::vector<std::string>{"OnBeforeGetInfo", "OnAfterGetInfo", "OnDownloadError"}));
  EXPECT_EQ(Engine.ProductName(), u"");
}

TEST_F(EngineTest, ProgressReportsRunningTotalsAndThePreviousLengthWhenNoneIsGiven) {
  auto Page = testsupport::Page(TSitePage{}.Text());
  Page.PieceSize = 100;
  Server.Set("/download/version.html", Page);
  ASSERT_TRUE(Engine.ReadInfoPage());
  const auto PageSize = static_cast<std::int32_t>(TSitePage{}.Text().size());
  ASSERT_FALSE(Log.Downloaded.empty());
  EXPECT_EQ(Log.Downloaded.back(), PageSize);
  EXPECT_EQ(Log.Totals.back(), PageSize);
  EXPECT_TRUE(std::is_sorted(Log.Downloaded.begin(), Log.Downloaded.end()));

  // Only the log is cleared; the engine keeps the length it learned from the first page, and
  // reports it as the total until something replaces it.
  Log.Totals.clear();
  Server.Set("/download/version.html", WithoutLength(TSitePage{}.Text()));
  ASSERT_TRUE(Engine.ReadInfoPage());
  ASSERT_FALSE(Log.Totals.empty());
  EXPECT_EQ(Log.Totals.front(), PageSize) << "the length of the earlier page stays";
}

// What decides is whether the tags arrived, not the status or a complete body: a 500 answer with
// tags is read, and so is a page cut at 400 bytes, because the padding of 5000 spaces puts the
// missing part behind the tags.
TEST_F(EngineTest, PageOutcomesFollowTheBytesReceived) {
  const struct {
    const char* Name;
    testsupport::THttpResponse Response;
    bool Result;
  } Cases[] = {
      {"EmptyPage", testsupport::Page(""), false},
      {"NoContentLength", WithoutLength(TSitePage{}.Text()), true},
      {"ErrorStatusWithTags", [] { auto R = testsupport::Page(TSitePage{}.Text()); R.Status = 500; return R; }(), true},
      {"CutShortAfterTheTags", [] { auto R = testsupport::Page(TSitePage{}.Text() + std::string(5000, ' ')); R.CutAfter = 400; return R; }(), true},
      {"LargerThanAnyRealPage", testsupport::GeneratedPage(5u * 1024 * 1024), false},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    Server.Set("/download/version.html", Case.Response);
    EXPECT_EQ(Engine.ReadInfoPage(), Case.Result);
    // The engine is shared by all rows, so the oversized page must also clear the product name
    // that the rows before it left behind.
    EXPECT_EQ(Engine.ProductName() == u"Sample Product", Case.Result);
  }
}

TEST_F(EngineTest, PageBytesAreCharactersOfTheSystemsAnsiCodePage) {
  // "Café" in UTF-8 on the server: every byte one character of the code page that the
  // system's locale settings choose.
  const struct {
    const char* Locale;
    std::u16string Product;
  } Cases[] = {
      {"de_DE.UTF-8", u"Caf\u00C3\u00A9"},  // 1252
      {"ru_RU.UTF-8", u"Caf\u0413\u00A9"},  // 1251
      {"pl_PL.UTF-8", u"Caf\u0102\u00A9"},  // 1250
  };
  const std::string Pinned = testsupport::PinnedSystemLocale();
  for (const auto& Case : Cases) {
    // With no locale pinned, the test only hands each locale to RunUnderSystemLocale. With one
    // pinned, only the row naming it is checked. Byte C3 tells the code pages apart, being U+00C3,
    // U+0413 or U+0102, while A9 is U+00A9 in all three.
    if (Pinned.empty()) {
      testsupport::RunUnderSystemLocale(Case.Locale);
    } else if (Pinned == Case.Locale) {
      TSitePage Page;
      Page.Product = "Caf\xC3\xA9";
      ServeInfo(Page);
      ASSERT_TRUE(Engine.ReadInfoPage());
      EXPECT_EQ(Engine.ProductName(), Case.Product);
    }
  }
}

TEST_F(EngineTest, AddressWithoutHostIsFetchedFromTheInformationHost) {
  const struct {
    std::string Download;
    std::string ExpectedPath;
  } Cases[] = {
      {"/download/setup.bin", "/download/setup.bin"},
      {"http://127.0.0.1/download/setup.bin", "/download/setup.bin"},
  };
  for (const auto& Case : Cases) {
    TSitePage Page;
    Page.Download = Case.Download;
    ServeInfo(Page);
    // The first row leaves setup.bin in place, so the second row meets an existing file.
    Engine.Options().Include(uoOverwrite);
    EXPECT_TRUE(Engine.CheckForAnUpdate()) << Case.Download;
    ASSERT_FALSE(Server.Requests().empty());
    EXPECT_EQ(Server.Requests().back().Path, Case.ExpectedPath);
    EXPECT_EQ(DownloadedFile(), "update file bytes");
  }
}

TEST_F(EngineTest, CredentialsGoOnlyToTheInformationHost) {
  // A host whose name begins like the site's, or whose name the site's begins with, is
  // another host; the letter case of a name makes no other host. Both servers ask for the credentials.
  const struct {
    const char* InfoHost;
    const char* InfoAddress;
    const char* DownloadHost;
    const char* DownloadAddress;
  } Cases[] = {
      {"127.0.0.1", "127.0.0.1", "127.0.0.2", "127.0.0.2"},
      {"127.0.0.3", "127.0.0.3", "127.0.0.31", "127.0.0.31"},
      {"127.0.0.31", "127.0.0.31", "127.0.0.3", "127.0.0.3"},
      {"localhost", "127.0.0.1", "LocalHost", "127.0.0.1"},
  };
  for (const auto& Case : Cases) {
    const bool SameHost = std::string_view(Case.InfoAddress) == Case.DownloadAddress;
    SCOPED_TRACE(std::string(Case.InfoHost) + " then " + Case.DownloadHost);
    testsupport::THttpServer Site(Case.InfoAddress);
    std::optional<testsupport::THttpServer> Elsewhere;
    // The second server takes the same port because the download address names none and the engine
    // has a single HTTPPort.
    if (!SameHost) Elsewhere.emplace(Case.DownloadAddress, Site.Port());
    testsupport::THttpServer& Download = SameHost ? Site : *Elsewhere;
    TSitePage Page;
    Page.Download = std::string("http://") + Case.DownloadHost + "/download/setup.bin";
    Site.Set("/download/version.html", testsupport::BasicAuth("alice", "s3cret", testsupport::Page(Page.Text())));
    Download.Set("/download/setup.bin",
                 testsupport::BasicAuth("alice", "s3cret", testsupport::Page("update file bytes")));
    // A file left by an earlier row could otherwise be taken for this row's download.
    std::filesystem::remove(Folder.File("setup.bin"));
    Engine.ProductInfo().SetURL(sys::Utf8ToUtf16(std::string("http://") + Case.InfoHost + "/download/version.html"));
    Engine.HTTPPort() = Site.Port();
    Engine.UserName() = u"alice";
    Engine.Password() = u"s3cret";
    Engine.CheckForAnUpdate();  // its result is that of the other host's refusal page
    EXPECT_EQ(Engine.ProductName(), u"Sample Product") << "the information host got the credentials";
    if (SameHost) {
      EXPECT_EQ(DownloadedFile(), "update file bytes") << "the site's own host got the credentials";
      continue;
    }
    for (const auto& Request : Elsewhere->Requests()) EXPECT_FALSE(Request.Header("Authorization")) << Request.Raw;
    EXPECT_NE(DownloadedFile(), "update file bytes") << "the other host's challenge goes unanswered";
  }
}

// An announced length of zero is a valid size and yields an empty file, whereas a missing length
// fails the download, as the next test shows.
TEST_F(EngineTest, DownloadOfZeroBytesWithZeroLengthSucceeds) {
  ServeUpdate("");
  EXPECT_TRUE(Engine.CheckForAnUpdate());
  EXPECT_TRUE(std::filesystem::exists(Folder.File("setup.bin")));
  EXPECT_EQ(DownloadedFile(), "");
}

// The download fails without touching the old file, even though uoOverwrite would allow replacing
// it.
TEST_F(EngineTest, DownloadWithoutLengthLeavesAnExistingFileUntouched) {
  Server.Set("/download/setup.bin", WithoutLength("new bytes"));
  testsupport::WriteFileBytes(Folder.File("setup.bin"), "old bytes");
  Engine.Options().Include(uoOverwrite);
  EXPECT_FALSE(Engine.CheckForAnUpdate());
  EXPECT_EQ(DownloadedFile(), "old bytes");
}

// Of 50000 announced bytes 20000 arrive. Unlike a page cut behind its tags, a short update file is
// a failure: the host can still see the partial file at OnAfterDownload, and it is gone when the
// check returns.
TEST_F(EngineTest, DownloadCutShortIsRemovedOnceTheHostHasSeenIt) {
  auto Response = testsupport::GeneratedPage(50000);
  Response.CutAfter = 20000;
  Server.Set("/download/setup.bin", Response);
  EXPECT_FALSE(Engine.CheckForAnUpdate());
  ASSERT_TRUE(Log.FileAtAfterDownload);
  EXPECT_EQ(Log.FileAtAfterDownload->size(), 20000u);
  EXPECT_FALSE(std::filesystem::exists(Folder.File("setup.bin")));
}

}  // namespace
}  // namespace enginetest

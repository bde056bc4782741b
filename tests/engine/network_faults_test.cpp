// The update file from a hostile server: what it announces, how it frames and codes the
// body, and how long it makes the engine wait. Each row is a real server; the outcome is
// the check's result, whether the download error was reported, and the file left behind.

#include <filesystem>
#include <optional>

#include "platform/ui/forms.h"
#include "tests/engine/engine_fixture.h"

namespace enginetest {
namespace {

using testsupport::THttpResponse;

std::string Generated(std::uint64_t Size) {
  std::string Bytes(Size, '\0');
  for (std::uint64_t I = 0; I < Size; ++I) Bytes[I] = testsupport::GeneratedByte(I);
  return Bytes;
}

THttpResponse Announcing(std::string Length, std::uint64_t Sent) {
  THttpResponse Response;
  Response.Headers = {"Content-Length: " + Length};
  Response.GeneratedSize = Sent;  // made while it is sent, as far as the engine reads
  return Response;
}

THttpResponse Coded(std::vector<std::string> Headers, std::string Body) {
  THttpResponse Response;
  Response.Headers = std::move(Headers);
  Response.Body = std::move(Body);
  return Response;
}

int Count(const std::vector<std::string>& Events, const std::string& Name) {
  return static_cast<int>(std::count(Events.begin(), Events.end(), Name));
}

TEST_F(EngineTest, HostileDownloads) {
  constexpr std::uint64_t MiB64 = 64ull << 20;
  constexpr std::uint64_t GiB4 = 4ull << 30;
  const std::string& Gzipped = testsupport::GzippedUpdateFileBytes;
  const std::string Chunked = "6\r\nupdate\r\nB\r\n file bytes\r\n0\r\n\r\n";
  const struct {
    const char* Name;
    THttpResponse Response;
    bool Result;
    bool DownloadError;
    std::optional<std::string> File;  // as the host sees it at OnAfterDownload; nothing: none created
  } Cases[] = {
      // The client ends the body where the engine's reading of the length says: the first
      // 1000 bytes are the file, whatever the server sends after them.
      {"+1000, 64 MiB sent", Announcing("+1000", MiB64), true, false, Generated(1000)},
      {"0x3E8, 64 MiB sent", Announcing("0x3E8", MiB64), true, false, Generated(1000)},
      {"$3E8, 64 MiB sent", Announcing("$3E8", MiB64), true, false, Generated(1000)},
      {"+1000, 4 GiB + 1000 sent", Announcing("+1000", GiB4 + 1000), true, false, Generated(1000)},
      // A negative length announces no size the body could have: the first read that
      // brings anything ends the download, and nothing of it is stored.
      {"-5, 64 MiB sent", Announcing("-5", MiB64), false, true, ""},
      {"$FFFFFFFF, 64 MiB sent", Announcing("$FFFFFFFF", MiB64), false, true, ""},
      {"-5, nothing sent", Announcing("-5", 0), false, true, ""},
      {"beyond 32 bits", Announcing("4294968296", MiB64), false, false, std::nullopt},
      // Only the framing coding is undone; a coded body is never inflated into the file.
      {"gzip transfer coding", Coded({"Transfer-Encoding: gzip", "Content-Length: 17"}, Gzipped), false, true,
       std::nullopt},
      {"deflate transfer coding", Coded({"Transfer-Encoding: deflate", "Content-Length: 17"}, "x"), false, true,
       std::nullopt},
      {"gzip inside chunked", Coded({"Transfer-Encoding: gzip, chunked", "Content-Length: 17"}, Chunked), false, true,
       std::nullopt},
      {"chunked", Coded({"Transfer-Encoding: chunked", "Content-Length: 17"}, Chunked), true, false,
       "update file bytes"},
      {"gzip content coding", Coded({"Content-Encoding: gzip", "Content-Length: 37"}, Gzipped), true, false, Gzipped},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    std::filesystem::remove(Folder.File("setup.bin"));
    Log.Events.clear();
    Server.Set("/download/setup.bin", Case.Response);
    EXPECT_EQ(Engine.CheckForAnUpdate(), Case.Result);
    EXPECT_EQ(Count(Log.Events, "OnDownloadError"), Case.DownloadError ? 1 : 0);
    EXPECT_EQ(Log.Events.back(), "OnAfterDownload");
    ASSERT_EQ(Log.FileAtAfterDownload.has_value(), Case.File.has_value());
    if (Case.File) {
      EXPECT_TRUE(*Log.FileAtAfterDownload == *Case.File) << Log.FileAtAfterDownload->size() << " bytes";
    }
    // A failed download leaves nothing behind.
    EXPECT_EQ(std::filesystem::exists(Folder.File("setup.bin")), Case.Result);
  }
}

// The window is serviced while the server keeps the engine waiting: a form shown before
// the download becomes active on the first pass of the message pump, and aborts from there.
TEST_F(EngineTest, AbortFromTheWindowWhileTheServerStallsEndsTheWait) {
  THttpResponse BeforeHeaders = testsupport::Page("update file bytes");
  BeforeHeaders.HeadDelay = std::chrono::seconds(5);
  THttpResponse AfterHeaders = testsupport::Page("update file bytes");
  AfterHeaders.BodyDelay = std::chrono::seconds(5);
  const struct {
    const char* Name;
    THttpResponse Response;
    std::optional<std::string> File;
  } Cases[] = {
      {"before the headers", BeforeHeaders, std::nullopt},
      {"after the headers", AfterHeaders, ""},  // created, closed empty, then removed
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    std::filesystem::remove(Folder.File("setup.bin"));
    Log.Events.clear();
    Server.Set("/download/setup.bin", Case.Response);
    auto* Window = ui::Create<ui::TForm>(&Application);
    Window->OnActivate() = [&](ui::TObject*) { Engine.Abort(); };
    Engine.OnBeforeDownload() = [&](ui::TObject*, const std::u16string&) { Window->Show(); };
    // Were the abort not served while waiting, the server's bytes would arrive after five
    // seconds and the download would succeed.
    EXPECT_FALSE(Engine.CheckForAnUpdate());
    EXPECT_TRUE(Window->Active());
    EXPECT_EQ(Count(Log.Events, "OnDownloadError"), 0);
    EXPECT_EQ(Log.Events.back(), "OnAfterDownload");
    EXPECT_EQ(Log.FileAtAfterDownload, Case.File);
    EXPECT_FALSE(std::filesystem::exists(Folder.File("setup.bin")));
    delete Window;
  }
}

}  // namespace
}  // namespace enginetest

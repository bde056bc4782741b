#include <memory>
#include <optional>
#include <stdexcept>

#include "platform/inet/inet.h"
#include "platform/sys/files.h"
#include "platform/sys/integer_text.h"
#include "platform/sys/text.h"
#include "platform/ui/application.h"
#include "webupdate/zuSizeRules.h"
#include "webupdate/zuTextRules.h"
#include "webupdate/zuWebUpdate.h"

namespace {

constexpr std::u16string_view Agent = u"TzuWebUpdate";
constexpr std::uint32_t ChunkSize = 1025;
// Room for 511 UTF-16 characters of the Content-Length value and the terminating zero.
constexpr std::uint32_t LengthBufferBytes = 1024;
// A page is held in memory while it is gathered; a server that never stops sending must
// not exhaust it. Far above any real information page.
constexpr std::uint32_t MaxPageBytes = 4 * 1024 * 1024;

// The three handles of one transfer, closed request first, each exactly once.
struct TTransferHandles {
  inet::TInternetHandle Internet;
  inet::TInternetHandle Connect;
  inet::TInternetHandle Request;

  void Close() {
    Request.reset();
    Connect.reset();
    Internet.reset();
  }
  ~TTransferHandles() { Close(); }
};

}  // namespace

void TzuWebUpdate::SplitURL(const std::u16string& URL, std::u16string& Host, std::u16string& Path) {
  SplitAddress(URL, Host, Path);
}

void TzuWebUpdate::Transfer(const std::u16string& URL, const std::u16string& UserName,
                            const std::u16string& Password, bool RequireSize, bool ToFile,
                            const std::u16string& FileName) {
  FAborting = false;
  bool CannotStore = false;
  try {
    std::u16string Host, Path, InfoHost, InfoPath;
    SplitURL(URL, Host, Path);
    SplitURL(FProductInfo->URL(), InfoHost, InfoPath);
    if (Host.empty()) Host = InfoHost;
    // The credentials belong to the product's own site: an address taken from a page must
    // not carry them to another host.
    const bool OwnSite = SameHostName(Host, InfoHost);

    // Declared in the order they are taken, so that the error path releases the file, then
    // the length buffer, then the handles.
    TTransferHandles Handles;
    Handles.Internet = inet::OpenSession(Agent);
    Handles.Connect = inet::Connect(Handles.Internet.get(), Host, static_cast<std::uint16_t>(FHTTPPort),
                                    OwnSite ? UserName : u"", OwnSite ? Password : u"");
    Handles.Request = inet::OpenRequest(Handles.Connect.get(), u"GET", Path, u"HTTP/1.0", {u"*/*"}, inet::FlagReload);
    // While the client waits for the server the window stays serviced, and an abort asked
    // for there ends the wait; it is then served at the next check point.
    inet::SetWaitHook(Handles.Request.get(), [this] {
      ui::Application().ProcessMessages();
      return !FAborting;
    });
    inet::SendRequest(Handles.Request.get());
    if (FAborting) {
      FDownloadResult = false;
      return;
    }

    auto LengthBuffer = std::make_unique<char16_t[]>(LengthBufferBytes / sizeof(char16_t));
    FDownloadResult = inet::QueryContentLength(Handles.Request.get(), LengthBuffer.get(), LengthBufferBytes);
    if (FAborting) {
      FDownloadResult = false;
      return;
    }

    std::u16string Gathered;
    FReceived.clear();
    if (FDownloadResult || !RequireSize) {
      if (FDownloadResult && !sys::TryReadInteger(LengthBuffer.get(), FFileSize))
        throw std::invalid_argument("Content-Length is not an integer");
      FDownloadedSize = 0;
      std::optional<sys::TOutputFile> File;
      if (ToFile) {
        File.emplace(FileName, FReplaceExisting ? sys::TOutputFile::ReplaceExisting : sys::TOutputFile::CreateNew);
        FCreatedFile = true;
      }

      char Chunk[ChunkSize];
      for (;;) {
        if (FAborting) {
          FDownloadResult = false;
          return;
        }
        std::uint32_t Count = 0;
        const bool Read = inet::ReadBody(Handles.Request.get(), Chunk, ChunkSize, Count);
        FDownloadSize = Count;
        if (!Read && FAborting) continue;  // the read gave up waiting on an abort
        if (!Read || FDownloadSize == 0) break;
        if (File && ReceivedBeyondAnnounced(FFileSize, FDownloadedSize + FDownloadSize)) {
          // The download has failed; bytes beyond the announced length are never stored.
          FDownloadedSize += FDownloadSize;
          break;
        }
        if (File) {
          File->Write(Chunk, FDownloadSize);
        } else {
          if (FDownloadedSize + FDownloadSize > MaxPageBytes) throw std::length_error("information page too large");
          // The bytes as received are what a page's signature vouches for; a signature is
          // nothing but bytes.
          if (FPageSigned) FReceived.append(Chunk, FDownloadSize);
          if (!FFetchingSignature) sys::AppendAnsiText(Gathered, Chunk, FDownloadSize);
        }
        FDownloadedSize += FDownloadSize;
        DoDownload();
        ui::Application().ProcessMessages();
      }

      if (File) {
        FDownloadResult = ReceivedAsAnnounced(FFileSize, FDownloadedSize);
        File->Close();
      } else {
        FDownloadResult = FDownloadedSize != 0;
      }
    }
    LengthBuffer.reset();
    Handles.Close();

    if (!FDownloadResult) {
      DoDownloadError();
    } else if (!ToFile && !FFetchingSignature) {
      FInfo->Clear();
      FInfo->SetText(Gathered);
    }
  } catch (const sys::TFileError&) {
    FDownloadResult = false;
    CannotStore = true;
  } catch (...) {
    // Whatever else broke the transfer, the caller sees only the failed result.
    FDownloadResult = false;
  }
  // The file could not be stored: told once the transfer has let go of its file and handles.
  // As with the transfer's other events, no error of the handler leaves the transfer.
  if (CannotStore) {
    try {
      DoCannotStore();
    } catch (...) {
    }
  }
}

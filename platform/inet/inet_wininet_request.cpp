#include "platform/inet/inet_wininet_request.h"

#include <algorithm>
#include <cstring>

#include "platform/inet/host_name.h"
#include "platform/inet/response_headers.h"
#include "platform/sys/integer_text.h"
#include "platform/sys/text.h"
#include "platform/sys/wide_win.h"

namespace inet::wininet {

namespace {

// What every hop adds to the caller's flags. Redirections are ours to follow. WinINet
// would keep the cookies that any server on the way sets (the page's own, and any host a
// redirection leads through) in the user's shared store and send them again, even in a
// later run, and would write every page and installer into the user's internet cache: the
// program sends no cookie, keeps none and writes nothing but the file it downloads.
constexpr DWORD HopFlags = INTERNET_FLAG_NO_AUTO_REDIRECT | INTERNET_FLAG_NO_COOKIES | INTERNET_FLAG_NO_CACHE_WRITE;

TFailure FailureOfError(DWORD Error) {
  switch (Error) {
    case ERROR_INTERNET_NAME_NOT_RESOLVED: return TFailure::NameNotResolved;
    case ERROR_INTERNET_CANNOT_CONNECT: return TFailure::CannotConnect;
    case ERROR_INTERNET_TIMEOUT: return TFailure::TimedOut;
    case ERROR_INTERNET_CONNECTION_RESET:
    case ERROR_INTERNET_CONNECTION_ABORTED:
    case ERROR_HTTP_INVALID_SERVER_RESPONSE: return TFailure::ConnectionReset;
    default: return TFailure::Other;
  }
}

std::string Narrow(std::wstring_view Text) { return sys::Utf16ToUtf8(sys::FromWide(Text)); }

// A header of the response as text, however long; nothing when the response has none.
std::optional<std::wstring> QueryHeader(::HINTERNET Request, DWORD InfoLevel) {
  DWORD Length = 0;
  DWORD Index = 0;
  if (HttpQueryInfoW(Request, InfoLevel, nullptr, &Length, &Index) || GetLastError() != ERROR_INSUFFICIENT_BUFFER)
    return std::nullopt;
  std::wstring Text(Length / sizeof(wchar_t) + 1, L'\0');
  Length = static_cast<DWORD>(Text.size() * sizeof(wchar_t));
  Index = 0;
  if (!HttpQueryInfoW(Request, InfoLevel, Text.data(), &Length, &Index)) return std::nullopt;
  Text.resize(Length / sizeof(wchar_t));
  return Text;
}

std::wstring HandleUrl(::HINTERNET Request) {
  DWORD Length = 0;
  InternetQueryOptionW(Request, INTERNET_OPTION_URL, nullptr, &Length);
  std::wstring Url(Length / sizeof(wchar_t) + 1, L'\0');
  Length = static_cast<DWORD>(Url.size() * sizeof(wchar_t));
  if (!InternetQueryOptionW(Request, INTERNET_OPTION_URL, Url.data(), &Length)) return {};
  return std::wstring(Url.c_str());
}

}  // namespace

std::unique_ptr<TRequest> TRequest::Open(std::shared_ptr<const TServer> Server, std::wstring Verb,
                                         std::wstring ObjectName, std::wstring Version,
                                         std::vector<std::wstring> AcceptTypes, DWORD Flags) {
  std::unique_ptr<TRequest> Request(
      new TRequest(std::move(Server), std::move(Verb), std::move(Version), std::move(AcceptTypes), Flags));
  if (!Request->OpenHop(Request->FServer->FConnection, ObjectName, Flags)) return nullptr;
  return Request;
}

bool TRequest::OpenHop(TSharedHandle Connection, const std::wstring& ObjectName, DWORD Flags) {
  std::vector<const wchar_t*> Types;
  for (const std::wstring& Type : FAcceptTypes) Types.push_back(Type.c_str());
  Types.push_back(nullptr);
  FHop.reset();  // the hop before is done with
  FHop = TRequestHandle::Open(std::move(Connection), FVerb.c_str(), ObjectName.c_str(), FVersion.c_str(), Types.data(),
                              Flags | HopFlags);
  if (!FHop) return false;
  FUrl = HandleUrl(FHop->Get());
  return true;
}

bool TRequest::Send() {
  if (FSent) return FFinalHeaders;
  FSent = true;
  FHookDue.reset();
  for (;;) {
    if (!SendHop()) return false;
    const std::optional<std::wstring> Target = Location();
    if (!Target) break;
    if (!Follow(*Target)) return false;
  }
  TakeFinalResponse();
  return true;
}

bool TRequest::SendHop() {
  if (!FHop || !Await(FHop->StartSend())) return false;
  const std::optional<std::wstring> Raw = QueryHeader(FHop->Get(), HTTP_QUERY_RAW_HEADERS_CRLF);
  if (!Raw) return true;
  // The headers come all at once here; they count towards the floor like the body's bytes.
  FFloor.Received(Raw->size());
  // The same bounds as on every system: header text of a sane size, and no transfer coding
  // but the chunked framing, which WinINet would otherwise undo (gzip ...) by itself.
  TResponseHeaders Headers;
  const std::string Text = Narrow(*Raw);
  for (std::size_t Start = 0; Start < Text.size();) {
    const std::size_t End = std::min(Text.find('\n', Start), Text.size() - 1) + 1;
    if (!Headers.Add(std::string_view(Text).substr(Start, End - Start))) {
      Failed(TFailure::TooLarge, "more than " + std::to_string(TResponseHeaders::MaxBytes) + " bytes of header text");
      return false;
    }
    Start = End;
  }
  if (!Headers.OnlyChunkedTransferCoding()) {
    Failed(TFailure::CodingRefused, "Transfer-Encoding: " + std::string(Headers.Value("Transfer-Encoding").value_or("")));
    return false;
  }
  return true;
}

std::optional<std::wstring> TRequest::Location() const {
  DWORD Status = 0;
  DWORD Length = sizeof Status;
  DWORD Index = 0;
  if (!HttpQueryInfoW(FHop->Get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &Status, &Length, &Index))
    return std::nullopt;
  if (Status < 300 || Status >= 400) return std::nullopt;
  return QueryHeader(FHop->Get(), HTTP_QUERY_LOCATION);
}

bool TRequest::Follow(const std::wstring& Location) {
  if (FRedirections == MaxRedirections) {
    Failed(TFailure::RedirectRefused, "Maximum (" + std::to_string(MaxRedirections) + ") redirects followed");
    return false;
  }
  ++FRedirections;
  std::wstring Resolved;
  const std::optional<THop> Hop = NextHop(FUrl, Location, Resolved);
  if (!Hop) {
    Failed(TFailure::RedirectRefused, "redirection to a protocol or host refused (to " + Narrow(Resolved) + ")");
    return false;
  }
  bool SameServer = false;
  TSharedHandle Connection = ConnectionFor(*Hop, SameServer);
  if (!Connection) {
    FailedBy(GetLastError());
    return false;
  }
  // Another host gets no credentials, and none from WinINet's cache of them either.
  const DWORD Flags = FFlags | (Hop->Secure ? INTERNET_FLAG_SECURE : 0) | (SameServer ? 0 : INTERNET_FLAG_NO_AUTH);
  if (!OpenHop(std::move(Connection), Hop->ObjectName, Flags)) {
    FailedBy(GetLastError());
    return false;
  }
  return true;
}

TSharedHandle TRequest::ConnectionFor(const THop& Hop, bool& SameServer) {
  const TServer& Server = *FServer;
  // The connection's own address is always http.
  SameServer = !Hop.Secure && Hop.Port == Server.FPort && IsSameHost(Narrow(Hop.Host), Narrow(Server.FHost));
  if (SameServer) return Server.FConnection;
  const ::HINTERNET Connection =
      InternetConnectW(Server.FSession->Get(), Hop.Host.c_str(), Hop.Port, L"", L"", INTERNET_SERVICE_HTTP, 0, 0);
  return Connection != nullptr ? std::make_shared<const THandle>(Connection, Server.FSession) : nullptr;
}

void TRequest::TakeFinalResponse() {
  FFinalHeaders = true;
  const ::HINTERNET Handle = FHop->Get();
  DWORD Status = 0;
  DWORD Length = sizeof Status;
  DWORD Index = 0;
  if (HttpQueryInfoW(Handle, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &Status, &Length, &Index)) {
    FStatus = static_cast<int>(Status);
    const std::optional<std::wstring> Version = QueryHeader(Handle, HTTP_QUERY_VERSION);
    const std::optional<std::wstring> Reason = QueryHeader(Handle, HTTP_QUERY_STATUS_TEXT);
    FStatusLine = Narrow(Version.value_or(L"HTTP/1.0")) + " " + std::to_string(Status) + " " + Narrow(Reason.value_or(L""));
  }
  if (const std::optional<std::wstring> Value = QueryHeader(Handle, HTTP_QUERY_CONTENT_LENGTH)) {
    FContentLength = sys::FromWide(*Value);
    std::int32_t BodyLength = -1;
    if (sys::TryReadInteger(*FContentLength, BodyLength) && BodyLength >= 0) FBodyLength = BodyLength;
  }
}

bool TRequest::ContentLength(char16_t* Buffer, std::uint32_t BufferLength) const {
  if (!FFinalHeaders || !FHop || Buffer == nullptr) return false;
  DWORD Length = BufferLength;
  DWORD Index = 0;
  return HttpQueryInfoW(FHop->Get(), HTTP_QUERY_CONTENT_LENGTH, Buffer, &Length, &Index) != FALSE;
}

bool TRequest::Read(void* Buffer, std::uint32_t Size, std::uint32_t& Count) {
  Count = 0;
  if (!FFinalHeaders || !FHop) return false;
  if (Size == 0) return true;
  if (Buffer == nullptr) return false;
  FHookDue.reset();
  for (;;) {
    // A server that sends more than it announced, or keeps the connection open after the
    // body, does not delay the end.
    if (FBodyLength && FDelivered >= *FBodyLength) return true;
    if (FStagingEnd > FStagingBegin) {
      std::uint64_t Take = std::min<std::uint64_t>(Size, FStagingEnd - FStagingBegin);
      if (FBodyLength) Take = std::min(Take, *FBodyLength - FDelivered);
      std::memcpy(Buffer, FHop->ReadBytes() + FStagingBegin, Take);
      FStagingBegin += static_cast<std::uint32_t>(Take);
      FDelivered += Take;
      Count = static_cast<std::uint32_t>(Take);
      return true;
    }
    // WinINet ends a body cut short as if it were complete: the length tells.
    if (FAtEnd) {
      if (!FBodyLength) return true;
      Failed(TFailure::BodyShort,
             "body ended after " + std::to_string(FDelivered) + " of " + std::to_string(*FBodyLength) + " bytes");
      return false;
    }
    if (!Receive()) return false;
  }
}

bool TRequest::Receive() {
  // What has arrived comes first, as much of it as the buffer holds. Only when nothing has
  // (or that read fails) does the request ask how much there is, which waits for the next
  // bytes, tells the end or fails: a plain read of more than has arrived would wait until
  // its buffer is full. Asking first every time would cost twice the calls, each for at
  // most the 8 KB that Wine's WinINet buffers.
  const TRequestHandle::TStarted Taken = FHop->StartReadArrived(TRequestHandle::ReadBufferBytes);
  if (Taken == TRequestHandle::TStarted::Done && FHop->Error() == ERROR_SUCCESS && FHop->ReadCount() > 0)
    return Staged();
  // A read that should not wait but did has, under Wine, filled WinINet's own buffer and
  // counted that, leaving the caller's untouched: it delivered nothing, and the query below
  // finds its bytes. It must end before the next call on the handle.
  if (!WaitFor(Taken)) return false;
  // A query that had to wait is made again, which then knows at once.
  for (;;) {
    const TRequestHandle::TStarted Started = FHop->StartQueryAvailable();
    if (!Await(Started)) return false;
    if (Started == TRequestHandle::TStarted::Done) break;
  }
  const DWORD Available = FHop->Available();
  if (Available == 0) {
    FAtEnd = true;
    return true;
  }
  if (!Await(FHop->StartRead(std::min(Available, TRequestHandle::ReadBufferBytes)))) return false;
  return Staged();
}

bool TRequest::Staged() {
  FStagingBegin = 0;
  FStagingEnd = FHop->ReadCount();
  FFloor.Received(FStagingEnd);
  if (FStagingEnd == 0) FAtEnd = true;
  return true;
}

bool TRequest::Await(TRequestHandle::TStarted Started) {
  if (!WaitFor(Started)) return false;
  if (FHop->Error() == ERROR_SUCCESS) return true;
  FailedBy(FHop->Error());
  return false;
}

bool TRequest::WaitFor(TRequestHandle::TStarted Started) {
  using Clock = std::chrono::steady_clock;
  if (Started == TRequestHandle::TStarted::Done) return true;
  for (;;) {
    const Clock::time_point Start = Clock::now();
    if (!FHookDue) FHookDue = Start + PumpInterval;
    const auto Left =
        std::chrono::ceil<std::chrono::milliseconds>(std::max(*FHookDue - Start, Clock::duration::zero()));
    const bool Ended = FHop->Wait(static_cast<DWORD>(Left.count()));
    const Clock::time_point End = Clock::now();
    FFloor.Waited(End - Start);
    if (Ended) return true;
    if (FFloor.Below()) {
      GiveUp(TFailure::TooSlow, "less than the receive floor in a minute of waiting");
      return false;
    }
    if (End >= *FHookDue) {
      if (FWaitHook && !FWaitHook()) {
        GiveUp(TFailure::GivenUp, "given up while waiting");
        return false;
      }
      FHookDue = Clock::now() + PumpInterval;
    }
  }
}

void TRequest::Failed(TFailure Why, std::string Detail) {
  if (FFailure != TFailure::None) return;  // the first failure is the cause
  FFailure = Why;
  FDetail = std::move(Detail);
}

void TRequest::FailedBy(DWORD Error) { Failed(FailureOfError(Error), "WinINet error " + std::to_string(Error)); }

void TRequest::GiveUp(TFailure Why, std::string Detail) {
  Failed(Why, std::move(Detail));
  FHop.reset();
}

TRequestReport TRequest::Report() const {
  TRequestReport Report;
  Report.Url = Narrow(FUrl);
  if (FFinalHeaders) {
    Report.StatusLine = FStatusLine;
    Report.Status = FStatus;
    if (FContentLength) Report.ContentLength = sys::Utf16ToUtf8(*FContentLength);
  }
  Report.Received = FDelivered;
  Report.Failure = FFailure;
  Report.Detail = FDetail;
  return Report;
}

}  // namespace inet::wininet

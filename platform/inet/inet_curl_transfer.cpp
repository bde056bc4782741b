#include "platform/inet/inet_curl_transfer.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/sys/integer_text.h"

#include "platform/inet/inet_curl_proxy.h"

namespace inet::curl {

namespace {

// 60 s to connect, the Windows client's default. How slowly a transfer may go on is
// bounded by its receive floor (receive_floor.h), which stands in for an idle time-out.
constexpr long ConnectTimeoutSeconds = 60;
// Enough for any real site; a loop of redirections ends with a failure.
constexpr long MaxRedirections = 10;
// Redirections may lead from http to https, never to any other protocol (file:, ftp:, ...)
// that a hostile server could name.
constexpr const char* AllowedProtocols = "http,https";
constexpr long ReceiveBufferBytes = 256 * 1024;
// Received body bytes wait here for the reader. When it is full libcurl is paused, so the
// memory a transfer takes does not grow with the size of the body.
constexpr std::size_t StagingBytes = 256 * 1024;

}  // namespace

std::optional<std::uint64_t> ReadBodyLength(std::optional<std::string_view> Value) {
  if (!Value) return std::nullopt;
  // The engine sees each byte as one character of its ANSI code page. The rule reads
  // nothing but ASCII, which every such code page keeps as it is, so one character for
  // each byte here reads the same.
  std::u16string Text;
  for (const char Byte : *Value) Text.push_back(static_cast<unsigned char>(Byte));
  std::int32_t Length = 0;
  if (!sys::TryReadInteger(Text, Length) || Length < 0) return std::nullopt;
  return static_cast<std::uint64_t>(Length);
}

namespace {

TFailure FailureOf(CURLcode Result) {
  switch (Result) {
    case CURLE_OK: return TFailure::None;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return TFailure::NameNotResolved;
    case CURLE_COULDNT_CONNECT: return TFailure::CannotConnect;
    case CURLE_OPERATION_TIMEDOUT: return TFailure::TimedOut;
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE: return TFailure::ConnectionReset;
    // The first address is always http, so a protocol refused is one a redirection named.
    case CURLE_TOO_MANY_REDIRECTS:
    case CURLE_UNSUPPORTED_PROTOCOL: return TFailure::RedirectRefused;
    case CURLE_ABORTED_BY_CALLBACK: return TFailure::GivenUp;
    default: return TFailure::Other;
  }
}

}  // namespace

std::unique_ptr<TTransfer> TTransfer::Create(const TTransferSettings& Settings) {
  std::unique_ptr<TTransfer> Transfer(new TTransfer);
  if (!Transfer->Configure(Settings)) return nullptr;
  return Transfer;
}

TTransfer::~TTransfer() {
  if (FAdded) curl_multi_remove_handle(FMulti.get(), FEasy.get());
}

bool TTransfer::Configure(const TTransferSettings& Settings) {
  FMulti.reset(curl_multi_init());
  FEasy.reset(curl_easy_init());
  if (!FMulti || !FEasy) return false;

  // An empty "Accept:" takes libcurl's default header away.
  const std::string Accept = Settings.Accept ? "Accept: " + *Settings.Accept : "Accept:";
  FHeaderList.reset(curl_slist_append(nullptr, Accept.c_str()));
  if (!FHeaderList) return false;

  CURL* Easy = FEasy.get();
  bool Ok = true;
  const auto Set = [&](CURLoption Option, auto Value) { Ok = Ok && curl_easy_setopt(Easy, Option, Value) == CURLE_OK; };
  Set(CURLOPT_URL, Settings.Url.c_str());
  Set(CURLOPT_PROTOCOLS_STR, AllowedProtocols);
  Set(CURLOPT_REDIR_PROTOCOLS_STR, AllowedProtocols);
  Set(CURLOPT_HTTP_VERSION, Settings.Http10 ? long{CURL_HTTP_VERSION_1_0} : long{CURL_HTTP_VERSION_1_1});
  Set(CURLOPT_USERAGENT, Settings.UserAgent.c_str());
  Set(CURLOPT_HTTPHEADER, FHeaderList.get());
  // The object name is sent as given: no removal of "/../" and the like.
  Set(CURLOPT_PATH_AS_IS, 1L);
  Set(CURLOPT_HTTP09_ALLOWED, 0L);

  Set(CURLOPT_FOLLOWLOCATION, 1L);
  Set(CURLOPT_MAXREDIRS, MaxRedirections);
  // Credentials stay with the host (and port) they were given for.
  Set(CURLOPT_UNRESTRICTED_AUTH, 0L);
  Set(CURLOPT_SSL_VERIFYPEER, 1L);
  Set(CURLOPT_SSL_VERIFYHOST, 2L);
  // The system's proxy for this address; it also carries the redirections libcurl
  // follows. Credentials in its address go to that proxy only. Without an answer libcurl
  // reads the environment's variables; with one, no variable may overrule it.
  if (const std::optional<std::string> Proxy = ProxyFor(Settings.Url)) {
    Set(CURLOPT_PROXY, Proxy->c_str());
    Set(CURLOPT_NOPROXY, "");
  }
  // The answer of a proxy to CONNECT is not a response of the server.
  Set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);

  Set(CURLOPT_CONNECTTIMEOUT, ConnectTimeoutSeconds);
  // Threads may run this; signals must not be used for time-outs of name resolution.
  Set(CURLOPT_NOSIGNAL, 1L);

  // libcurl fails a transfer on some Content-Length values (such as "-5" or "abc")
  // before handing the header over; the caller must see every value as sent. The end of
  // the body is found here instead (ReadBodyLength).
  Set(CURLOPT_IGNORE_CONTENT_LENGTH, 1L);
  Set(CURLOPT_BUFFERSIZE, ReceiveBufferBytes);
  Set(CURLOPT_HEADERFUNCTION, &TTransfer::OnHeader);
  Set(CURLOPT_HEADERDATA, static_cast<void*>(this));
  Set(CURLOPT_WRITEFUNCTION, &TTransfer::OnBody);
  Set(CURLOPT_WRITEDATA, static_cast<void*>(this));
  Set(CURLOPT_ERRORBUFFER, FErrorText);

  if (!Settings.UserName.empty()) {
    Set(CURLOPT_USERNAME, Settings.UserName.c_str());
    Set(CURLOPT_PASSWORD, Settings.Password.c_str());
    // Sent only in answer to a challenge, never ahead of one.
    Set(CURLOPT_HTTPAUTH, static_cast<unsigned long>(CURLAUTH_BASIC | CURLAUTH_DIGEST));
  }
  FStaging.resize(StagingBytes);
  FFloor = TReceiveFloor(Settings.ReceiveLimit);
  return Ok;
}

std::size_t TTransfer::OnHeader(char* Data, std::size_t Size, std::size_t Count, void* Self) {
  return static_cast<TTransfer*>(Self)->TakeHeader(std::string_view(Data, Size * Count));
}

std::size_t TTransfer::OnBody(char* Data, std::size_t Size, std::size_t Count, void* Self) {
  return static_cast<TTransfer*>(Self)->TakeBody(Data, Size * Count);
}

std::size_t TTransfer::TakeHeader(std::string_view Line) {
  FFloor.Received(Line.size());
  const bool WasComplete = FHeaders.Complete();
  // Returning 0 fails the transfer: on too much header text, and on a transfer coding
  // that libcurl would decode unasked, before any byte of the body.
  if (!FHeaders.Add(Line)) {
    FFailure = TFailure::TooLarge;
    FFailureDetail = "more than " + std::to_string(TResponseHeaders::MaxBytes) + " bytes of header text";
    return 0;
  }
  if (!WasComplete && FHeaders.Complete() && !FHeaders.OnlyChunkedTransferCoding()) {
    FFailure = TFailure::CodingRefused;
    FFailureDetail = "Transfer-Encoding: " + std::string(FHeaders.Value("Transfer-Encoding").value_or(""));
    return 0;
  }
  if (!WasComplete && FHeaders.Complete() && !FFinalHeaders) {
    // libcurl goes on after an interim response, a redirection (a 3xx with a location)
    // and an authentication challenge it may answer; every other response is final.
    const int Status = FHeaders.Status();
    const bool MayGoOn = Status < 200 || Status == 401 || Status == 407 ||
                         (Status >= 300 && Status < 400 && FHeaders.Value("Location").has_value());
    if (!MayGoOn) FFinalHeaders = true;
  }
  return Line.size();
}

std::size_t TTransfer::TakeBody(const char* Data, std::size_t Size) {
  // libcurl hands over only the body of the response it ends with.
  FFinalHeaders = true;
  if (Size > FStaging.size() - FStagingEnd) {
    std::memmove(FStaging.data(), FStaging.data() + FStagingBegin, Staged());
    FStagingEnd -= FStagingBegin;
    FStagingBegin = 0;
    if (Size > FStaging.size() - FStagingEnd) {
      if (Staged() > 0) {
        FPaused = true;  // libcurl keeps the whole block and offers it again on resume
        return CURL_WRITEFUNC_PAUSE;
      }
      FStaging.resize(Size);  // libcurl's blocks are bounded by its own buffers
    }
  }
  std::memcpy(FStaging.data() + FStagingEnd, Data, Size);
  FStagingEnd += Size;
  FFloor.Received(Size);
  return Size;
}

bool TTransfer::Send() {
  if (FSent) return FFinalHeaders;
  FSent = true;
  if (curl_multi_add_handle(FMulti.get(), FEasy.get()) != CURLM_OK) {
    Finish(CURLE_FAILED_INIT);
    return false;
  }
  FAdded = true;
  FHookDue.reset();
  for (;;) {
    Step();
    if (FFinalHeaders || FDone) return FFinalHeaders;
    Wait();
  }
}

std::optional<std::string_view> TTransfer::ContentLength() const {
  if (!FFinalHeaders) return std::nullopt;
  return FHeaders.Value("Content-Length");
}

bool TTransfer::Read(void* Buffer, std::uint32_t Size, std::uint32_t& Count) {
  Count = 0;
  if (!FFinalHeaders) return false;
  if (!FBodyLengthKnown) {
    FBodyLength = ReadBodyLength(ContentLength());
    FBodyLengthKnown = true;
  }
  if (Size == 0) return true;
  if (Buffer == nullptr) return false;
  FHookDue.reset();
  for (;;) {
    // A server that sends more than it announced, or keeps the connection open after the
    // body, does not delay the end.
    if (FBodyLength && FDelivered >= *FBodyLength) return true;
    if (Staged() > 0) {
      std::uint64_t Take = std::min<std::uint64_t>(Size, Staged());
      if (FBodyLength) Take = std::min(Take, *FBodyLength - FDelivered);
      std::memcpy(Buffer, FStaging.data() + FStagingBegin, Take);
      FStagingBegin += Take;
      if (FStagingBegin == FStagingEnd) FStagingBegin = FStagingEnd = 0;
      FDelivered += Take;
      Count = static_cast<std::uint32_t>(Take);
      return true;
    }
    // Ended: a failure, or a body shorter than its announced length, is a failed read.
    if (FDone) {
      if (FResult != CURLE_OK) return false;
      if (!FBodyLength) return true;
      if (FFailure == TFailure::None) {
        FFailure = TFailure::BodyShort;
        FFailureDetail = std::to_string(FDelivered) + " of " + std::to_string(*FBodyLength) + " bytes";
      }
      return false;
    }
    Step();
    if (Staged() == 0 && !FDone) Wait();
  }
}

void TTransfer::Step() {
  if (FDone) return;
  if (FPaused) {
    FPaused = false;
    const CURLcode Resumed = curl_easy_pause(FEasy.get(), CURLPAUSE_CONT);
    if (Resumed != CURLE_OK) {
      Finish(Resumed);
      return;
    }
  }
  int Running = 0;
  if (curl_multi_perform(FMulti.get(), &Running) != CURLM_OK) {
    Finish(CURLE_FAILED_INIT);
    return;
  }
  int Queued = 0;
  while (CURLMsg* Message = curl_multi_info_read(FMulti.get(), &Queued))
    if (Message->msg == CURLMSG_DONE && Message->easy_handle == FEasy.get()) Finish(Message->data.result);
}

void TTransfer::Wait() {
  if (FDone) return;
  using Clock = std::chrono::steady_clock;
  const Clock::time_point Start = Clock::now();
  if (!FHookDue) FHookDue = Start + PumpInterval;
  const auto Left = std::chrono::ceil<std::chrono::milliseconds>(std::max(*FHookDue - Start, Clock::duration::zero()));
  const CURLMcode Polled = curl_multi_poll(FMulti.get(), nullptr, 0, static_cast<int>(Left.count()), nullptr);
  const Clock::time_point End = Clock::now();
  FFloor.Waited(End - Start);
  if (Polled != CURLM_OK) {
    Finish(CURLE_FAILED_INIT);
  } else if (FFloor.Below()) {
    // As a connection that went quiet.
    Finish(CURLE_OPERATION_TIMEDOUT, TFailure::TooSlow, "less than the receive floor in a minute of waiting");
  } else if (End >= *FHookDue) {
    if (FWaitHook && !FWaitHook()) {
      Finish(CURLE_ABORTED_BY_CALLBACK, TFailure::GivenUp, "given up while waiting");
      return;
    }
    FHookDue = Clock::now() + PumpInterval;
  }
}

void TTransfer::Finish(CURLcode Result, TFailure Failure, std::string Detail) {
  FDone = true;
  FResult = Result;
  if (FFailure == TFailure::None && Result != CURLE_OK) {
    FFailure = Failure != TFailure::None ? Failure : FailureOf(Result);
    FFailureDetail = !Detail.empty() ? std::move(Detail) : FErrorText[0] != '\0' ? FErrorText : curl_easy_strerror(Result);
    const char* Target = nullptr;
    if (FFailure == TFailure::RedirectRefused && curl_easy_getinfo(FEasy.get(), CURLINFO_REDIRECT_URL, &Target) == CURLE_OK &&
        Target != nullptr)
      FFailureDetail += std::string(" (to ") + Target + ")";
  }
  // The response libcurl ended with is the final one, whatever its status.
  if (Result == CURLE_OK && FHeaders.Complete()) FFinalHeaders = true;
}

TRequestReport TTransfer::Report() const {
  TRequestReport Report;
  const char* Url = nullptr;
  if (curl_easy_getinfo(FEasy.get(), CURLINFO_EFFECTIVE_URL, &Url) == CURLE_OK && Url != nullptr) Report.Url = Url;
  if (FFinalHeaders) {
    Report.StatusLine = FHeaders.StatusLine();
    Report.Status = FHeaders.Status();
    if (const auto Length = ContentLength()) Report.ContentLength = std::string(*Length);
  }
  Report.Received = FDelivered;
  Report.Failure = FFailure;
  Report.Detail = FFailureDetail;
  return Report;
}

}  // namespace inet::curl

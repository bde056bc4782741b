#pragma once
// One GET on libcurl's multi interface, pulled by its reader: the transfer runs only
// inside Send and Read, on the caller's thread, and never further ahead than a bounded
// staging buffer. libcurl's own Content-Length handling is switched off so that any value
// a server sends reaches the caller as raw text; the end of the body is the value when the
// engine's integer rule reads it as a length, else the end of the connection (HTTP/1.0).
// Every way a transfer fails passes through Finish.

#include <curl/curl.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/inet/inet.h"
#include "platform/inet/response_headers.h"
#include "platform/inet/receive_floor.h"

namespace inet::curl {

// The body ends where the engine, reading the same Content-Length, expects it to: at a
// value its integer rule reads as a length. Anything else (no number, a negative one)
// leaves the end to the connection; the engine then has no length to expect.
std::optional<std::uint64_t> ReadBodyLength(std::optional<std::string_view> Value);

struct TTransferSettings {
  std::string Url;                    // from RequestUrl
  std::string UserAgent;
  std::optional<std::string> Accept;  // the Accept header's value; nothing: no Accept header
  bool Http10 = true;                 // the request line's version: HTTP/1.0 or HTTP/1.1
  std::string UserName;               // empty: no credentials
  std::string Password;
  TReceiveLimit ReceiveLimit = DefaultReceiveLimit;
};

class TTransfer {
 public:
  // Nothing when libcurl cannot be set up or refuses a setting.
  static std::unique_ptr<TTransfer> Create(const TTransferSettings& Settings);
  ~TTransfer();
  TTransfer(const TTransfer&) = delete;
  TTransfer& operator=(const TTransfer&) = delete;

  // Runs the transfer until the final response's headers are complete. True when they are.
  // A second call reports the first one's outcome.
  bool Send();
  // The raw Content-Length value of the final response; nothing when it has none or no
  // final response arrived.
  std::optional<std::string_view> ContentLength() const;
  // The next at most Size bytes of the body; true with Count 0 at its end.
  bool Read(void* Buffer, std::uint32_t Size, std::uint32_t& Count);
  // What the request came to so far.
  TRequestReport Report() const;
  // Runs while Send or Read waits for the network, at least every PumpInterval; false
  // from it gives the transfer up.
  void SetWaitHook(std::function<bool()> Hook) { FWaitHook = std::move(Hook); }
  // Half the 100 ms a window may go unserviced, so that a late wake-up stays within it.
  static constexpr std::chrono::milliseconds PumpInterval{50};

 private:
  struct TEasyCleanup {
    void operator()(CURL* Easy) const { curl_easy_cleanup(Easy); }
  };
  struct TMultiCleanup {
    void operator()(CURLM* Multi) const { curl_multi_cleanup(Multi); }
  };
  struct TListCleanup {
    void operator()(curl_slist* List) const { curl_slist_free_all(List); }
  };

  TTransfer() = default;
  bool Configure(const TTransferSettings& Settings);

  static std::size_t OnHeader(char* Data, std::size_t Size, std::size_t Count, void* Self);
  static std::size_t OnBody(char* Data, std::size_t Size, std::size_t Count, void* Self);
  std::size_t TakeHeader(std::string_view Line);
  std::size_t TakeBody(const char* Data, std::size_t Size);

  // Resumes a paused transfer and lets libcurl work once, without waiting.
  void Step();
  // Waits until the network or one of libcurl's timers has something for it, or until the
  // wait hook is due, and then runs it.
  void Wait();
  // Ends the transfer with libcurl's Result; Failure, when given, says why better than it.
  void Finish(CURLcode Result, TFailure Failure = TFailure::None, std::string Detail = {});
  std::size_t Staged() const { return FStagingEnd - FStagingBegin; }

  // Destroyed bottom up: the easy handle (after the destructor has taken it out of the
  // multi handle), then the header list it points to, then the multi handle.
  std::unique_ptr<CURLM, TMultiCleanup> FMulti;
  std::unique_ptr<curl_slist, TListCleanup> FHeaderList;
  std::unique_ptr<CURL, TEasyCleanup> FEasy;
  bool FAdded = false;

  TResponseHeaders FHeaders;
  bool FSent = false;
  bool FFinalHeaders = false;  // FHeaders hold the final response's headers
  bool FDone = false;          // libcurl has ended the transfer with FResult
  CURLcode FResult = CURLE_OK;
  TFailure FFailure = TFailure::None;
  std::string FFailureDetail;
  char FErrorText[CURL_ERROR_SIZE] = {};  // libcurl's words for its failure

  std::function<bool()> FWaitHook;
  // When the wait hook runs next; unset until the current Send or Read first waits.
  std::optional<std::chrono::steady_clock::time_point> FHookDue;
  TReceiveFloor FFloor{DefaultReceiveLimit};

  std::optional<std::uint64_t> FBodyLength;  // read once the body starts
  bool FBodyLengthKnown = false;
  std::uint64_t FDelivered = 0;

  // Received body bytes not yet read: [FStagingBegin, FStagingEnd) of FStaging.
  std::vector<char> FStaging;
  std::size_t FStagingBegin = 0;
  std::size_t FStagingEnd = 0;
  bool FPaused = false;  // libcurl holds a block back until the staging buffer has room
};

}  // namespace inet::curl

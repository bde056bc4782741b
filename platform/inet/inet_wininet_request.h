#pragma once
// One request of the client on Windows, through all its redirections. Its calls wait for
// WinINet's asynchronous calls themselves (inet_wininet_handle.h), so that the wait hook
// runs and the receive floor holds while they wait; giving up closes the current handle.

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/inet/inet.h"
#include "platform/inet/inet_wininet_handle.h"
#include "platform/inet/inet_wininet_redirect.h"
#include "platform/inet/receive_floor.h"

namespace inet {

class TInternetObject {
 public:
  virtual ~TInternetObject() = default;
};

namespace wininet {

// A text that is wiped from memory when it goes: for credentials.
class TSecret {
 public:
  explicit TSecret(std::wstring Text) : FText(std::move(Text)) {}
  TSecret(const TSecret&) = delete;
  TSecret& operator=(const TSecret&) = delete;
  ~TSecret() { SecureZeroMemory(FText.data(), FText.size() * sizeof(wchar_t)); }
  const std::wstring& Text() const { return FText; }

 private:
  std::wstring FText;
};

class TSession final : public TInternetObject {
 public:
  explicit TSession(TSharedHandle Handle) : FHandle(std::move(Handle)) {}
  const TSharedHandle FHandle;
};

// A connection and what it was made with: a redirection back to its host (and port) takes
// its credentials along, one to any other host does not. Its requests share it, so that they
// outlive the caller's connection object.
struct TServer {
  TServer(TSharedHandle Session, TSharedHandle Connection, std::wstring Host, INTERNET_PORT Port, std::wstring UserName,
          std::wstring Password)
      : FSession(std::move(Session)),
        FConnection(std::move(Connection)),
        FHost(std::move(Host)),
        FPort(Port),
        FUserName(std::move(UserName)),
        FPassword(std::move(Password)) {}
  const TSharedHandle FSession;
  const TSharedHandle FConnection;
  const std::wstring FHost;
  const INTERNET_PORT FPort;
  const TSecret FUserName;
  const TSecret FPassword;
};

class TConnection final : public TInternetObject {
 public:
  explicit TConnection(std::shared_ptr<const TServer> Server) : FServer(std::move(Server)) {}
  const std::shared_ptr<const TServer> FServer;
};

class TRequest final : public TInternetObject {
 public:
  // Nothing when WinINet refuses the request.
  static std::unique_ptr<TRequest> Open(std::shared_ptr<const TServer> Server, std::wstring Verb,
                                        std::wstring ObjectName, std::wstring Version,
                                        std::vector<std::wstring> AcceptTypes, DWORD Flags);

  void SetWaitHook(TWaitHook Hook) { FWaitHook = std::move(Hook); }
  void SetReceiveLimit(TReceiveLimit Limit) { FFloor = TReceiveFloor(Limit); }
  bool Send();
  bool ContentLength(char16_t* Buffer, std::uint32_t BufferLength) const;
  bool Read(void* Buffer, std::uint32_t Size, std::uint32_t& Count);
  TRequestReport Report() const;

  // Half the 100 ms a window may go unserviced, so that a late wake-up stays within it.
  static constexpr std::chrono::milliseconds PumpInterval{50};

 private:
  TRequest(std::shared_ptr<const TServer> Server, std::wstring Verb, std::wstring Version,
           std::vector<std::wstring> AcceptTypes, DWORD Flags)
      : FServer(std::move(Server)),
        FVerb(std::move(Verb)),
        FVersion(std::move(Version)),
        FAcceptTypes(std::move(AcceptTypes)),
        FFlags(Flags) {}

  // Opens the request handle of the next hop on Connection; false when WinINet refuses.
  bool OpenHop(TSharedHandle Connection, const std::wstring& ObjectName, DWORD Flags);
  // The connection for a redirection to Hop: the caller's own for its host and port,
  // otherwise a new one without credentials.
  TSharedHandle ConnectionFor(const THop& Hop, bool& SameServer);
  // Sends the current hop and waits for its response's headers.
  bool SendHop();
  // Whether the current hop's response is a redirection, and then where to.
  std::optional<std::wstring> Location() const;
  // Follows a redirection to Location: the next hop's request is open and ready to send.
  bool Follow(const std::wstring& Location);
  // Takes the final response's status, length and report.
  void TakeFinalResponse();
  // Fills the staging buffer with the next bytes of the body; false on a failure.
  bool Receive();
  // Takes the bytes of the read that ended last into the staging buffer; none is the end.
  bool Staged();
  // Waits until the current hop's pending call has ended. False, with the failure recorded,
  // when it failed, fell below the floor or was given up.
  bool Await(wininet::TRequestHandle::TStarted Started);
  // Waits as Await does, but leaves the call's own error to the caller: false only when the
  // wait fell below the floor or was given up.
  bool WaitFor(wininet::TRequestHandle::TStarted Started);
  void Failed(TFailure Why, std::string Detail);
  void FailedBy(DWORD Error);
  // Ends the request at once: its handle is closed, whatever call runs on it.
  void GiveUp(TFailure Why, std::string Detail);

  const std::shared_ptr<const TServer> FServer;
  const std::wstring FVerb;
  const std::wstring FVersion;
  const std::vector<std::wstring> FAcceptTypes;
  const DWORD FFlags;

  // The request handle of the current hop, which holds its connection (the caller's, or one
  // made for a redirection). Null once the request was given up.
  std::unique_ptr<TRequestHandle> FHop;
  std::wstring FUrl;
  int FRedirections = 0;

  bool FSent = false;
  bool FFinalHeaders = false;
  std::string FStatusLine;
  int FStatus = 0;
  std::optional<std::u16string> FContentLength;
  std::optional<std::uint64_t> FBodyLength;  // where the body ends, by the engine's reading
  std::uint64_t FDelivered = 0;
  bool FAtEnd = false;
  std::uint32_t FStagingBegin = 0;  // of the bytes of the last read not yet delivered
  std::uint32_t FStagingEnd = 0;

  TFailure FFailure = TFailure::None;
  std::string FDetail;

  TWaitHook FWaitHook;
  std::optional<std::chrono::steady_clock::time_point> FHookDue;
  TReceiveFloor FFloor{DefaultReceiveLimit};
};

}  // namespace wininet
}  // namespace inet

// The HTTP client on Windows: the system's own, WinINet, in asynchronous mode, so that a
// request can wait with the wait hook and the receive floor like the POSIX client's. On top
// of WinINet this backend refuses server names that are no plain host names, follows
// redirections itself (at most 10, to http and https only, credentials only back to their
// own host) and fails a body that ends short of its Content-Length, which WinINet ends as
// if it were complete. Proxy settings, authentication and WinINet's own time-outs are the
// system's.

#include <windows.h>
#include <wininet.h>

#include "platform/inet/host_name.h"
#include "platform/inet/inet.h"
#include "platform/inet/inet_wininet_limit.h"
#include "platform/inet/inet_wininet_request.h"
#include "platform/inet/request_report.h"
#include "platform/inet/request_target.h"
#include "platform/sys/text.h"
#include "platform/sys/wide_win.h"

namespace inet {

namespace {

template <class T>
T* As(TInternetObject* Object) {
  return dynamic_cast<T*>(Object);
}

}  // namespace

using wininet::TConnection;
using wininet::TRequest;
using wininet::TSession;

void TInternetCloser::operator()(TInternetObject* Handle) const {
  if (HasRequestObserver() && As<TRequest>(Handle) != nullptr) ObserveRequest(QueryReport(Handle));
  delete Handle;
}

TInternetHandle OpenSession(std::u16string_view Agent) {
  for (const char16_t C : Agent)
    if (C < 0x20 || C == 0x7F) return nullptr;
  wininet::TSharedHandle Session = wininet::OpenAsyncSession(sys::Wide(Agent).c_str());
  return Session ? TInternetHandle(new TSession(std::move(Session))) : nullptr;
}

TInternetHandle Connect(TInternetObject* Internet, std::u16string_view ServerName, std::uint16_t Port,
                        std::u16string_view UserName, std::u16string_view Password) {
  const TSession* Session = As<TSession>(Internet);
  if (Session == nullptr) return nullptr;
  const std::string Host = sys::Utf16ToUtf8(ServerName);
  if (!IsPlainHostName(Host)) {
    ObserveRefusedHost(Host);
    return nullptr;
  }
  const INTERNET_PORT ServerPort = Port == 0 ? INTERNET_DEFAULT_HTTP_PORT : Port;
  std::wstring Server = sys::Wide(ServerName);
  wininet::TSecret User(sys::Wide(UserName)), Secret(sys::Wide(Password));
  const ::HINTERNET Connection = InternetConnectW(Session->FHandle->Get(), Server.c_str(), ServerPort,
                                                  User.Text().c_str(), Secret.Text().c_str(), INTERNET_SERVICE_HTTP, 0, 0);
  if (Connection == nullptr) return nullptr;
  auto Shared = std::make_shared<const wininet::THandle>(Connection, Session->FHandle);
  return TInternetHandle(new TConnection(std::make_shared<const wininet::TServer>(
      Session->FHandle, std::move(Shared), std::move(Server), ServerPort, User.Text(), Secret.Text())));
}

TInternetHandle OpenRequest(TInternetObject* Connection, std::u16string_view Verb, std::u16string_view ObjectName,
                            std::u16string_view Version, const std::vector<std::u16string_view>& AcceptTypes,
                            std::uint32_t Flags) {
  const TConnection* Connected = As<TConnection>(Connection);
  if (Connected == nullptr) return nullptr;
  std::vector<std::wstring> Types;
  for (const std::u16string_view Type : AcceptTypes) Types.push_back(sys::Wide(Type));
  // WinINet puts the object name into the request line as it is: a line break in it would
  // end the line and add headers of the page's choosing.
  const std::u16string Target = sys::Utf8ToUtf16(RequestTarget(sys::Utf16ToUtf8(ObjectName)));
  std::unique_ptr<TRequest> Request = TRequest::Open(Connected->FServer, sys::Wide(Verb), sys::Wide(Target),
                                                     sys::Wide(Version), std::move(Types), Flags);
  return TInternetHandle(Request.release());
}

void SetWaitHook(TInternetObject* Request, TWaitHook Hook) {
  if (TRequest* Target = As<TRequest>(Request)) Target->SetWaitHook(std::move(Hook));
}

void SetReceiveLimit(TInternetObject* Request, TReceiveLimit Limit) {
  if (TRequest* Target = As<TRequest>(Request)) Target->SetReceiveLimit(Limit);
}

bool SendRequest(TInternetObject* Request) {
  TRequest* Target = As<TRequest>(Request);
  return Target != nullptr && Target->Send();
}

bool QueryContentLength(TInternetObject* Request, char16_t* Buffer, std::uint32_t BufferLength) {
  const TRequest* Target = As<TRequest>(Request);
  return Target != nullptr && Target->ContentLength(Buffer, BufferLength);
}

bool ReadBody(TInternetObject* Request, void* Buffer, std::uint32_t NumberOfBytesToRead,
              std::uint32_t& NumberOfBytesRead) {
  NumberOfBytesRead = 0;
  TRequest* Target = As<TRequest>(Request);
  return Target != nullptr && Target->Read(Buffer, NumberOfBytesToRead, NumberOfBytesRead);
}

TRequestReport QueryReport(TInternetObject* Request) {
  const TRequest* Target = As<TRequest>(Request);
  return Target != nullptr ? Target->Report() : TRequestReport{};
}

}  // namespace inet

// The HTTP client on Windows: the system's own, WinINet, in synchronous operation. WinINet
// follows redirections, answers authentication challenges, applies the system's proxy
// settings and bounds its waits by itself; on top of it this backend refuses server names
// that are no plain host names, and fails a body that ends short of its Content-Length,
// which WinINet ends as if it were complete.

#include <windows.h>
#include <wininet.h>

#include <optional>
#include <string>

#include "platform/inet/host_name.h"
#include "platform/inet/inet.h"
#include "platform/inet/request_report.h"
#include "platform/sys/integer_text.h"
#include "platform/sys/text.h"
#include "platform/sys/wide_win.h"

namespace inet {

class TInternetObject {
 public:
  explicit TInternetObject(::HINTERNET Handle) : FHandle(Handle) {}
  TInternetObject(const TInternetObject&) = delete;
  TInternetObject& operator=(const TInternetObject&) = delete;
  virtual ~TInternetObject() { InternetCloseHandle(FHandle); }
  ::HINTERNET Handle() const { return FHandle; }

 private:
  ::HINTERNET FHandle;
};

namespace {

class TRequest : public TInternetObject {
 public:
  using TInternetObject::TInternetObject;
  std::string Url;
  // The body's length by the response's Content-Length, once the first read asked for it.
  std::optional<std::optional<std::int32_t>> Expected;
  std::uint64_t Received = 0;
  TFailure Failure = TFailure::None;
  std::string Detail;

  // Records why the call just made failed.
  void Failed(TFailure Why, std::string What) {
    Failure = Why;
    Detail = std::move(What);
  }
  void FailedBySystem() {
    const DWORD Error = GetLastError();
    Failed(FailureOfError(Error), "WinINet error " + std::to_string(Error));
  }

 private:
  static TFailure FailureOfError(DWORD Error) {
    switch (Error) {
      case ERROR_INTERNET_NAME_NOT_RESOLVED:
        return TFailure::NameNotResolved;
      case ERROR_INTERNET_CANNOT_CONNECT:
        return TFailure::CannotConnect;
      case ERROR_INTERNET_TIMEOUT:
        return TFailure::TimedOut;
      case ERROR_INTERNET_CONNECTION_RESET:
      case ERROR_INTERNET_CONNECTION_ABORTED:
      case ERROR_HTTP_INVALID_SERVER_RESPONSE:
        return TFailure::ConnectionReset;
      case ERROR_HTTP_REDIRECT_FAILED:
      case ERROR_INTERNET_UNRECOGNIZED_SCHEME:
        return TFailure::RedirectRefused;
      default:
        return TFailure::Other;
    }
  }
};

TRequest* AsRequest(TInternetObject* Object) { return dynamic_cast<TRequest*>(Object); }

// A header of the response as text; nothing when it is missing or does not fit 1024 bytes.
std::optional<std::u16string> QueryText(::HINTERNET Request, DWORD InfoLevel) {
  wchar_t Buffer[512];
  DWORD Length = sizeof Buffer;
  DWORD Index = 0;
  if (!HttpQueryInfoW(Request, InfoLevel, Buffer, &Length, &Index)) return std::nullopt;
  return sys::FromWide(std::wstring_view(Buffer, Length / sizeof(wchar_t)));
}

std::string FinalUrl(::HINTERNET Request) {
  DWORD Length = 0;
  InternetQueryOptionW(Request, INTERNET_OPTION_URL, nullptr, &Length);
  std::wstring Url(Length / sizeof(wchar_t) + 1, L'\0');
  Length = static_cast<DWORD>(Url.size() * sizeof(wchar_t));
  if (!InternetQueryOptionW(Request, INTERNET_OPTION_URL, Url.data(), &Length)) return {};
  return sys::Utf16ToUtf8(sys::FromWide(std::wstring_view(Url.c_str())));
}

}  // namespace

void TInternetCloser::operator()(TInternetObject* Handle) const {
  if (HasRequestObserver() && AsRequest(Handle) != nullptr) ObserveRequest(QueryReport(Handle));
  delete Handle;
}

TInternetHandle OpenSession(std::u16string_view Agent) {
  for (const char16_t C : Agent)
    if (C < 0x20 || C == 0x7F) return nullptr;
  const std::wstring Name = sys::Wide(Agent);
  const ::HINTERNET Session = InternetOpenW(Name.c_str(), INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
  return Session != nullptr ? TInternetHandle(new TInternetObject(Session)) : nullptr;
}

TInternetHandle Connect(TInternetObject* Internet, std::u16string_view ServerName, std::uint16_t Port,
                        std::u16string_view UserName, std::u16string_view Password) {
  if (Internet == nullptr) return nullptr;
  const std::string Host = sys::Utf16ToUtf8(ServerName);
  if (!IsPlainHostName(Host)) {
    ObserveRefusedHost(Host);
    return nullptr;
  }
  const std::wstring Server = sys::Wide(ServerName), User = sys::Wide(UserName), Secret = sys::Wide(Password);
  const ::HINTERNET Connection =
      InternetConnectW(Internet->Handle(), Server.c_str(), Port == 0 ? INTERNET_DEFAULT_HTTP_PORT : Port,
                       User.c_str(), Secret.c_str(), INTERNET_SERVICE_HTTP, 0, 0);
  return Connection != nullptr ? TInternetHandle(new TInternetObject(Connection)) : nullptr;
}

TInternetHandle OpenRequest(TInternetObject* Connection, std::u16string_view Verb, std::u16string_view ObjectName,
                            std::u16string_view Version, const std::vector<std::u16string_view>& AcceptTypes,
                            std::uint32_t Flags) {
  if (Connection == nullptr) return nullptr;
  const std::wstring Method = sys::Wide(Verb), Object = sys::Wide(ObjectName), HttpVersion = sys::Wide(Version);
  std::vector<std::wstring> Types;
  for (const std::u16string_view Type : AcceptTypes) Types.push_back(sys::Wide(Type));
  std::vector<const wchar_t*> TypeList;
  for (const std::wstring& Type : Types) TypeList.push_back(Type.c_str());
  TypeList.push_back(nullptr);
  const ::HINTERNET Request = HttpOpenRequestW(Connection->Handle(), Method.c_str(), Object.c_str(),
                                               HttpVersion.c_str(), L"", TypeList.data(), Flags, 0);
  if (Request == nullptr) return nullptr;
  auto Opened = new TRequest(Request);
  Opened->Url = FinalUrl(Request);
  return TInternetHandle(Opened);
}

// WinINet's synchronous calls take no hook: they block the thread as the Windows client
// always has, under WinINet's own time-outs.
void SetWaitHook(TInternetObject*, TWaitHook) {}

bool SendRequest(TInternetObject* Object) {
  TRequest* Request = AsRequest(Object);
  if (Request == nullptr) return false;
  if (HttpSendRequestW(Request->Handle(), nullptr, 0, nullptr, 0)) return true;
  Request->FailedBySystem();
  return false;
}

bool QueryContentLength(TInternetObject* Request, char16_t* Buffer, std::uint32_t BufferLength) {
  if (Request == nullptr || Buffer == nullptr) return false;
  DWORD Length = BufferLength;
  DWORD Index = 0;
  return HttpQueryInfoW(Request->Handle(), HTTP_QUERY_CONTENT_LENGTH, Buffer, &Length, &Index) != FALSE;
}

bool ReadBody(TInternetObject* Object, void* Buffer, std::uint32_t NumberOfBytesToRead,
              std::uint32_t& NumberOfBytesRead) {
  NumberOfBytesRead = 0;
  TRequest* Request = AsRequest(Object);
  if (Request == nullptr) return false;
  if (!Request->Expected) {
    std::int32_t Length = -1;
    const std::optional<std::u16string> Text = QueryText(Request->Handle(), HTTP_QUERY_CONTENT_LENGTH);
    Request->Expected = Text && sys::TryReadInteger(*Text, Length) && Length >= 0
                            ? std::optional<std::int32_t>(Length)
                            : std::nullopt;
  }
  DWORD Count = 0;
  if (!::InternetReadFile(Request->Handle(), Buffer, NumberOfBytesToRead, &Count)) {
    Request->FailedBySystem();
    return false;
  }
  NumberOfBytesRead = Count;
  Request->Received += Count;
  const std::optional<std::int32_t>& Expected = *Request->Expected;
  if (Count == 0 && Expected && Request->Received < static_cast<std::uint64_t>(*Expected)) {
    Request->Failed(TFailure::BodyShort, "body ended after " + std::to_string(Request->Received) + " of " +
                                             std::to_string(*Expected) + " bytes");
    return false;
  }
  return true;
}

TRequestReport QueryReport(TInternetObject* Object) {
  TRequestReport Report;
  TRequest* Request = AsRequest(Object);
  if (Request == nullptr) return Report;
  const ::HINTERNET Handle = Request->Handle();
  const std::string Url = FinalUrl(Handle);
  Report.Url = Url.empty() ? Request->Url : Url;
  DWORD Status = 0, Length = sizeof Status, Index = 0;
  if (HttpQueryInfoW(Handle, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &Status, &Length, &Index)) {
    Report.Status = static_cast<int>(Status);
    const std::optional<std::u16string> Version = QueryText(Handle, HTTP_QUERY_VERSION);
    const std::optional<std::u16string> Reason = QueryText(Handle, HTTP_QUERY_STATUS_TEXT);
    Report.StatusLine = sys::Utf16ToUtf8(Version.value_or(u"HTTP/1.0")) + " " + std::to_string(Status) + " " +
                        sys::Utf16ToUtf8(Reason.value_or(u""));
  }
  if (const std::optional<std::u16string> Value = QueryText(Handle, HTTP_QUERY_CONTENT_LENGTH))
    Report.ContentLength = sys::Utf16ToUtf8(*Value);
  Report.Received = Request->Received;
  Report.Failure = Request->Failure;
  Report.Detail = Request->Detail;
  return Report;
}

}  // namespace inet

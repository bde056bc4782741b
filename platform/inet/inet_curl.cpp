// The HTTP client's module on libcurl. A session and a connection only hold settings; a
// request copies what it needs from them when it is opened, so the three may be closed in
// any order.

#include <curl/curl.h>
#include <string.h>

#include <algorithm>
#include <string>

#include "platform/inet/host_name.h"
#include "platform/inet/inet_curl_transfer.h"
#include "platform/inet/inet_curl_url.h"
#include "platform/inet/inet_module.h"

namespace inet {

// The virtual destructor lets Close delete any kind of handle through this base, and gives As the
// run-time type it checks.
class TInternetObject {
 public:
  virtual ~TInternetObject() = default;
};

namespace {

// A text that is wiped from memory when it goes: for credentials.
class TSecret {
 public:
  explicit TSecret(std::string Text) : FText(std::move(Text)) {}
  TSecret(const TSecret&) = delete;
  TSecret& operator=(const TSecret&) = delete;
  ~TSecret() { explicit_bzero(FText.data(), FText.size()); }
  const std::string& Text() const { return FText; }

 private:
  std::string FText;
};

// The Windows client's meaning of port 0: the default port of the service.
constexpr std::uint16_t DefaultHttpPort = 80;

class TSession final : public TInternetObject {
 public:
  explicit TSession(std::string Agent) : FAgent(std::move(Agent)) {}
  const std::string FAgent;
};

// Connect is the only maker: it has passed FHost through IsPlainHostName and replaced port 0, so
// OpenRequest builds its address from checked parts.
class TConnection final : public TInternetObject {
 public:
  TConnection(std::string Agent, std::string Host, std::uint16_t Port, std::string UserName, std::string Password)
      : FAgent(std::move(Agent)),
        FHost(std::move(Host)),
        FPort(Port),
        FUserName(std::move(UserName)),
        FPassword(std::move(Password)) {}
  const std::string FAgent;
  const std::string FHost;
  const std::uint16_t FPort;
  const TSecret FUserName;
  const TSecret FPassword;
};

// Owns the transfer, so closing the request also ends a transfer still under way.
class TRequest final : public TInternetObject {
 public:
  explicit TRequest(std::unique_ptr<curl::TTransfer> Transfer) : FTransfer(std::move(Transfer)) {}
  curl::TTransfer& Transfer() { return *FTransfer; }

 private:
  std::unique_ptr<curl::TTransfer> FTransfer;
};

// The static makes libcurl's global set-up run once, even when threads race here. A failure is
// remembered too: every later Open then returns null.
bool StartLibcurl() {
  static const bool Started = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return Started;
}

// A text that goes into a header line must not be able to end it.
bool IsHeaderText(std::string_view Text) {
  // The cast keeps UTF-8 bytes from 0x80 up out of the control range where char is signed. Tab is
  // refused along with CR and LF.
  for (const char C : Text)
    if (static_cast<unsigned char>(C) < 0x20 || C == 0x7F) return false;
  return true;
}

// Gives null for a null handle and for one of another kind, such as a session passed where a
// request belongs, so a single null test in each caller covers both.
template <class T>
T* As(TInternetObject* Handle) {
  return dynamic_cast<T*>(Handle);
}

TInternetObject* Open(std::string Agent) {
  if (!StartLibcurl() || !IsHeaderText(Agent)) return nullptr;
  return new TSession(std::move(Agent));
}

TInternetObject* Connect(TInternetObject* Internet, std::string ServerName, std::uint16_t Port, std::string UserName,
                         std::string Password) {
  const TSession* Session = As<TSession>(Internet);
  if (Session == nullptr || !IsPlainHostName(ServerName)) return nullptr;
  // Port 0 becomes 80; any other port, such as 8080, is kept.
  return new TConnection(Session->FAgent, std::move(ServerName), Port == 0 ? DefaultHttpPort : Port,
                         std::move(UserName), std::move(Password));
}

TInternetObject* OpenRequest(TInternetObject* Connect, std::string_view Verb, std::string_view ObjectName,
                             std::string_view Version, const std::vector<std::string>& AcceptTypes) {
  // FlagReload asks for the origin server; libcurl keeps no cache, so every
  // request goes there anyway.
  const TConnection* Connection = As<TConnection>(Connect);
  if (Connection == nullptr) return nullptr;
  // The comparison is exact, so "get" is refused; an empty verb counts as GET.
  if (!Verb.empty() && Verb != "GET") return nullptr;  // the only method this client makes
  if (!Version.empty() && Version != "HTTP/1.0" && Version != "HTTP/1.1") return nullptr;

  curl::TTransferSettings Settings;
  const std::optional<std::string> Url = curl::RequestUrl(Connection->FHost, Connection->FPort, ObjectName);
  if (!Url) return nullptr;
  Settings.Url = *Url;
  Settings.UserAgent = Connection->FAgent;
  // An empty version leaves this false, and the transfer then asks for HTTP/1.1.
  Settings.Http10 = Version == "HTTP/1.0";
  if (!AcceptTypes.empty()) {
    std::string Accept;
    // Joins the types into one header value: "text/html" and "text/plain" give "text/html,
    // text/plain".
    for (const std::string& Type : AcceptTypes) {
      if (!Accept.empty()) Accept += ", ";
      Accept += Type;
    }
    // Checked after joining, so one test covers every type; a line break in any of them would
    // start a header of its own.
    if (!IsHeaderText(Accept)) return nullptr;
    Settings.Accept = std::move(Accept);
  }
  Settings.UserName = Connection->FUserName.Text();
  Settings.Password = Connection->FPassword.Text();
  // libcurl copies the option strings it is given, so Settings need not outlive this call.
  std::unique_ptr<curl::TTransfer> Transfer = curl::TTransfer::Create(Settings);
  // These plain copies are wiped before the result is tested, so that a failed Create leaves none
  // behind either. The connection keeps its own for further requests.
  explicit_bzero(Settings.UserName.data(), Settings.UserName.size());
  explicit_bzero(Settings.Password.data(), Settings.Password.size());
  if (!Transfer) return nullptr;
  return new TRequest(std::move(Transfer));
}

bool SendRequest(TInternetObject* Request) {
  TRequest* Target = As<TRequest>(Request);
  return Target != nullptr && Target->Transfer().Send();
}

void SetWaitHook(TInternetObject* Request, std::function<bool()> Hook) {
  if (TRequest* Target = As<TRequest>(Request)) Target->Transfer().SetWaitHook(std::move(Hook));
}

// False until the final response's headers have come, and when they hold no Content-Length; Value
// is then left as it was. The text is copied because the view points into the transfer's own
// headers.
bool ContentLength(TInternetObject* Request, std::string& Value) {
  TRequest* Target = As<TRequest>(Request);
  if (Target == nullptr) return false;
  const std::optional<std::string_view> Found = Target->Transfer().ContentLength();
  if (!Found) return false;
  Value = *Found;
  return true;
}

bool ReadFile(TInternetObject* Request, void* Buffer, std::uint32_t NumberOfBytesToRead,
              std::uint32_t& NumberOfBytesRead) {
  // Zeroed first, so that a handle that is no request also reports a count of 0.
  NumberOfBytesRead = 0;
  TRequest* Target = As<TRequest>(Request);
  return Target != nullptr && Target->Transfer().Read(Buffer, NumberOfBytesToRead, NumberOfBytesRead);
}

// False tells the caller that the handle is no request, and Report is then untouched.
bool Report(TInternetObject* Handle, TRequestReport& Report) {
  TRequest* Target = As<TRequest>(Handle);
  if (Target == nullptr) return false;
  Report = Target->Transfer().Report();
  return true;
}

// Closing a null handle does nothing, as delete ignores null.
void Close(TInternetObject* Handle) { delete Handle; }

// Filled by position: the entries must stay in the order of TInetModule's fields.
constexpr TInetModule Module = {UPDATER_INET_MODULE_VERSION, Open, Connect, OpenRequest, SetWaitHook, SendRequest,
                                ContentLength, ReadFile, Report, Close};

}  // namespace

}  // namespace inet

// C linkage and default visibility keep the symbol findable by its plain name. The table is
// static, so the caller must not free it.
extern "C" __attribute__((visibility("default"))) const inet::TInetModule* updater_inet_module(void) {
  return &inet::Module;
}

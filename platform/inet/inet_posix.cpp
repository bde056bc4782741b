// The HTTP client: the calls of inet.h on the libcurl module, opened at the first session.
// Texts are converted here, at the boundary; without the module no session opens.

#include "platform/inet/inet.h"

#include <algorithm>
#include <string>
#include <utility>

#include "embedded/sys_modules.h"
#include "platform/inet/inet_module.h"
#include "platform/inet/request_report.h"
#include "platform/sys/module_posix.h"
#include "platform/sys/text.h"

namespace inet {

namespace {

const TInetModule* Module() {
  // A function-local static is initialised once, even when threads race to it, so the result is
  // kept for the life of the process. That includes null: after a failed open, every later session
  // fails as well.
  static const TInetModule* const Opened = sys::OpenModule<TInetModule>(
      {"updater-inet-curl", sys::modules::UpdaterInetCurlSo(), UPDATER_INET_MODULE_ENTRY,
       UPDATER_INET_MODULE_VERSION});
  return Opened;
}

}  // namespace

// A handle exists only once the module is open.
void TInternetCloser::operator()(TInternetObject* Handle) const {
  TRequestReport Report;
  // The report has to be taken before Close, which ends the handle. Report returns false for
  // sessions and connections, so only requests reach the observer.
  if (HasRequestObserver() && Module()->Report(Handle, Report)) ObserveRequest(Report);
  Module()->Close(Handle);
}

TInternetHandle OpenSession(std::u16string_view Agent) {
  const TInetModule* Client = Module();
  if (Client == nullptr) return nullptr;
  return TInternetHandle(Client->Open(sys::Utf16ToUtf8(Agent)));
}

TInternetHandle Connect(TInternetObject* Internet, std::u16string_view ServerName, std::uint16_t Port,
                        std::u16string_view UserName, std::u16string_view Password) {
  if (Internet == nullptr) return nullptr;
  const std::string Host = sys::Utf16ToUtf8(ServerName);
  TInternetHandle Connection(
      Module()->Connect(Internet, Host, Port, sys::Utf16ToUtf8(UserName), sys::Utf16ToUtf8(Password)));
  // An empty handle is reported as a refused host, whereas a null session has already returned
  // without a report.
  if (!Connection) ObserveRefusedHost(Host);
  return Connection;
}

TInternetHandle OpenRequest(TInternetObject* Connection, std::u16string_view Verb, std::u16string_view ObjectName,
                            std::u16string_view Version, const std::vector<std::u16string_view>& AcceptTypes,
                            std::uint32_t /*Flags*/) {
  if (Connection == nullptr) return nullptr;
  std::vector<std::string> Types;
  Types.reserve(AcceptTypes.size());
  for (const std::u16string_view Type : AcceptTypes) Types.push_back(sys::Utf16ToUtf8(Type));
  // The converted verb, object name and version are temporaries passed as string views. They last
  // only until this statement ends, so the module has to copy whatever it keeps.
  return TInternetHandle(Module()->OpenRequest(Connection, sys::Utf16ToUtf8(Verb), sys::Utf16ToUtf8(ObjectName),
                                               sys::Utf16ToUtf8(Version), Types));
}

void SetWaitHook(TInternetObject* Request, TWaitHook Hook) {
  if (Request != nullptr) Module()->SetWaitHook(Request, std::move(Hook));
}

// The null test must come first: without a handle the module may not have opened, and Module()
// could be null.
bool SendRequest(TInternetObject* Request) { return Request != nullptr && Module()->SendRequest(Request); }

bool QueryContentLength(TInternetObject* Request, char16_t* Buffer, std::uint32_t BufferLength) {
  std::string Value;
  if (Request == nullptr || Buffer == nullptr || !Module()->ContentLength(Request, Value)) return false;
  // Header bytes are 8-bit text, one character each, as the Windows client reads them.
  std::u16string Text;
  sys::AppendAnsiText(Text, Value.data(), Value.size());
  // BufferLength counts bytes and must cover the terminator: the value 1024 needs (4 + 1) * 2 = 10
  // bytes. With less room the call fails and leaves Buffer untouched.
  if ((Text.size() + 1) * sizeof(char16_t) > BufferLength) return false;
  std::copy(Text.begin(), Text.end(), Buffer);
  Buffer[Text.size()] = u'\0';
  return true;
}

bool ReadBody(TInternetObject* Request, void* Buffer, std::uint32_t NumberOfBytesToRead,
              std::uint32_t& NumberOfBytesRead) {
  // Cleared before the null test, so that a null request also leaves the caller a defined count.
  NumberOfBytesRead = 0;
  return Request != nullptr && Module()->ReadFile(Request, Buffer, NumberOfBytesToRead, NumberOfBytesRead);
}

TRequestReport QueryReport(TInternetObject* Request) {
  TRequestReport Report;
  // The module's false for a handle that is no request is not passed on; a null request gives a
  // default report.
  if (Request != nullptr) Module()->Report(Request, Report);
  return Report;
}

}  // namespace inet

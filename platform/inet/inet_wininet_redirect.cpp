#include "platform/inet/inet_wininet_redirect.h"

#include "platform/inet/host_name.h"
#include "platform/sys/text.h"
#include "platform/sys/wide_win.h"

namespace inet::wininet {

namespace {

std::optional<std::wstring> Combine(const std::wstring& Base, const std::wstring& Location) {
  DWORD Length = 0;
  InternetCombineUrlW(Base.c_str(), Location.c_str(), nullptr, &Length, 0);
  if (Length == 0) return std::nullopt;
  std::wstring Url(Length + 1, L'\0');
  Length = static_cast<DWORD>(Url.size());
  if (!InternetCombineUrlW(Base.c_str(), Location.c_str(), Url.data(), &Length, 0)) return std::nullopt;
  Url.resize(Length);
  return Url;
}

}  // namespace

std::optional<THop> NextHop(const std::wstring& Base, const std::wstring& Location, std::wstring& Resolved) {
  Resolved = Location;
  const std::optional<std::wstring> Url = Combine(Base, Location);
  if (!Url) return std::nullopt;
  Resolved = *Url;
  URL_COMPONENTSW Parts{};
  Parts.dwStructSize = sizeof Parts;
  // Lengths of 1: each part is found in place, as a pointer into Url and a length.
  Parts.dwSchemeLength = Parts.dwHostNameLength = Parts.dwUrlPathLength = Parts.dwExtraInfoLength = 1;
  if (!InternetCrackUrlW(Url->c_str(), static_cast<DWORD>(Url->size()), 0, &Parts)) return std::nullopt;
  if (Parts.nScheme != INTERNET_SCHEME_HTTP && Parts.nScheme != INTERNET_SCHEME_HTTPS) return std::nullopt;
  THop Hop;
  Hop.Url = *Url;
  Hop.Secure = Parts.nScheme == INTERNET_SCHEME_HTTPS;
  Hop.Host.assign(Parts.lpszHostName, Parts.dwHostNameLength);
  // The same rule as for a connection's own host: nothing in it may change where the
  // request goes.
  if (!IsPlainHostName(sys::Utf16ToUtf8(sys::FromWide(Hop.Host)))) return std::nullopt;
  Hop.Port = Parts.nPort;
  Hop.ObjectName.assign(Parts.lpszUrlPath, Parts.dwUrlPathLength);
  const std::wstring_view Extra(Parts.lpszExtraInfo != nullptr ? Parts.lpszExtraInfo : L"", Parts.dwExtraInfoLength);
  Hop.ObjectName += Extra.substr(0, Extra.find(L'#'));  // a fragment never goes to a server
  if (Hop.ObjectName.empty()) Hop.ObjectName = L"/";
  return Hop;
}

}  // namespace inet::wininet

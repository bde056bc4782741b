#pragma once
// Redirections on Windows, followed by the client itself: WinINet's own following has no
// bound we can set on where it goes, and it takes a connection's credentials along to any
// host it is sent to.

#include <windows.h>
#include <wininet.h>

#include <optional>
#include <string>
#include <string_view>

namespace inet::wininet {

// At most this many redirections for one request; a loop ends with a failure.
constexpr int MaxRedirections = 10;

// Where a redirection leads.
struct THop {
  std::wstring Url;  // the resolved address, as reported
  bool Secure = false;
  std::wstring Host;
  INTERNET_PORT Port = 0;
  std::wstring ObjectName;  // path and query, without a fragment
};

// Location read against Base, the address of the response that gave it. Nothing when it
// leads anywhere but to an http or https address of a plain host name (file:, ftp: ... that
// a hostile server could name); Resolved then tells where to, as far as it can be read.
std::optional<THop> NextHop(const std::wstring& Base, const std::wstring& Location, std::wstring& Resolved);

}  // namespace inet::wininet

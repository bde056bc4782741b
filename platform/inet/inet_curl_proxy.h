#pragma once
// The proxy of each request, as the system's proxy settings give it for the request's
// address. libproxy reads them: the desktop's settings (GNOME, KDE), a PAC script they or
// the environment name, else the environment's variables (http_proxy, no_proxy ...).

#include <optional>
#include <string>

namespace inet::curl {

// The proxy for a request to Url, as CURLOPT_PROXY takes it: "" for a direct connection.
// Nothing when libproxy is not installed or has no answer; libcurl then reads the
// environment's variables itself.
std::optional<std::string> ProxyFor(const std::string& Url);

}  // namespace inet::curl

#include "platform/inet/inet_curl_proxy.h"

#include <dlfcn.h>
#include <proxy.h>

#include <string_view>

namespace inet::curl {

namespace {

struct TLibproxy {
  decltype(&px_proxy_factory_get_proxies) GetProxies;
  decltype(&px_proxy_factory_free_proxies) FreeProxies;
  pxProxyFactory* Factory;
};

template <class TFunction>
TFunction* Symbol(void* Library, const char* Name) {
  return reinterpret_cast<TFunction*>(dlsym(Library, Name));
}

// Opened at the first request rather than linked, so that the HTTP client works where
// libproxy is not installed. The factory then stays for the life of the process: it keeps
// the helper that watches the desktop's settings and the PAC scripts it has fetched.
const TLibproxy* Libproxy() {
  static const std::optional<TLibproxy> Opened = []() -> std::optional<TLibproxy> {
    void* Library = dlopen("libproxy.so.1", RTLD_NOW | RTLD_LOCAL);
    if (Library == nullptr) return std::nullopt;
    const auto NewFactory = Symbol<decltype(px_proxy_factory_new)>(Library, "px_proxy_factory_new");
    TLibproxy Found{Symbol<decltype(px_proxy_factory_get_proxies)>(Library, "px_proxy_factory_get_proxies"),
                    Symbol<decltype(px_proxy_factory_free_proxies)>(Library, "px_proxy_factory_free_proxies"),
                    nullptr};
    if (NewFactory != nullptr && Found.GetProxies != nullptr && Found.FreeProxies != nullptr)
      Found.Factory = NewFactory();
    if (Found.Factory == nullptr) {
      dlclose(Library);
      return std::nullopt;
    }
    return Found;
  }();
  return Opened ? &*Opened : nullptr;
}

// libcurl's form of a proxy that libproxy names ("direct://", "http://host:port",
// "socks://host:port" ...); nothing for a kind libcurl cannot use.
std::optional<std::string> CurlProxy(std::string_view Proxy) {
  if (Proxy == "direct://") return "";
  const std::size_t SchemeEnd = Proxy.find("://");
  if (SchemeEnd == std::string_view::npos) return std::nullopt;
  const std::string_view Scheme = Proxy.substr(0, SchemeEnd);
  // libproxy's "socks" is a SOCKS server of either version, and libcurl would read it as
  // version 4. Version 5 with names resolved by the proxy is what desktops try first, and
  // it needs no name service on this side, as with an HTTP proxy.
  if (Scheme == "socks") return "socks5h" + std::string(Proxy.substr(SchemeEnd));
  for (const std::string_view Known : {"http", "https", "socks4", "socks4a", "socks5", "socks5h"})
    if (Scheme == Known) return std::string(Proxy);
  return std::nullopt;
}

}  // namespace

std::optional<std::string> ProxyFor(const std::string& Url) {
  const TLibproxy* Proxies = Libproxy();
  if (Proxies == nullptr) return std::nullopt;
  char** List = Proxies->GetProxies(Proxies->Factory, Url.c_str());
  if (List == nullptr) return std::nullopt;
  // The first one libcurl can use, in libproxy's order.
  std::optional<std::string> Chosen;
  for (char** Entry = List; *Entry != nullptr && !Chosen; ++Entry) Chosen = CurlProxy(*Entry);
  Proxies->FreeProxies(List);
  // Only kinds libcurl cannot use: going direct is all that is left.
  return Chosen.value_or("");
}

}  // namespace inet::curl

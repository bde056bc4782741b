#pragma once
// The interface between the HTTP client and its libcurl module. Linking libcurl brings in
// some thirty libraries (TLS, SSH, LDAP, Kerberos, IDN ...) that cost a program milliseconds
// and megabytes at every start, so the client opens the module at its first session. Texts
// cross in UTF-8; the client converts them from and to UTF-16. The module is built with the
// program from the same sources, so the table may hold C++ types.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#define UPDATER_INET_MODULE_ENTRY "updater_inet_module"
#define UPDATER_INET_MODULE_VERSION 3

namespace inet {

class TInternetObject;
struct TRequestReport;

// The calls of inet.h with the same meaning; a handle is returned raw, null on failure, and
// goes back through Close.
struct TInetModule {
  int Version;  // UPDATER_INET_MODULE_VERSION
  TInternetObject* (*Open)(std::string Agent);
  TInternetObject* (*Connect)(TInternetObject* Internet, std::string ServerName, std::uint16_t Port,
                              std::string UserName, std::string Password);
  TInternetObject* (*OpenRequest)(TInternetObject* Connect, std::string_view Verb, std::string_view ObjectName,
                                  std::string_view Version, const std::vector<std::string>& AcceptTypes);
  void (*SetWaitHook)(TInternetObject* Request, std::function<bool()> Hook);
  bool (*SendRequest)(TInternetObject* Request);
  // The raw bytes of the final response's Content-Length header.
  bool (*ContentLength)(TInternetObject* Request, std::string& Value);
  bool (*ReadFile)(TInternetObject* Request, void* Buffer, std::uint32_t NumberOfBytesToRead,
                   std::uint32_t& NumberOfBytesRead);
  // False when Handle is no request.
  bool (*Report)(TInternetObject* Handle, TRequestReport& Report);
  void (*Close)(TInternetObject* Handle);
};

}  // namespace inet

extern "C" const inet::TInetModule* updater_inet_module(void);

/*
 * Joins a request's address from its parts, refusing the host before any text is built and writing
 * the port out even when it is 80.
 */
#include "platform/inet/inet_curl_url.h"

#include "platform/inet/host_name.h"
#include "platform/inet/request_target.h"

namespace inet::curl {

std::optional<std::string> RequestUrl(std::string_view Host, std::uint16_t Port, std::string_view ObjectName) {
  if (!IsPlainHostName(Host)) return std::nullopt;
  std::string Url = "http://";
  Url += Host;
  Url += ':';
  Url += std::to_string(Port);
  Url += RequestTarget(ObjectName);
  return Url;
}

}  // namespace inet::curl

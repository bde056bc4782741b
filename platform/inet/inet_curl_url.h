#pragma once
// The address libcurl is given for a request. Host and object name come from outside
// (the engine splits addresses from an information page), so neither may change what
// the address means: the host must be a plain host name, and the port is always the
// given one, never one written in the host text.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace inet::curl {

// The object name as the target of the request line: "/" when it is empty, a "/" put in
// front when it lacks one; bytes that may not stand in a request target (controls, space,
// non-ASCII, "#" and a few others) percent-encoded. "%" and "?" stay, so an object name
// that is already encoded, or carries a query, is sent unchanged.
std::string RequestTarget(std::string_view ObjectName);

// "http://host:port/target"; nothing when the host is not a plain host name.
std::optional<std::string> RequestUrl(std::string_view Host, std::uint16_t Port, std::string_view ObjectName);

}  // namespace inet::curl

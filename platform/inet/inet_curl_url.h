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

// "http://host:port/target"; nothing when the host is not a plain host name.
std::optional<std::string> RequestUrl(std::string_view Host, std::uint16_t Port, std::string_view ObjectName);

}  // namespace inet::curl

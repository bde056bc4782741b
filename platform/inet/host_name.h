#pragma once
// The host of a connection comes from outside (the engine splits addresses from an
// information page), so it must not be able to change what an address means.

#include <string_view>

namespace inet {

// True for a non-empty host name of letters, digits, "-", "." and "_" (and bytes of
// non-ASCII UTF-8 letters). Everything that would add a user, a port, a path, a query or a
// fragment to the address (":", "@", "/", "?", "#", "\", "%", "[" ...), whitespace and
// control characters are refused.
bool IsPlainHostName(std::string_view Host);

// Whether two host names name the same host to the credentials' rule: the same text, letter
// case of ASCII letters ignored. Another spelling of the same address ("localhost" for
// "127.0.0.1") is another host.
bool IsSameHost(std::string_view Host, std::string_view Other);

}  // namespace inet

#pragma once
// The request target an object name becomes on every system. The object name comes from
// outside (the engine splits addresses from an information page), so nothing in it may
// end the request line or add a header.

#include <string>
#include <string_view>

namespace inet {

// The object name as the target of the request line: "/" when it is empty, a "/" put in
// front when it lacks one; bytes that may not stand in a request target (controls, space,
// non-ASCII, "#" and a few others) percent-encoded. "%" and "?" stay, so an object name
// that is already encoded, or carries a query, is sent unchanged.
std::string RequestTarget(std::string_view ObjectName);

}  // namespace inet

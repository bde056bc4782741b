#pragma once
// The few socket calls the test server makes, on each system's sockets.

#include <cstddef>
#include <cstdint>
#include <string>

namespace testsupport::sockets {

using TSocket = std::intptr_t;
constexpr TSocket NoSocket = -1;

// A socket listening on Address (IPv4) and Port (0: any free one), which BoundPort
// receives; NoSocket on failure.
TSocket Listen(const std::string& Address, std::uint16_t Port, std::uint16_t& BoundPort);
// The next connection; NoSocket once the listener is shut down or fails.
TSocket Accept(TSocket Listener);
// Bytes received (0 at the end, below 0 on failure) or sent, going on after interruptions;
// sending to a closed peer fails instead of ending the process.
long Receive(TSocket Socket, char* Buffer, std::size_t Size);
long Send(TSocket Socket, const char* Bytes, std::size_t Size);
// Ends both directions, waking a call that waits on the socket (a listener's accept too).
void ShutDown(TSocket Socket);
void Close(TSocket Socket);

}  // namespace testsupport::sockets

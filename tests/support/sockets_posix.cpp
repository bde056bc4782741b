/*
 * Wraps the system's socket calls so that a test server sees plain results: a socket or NoSocket,
 * a byte count or a negative number. Listen closes its socket when a later step fails, and the
 * calls that can wait start again after a signal. Sockets are made close-on-exec, so a program
 * started by a test does not inherit them and hold a port or connection open.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "tests/support/sockets.h"

namespace testsupport::sockets {

TSocket Listen(const std::string& Address, std::uint16_t Port, std::uint16_t& BoundPort) {
  const int Listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (Listener < 0) return NoSocket;
  sockaddr_in Local{};
  Local.sin_family = AF_INET;
  Local.sin_port = htons(Port);
  socklen_t Length = sizeof Local;
  // inet_pton gives 0 for a malformed address, so only 1 counts as success. getsockname comes last
  // and overwrites Local, which is how a caller that asked for port 0 learns the port the system
  // chose.
  if (inet_pton(AF_INET, Address.c_str(), &Local.sin_addr) != 1 ||
      bind(Listener, reinterpret_cast<sockaddr*>(&Local), sizeof Local) != 0 || listen(Listener, 64) != 0 ||
      getsockname(Listener, reinterpret_cast<sockaddr*>(&Local), &Length) != 0) {
    close(Listener);
    return NoSocket;
  }
  BoundPort = ntohs(Local.sin_port);
  return Listener;
}

TSocket Accept(TSocket Listener) {
  for (;;) {
    const int Connection = accept4(static_cast<int>(Listener), nullptr, nullptr, SOCK_CLOEXEC);
    if (Connection >= 0) return Connection;
    // ECONNABORTED means that one client left before it was taken; the listener still works, so
    // the wait goes on.
    if (errno != EINTR && errno != ECONNABORTED) return NoSocket;
  }
}

long Receive(TSocket Socket, char* Buffer, std::size_t Size) {
  for (;;) {
    const ssize_t Count = recv(static_cast<int>(Socket), Buffer, Size, 0);
    if (Count >= 0 || errno != EINTR) return static_cast<long>(Count);
  }
}

long Send(TSocket Socket, const char* Bytes, std::size_t Size) {
  for (;;) {
    // The count may be less than Size; sending the rest is left to the caller.
    const ssize_t Count = send(static_cast<int>(Socket), Bytes, Size, MSG_NOSIGNAL);
    if (Count >= 0 || errno != EINTR) return static_cast<long>(Count);
  }
}

void ShutDown(TSocket Socket) { shutdown(static_cast<int>(Socket), SHUT_RDWR); }

void Close(TSocket Socket) { close(static_cast<int>(Socket)); }

}  // namespace testsupport::sockets

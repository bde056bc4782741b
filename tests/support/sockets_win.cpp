#include <winsock2.h>
#include <ws2tcpip.h>

#include "tests/support/sockets.h"

namespace testsupport::sockets {

namespace {

SOCKET Native(TSocket Socket) { return static_cast<SOCKET>(Socket); }
TSocket Own(SOCKET Socket) { return Socket == INVALID_SOCKET ? NoSocket : static_cast<TSocket>(Socket); }

}  // namespace

TSocket Listen(const std::string& Address, std::uint16_t Port, std::uint16_t& BoundPort) {
  static const bool Started = [] {
    WSADATA Data;
    return WSAStartup(MAKEWORD(2, 2), &Data) == 0;
  }();
  if (!Started) return NoSocket;
  const SOCKET Listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (Listener == INVALID_SOCKET) return NoSocket;
  sockaddr_in Local{};
  Local.sin_family = AF_INET;
  Local.sin_port = htons(Port);
  int Length = sizeof Local;
  if (inet_pton(AF_INET, Address.c_str(), &Local.sin_addr) != 1 ||
      bind(Listener, reinterpret_cast<sockaddr*>(&Local), sizeof Local) != 0 || listen(Listener, 64) != 0 ||
      getsockname(Listener, reinterpret_cast<sockaddr*>(&Local), &Length) != 0) {
    closesocket(Listener);
    return NoSocket;
  }
  BoundPort = ntohs(Local.sin_port);
  return Own(Listener);
}

TSocket Accept(TSocket Listener) { return Own(accept(Native(Listener), nullptr, nullptr)); }

long Receive(TSocket Socket, char* Buffer, std::size_t Size) {
  return recv(Native(Socket), Buffer, static_cast<int>(Size), 0);
}

long Send(TSocket Socket, const char* Bytes, std::size_t Size) {
  return send(Native(Socket), Bytes, static_cast<int>(Size), 0);
}

// Shutting a listener down does not wake its accept here; a connection to it does.
void ShutDown(TSocket Socket) {
  BOOL Listening = FALSE;
  int OptionLength = sizeof Listening;
  sockaddr_in Local{};
  int Length = sizeof Local;
  if (getsockopt(Native(Socket), SOL_SOCKET, SO_ACCEPTCONN, reinterpret_cast<char*>(&Listening), &OptionLength) == 0 &&
      Listening && getsockname(Native(Socket), reinterpret_cast<sockaddr*>(&Local), &Length) == 0) {
    const SOCKET Waker = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (Waker != INVALID_SOCKET) {
      connect(Waker, reinterpret_cast<sockaddr*>(&Local), sizeof Local);
      closesocket(Waker);
    }
  }
  shutdown(Native(Socket), SD_BOTH);
}

// A graceful close: the end of what was sent goes out after it, and what the client sent
// unasked is read first. Closing with unread data would reset the connection, which can
// overtake the response's last bytes.
void Close(TSocket Socket) {
  const SOCKET Native = static_cast<SOCKET>(Socket);
  shutdown(Native, SD_SEND);
  u_long NonBlocking = 1;
  ioctlsocket(Native, FIONBIO, &NonBlocking);
  char Buffer[256];
  while (recv(Native, Buffer, sizeof Buffer, 0) > 0) {
  }
  closesocket(Native);
}

}  // namespace testsupport::sockets

/*
 * Fetches "/file" through the same handle calls the client offers, adding a receive limit to the
 * request, and appends chunks until a read fails or yields zero bytes.
 */
#include "platform/inet/inet.h"
#include "platform/inet/inet_wininet_limit.h"
#include "tests/inet/floor_transfer.h"

namespace inettest {

TFloorOutcome TransferWithFloor(const testsupport::THttpServer& Server, inet::TReceiveLimit Limit) {
  inet::TInternetHandle Internet = inet::OpenSession(u"TzuWebUpdate");
  inet::TInternetHandle Connect = inet::Connect(Internet.get(), u"127.0.0.1", Server.Port(), u"", u"");
  inet::TInternetHandle Request =
      inet::OpenRequest(Connect.get(), u"GET", u"/file", u"HTTP/1.0", {u"*/*"}, inet::FlagReload);
  // Set before the send, so that the wait for the headers falls under the limit too.
  inet::SetReceiveLimit(Request.get(), Limit);
  TFloorOutcome Outcome;
  Outcome.Sent = inet::SendRequest(Request.get());
  char Chunk[1025];
  std::uint32_t Count = 0;
  while ((Outcome.EndedOk = inet::ReadBody(Request.get(), Chunk, sizeof Chunk, Count)) && Count > 0)
    Outcome.Body.append(Chunk, Count);
  return Outcome;
}

}  // namespace inettest

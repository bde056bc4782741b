#pragma once
// A GET of "/file" from a test server with a receive floor the client does not offer its
// callers, read the way the client reads; each system's client sets the floor its own way.

#include <string>

#include "platform/inet/receive_floor.h"
#include "tests/support/http_server.h"

namespace inettest {

struct TFloorOutcome {
  bool Sent = false;
  std::string Body;
  bool EndedOk = false;
};

TFloorOutcome TransferWithFloor(const testsupport::THttpServer& Server, inet::TReceiveLimit Limit);

}  // namespace inettest

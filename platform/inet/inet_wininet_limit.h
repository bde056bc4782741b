#pragma once
// A setting of a request on Windows that the client does not offer its callers: tests give a
// request a receive floor with a short window, so that a trickling server fails it in
// seconds instead of a minute.

#include "platform/inet/inet.h"
#include "platform/inet/receive_floor.h"

namespace inet {

void SetReceiveLimit(TInternetObject* Request, TReceiveLimit Limit);

}  // namespace inet

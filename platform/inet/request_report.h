#pragma once
// The request observer of inet.h, for the backends: they tell it of every request they
// close and of every server name they refuse.

#include <string>

#include "platform/inet/inet.h"

namespace inet {

bool HasRequestObserver();
void ObserveRequest(const TRequestReport& Report);
// A connection refused because its server name is no plain host name.
void ObserveRefusedHost(const std::string& Host);

}  // namespace inet

#include "platform/inet/host_name.h"

namespace inet {

namespace {

bool IsHostByte(unsigned char C) {
  return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9') || C == '-' || C == '.' ||
         C == '_' || C >= 0x80;
}

}  // namespace

bool IsPlainHostName(std::string_view Host) {
  if (Host.empty()) return false;
  for (const char C : Host)
    if (!IsHostByte(static_cast<unsigned char>(C))) return false;
  return true;
}

}  // namespace inet

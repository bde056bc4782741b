/*
 * Judges host names byte by byte, with no name lookup: whether a text can stand as a host in an
 * address, and whether two are equal but for ASCII letter case.
 */
#include "platform/inet/host_name.h"

namespace inet {

namespace {

bool IsHostByte(unsigned char C) {
  return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9') || C == '-' || C == '.' ||
         C == '_' || C >= 0x80;
}

char LowerAscii(char C) { return C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C; }

}  // namespace

bool IsPlainHostName(std::string_view Host) {
  if (Host.empty()) return false;
  // Without the cast, UTF-8 bytes would be negative where char is signed and fail the 0x80 test.
  for (const char C : Host)
    if (!IsHostByte(static_cast<unsigned char>(C))) return false;
  return true;
}

bool IsSameHost(std::string_view Host, std::string_view Other) {
  if (Host.size() != Other.size()) return false;
  for (std::size_t I = 0; I < Host.size(); ++I)
    if (LowerAscii(Host[I]) != LowerAscii(Other[I])) return false;
  return true;
}

}  // namespace inet

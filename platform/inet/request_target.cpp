/*
 * Turns an object name into a request target byte by byte, copying the bytes that may stand there
 * and percent-encoding the others.
 */
#include "platform/inet/request_target.h"

namespace inet {

namespace {

bool StaysInTarget(unsigned char C) {
  if (C <= 0x20 || C >= 0x7F) return false;
  switch (C) {
    case '"': case '#': case '<': case '>': case '\\': case '^': case '`': case '{': case '|': case '}':
      return false;
    default:
      return true;
  }
}

}  // namespace

std::string RequestTarget(std::string_view ObjectName) {
  static constexpr char Hex[] = "0123456789ABCDEF";
  std::string Target;
  Target.reserve(ObjectName.size() + 1);
  if (!ObjectName.starts_with('/')) Target.push_back('/');
  for (const char C : ObjectName) {
    // Unsigned, so that bytes from 0x80 up give an index within Hex: 0xC3 becomes "%C3", where a
    // negative char would index before the table.
    const auto Byte = static_cast<unsigned char>(C);
    if (StaysInTarget(Byte)) {
      Target.push_back(C);
    } else {
      Target.push_back('%');
      Target.push_back(Hex[Byte >> 4]);
      Target.push_back(Hex[Byte & 0x0F]);
    }
  }
  return Target;
}

}  // namespace inet

#pragma once
// A decoded PKCS#7 message of the system's crypto library, owned, and its parameters read
// into buffers of their own.

#include <windows.h>
#include <wincrypt.h>

#include <memory>
#include <optional>
#include <vector>

namespace trust {

struct TMessageCloser {
  void operator()(HCRYPTMSG Message) const { CryptMsgClose(Message); }
};
using TMessage = std::unique_ptr<void, TMessageCloser>;

// A parameter of Message; nothing when it cannot be read.
inline std::optional<std::vector<BYTE>> MessageParam(HCRYPTMSG Message, DWORD Type, DWORD Index = 0) {
  DWORD Size = 0;
  if (!CryptMsgGetParam(Message, Type, Index, nullptr, &Size)) return std::nullopt;
  std::vector<BYTE> Buffer(Size);
  if (!CryptMsgGetParam(Message, Type, Index, Buffer.data(), &Size)) return std::nullopt;
  Buffer.resize(Size);
  return Buffer;
}

}  // namespace trust

#include "platform/trust/portable_executable.h"

#include <cstring>

#include "platform/trust/little_endian.h"

namespace trust {

namespace {

constexpr std::size_t DosHeaderSize = 64;
constexpr std::size_t NewHeaderPointerOffset = 0x3C;
constexpr unsigned char PeSignature[] = {'P', 'E', 0, 0};

}  // namespace

std::optional<std::uint64_t> PeHeaderOffset(const TFileReader& File) {
  unsigned char Dos[DosHeaderSize];
  if (!File.Read(0, sizeof Dos, Dos) || Dos[0] != 'M' || Dos[1] != 'Z') return std::nullopt;
  const std::uint64_t Offset = Le32(Dos + NewHeaderPointerOffset);
  unsigned char Signature[sizeof PeSignature];
  if (!File.Read(Offset, sizeof Signature, Signature) || std::memcmp(Signature, PeSignature, sizeof PeSignature) != 0)
    return std::nullopt;
  return Offset;
}

}  // namespace trust

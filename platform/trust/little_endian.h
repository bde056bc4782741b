#pragma once
// Little-endian integers inside the file formats the signature test reads.

#include <cstdint>

namespace trust {

inline std::uint16_t Le16(const unsigned char* Data) { return static_cast<std::uint16_t>(Data[0] | (Data[1] << 8)); }
inline std::uint32_t Le32(const unsigned char* Data) {
  return static_cast<std::uint32_t>(Data[0]) | (static_cast<std::uint32_t>(Data[1]) << 8) |
         (static_cast<std::uint32_t>(Data[2]) << 16) | (static_cast<std::uint32_t>(Data[3]) << 24);
}
inline std::uint64_t Le64(const unsigned char* Data) {
  return static_cast<std::uint64_t>(Le32(Data)) | (static_cast<std::uint64_t>(Le32(Data + 4)) << 32);
}

}  // namespace trust

#pragma once
// A download's byte count against the length its server announced. The count is 64 bits
// wide, so no body is long enough to bring it round to the announced length again.

#include <cstdint>

// The download is complete: exactly the announced bytes arrived.
constexpr bool ReceivedAsAnnounced(std::int32_t Announced, std::uint64_t Received) {
  return Announced >= 0 && static_cast<std::uint64_t>(Announced) == Received;
}

// More arrived than announced (a negative length announces nothing): since the count only
// grows, the download has failed.
constexpr bool ReceivedBeyondAnnounced(std::int32_t Announced, std::uint64_t Received) {
  return Announced < 0 || Received > static_cast<std::uint64_t>(Announced);
}

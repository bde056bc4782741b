#pragma once
// The floor under a transfer's speed. A server that sends a few bytes now and then would
// otherwise hold a transfer open for ever: a transfer must receive at least FloorBytes in
// every Window of the time it spends waiting for the network. Only waiting counts, so a
// reader that is busy elsewhere (a message box, a slow disk) never makes a server look slow.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>

namespace inet {

struct TReceiveLimit {
  std::chrono::milliseconds Window;
  std::uint64_t FloorBytes;
};

// 32 KiB a minute, about 4.4 kbit/s: a 56 kbit/s modem line carries more than ten times as
// much even on a bad day, so only a server that holds the transfer back falls below it.
constexpr TReceiveLimit DefaultReceiveLimit{std::chrono::seconds(60), 32 * 1024};

class TReceiveFloor {
 public:
  explicit TReceiveFloor(TReceiveLimit Limit) : FLimit(Limit) {}

  void Received(std::uint64_t Bytes);
  void Waited(std::chrono::nanoseconds Time);
  // A whole window of waiting has passed, and its last window brought fewer than
  // FloorBytes.
  bool Below() const;

 private:
  // The window slides in steps of a sixtieth of it (a second of the default).
  static constexpr std::size_t Steps = 60;
  std::chrono::nanoseconds Step() const { return FLimit.Window / Steps; }

  TReceiveLimit FLimit;
  std::chrono::nanoseconds FWaited{0};
  std::uint64_t FCurrentStep = 0;             // FWaited / Step()
  std::array<std::uint64_t, Steps> FBytes{};  // received in each of the last Steps steps
  std::uint64_t FInWindow = 0;                // their sum
};

}  // namespace inet

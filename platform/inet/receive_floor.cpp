#include "platform/inet/receive_floor.h"

#include <algorithm>

namespace inet {

void TReceiveFloor::Received(std::uint64_t Bytes) {
  FBytes[FCurrentStep % Steps] += Bytes;
  FInWindow += Bytes;
}

void TReceiveFloor::Waited(std::chrono::nanoseconds Time) {
  FWaited += Time;
  const std::uint64_t Now = FWaited / Step();
  // The steps that have left the window; after a long wait, all of them.
  const std::uint64_t Passed = std::min<std::uint64_t>(Now - FCurrentStep, Steps);
  for (std::uint64_t I = 1; I <= Passed; ++I) {
    std::uint64_t& Slot = FBytes[(FCurrentStep + I) % Steps];
    FInWindow -= Slot;
    Slot = 0;
  }
  FCurrentStep = Now;
}

bool TReceiveFloor::Below() const { return FWaited >= FLimit.Window && FInWindow < FLimit.FloorBytes; }

}  // namespace inet

/*
 * Keeps one deadline, FNextLook, in performance-counter counts: timers and Posted only pull it
 * nearer, Looking alone moves it later.
 */
#include "platform/ui/win32/message_pump.h"

#include <algorithm>

namespace ui::win32 {

TMessagePump::TMessagePump() {
  LARGE_INTEGER Frequency{};
  ::QueryPerformanceFrequency(&Frequency);
  FFrequency = Frequency.QuadPart;
}

std::int64_t TMessagePump::Now() {
  LARGE_INTEGER Count{};
  ::QueryPerformanceCounter(&Count);
  return Count.QuadPart;
}

void TMessagePump::Looking() {
  const std::int64_t Start = Now();
  FNextLook = Start + Counts(LongestWithoutLook);
  // A timer already overdue is left out; its past due time would make every pump look until it
  // ticks.
  for (const auto& [Id, Timer] : FTimers)
    if (Timer.Due > Start) FNextLook = std::min(FNextLook, Timer.Due);
}

void TMessagePump::TimerStarted(UINT_PTR Id, unsigned Interval) {
  // At 10,000,000 counts a second, 50 ms is 500,000 counts.
  const std::int64_t Counted = Counts(Interval);
  const TTimerDue& Timer = FTimers[Id] = {Counted, Now() + Counted};
  FNextLook = std::min(FNextLook, Timer.Due);
}

void TMessagePump::TimerTicked(UINT_PTR Id) {
  const auto Found = FTimers.find(Id);
  // A tick can still be queued after TimerStopped.
  if (Found == FTimers.end()) return;
  Found->second.Due = Now() + Found->second.Interval;
  FNextLook = std::min(FNextLook, Found->second.Due);
}

}  // namespace ui::win32

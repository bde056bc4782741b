/*
 * Turns Enabled and Interval into a running or stopped peer, with every change going through
 * Update.
 */
#include "platform/ui/timer.h"

#include "platform/ui/application.h"
#include "platform/ui/backend.h"

namespace ui {

TTimer::TTimer(TComponent* AOwner)
    : TComponent(AOwner), FPeer(Application().Backend().CreateTimerPeer(*this)) {
  Update();
}

TTimer::~TTimer() { FPeer->Stop(); }

void TTimer::SetEnabled(bool Value) {
  if (Value == FEnabled) return;
  FEnabled = Value;
  Update();
}

void TTimer::SetInterval(unsigned Milliseconds) {
  if (Milliseconds == FInterval) return;
  FInterval = Milliseconds;
  Update();
}

void TTimer::Update() {
  // Stopped first, so a restart never leaves two schedules; an interval of 0 stays stopped.
  FPeer->Stop();
  if (FEnabled && FInterval > 0) FPeer->Start(FInterval);
}

void TTimer::Timer() {
  if (FOnTimer) FOnTimer(this);
}

}  // namespace ui

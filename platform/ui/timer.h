#pragma once
// A timer: fires OnTimer every Interval milliseconds while Enabled, on the message loop.

#include <memory>

#include "platform/ui/component.h"

namespace ui {

class TTimerPeer;

class TTimer : public TComponent {
 public:
  explicit TTimer(TComponent* AOwner);
  ~TTimer() override;

  // Enabling a running timer changes nothing: its next tick stays where it was. A new
  // interval starts the count again.
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  unsigned Interval() const { return FInterval; }
  void SetInterval(unsigned Milliseconds);
  TNotifyEvent& OnTimer() { return FOnTimer; }

  // One tick (called by backends).
  void Timer();

 private:
  void Update();

  bool FEnabled = true;
  unsigned FInterval = 1000;
  TNotifyEvent FOnTimer;
  std::unique_ptr<TTimerPeer> FPeer;
};

}  // namespace ui

// A timer in Win32: a system timer of the backend's message-only window.

#include <utility>

#include "platform/ui/win32/win32_peers.h"

namespace ui::win32 {

namespace {

class TWin32Timer final : public TTimerPeer {
 public:
  TWin32Timer(TWin32Backend& Backend, TTimer& Timer) : FBackend(Backend), FTimer(Timer), FId(Backend.NewTimerId()) {}
  // Takes the tick out of the backend, whose stored callback would otherwise keep its reference to
  // Timer after this peer is gone.
  ~TWin32Timer() override { Stop(); }
  TWin32Timer(const TWin32Timer&) = delete;
  TWin32Timer& operator=(const TWin32Timer&) = delete;

  void Start(unsigned Interval) override {
    // A refused timer leaves FRunning as it was. Starting again reuses FId and so replaces the
    // tick.
    if (FBackend.StartTimer(FId, Interval, [&Timer = FTimer] { Timer.Timer(); })) FRunning = true;
  }
  void Stop() override {
    // Cleared first, so a repeated Stop does nothing.
    if (std::exchange(FRunning, false)) FBackend.StopTimer(FId);
  }

 private:
  TWin32Backend& FBackend;
  TTimer& FTimer;
  const UINT_PTR FId;
  bool FRunning = false;
};

}  // namespace

std::unique_ptr<TTimerPeer> NewTimerPeer(TWin32Backend& Backend, TTimer& Timer) {
  return std::make_unique<TWin32Timer>(Backend, Timer);
}

}  // namespace ui::win32

// A timer in Win32: a system timer of the backend's message-only window.

#include "platform/ui/win32/win32_peers.h"

namespace ui::win32 {

namespace {

class TWin32Timer final : public TTimerPeer {
 public:
  TWin32Timer(TWin32Backend& Backend, TTimer& Timer) : FBackend(Backend), FTimer(Timer), FId(Backend.NewTimerId()) {}
  ~TWin32Timer() override { Stop(); }
  TWin32Timer(const TWin32Timer&) = delete;
  TWin32Timer& operator=(const TWin32Timer&) = delete;

  // Setting a running system timer again starts its interval anew.
  void Start(unsigned Interval) override {
    if (::SetTimer(FBackend.TimerWindow(), FId, Interval, nullptr) == 0) return;
    FBackend.AddTimer(FId, [&Timer = FTimer] { Timer.Timer(); }, Interval);
    FRunning = true;
  }
  // A tick already on its way finds the timer gone from the backend's list.
  void Stop() override {
    if (!FRunning) return;
    ::KillTimer(FBackend.TimerWindow(), FId);
    FBackend.RemoveTimer(FId);
    FRunning = false;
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

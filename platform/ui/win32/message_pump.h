#pragma once
// When the Win32 backend looks at the thread's message queue. A transfer asks for what is
// pending after every small read, hundreds of thousands of times a download, and nothing
// tells cheaply whether anything is: a look at the queue (PeekMessage) is a system call on
// Windows and, under Wine, a round trip to Wine's server, tens of microseconds, many times
// the rest of a chunk's work; GetQueueStatus, GetInputState and MsgWaitForMultipleObjects
// cost the same there. So the pump looks at the queue at most LongestWithoutLook apart, at
// once when our own code has posted a message, and when one of our timers is due; in
// between a pump only reads the clock.
//
// What can be pending without the clock telling:
// - input (keys, the pointer, a window being moved) and the window system's own messages
//   (painting, messages from other threads): they wait until the next look, at most
//   LongestWithoutLook; under Wine they are not even read from the X server until then;
// - what this thread posts (an activation to deliver, the quit): Posted() makes the next
//   pump look;
// - what this thread sends to its own windows is handled at once, without the queue; what
//   it invalidates is painted at the next look.

#include <windows.h>

#include <cstdint>
#include <unordered_map>

namespace ui::win32 {

class TMessagePump {
 public:
  // A look at least this often: input waits at most a quarter of a frame (16.7 ms at 60 Hz),
  // so a key or a move shows in the frame it came in or the next, and looks cost at most
  // 1-3% of a download's time under Wine (a look 40-130 us, once in 4 ms).
  static constexpr unsigned LongestWithoutLook = 4;  // milliseconds

  TMessagePump();

  // Whether a pump now must look at the queue: a look is due, or something of ours waits.
  bool LookDue() const { return Now() >= FNextLook; }
  // A look begins: the next is due LongestWithoutLook from now, or when a timer is due
  // before that. Called before anything is dispatched, so that a handler that pumps again
  // sees this look as the latest.
  void Looking();
  // This thread has posted a message: the next pump looks.
  void Posted() { FNextLook = 0; }

  // Our timers, by identifier: a running timer is due Interval after it started or last
  // ticked. The system may deliver its tick later (its timers have a coarser step): a tick
  // due but not there yet waits for the regular looks.
  void TimerStarted(UINT_PTR Id, unsigned Interval);
  void TimerTicked(UINT_PTR Id);
  void TimerStopped(UINT_PTR Id) { FTimers.erase(Id); }

 private:
  struct TTimerDue {
    std::int64_t Interval;  // in counts of the clock
    std::int64_t Due;
  };
  // The performance counter. On Windows it reads the processor's time-stamp counter without
  // leaving user mode on most machines (tens of nanoseconds); under Wine 8 it is a call into
  // Wine's Unix side, 0.1-0.5 us here, still hundreds of times cheaper than a look.
  // GetTickCount64 costs nanoseconds but steps by 15.6 ms on Windows (16 ms under Wine):
  // too coarse for a look every few milliseconds.
  static std::int64_t Now();
  std::int64_t Counts(unsigned Milliseconds) const { return FFrequency * Milliseconds / 1000; }

  std::int64_t FFrequency;      // counts a second
  std::int64_t FNextLook = 0;   // in counts of the clock; 0: at the next pump
  std::unordered_map<UINT_PTR, TTimerDue> FTimers;
};

}  // namespace ui::win32

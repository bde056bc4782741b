#pragma once
// Handling what is pending in GLib's main context, cheaply when nothing is. A transfer asks
// for this after every small read, hundreds of thousands of times a download, and one pass
// of the main loop costs microseconds even when idle: its sources are asked whether they are
// ready, the display's connection is flushed and polled, all under the context's lock.
// So after each full pass the pump keeps what that pass found out: the descriptors the loop
// watches (the display's connection, the context's wake-up) and when its next timer is due.
// Until then a pump only polls those descriptors (one system call) and reads the clock.

#include <glib.h>

#include <cstdint>
#include <vector>

namespace ui::gtk {

class TMessagePump {
 public:
  // Handles every pending message once, without waiting.
  void ProcessPending();

 private:
  // One iteration of the loop that never waits; true when it handled something.
  bool Iterate();
  bool WatchedInputPending();

  std::vector<GPollFD> FFds;        // what the last iteration polled
  int FWatched = 0;                 // how many of FFds it polled
  std::int64_t FNextFullPass = 0;   // monotonic microseconds
};

}  // namespace ui::gtk

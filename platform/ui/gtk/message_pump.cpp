#include "platform/ui/gtk/message_pump.h"

#include <algorithm>

namespace ui::gtk {

namespace {

// What code adds between passes (a redraw the bar asks for, an idle callback) shows neither
// on a descriptor nor in the kept timer: a full pass at least this often serves it within a
// small part of a frame (about 16 ms), for well under 1% of the time.
constexpr std::int64_t LongestWithoutFullPass = 2000;  // microseconds
// Bounded, so that a source that is always ready cannot keep the caller here.
constexpr int MostIterations = 1000;

}  // namespace

void TMessagePump::ProcessPending() {
  if (g_get_monotonic_time() < FNextFullPass && !WatchedInputPending()) return;
  for (int I = 0; I < MostIterations && Iterate(); ++I) {
  }
}

bool TMessagePump::WatchedInputPending() {
  // An error (a descriptor closed meanwhile) counts as input: the full pass sorts it out.
  return FWatched > 0 && g_poll(FFds.data(), static_cast<guint>(FWatched), 0) != 0;
}

// What g_main_context_iteration does without waiting, keeping what the loop polled and how
// long its sources said they could wait.
bool TMessagePump::Iterate() {
  GMainContext* Context = g_main_context_default();
  if (!g_main_context_acquire(Context)) return false;  // another thread runs the loop
  gint Priority = 0;
  g_main_context_prepare(Context, &Priority);
  gint Timeout = 0;
  gint Count = 0;
  while ((Count = g_main_context_query(Context, Priority, &Timeout, FFds.data(), static_cast<gint>(FFds.size()))) >
         static_cast<gint>(FFds.size())) {
    FFds.resize(static_cast<std::size_t>(Count));
  }
  FWatched = Count;
  g_main_context_get_poll_func(Context)(FFds.data(), static_cast<guint>(Count), 0);
  const bool Ready = g_main_context_check(Context, Priority, FFds.data(), Count);
  // Set before dispatching: a handler may pump again, and its pass is the newer one.
  const std::int64_t Wait = Timeout < 0 ? LongestWithoutFullPass
                                        : std::min<std::int64_t>(std::int64_t{Timeout} * 1000, LongestWithoutFullPass);
  FNextFullPass = g_get_monotonic_time() + Wait;
  if (Ready) g_main_context_dispatch(Context);
  g_main_context_release(Context);
  return Ready;
}

}  // namespace ui::gtk

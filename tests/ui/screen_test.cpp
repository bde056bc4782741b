/*
 * Holds the display lock around a desktop application for one test and polls its loop with a
 * timer. TearDown undoes SetUp in reverse: the timer goes first, since its callback uses the
 * application. The lock goes last, after the server has caught up.
 */
#include "tests/ui/screen_test.h"

#include <gtk/gtk.h>

#include <cstdlib>

namespace uitest {

void ScreenTest::SetUp() {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
  Display = std::make_unique<TDisplayLock>();
  App = StartDesktopApplication();
}

void ScreenTest::TearDown() {
  Poll.reset();
  App.reset();
  // The windows are gone from the server, not just from GTK, before the next test may
  // show its own.
  if (GdkDisplay* Screen = gdk_display_get_default()) gdk_display_sync(Screen);
  Display.reset();
}

void ScreenTest::EveryTick(std::function<bool()> Step) {
  Poll = std::make_unique<ui::TTimer>(nullptr);
  Poll->SetInterval(50);
  PollTicks = 0;
  Poll->OnTimer() = [this, Step = std::move(Step), Done = false](ui::TObject*) mutable {
    // The 201st tick, just past ten seconds, fails; ticks count on after Done, so a loop that does
    // not end is caught too.
    if (++PollTicks > 200) {
      ADD_FAILURE() << (Done ? "the loop did not end" : "the window system never got there");
      Poll->SetEnabled(false);
      App->Terminate();
      return;
    }
    if (!Done) Done = Step();
  };
}

std::ostream& operator<<(std::ostream& Out, const TPixel& Pixel) {
  return Out << "rgb(" << Pixel.Red << "," << Pixel.Green << "," << Pixel.Blue << ")";
}

TPixel PixelAt(GdkPixbuf* Picture, int X, int Y) {
  // Rows may be padded, hence the stride.
  const guchar* Pixel = gdk_pixbuf_get_pixels(Picture) + Y * gdk_pixbuf_get_rowstride(Picture) +
                        X * gdk_pixbuf_get_n_channels(Picture);
  return {Pixel[0], Pixel[1], Pixel[2]};
}

}  // namespace uitest

#pragma once
// What the window tests of the ui and dialog suites share: a fixture that holds the display
// and runs a desktop application on it for the test, and the colour of a pixel in a picture.

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

#include "platform/ui/application.h"
#include "platform/ui/timer.h"
#include "tests/ui/display_lock.h"

namespace uitest {

class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs Step on a timer every 50 ms while the loop of Run (or a modal loop) goes on,
  // until Step returns true. Ten seconds after it started, whether Step has acted or
  // not, the test fails and the application is terminated, which ends every loop.
  void EveryTick(std::function<bool()> Step);

  std::unique_ptr<TDisplayLock> Display;
  std::unique_ptr<ui::TApplication> App;
  std::unique_ptr<ui::TTimer> Poll;
  int PollTicks = 0;
};

struct TPixel {
  int Red, Green, Blue;
  bool operator==(const TPixel&) const = default;
};

std::ostream& operator<<(std::ostream& Out, const TPixel& Pixel);

TPixel PixelAt(GdkPixbuf* Picture, int X, int Y);

}  // namespace uitest

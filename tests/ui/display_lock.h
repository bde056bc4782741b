#pragma once
// Window tests share one display: centred windows of two tests at once would cover each
// other and take each other's input focus. Each window test holds this lock (a file lock
// in the build folder, so it spans the test processes ctest runs side by side) for as
// long as it has windows.

#include <memory>

#include "platform/ui/application.h"

namespace uitest {

class TDisplayLock {
 public:
  TDisplayLock();  // waits for the display
  ~TDisplayLock();
  TDisplayLock(const TDisplayLock&) = delete;
  TDisplayLock& operator=(const TDisplayLock&) = delete;

 private:
  int FFile;
};

// A desktop application on the display. An X server started without -noreset resets when
// its last client leaves and refuses connections meanwhile: the test before this one may
// just have left, so opening is tried a few times.
std::unique_ptr<ui::TApplication> StartDesktopApplication();

}  // namespace uitest

/*
 * Keeps window tests apart with an exclusive flock held on one descriptor, and retries a failed
 * application start.
 */
#include "tests/ui/display_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <thread>

namespace uitest {

TDisplayLock::TDisplayLock() {
  std::filesystem::create_directories(std::filesystem::path(UI_TEST_DISPLAY_LOCK).parent_path());
  // Without O_CLOEXEC a program started meanwhile would inherit the descriptor and could hold the
  // lock past the destructor.
  FFile = open(UI_TEST_DISPLAY_LOCK, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (FFile < 0) throw std::runtime_error("cannot open the display lock");
  while (flock(FFile, LOCK_EX) != 0) {
    if (errno != EINTR) {
      // The destructor does not run when the constructor throws.
      close(FFile);
      throw std::runtime_error("cannot take the display lock");
    }
  }
}

TDisplayLock::~TDisplayLock() { close(FFile); }  // closing releases the lock

std::unique_ptr<ui::TApplication> StartDesktopApplication() {
  for (int Try = 1;; ++Try) {
    try {
      return std::make_unique<ui::TApplication>(ui::TBackendKind::Native);
    } catch (const std::runtime_error&) {
      // After four waits, 800 ms in all, the fifth failure reaches the caller.
      if (Try == 5) throw;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
  }
}

}  // namespace uitest

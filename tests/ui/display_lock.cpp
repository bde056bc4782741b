#include "tests/ui/display_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <stdexcept>

namespace uitest {

TDisplayLock::TDisplayLock() {
  std::filesystem::create_directories(std::filesystem::path(UI_TEST_DISPLAY_LOCK).parent_path());
  FFile = open(UI_TEST_DISPLAY_LOCK, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (FFile < 0) throw std::runtime_error("cannot open the display lock");
  while (flock(FFile, LOCK_EX) != 0) {
    if (errno != EINTR) {
      close(FFile);
      throw std::runtime_error("cannot take the display lock");
    }
  }
}

TDisplayLock::~TDisplayLock() { close(FFile); }  // closing releases the lock

}  // namespace uitest

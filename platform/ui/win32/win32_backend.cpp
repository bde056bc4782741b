// Windows has no window backend yet: programs there run headless.

#include <stdexcept>

#include "platform/ui/backend.h"

namespace ui {

std::unique_ptr<TApplicationBackend> CreateNativeBackend(TApplication&) {
  throw std::runtime_error("no window backend on this system yet");
}

}  // namespace ui

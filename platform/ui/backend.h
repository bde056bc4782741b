#pragma once
// What a user-interface backend supplies to the backend-neutral classes.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/application.h"

namespace ui {

class TApplicationBackend {
 public:
  virtual ~TApplicationBackend() = default;
  virtual void SetTitle(const std::u16string& Title) = 0;
  virtual void ProcessMessages() = 0;
  virtual void Terminate() = 0;
  virtual std::uintptr_t MainFormHandle() const = 0;
};

std::unique_ptr<TApplicationBackend> CreateHeadlessBackend(TApplication& Owner);
std::unique_ptr<TApplicationBackend> CreateGtkBackend(TApplication& Owner);

}  // namespace ui

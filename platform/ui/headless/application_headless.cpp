#include <functional>

#include "platform/ui/backend.h"

namespace ui {

namespace {

class THeadlessApplication final : public TApplicationBackend {
 public:
  void SetTitle(const std::u16string&) override {}
  void ProcessMessages() override {}
  void Terminate() override {}
  std::uintptr_t MainFormHandle() const override { return 0; }
};

}  // namespace

std::unique_ptr<TApplicationBackend> CreateHeadlessBackend(TApplication&) {
  return std::make_unique<THeadlessApplication>();
}

// Until the desktop backend lands, a desktop application behaves like a headless one.
std::unique_ptr<TApplicationBackend> CreateGtkBackend(TApplication& Owner) { return CreateHeadlessBackend(Owner); }

}  // namespace ui

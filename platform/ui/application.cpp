#include "platform/ui/application.h"

#include <cassert>
#include <utility>

#include "platform/ui/backend.h"

namespace ui {

namespace {
TApplication* CurrentApplication = nullptr;
}

TApplication::TApplication(TBackendKind Kind) : FKind(Kind) {
  assert(CurrentApplication == nullptr && "one application object per program");
  CurrentApplication = this;
  FBackend = Kind == TBackendKind::Gtk ? CreateGtkBackend(*this) : CreateHeadlessBackend(*this);
}

TApplication::~TApplication() {
  FBackend.reset();
  CurrentApplication = nullptr;
}

void TApplication::SetTitle(std::u16string Title) {
  FTitle = std::move(Title);
  FBackend->SetTitle(FTitle);
}

void TApplication::ProcessMessages() { FBackend->ProcessMessages(); }

void TApplication::Terminate() {
  FTerminated = true;
  FBackend->Terminate();
}

std::uintptr_t TApplication::MainFormHandle() const { return FBackend->MainFormHandle(); }

TApplication& Application() {
  assert(CurrentApplication != nullptr && "no application object");
  return *CurrentApplication;
}

}  // namespace ui

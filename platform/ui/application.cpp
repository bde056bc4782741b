/*
 * Ties the program's forms to one backend, native or headless, and runs the message loop. Most
 * calls pass straight to the backend; the object itself keeps the title, the main form and the
 * terminated flag, and CurrentApplication lets Application() find it.
 */
#include "platform/ui/application.h"

#include <cassert>
#include <utility>

#include "platform/ui/backend.h"
#include "platform/ui/forms.h"

namespace ui {

namespace {
TApplication* CurrentApplication = nullptr;
}

TApplication::TApplication(TBackendKind Kind) : TComponent(nullptr), FKind(Kind) {
  assert(CurrentApplication == nullptr && "one application object per program");
  FBackend = Kind == TBackendKind::Native ? CreateNativeBackend(*this) : CreateHeadlessBackend(*this);
  CurrentApplication = this;
}

TApplication::~TApplication() {
  // The forms go while the backend that shows them is still there.
  DestroyComponents();
  // CurrentApplication is cleared last, so forms and backend can still call Application() while
  // they go.
  FBackend.reset();
  CurrentApplication = nullptr;
}

void TApplication::SetIcon(const std::vector<std::span<const std::uint8_t>>& Pngs, const std::vector<TPixels>& Decoded) {
  if (Decoded.empty() || !FBackend->SetIconPixels(Decoded)) FBackend->SetIcon(Pngs);
}

void TApplication::SetTitle(std::u16string Title) {
  FTitle = std::move(Title);
  FBackend->SetTitle(FTitle);
}

void TApplication::Run() {
  if (FMainForm == nullptr) return;
  FMainForm->Show();
  // The flag is tested before each wait, so a Terminate during Show ends the run without waiting
  // for a message.
  while (!FTerminated && FBackend->HandleMessage()) {
  }
}

void TApplication::ProcessMessages() { FBackend->ProcessMessages(); }

bool TApplication::HandleMessage() { return FBackend->HandleMessage(); }

void TApplication::Terminate() {
  FTerminated = true;
  FBackend->Terminate();
}

std::uintptr_t TApplication::MainFormHandle() const {
  return FMainForm != nullptr ? FMainForm->FormPeer().Handle() : 0;
}

int TApplication::ShowMessageBox(const std::u16string& Text, const std::u16string& Caption, unsigned Flags) {
  return FBackend->ShowMessageBox(Text, Caption, Flags);
}

void TApplication::FormDestroyed(TForm& Form) {
  // Without this, MainFormHandle would follow a dangling pointer; once cleared, it answers 0.
  if (FMainForm == &Form) FMainForm = nullptr;
}

TApplication& Application() {
  assert(CurrentApplication != nullptr && "no application object");
  return *CurrentApplication;
}

}  // namespace ui

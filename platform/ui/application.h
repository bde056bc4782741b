#pragma once
// The application object: one per program, created by the host (the program, or a test)
// with the backend it wants. The engine reaches it through Application().

#include <cstdint>
#include <memory>
#include <string>

namespace ui {

enum class TBackendKind { Headless, Gtk };

class TApplicationBackend;  // what a backend supplies; see backend.h

class TApplication {
 public:
  explicit TApplication(TBackendKind Kind);
  ~TApplication();
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  TBackendKind Kind() const { return FKind; }
  TApplicationBackend& Backend() { return *FBackend; }

  std::u16string Title() const { return FTitle; }
  void SetTitle(std::u16string Title);

  // Handles every pending message once and returns without waiting.
  void ProcessMessages();
  // Asks the message loop to end; every running modal loop ends too.
  void Terminate();
  bool Terminated() const { return FTerminated; }

  // The window handle of the main form; 0 while there is none.
  std::uintptr_t MainFormHandle() const;

 private:
  TBackendKind FKind;
  std::unique_ptr<TApplicationBackend> FBackend;
  std::u16string FTitle;
  bool FTerminated = false;
};

// The application object of this program. Requires one to exist.
TApplication& Application();

}  // namespace ui

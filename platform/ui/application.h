#pragma once
// The application object: one per program, created by the host (the program, or a test)
// with the backend it wants. The engine reaches it through Application(). Every form and
// control must be freed before it; the forms it created with CreateForm it frees itself.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/ui/component.h"

namespace ui {

// Native: the system's own windows (GTK 3 on Linux); Headless: in-process, without a display.
enum class TBackendKind { Headless, Native };

class TApplicationBackend;  // what a backend supplies; see backend.h
class TForm;

// A picture already decoded: Height rows, top first, of Width pixels of straight (not
// premultiplied) R, G, B, A bytes.
struct TPixels {
  int Width = 0;
  int Height = 0;
  std::span<const std::uint8_t> Rgba;
};

// Message box flags and answers, numbered as the Windows API numbers them.
constexpr unsigned MsgBoxOk = 0x00;
constexpr unsigned MsgBoxOkCancel = 0x01;
constexpr unsigned MsgBoxIconError = 0x10;
constexpr unsigned MsgBoxIconQuestion = 0x20;
constexpr unsigned MsgBoxIconWarning = 0x30;
constexpr unsigned MsgBoxIconInformation = 0x40;
constexpr int IdOk = 1;
constexpr int IdCancel = 2;

class TApplication : public TComponent {
 public:
  // A desktop application opens the display here and throws std::runtime_error when it
  // cannot.
  explicit TApplication(TBackendKind Kind);
  ~TApplication() override;

  TBackendKind Kind() const { return FKind; }
  TApplicationBackend& Backend() { return *FBackend; }

  // Kept for the shape of a program's start-up; the backend is ready once constructed.
  void Initialize() {}
  // With it on (the default), the main form has its own task-bar entry and the other
  // forms stay off the task bar.
  bool MainFormOnTaskBar() const { return FMainFormOnTaskBar; }
  void SetMainFormOnTaskBar(bool Value) { FMainFormOnTaskBar = Value; }

  std::u16string Title() const { return FTitle; }
  void SetTitle(std::u16string Title);
  // The program's icon for every window: PNG pictures of one image in several sizes, and
  // where the program has them the same sizes decoded, which a backend that takes pixels
  // shows instead of decoding every PNG at every start. The decoded bytes are used where
  // they are, for the rest of the run.
  void SetIcon(const std::vector<std::span<const std::uint8_t>>& Pngs, const std::vector<TPixels>& Decoded = {});

  // Creates a form owned by the application: its constructor (the stored definition)
  // runs, Reference is set, then its creation handler runs. The first form created
  // this way becomes the main form.
  template <class T>
  T* CreateForm(T*& Reference) {
    T* Form = new T(this);
    Reference = Form;
    Form->AfterConstruction();
    if (FMainForm == nullptr) FMainForm = Form;
    return Form;
  }
  TForm* MainForm() const { return FMainForm; }

  // Shows the main form, then handles messages until the application is terminated
  // (closing the main form terminates it). The headless backend also returns when
  // nothing is left that could ever happen.
  void Run();
  // Handles every pending message once and returns without waiting.
  void ProcessMessages();
  // Waits for a message and handles it. False when none can ever come (headless only).
  bool HandleMessage();
  // Asks the message loop to end; every running modal loop ends too, message boxes
  // included, and a modal loop started afterwards returns at once.
  void Terminate();
  bool Terminated() const { return FTerminated; }

  // The window handle of the main form; 0 while there is none.
  std::uintptr_t MainFormHandle() const;

  // A modal message box: Text (CR LF separates lines), Caption as its title, an icon and
  // buttons by Flags (MsgBoxOk or MsgBoxOkCancel, one MsgBoxIcon... value). Returns the button
  // chosen (IdOk, IdCancel); closing it otherwise counts as its last button.
  int ShowMessageBox(const std::u16string& Text, const std::u16string& Caption, unsigned Flags = MsgBoxOk);

  // Called by a form as it goes.
  void FormDestroyed(TForm& Form);

 private:
  TBackendKind FKind;
  std::unique_ptr<TApplicationBackend> FBackend;
  std::u16string FTitle;
  bool FTerminated = false;
  bool FMainFormOnTaskBar = true;
  TForm* FMainForm = nullptr;
};

// The application object of this program. Requires one to exist.
TApplication& Application();

}  // namespace ui

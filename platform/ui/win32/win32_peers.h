#pragma once
// What the Win32 backend's files share: the peer base classes, the backend object and the
// factories of each kind of peer.

#include <windows.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/sys/wide_win.h"
#include "platform/ui/backend.h"
#include "platform/ui/win32/gdi_handles.h"
#include "platform/ui/win32/message_pump.h"

namespace ui::win32 {

using sys::Wide;

// Every Win32 peer: the window that stands for its control.
class TWin32Peer {
 public:
  virtual ~TWin32Peer() = default;
  HWND Window() const { return FWindow; }
  // The window the control sits in (a form's client area, a panel, or the backend's hidden
  // parking window while the control has no parent).
  HWND ParentWindow() const { return ::GetParent(FWindow); }
  // Where the children of a container go; null for other controls.
  virtual HWND ContainerWindow() const { return nullptr; }
  // A notification (WM_COMMAND) the control sent to its parent.
  virtual void Command(unsigned /*Code*/) {}
  TCursor Cursor() const { return FCursor; }

 protected:
  // Makes Window known as this peer's, so that messages about it find the peer.
  void Attach(HWND Window);
  void Detach();

  HWND FWindow = nullptr;
  TCursor FCursor = crDefault;
};

// The peer a window of ours stands for; null for any other window.
TWin32Peer* PeerOf(HWND Window);

class TWin32Backend;

// A peer whose control is one child window inside its parent's container.
template <class TBase>
class TChildPeer : public TBase, public TWin32Peer {
 public:
  TChildPeer(TWin32Backend& Backend, const wchar_t* ClassName, DWORD Style, DWORD ExStyle = 0);
  ~TChildPeer() override;
  TChildPeer(const TChildPeer&) = delete;
  TChildPeer& operator=(const TChildPeer&) = delete;

  void SetParent(TControlPeer* Parent) override;
  void SetBounds(const TRect& Bounds) override;
  void SetVisible(bool Visible) override;
  void SetCursor(TCursor Cursor) override { FCursor = Cursor; }
  // Controls show the font of the form they are on, which the form window holds.
  void SetFont(const std::u16string& Name, int Height) override;

 protected:
  TWin32Backend& FBackend;

 private:
  bool FParked = true;
  bool FVisible = false;
};

// Sets the keyboard focus order of a container's children: the dialog keys go through
// child windows in their z-order.
void SetFocusOrder(const std::vector<TControl*>& Controls);

// What a window of ours that holds controls (a form, a panel) does for them: routes their
// notifications to their peers, gives them the button-face ground and their pointer shape.
bool HandleContainerMessage(UINT Message, WPARAM WParam, LPARAM LParam, LRESULT& Result);

// The font of the form a window is on; null when it is on none.
HFONT FormFont(HWND Window);

// The window messages of our own classes go to Self, passed at creation.
class TWindowProcedure {
 public:
  virtual ~TWindowProcedure() = default;
  virtual LRESULT HandleMessage(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam) = 0;
};
LRESULT CALLBACK WindowProcedure(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam);
// For a window created without it: from now on Procedure handles its messages (none: the
// system's default handling).
void BindProcedure(HWND Window, TWindowProcedure* Procedure);

// The names of our window classes, registered by the backend.
inline constexpr wchar_t FormClass[] = L"UpdaterForm";
inline constexpr wchar_t PanelClass[] = L"UpdaterPanel";
inline constexpr wchar_t PictureClass[] = L"UpdaterPicture";
inline constexpr wchar_t UtilityClass[] = L"UpdaterUtility";

// Before dispatching: the dialog keys (Enter, Escape, Tab) of a form. True when handled.
bool HandleFormKeys(MSG& Message);

class TWin32Backend final : public TApplicationBackend, private TWindowProcedure {
 public:
  explicit TWin32Backend(TApplication& Owner);
  ~TWin32Backend() override;

  void SetTitle(const std::u16string& Title) override;
  void SetIcon(const std::vector<std::span<const std::uint8_t>>& Pngs) override;
  void ProcessMessages() override;
  bool HandleMessage() override;
  void Terminate() override;
  int ShowMessageBox(const std::u16string& Text, const std::u16string& Caption, unsigned Flags) override;
  int ScreenPixelsPerInch() override;

  std::unique_ptr<TFormPeer> CreateFormPeer(TForm& Form) override;
  std::unique_ptr<TLabelPeer> CreateLabelPeer(TLabel& Label) override;
  std::unique_ptr<TImagePeer> CreateImagePeer(TImage& Image) override;
  std::unique_ptr<TProgressBarPeer> CreateProgressBarPeer(TProgressBar& Bar) override;
  std::unique_ptr<TPanelPeer> CreatePanelPeer(TPanel& Panel) override;
  std::unique_ptr<TButtonPeer> CreateButtonPeer(TButton& Button) override;
  std::unique_ptr<TCheckBoxPeer> CreateCheckBoxPeer(TCheckBox& CheckBox) override;
  std::unique_ptr<TWebBrowserPeer> CreateWebBrowserPeer(TWebBrowser& Browser) override;
  std::unique_ptr<TTimerPeer> CreateTimerPeer(TTimer& Timer) override;

  TApplication& Application() const { return FApplication; }
  HINSTANCE Instance() const { return FInstance; }
  // The hidden window that holds controls without a parent.
  HWND ParkingWindow() const { return FParkingWindow.get(); }
  // The program's icon in the sizes of a title bar (small) and of task switching (big).
  HICON BigIcon() const { return FBigIcon.get(); }
  HICON SmallIcon() const { return FSmallIcon.get(); }

  // Timers: system timers of the backend's message-only window, whose ticks (WM_TIMER) call
  // what was started under their identifier, if anything. Starting a running timer again
  // starts its interval anew; false when the system has no timer to give.
  UINT_PTR NewTimerId() { return FNextTimerId++; }
  bool StartTimer(UINT_PTR Id, unsigned Interval, std::function<void()> Tick) {
    if (::SetTimer(FTimerWindow.get(), Id, Interval, nullptr) == 0) return false;
    FTimers[Id] = std::move(Tick);
    FPump.TimerStarted(Id, Interval);
    return true;
  }
  // A tick already on its way finds the timer gone.
  void StopTimer(UINT_PTR Id) {
    ::KillTimer(FTimerWindow.get(), Id);
    FTimers.erase(Id);
    FPump.TimerStopped(Id);
  }
  // For a message this thread posts: the next ProcessMessages looks for it.
  void MessagePosted() { FPump.Posted(); }

 private:
  LRESULT HandleMessage(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam) override;
  void Dispatch(MSG& Message);
  void Quit(WPARAM Code);
  HWND MessageBoxOwner() const;

  TApplication& FApplication;
  HINSTANCE FInstance;
  bool FComInitialized = false;
  TWindowPtr FParkingWindow;
  TWindowPtr FTimerWindow;
  TIconPtr FBigIcon;
  TIconPtr FSmallIcon;
  std::unordered_map<UINT_PTR, std::function<void()>> FTimers;
  UINT_PTR FNextTimerId = 1;
  TMessagePump FPump;
};

// The factories of each kind of peer (win32_form.cpp, win32_controls.cpp, win32_picture.cpp,
// win32_timer.cpp).
std::unique_ptr<TFormPeer> NewFormPeer(TWin32Backend& Backend, TForm& Form);
std::unique_ptr<TLabelPeer> NewLabelPeer(TWin32Backend& Backend);
std::unique_ptr<TImagePeer> NewImagePeer(TWin32Backend& Backend);
std::unique_ptr<TProgressBarPeer> NewProgressBarPeer(TWin32Backend& Backend);
std::unique_ptr<TPanelPeer> NewPanelPeer(TWin32Backend& Backend, TPanel& Panel);
std::unique_ptr<TButtonPeer> NewButtonPeer(TWin32Backend& Backend, TButton& Button);
std::unique_ptr<TCheckBoxPeer> NewCheckBoxPeer(TWin32Backend& Backend, TCheckBox& CheckBox);
std::unique_ptr<TWebBrowserPeer> NewWebBrowserPeer(TWin32Backend& Backend, TWebBrowser& Browser);
std::unique_ptr<TTimerPeer> NewTimerPeer(TWin32Backend& Backend, TTimer& Timer);

// The form window a form's peer shows; for a message box's owner.
HWND FormWindow(const TForm& Form);

}  // namespace ui::win32

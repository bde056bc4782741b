// The Win32 backend: the application side (start-up, message loop, message box, icon).

#include <windows.h>
#include <objbase.h>
#include <commctrl.h>

#include <algorithm>
#include <array>
#include <string_view>
#include <stdexcept>

#include "platform/ui/win32/win32_peers.h"

namespace ui::win32 {

namespace {

// Bounded, so that a window that never stops asking to be painted cannot keep a transfer
// in ProcessMessages.
constexpr int MostPendingMessages = 1000;

void RegisterWindowClass(HINSTANCE Instance, const wchar_t* Name, HBRUSH Ground) {
  WNDCLASSEXW Class{};
  Class.cbSize = sizeof Class;
  Class.style = CS_DBLCLKS;
  Class.lpfnWndProc = WindowProcedure;
  Class.hInstance = Instance;
  Class.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  Class.hbrBackground = Ground;
  Class.lpszClassName = Name;
  if (::RegisterClassExW(&Class) == 0 && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    throw std::runtime_error("cannot register a window class");
  }
}

// The PNG picture whose size is nearest above Wanted (else the largest), as an icon of that
// size; null when none decodes.
TIconPtr IconOfSize(const std::vector<std::span<const std::uint8_t>>& Pngs, int Wanted) {
  const std::span<const std::uint8_t>* Best = nullptr;
  TSize BestSize;
  for (const auto& Png : Pngs) {
    TSize Size;
    if (!ReadPngSize(Png, Size)) continue;
    const bool Fits = Size.Width >= Wanted;
    const bool BestFits = Best != nullptr && BestSize.Width >= Wanted;
    if (Best == nullptr || (Fits && (!BestFits || Size.Width < BestSize.Width)) ||
        (!Fits && !BestFits && Size.Width > BestSize.Width)) {
      Best = &Png;
      BestSize = Size;
    }
  }
  if (Best == nullptr) return nullptr;
  // Icon resources may hold PNG data, which this call takes as it is.
  return TIconPtr(::CreateIconFromResourceEx(const_cast<BYTE*>(Best->data()), static_cast<DWORD>(Best->size()), TRUE,
                                             0x00030000, Wanted, Wanted, LR_DEFAULTCOLOR));
}

}  // namespace

TWin32Backend::TWin32Backend(TApplication& Owner) : FApplication(Owner), FInstance(::GetModuleHandleW(nullptr)) {
  // The user-interface thread is a single-threaded apartment (pictures are decoded by COM
  // objects, the shell's calls want one). OLE itself, which only the web browser control
  // needs and which costs start-up time and memory, comes with the first browser.
  const HRESULT Com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (FAILED(Com)) throw std::runtime_error("cannot set up COM for the user-interface thread");
  FComInitialized = true;
  try {
    INITCOMMONCONTROLSEX Controls{sizeof Controls, ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
    ::InitCommonControlsEx(&Controls);
    const auto ButtonFace = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    RegisterWindowClass(FInstance, FormClass, ButtonFace);
    RegisterWindowClass(FInstance, PanelClass, ButtonFace);
    RegisterWindowClass(FInstance, PictureClass, nullptr);
    RegisterWindowClass(FInstance, UtilityClass, nullptr);
    auto* Procedure = static_cast<TWindowProcedure*>(this);
    FParkingWindow.reset(::CreateWindowExW(0, UtilityClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, FInstance,
                                           Procedure));
    FTimerWindow.reset(::CreateWindowExW(0, UtilityClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, FInstance,
                                         Procedure));
    if (FParkingWindow == nullptr || FTimerWindow == nullptr) throw std::runtime_error("cannot create a window");
  } catch (...) {
    FParkingWindow.reset();
    FTimerWindow.reset();
    ::CoUninitialize();
    throw;
  }
}

TWin32Backend::~TWin32Backend() {
  FTimerWindow.reset();
  FParkingWindow.reset();
  // A quit posted by Terminate stays in the thread's queue: a later application object on
  // this thread must not find its loops ended before they start.
  MSG Message;
  while (::PeekMessageW(&Message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
  }
  for (const wchar_t* Name : {FormClass, PanelClass, PictureClass, UtilityClass}) ::UnregisterClassW(Name, FInstance);
  if (FComInitialized) ::CoUninitialize();
}

LRESULT TWin32Backend::HandleMessage(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam) {
  if (Message == WM_TIMER && Window == FTimerWindow.get()) {
    // A tick of a timer that has gone meanwhile finds nothing.
    if (auto Found = FTimers.find(WParam); Found != FTimers.end()) {
      FPump.TimerTicked(WParam);
      // A copy: the tick may stop its timer, or start others.
      const std::function<void()> Tick = Found->second;
      Tick();
    }
    return 0;
  }
  return ::DefWindowProcW(Window, Message, WParam, LParam);
}

// Windows names a program by its windows' captions: with the main form on the task bar, the
// task bar shows the main form's.
void TWin32Backend::SetTitle(const std::u16string&) {}

void TWin32Backend::SetIcon(const std::vector<std::span<const std::uint8_t>>& Pngs) {
  TIconPtr Big = IconOfSize(Pngs, ::GetSystemMetrics(SM_CXICON));
  TIconPtr Small = IconOfSize(Pngs, ::GetSystemMetrics(SM_CXSMICON));
  // Every form created from now on takes them; those already there take them now.
  ::EnumThreadWindows(
      ::GetCurrentThreadId(),
      [](HWND Window, LPARAM Data) -> BOOL {
        const auto* Icons = reinterpret_cast<const HICON*>(Data);
        wchar_t Class[32] = {};
        ::GetClassNameW(Window, Class, 32);
        if (std::wstring_view(Class) == FormClass) {
          ::SendMessageW(Window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(Icons[0]));
          ::SendMessageW(Window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(Icons[1]));
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(std::array<HICON, 2>{Big.get(), Small.get()}.data()));
  FBigIcon = std::move(Big);
  FSmallIcon = std::move(Small);
}

void TWin32Backend::Dispatch(MSG& Message) {
  if (HandleFormKeys(Message)) return;
  ::TranslateMessage(&Message);
  ::DispatchMessageW(&Message);
}

void TWin32Backend::Quit(WPARAM Code) {
  // The quit stays posted, so that every loop around this one ends as well, the system's
  // modal loops included; a quit from outside ends the application as Terminate does.
  if (!FApplication.Terminated()) {
    FApplication.Terminate();
  } else {
    // Posted again for the loops around this one, not for the next pump: a transfer that
    // goes on after the end was asked for keeps its pump cheap.
    ::PostQuitMessage(static_cast<int>(Code));
  }
}

// Cheap when no look is due (message_pump.h): a transfer pumps after every small read.
void TWin32Backend::ProcessMessages() {
  if (!FPump.LookDue()) return;
  FPump.Looking();
  MSG Message;
  for (int I = 0; I < MostPendingMessages && ::PeekMessageW(&Message, nullptr, 0, 0, PM_REMOVE); ++I) {
    if (Message.message == WM_QUIT) {
      Quit(Message.wParam);
      return;
    }
    Dispatch(Message);
  }
}

bool TWin32Backend::HandleMessage() {
  MSG Message;
  const BOOL Got = ::GetMessageW(&Message, nullptr, 0, 0);
  if (Got == 0) {
    Quit(Message.wParam);
  } else if (Got > 0) {
    Dispatch(Message);
  }
  return true;
}

void TWin32Backend::Terminate() {
  ::PostQuitMessage(0);
  FPump.Posted();
}

HWND TWin32Backend::MessageBoxOwner() const {
  const HWND Active = ::GetActiveWindow();
  if (Active != nullptr && ::IsWindowVisible(Active) && dynamic_cast<TFormPeer*>(PeerOf(Active)) != nullptr) {
    return Active;
  }
  const TForm* Main = FApplication.MainForm();
  return Main != nullptr && Main->Visible() ? FormWindow(*Main) : nullptr;
}

int TWin32Backend::ShowMessageBox(const std::u16string& Text, const std::u16string& Caption, unsigned Flags) {
  const int Escape = MessageBoxEscapeResult(Flags);
  if (FApplication.Terminated()) return Escape;
  // The box's own loop ends on the quit that Terminate posts, and posts it again.
  switch (::MessageBoxW(MessageBoxOwner(), Wide(Text).c_str(), Wide(Caption).c_str(), Flags)) {
    case IDOK:
      return IdOk;
    case IDCANCEL:
      return IdCancel;
    default:
      return Escape;
  }
}

int TWin32Backend::ScreenPixelsPerInch() {
  const TScreenDC Screen;
  const int PixelsPerInch = ::GetDeviceCaps(Screen.Get(), LOGPIXELSY);
  return PixelsPerInch > 0 ? PixelsPerInch : 96;
}

std::unique_ptr<TFormPeer> TWin32Backend::CreateFormPeer(TForm& Form) { return NewFormPeer(*this, Form); }
std::unique_ptr<TLabelPeer> TWin32Backend::CreateLabelPeer(TLabel&) { return NewLabelPeer(*this); }
std::unique_ptr<TImagePeer> TWin32Backend::CreateImagePeer(TImage&) { return NewImagePeer(*this); }
std::unique_ptr<TProgressBarPeer> TWin32Backend::CreateProgressBarPeer(TProgressBar&) {
  return NewProgressBarPeer(*this);
}
std::unique_ptr<TPanelPeer> TWin32Backend::CreatePanelPeer(TPanel& Panel) { return NewPanelPeer(*this, Panel); }
std::unique_ptr<TButtonPeer> TWin32Backend::CreateButtonPeer(TButton& Button) { return NewButtonPeer(*this, Button); }
std::unique_ptr<TCheckBoxPeer> TWin32Backend::CreateCheckBoxPeer(TCheckBox& CheckBox) {
  return NewCheckBoxPeer(*this, CheckBox);
}
std::unique_ptr<TWebBrowserPeer> TWin32Backend::CreateWebBrowserPeer(TWebBrowser& Browser) {
  return NewWebBrowserPeer(*this, Browser);
}
std::unique_ptr<TTimerPeer> TWin32Backend::CreateTimerPeer(TTimer& Timer) { return NewTimerPeer(*this, Timer); }

// Windows of our classes: the object they stand for comes with their creation and handles
// their messages; GWLP_USERDATA keeps it.
LRESULT CALLBACK WindowProcedure(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam) {
  if (Message == WM_NCCREATE) {
    auto* Create = reinterpret_cast<CREATESTRUCTW*>(LParam);
    ::SetWindowLongPtrW(Window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(Create->lpCreateParams));
  }
  auto* Self = reinterpret_cast<TWindowProcedure*>(::GetWindowLongPtrW(Window, GWLP_USERDATA));
  if (Self == nullptr) return ::DefWindowProcW(Window, Message, WParam, LParam);
  if (Message == WM_NCDESTROY) ::SetWindowLongPtrW(Window, GWLP_USERDATA, 0);
  return Self->HandleMessage(Window, Message, WParam, LParam);
}

}  // namespace ui::win32

namespace ui {

std::unique_ptr<TApplicationBackend> CreateNativeBackend(TApplication& Owner) {
  return std::make_unique<win32::TWin32Backend>(Owner);
}

}  // namespace ui

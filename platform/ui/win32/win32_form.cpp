// A form in Win32: a top-level window of our own class whose client area is the form's,
// with the dialog keys of a dialog box.

#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/ui/win32/win32_peers.h"

namespace ui::win32 {

namespace {

// Posted to a form when its activation changed; handled once the burst of messages that
// changed it has been.
constexpr UINT WM_DELIVER_ACTIVATION = WM_APP + 1;

DWORD FormStyle(TFormBorderStyle Style, TBorderIcons Icons) {
  DWORD Result = WS_CLIPCHILDREN;
  switch (Style) {
    case bsNone:
      Result |= WS_POPUP;
      break;
    case bsSingle:
    case bsToolWindow:
      Result |= WS_CAPTION;
      break;
    case bsDialog:
      Result |= WS_CAPTION | DS_MODALFRAME;
      break;
    case bsSizeable:
    case bsSizeToolWin:
      Result |= WS_CAPTION | WS_THICKFRAME;
      break;
  }
  // Without the system menu the title bar has no button at all, the close button included.
  if (Style != bsNone && Icons.Contains(biSystemMenu)) {
    Result |= WS_SYSMENU;
    if (Style != bsDialog && Style != bsToolWindow && Style != bsSizeToolWin) {
      if (Icons.Contains(biMinimize)) Result |= WS_MINIMIZEBOX;
      if (Icons.Contains(biMaximize)) Result |= WS_MAXIMIZEBOX;
    }
  }
  return Result;
}

DWORD FormExStyle(TFormBorderStyle Style) {
  switch (Style) {
    case bsDialog:
      return WS_EX_DLGMODALFRAME;
    case bsToolWindow:
    case bsSizeToolWin:
      return WS_EX_TOOLWINDOW;
    default:
      return 0;
  }
}

bool IsPushButton(HWND Window) {
  wchar_t Class[16] = {};
  ::GetClassNameW(Window, Class, 16);
  if (::lstrcmpiW(Class, L"Button") != 0) return false;
  const LONG_PTR Type = ::GetWindowLongPtrW(Window, GWL_STYLE) & BS_TYPEMASK;
  return Type == BS_PUSHBUTTON || Type == BS_DEFPUSHBUTTON;
}

class TWin32Form final : public TFormPeer, public TWin32Peer, private TWindowProcedure {
 public:
  TWin32Form(TWin32Backend& Backend, TForm& Form) : FBackend(Backend), FForm(Form) {
    FStyle = FormStyle(bsSizeable, {biSystemMenu, biMinimize, biMaximize});
    const HWND Window = ::CreateWindowExW(FExStyle, FormClass, L"", FStyle, CW_USEDEFAULT, CW_USEDEFAULT, 0, 0,
                                          nullptr, nullptr, Backend.Instance(), nullptr);
    if (Window == nullptr) throw std::runtime_error("cannot create a form window");
    // Only now: the sizes of the window's creation are none of the form's business.
    BindProcedure(Window, this);
    Attach(Window);
    ::SendMessageW(FWindow, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(Backend.BigIcon()));
    ::SendMessageW(FWindow, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(Backend.SmallIcon()));
  }

  ~TWin32Form() override {
    EnableOthers();
    // The form is going: nothing the window says on its way out reaches it.
    ::SetWindowLongPtrW(FWindow, GWLP_USERDATA, 0);
    Detach();
    ::DestroyWindow(FWindow);
  }

  HWND ContainerWindow() const override { return FWindow; }

  void SetBounds(const TRect& Bounds) override {
    FBounds = Bounds;
    if (FPlaced) ApplyFrame(FPosition == poDesigned ? std::optional(POINT{Bounds.Left, Bounds.Top}) : std::nullopt);
  }

  void SetTabList(const std::vector<TControl*>& Controls) override { SetFocusOrder(Controls); }

  void SetCaption(const std::u16string& Caption) override { ::SetWindowTextW(FWindow, Wide(Caption).c_str()); }

  void SetBorder(TFormBorderStyle Style, TBorderIcons Icons) override {
    FStyle = FormStyle(Style, Icons);
    FExStyle = FormExStyle(Style);
    FFrameStale = true;
    // The client area keeps its size; the frame grows or shrinks around it.
    if (FPlaced) ApplyFrame();
  }

  void SetPosition(TPosition Position) override { FPosition = Position; }

  void SetFont(const std::u16string& Name, int Height) override {
    LOGFONTW Font{};
    Font.lfHeight = Height;
    Font.lfWeight = FW_NORMAL;
    Font.lfCharSet = DEFAULT_CHARSET;
    Font.lfQuality = DEFAULT_QUALITY;
    const std::wstring Face = Wide(Name);
    Face.copy(Font.lfFaceName, LF_FACESIZE - 1);
    TFontPtr New(::CreateFontIndirectW(&Font));
    if (New == nullptr) return;
    // Every control on the form shows it; the old font goes once none does.
    ::EnumChildWindows(
        FWindow,
        [](HWND Child, LPARAM Data) -> BOOL {
          ::SendMessageW(Child, WM_SETFONT, static_cast<WPARAM>(Data), TRUE);
          return TRUE;
        },
        reinterpret_cast<LPARAM>(New.get()));
    FFont = std::move(New);
    ::InvalidateRect(FWindow, nullptr, TRUE);
  }

  HFONT Font() const { return FFont.get(); }

  void Show() override {
    PrepareToShow(false);
    ::ShowWindow(FWindow, SW_SHOWNORMAL);
    // A program started from a download list may not get the foreground, and it must not
    // wait for a click: the main window's first activation comes when it is first shown,
    // active or not. Later ones follow the activation.
    if (!std::exchange(FShownBefore, true) && Application().MainForm() == &FForm) {
      FFirstShowPending = true;
      QueueActivation();
    }
  }

  void Hide() override { ::ShowWindow(FWindow, SW_HIDE); }

  void ShowModal() override {
    PrepareToShow(true);
    // The other windows of the program wait while this one is up.
    ::EnumThreadWindows(
        ::GetCurrentThreadId(),
        [](HWND Window, LPARAM Data) -> BOOL {
          auto* Self = reinterpret_cast<TWin32Form*>(Data);
          if (Window != Self->FWindow && ::IsWindowVisible(Window) && ::IsWindowEnabled(Window)) {
            ::EnableWindow(Window, FALSE);
            Self->FDisabled.push_back(Window);
          }
          return TRUE;
        },
        reinterpret_cast<LPARAM>(this));
    ::ShowWindow(FWindow, SW_SHOWNORMAL);
    ::SetForegroundWindow(FWindow);
  }

  void EndModal() override {
    // Enabled first, so that the activation goes back to the owner as this window hides.
    EnableOthers();
    ::ShowWindow(FWindow, SW_HIDE);
  }

  std::uintptr_t Handle() const override { return reinterpret_cast<std::uintptr_t>(FWindow); }

  // Enter clicks the default button (a focused push button takes it itself), Escape the
  // cancel button; Tab and the mnemonics move the focus as in a dialog box.
  bool HandleKeys(MSG& Message) {
    if (Message.message == WM_KEYDOWN && (Message.wParam == VK_ESCAPE || Message.wParam == VK_RETURN)) {
      const HWND Focus = ::GetFocus();
      const bool ToButton = Message.wParam == VK_RETURN && Focus != nullptr && IsPushButton(Focus);
      if (!ToButton &&
          FForm.HandleDialogKey(Message.wParam == VK_ESCAPE ? TDialogKey::Escape : TDialogKey::Return)) {
        return true;
      }
    }
    return ::IsDialogMessageW(FWindow, &Message) != FALSE;
  }

 private:
  LRESULT HandleMessage(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam) override {
    LRESULT Result = 0;
    if (HandleContainerMessage(Message, WParam, LParam, Result)) return Result;
    switch (Message) {
      case WM_ACTIVATE:
        if (LOWORD(WParam) == WA_INACTIVE) {
          RememberFocus();
        } else if (!HIWORD(WParam)) {
          RestoreFocus();
        }
        QueueActivation();
        return 0;
      case WM_DELIVER_ACTIVATION: {
        FActivationQueued = false;
        const bool FirstShow = std::exchange(FFirstShowPending, false);
        FForm.NotifyActivated(FirstShow || ::GetActiveWindow() == FWindow);
        return 0;
      }
      case WM_CLOSE:
        // The form decides whether it hides.
        FForm.NotifyCloseRequest();
        return 0;
      case WM_SIZE:
        if (WParam != SIZE_MINIMIZED) {
          const int Width = LOWORD(LParam);
          const int Height = HIWORD(LParam);
          if (Width != FForm.Width() || Height != FForm.Height()) FForm.NotifyClientResized(Width, Height);
        }
        return 0;
      default:
        return ::DefWindowProcW(Window, Message, WParam, LParam);
    }
  }

  // Activation can go away and come back within one burst of messages: the form hears the
  // outcome once.
  void QueueActivation() {
    if (FActivationQueued) return;
    FActivationQueued = ::PostMessageW(FWindow, WM_DELIVER_ACTIVATION, 0, 0) != FALSE;
    FBackend.MessagePosted();
  }

  void RememberFocus() {
    const HWND Focus = ::GetFocus();
    FFocus = Focus != nullptr && ::IsChild(FWindow, Focus) ? Focus : nullptr;
  }

  // The control that had the focus gets it back; the first in focus order otherwise.
  void RestoreFocus() {
    HWND Focus = FFocus != nullptr && ::IsWindow(FFocus) && ::IsChild(FWindow, FFocus) ? FFocus : nullptr;
    if (Focus == nullptr) Focus = ::GetNextDlgTabItem(FWindow, nullptr, FALSE);
    ::SetFocus(Focus != nullptr ? Focus : FWindow);
  }

  // The window takes the form's border and client size, and Place as its top-left corner, in
  // one change: each change of a frame re-frames and re-lays the window, and under Wine every
  // message of it is a round trip to the window server.
  void ApplyFrame(std::optional<POINT> Place = std::nullopt) {
    UINT Flags = SWP_NOZORDER | SWP_NOACTIVATE | (Place ? 0 : SWP_NOMOVE);
    if (std::exchange(FFrameStale, false)) {
      const LONG_PTR Visible = ::GetWindowLongPtrW(FWindow, GWL_STYLE) & WS_VISIBLE;
      ::SetWindowLongPtrW(FWindow, GWL_STYLE, static_cast<LONG_PTR>(FStyle) | Visible);
      ::SetWindowLongPtrW(FWindow, GWL_EXSTYLE, static_cast<LONG_PTR>(FExStyle));
      Flags |= SWP_FRAMECHANGED;
    }
    const SIZE Size = FrameSize();
    ::SetWindowPos(FWindow, nullptr, Place ? Place->x : 0, Place ? Place->y : 0, Size.cx, Size.cy, Flags);
  }

  SIZE FrameSize() const {
    RECT Frame{0, 0, FBounds.Width(), FBounds.Height()};
    ::AdjustWindowRectEx(&Frame, FStyle, FALSE, FExStyle);
    return {Frame.right - Frame.left, Frame.bottom - Frame.top};
  }

  void EnableOthers() {
    for (HWND Window : std::exchange(FDisabled, {})) {
      if (::IsWindow(Window)) ::EnableWindow(Window, TRUE);
    }
  }

  void PrepareToShow(bool Modal) {
    TApplication& App = FBackend.Application();
    TForm* MainForm = App.MainForm();
    // With MainFormOnTaskBar the main form has the task-bar entry and the others belong to
    // it (an owned window has none); a modal form belongs to the main form in any case.
    HWND Owner = nullptr;
    if (MainForm != nullptr && MainForm != &FForm && (Modal || App.MainFormOnTaskBar())) Owner = FormWindow(*MainForm);
    ::SetWindowLongPtrW(FWindow, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(Owner));

    std::optional<POINT> Place;
    RECT Area{};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &Area, 0);
    switch (FPosition) {
      case poDesigned:
        Place = POINT{FBounds.Left, FBounds.Top};
        break;
      case poMainFormCenter:
      case poOwnerFormCenter:
        if (Owner != nullptr) ::GetWindowRect(Owner, &Area);
        [[fallthrough]];
      case poScreenCenter:
      case poDesktopCenter: {
        const SIZE Size = FrameSize();
        Place = POINT{Area.left + (Area.right - Area.left - Size.cx) / 2,
                      Area.top + (Area.bottom - Area.top - Size.cy) / 2};
        break;
      }
      default:
        break;
    }
    // A form being defined sets its border and size several times; the window takes the
    // outcome once, before it is first shown, with its place.
    if (!std::exchange(FPlaced, true) || Place) ApplyFrame(Place);
  }

  TWin32Backend& FBackend;
  TForm& FForm;
  DWORD FStyle = 0;
  DWORD FExStyle = 0;
  TRect FBounds;
  TPosition FPosition = poDefaultPosOnly;
  // The window has its frame and size: set once it is first about to show.
  bool FPlaced = false;
  bool FFrameStale = false;
  TFontPtr FFont;
  HWND FFocus = nullptr;
  std::vector<HWND> FDisabled;
  bool FShownBefore = false;
  bool FFirstShowPending = false;
  bool FActivationQueued = false;
};

TWin32Form* FormPeerOf(HWND Window) { return dynamic_cast<TWin32Form*>(PeerOf(Window)); }

}  // namespace

std::unique_ptr<TFormPeer> NewFormPeer(TWin32Backend& Backend, TForm& Form) {
  return std::make_unique<TWin32Form>(Backend, Form);
}

HWND FormWindow(const TForm& Form) { return dynamic_cast<const TWin32Peer&>(Form.Peer()).Window(); }

HFONT FormFont(HWND Window) {
  const TWin32Form* Form = Window != nullptr ? FormPeerOf(::GetAncestor(Window, GA_ROOT)) : nullptr;
  return Form != nullptr ? Form->Font() : nullptr;
}

bool HandleFormKeys(MSG& Message) {
  if (Message.hwnd == nullptr) return false;
  TWin32Form* Form = FormPeerOf(::GetAncestor(Message.hwnd, GA_ROOT));
  return Form != nullptr && Form->HandleKeys(Message);
}

}  // namespace ui::win32

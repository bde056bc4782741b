// The controls in Win32: each one child window placed by the framework in its parent's
// window; the standard controls of the system where there is one.

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <utility>

#include "platform/ui/win32/win32_peers.h"
#include "platform/ui/win32/win32_probe.h"

namespace ui::win32 {

namespace {

constexpr wchar_t PeerProperty[] = L"UpdaterPeer";
// Control identifiers start above those of the dialog commands (IDOK, IDCANCEL ...).
int NextControlId = 100;

}  // namespace

void TWin32Peer::Attach(HWND Window) {
  FWindow = Window;
  ::SetPropW(FWindow, PeerProperty, this);
}

void TWin32Peer::Detach() {
  if (PeerOf(FWindow) == this) ::RemovePropW(FWindow, PeerProperty);
}

TWin32Peer* PeerOf(HWND Window) {
  return Window != nullptr ? static_cast<TWin32Peer*>(::GetPropW(Window, PeerProperty)) : nullptr;
}

void BindProcedure(HWND Window, TWindowProcedure* Procedure) {
  ::SetWindowLongPtrW(Window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(Procedure));
}

template <class TBase>
TChildPeer<TBase>::TChildPeer(TWin32Backend& Backend, const wchar_t* ClassName, DWORD Style, DWORD ExStyle)
    : FBackend(Backend) {
  const HWND Window = ::CreateWindowExW(ExStyle, ClassName, L"", WS_CHILD | WS_CLIPSIBLINGS | Style, 0, 0, 0, 0,
                                        Backend.ParkingWindow(), reinterpret_cast<HMENU>(INT_PTR{NextControlId++}),
                                        Backend.Instance(), nullptr);
  if (Window == nullptr) throw std::runtime_error("cannot create a control window");
  Attach(Window);
}

template <class TBase>
TChildPeer<TBase>::~TChildPeer() {
  // Gone already when its parent window went first.
  if (PeerOf(FWindow) != this) return;
  BindProcedure(FWindow, nullptr);
  Detach();
  ::DestroyWindow(FWindow);
}

template <class TBase>
void TChildPeer<TBase>::SetParent(TControlPeer* Parent) {
  HWND Container = nullptr;
  if (auto* Peer = dynamic_cast<TWin32Peer*>(Parent)) Container = Peer->ContainerWindow();
  FParked = Container == nullptr;
  ::SetParent(FWindow, FParked ? FBackend.ParkingWindow() : Container);
  // Last in the focus order, as the control is last in its parent's; shown in the same step
  // when it is to be seen (a move shows a shown window anew, a round trip to the window
  // server for every message of it under Wine).
  ::SetWindowPos(FWindow, HWND_BOTTOM, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | (FVisible && !FParked ? SWP_SHOWWINDOW : 0));
}

template <class TBase>
void TChildPeer<TBase>::SetBounds(const TRect& Bounds) {
  ::MoveWindow(FWindow, Bounds.Left, Bounds.Top, Bounds.Width(), Bounds.Height(), TRUE);
}

template <class TBase>
void TChildPeer<TBase>::SetVisible(bool Visible) {
  FVisible = Visible;
  // Nothing in the parking window is seen: a parked control shows when it gets a parent.
  if (!FParked || !Visible) ::ShowWindow(FWindow, Visible ? SW_SHOWNA : SW_HIDE);
}

template <class TBase>
void TChildPeer<TBase>::SetFont(const std::u16string&, int) {
  if (HFONT Font = FormFont(FWindow)) ::SendMessageW(FWindow, WM_SETFONT, reinterpret_cast<WPARAM>(Font), TRUE);
}

void SetFocusOrder(const std::vector<TControl*>& Controls) {
  HWND Previous = HWND_TOP;
  for (TControl* Control : Controls) {
    if (!Control->HasPeer()) continue;
    const auto* Peer = dynamic_cast<const TWin32Peer*>(&Control->Peer());
    if (Peer == nullptr) continue;
    ::SetWindowPos(Peer->Window(), Previous, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    Previous = Peer->Window();
  }
}

bool HandleContainerMessage(UINT Message, WPARAM WParam, LPARAM LParam, LRESULT& Result) {
  switch (Message) {
    case WM_COMMAND:
      // From a control, wherever it sits: the dialog keys send a focused button's click to
      // the form itself.
      if (TWin32Peer* Peer = PeerOf(reinterpret_cast<HWND>(LParam))) {
        Peer->Command(HIWORD(WParam));
        Result = 0;
        return true;
      }
      return false;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
      const auto DC = reinterpret_cast<HDC>(WParam);
      ::SetBkColor(DC, ::GetSysColor(COLOR_BTNFACE));
      ::SetTextColor(DC, ::GetSysColor(COLOR_WINDOWTEXT));
      Result = reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE));
      return true;
    }
    case WM_SETCURSOR: {
      // A control asks its parents first; the one under the pointer names itself.
      const TWin32Peer* Peer = PeerOf(reinterpret_cast<HWND>(WParam));
      if (Peer == nullptr || Peer->Cursor() != crHandPoint || LOWORD(LParam) != HTCLIENT) return false;
      ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
      Result = TRUE;
      return true;
    }
    default:
      return false;
  }
}

namespace {

// Label

class TWin32Label final : public TChildPeer<TLabelPeer> {
 public:
  explicit TWin32Label(TWin32Backend& Backend)
      : TChildPeer(Backend, L"Static", SS_LEFTNOWORDWRAP | SS_NOPREFIX) {}
  void SetCaption(const std::u16string& Caption) override { ::SetWindowTextW(FWindow, Wide(Caption).c_str()); }
  // In the font the label shows, as the label draws it.
  TSize MeasureText(const std::u16string& Text) override {
    auto Font = reinterpret_cast<HFONT>(::SendMessageW(FWindow, WM_GETFONT, 0, 0));
    const TScreenDC Screen(Font != nullptr ? Font : static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT)));
    const std::wstring Wanted = Wide(Text);
    RECT Bounds{};
    ::DrawTextW(Screen.Get(), Wanted.c_str(), static_cast<int>(Wanted.size()), &Bounds,
                DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS | DT_LEFT);
    return {Bounds.right - Bounds.left, Bounds.bottom - Bounds.top};
  }
};

// Progress bar

class TWin32ProgressBar final : public TChildPeer<TProgressBarPeer>, public TProgressBarProbe {
 public:
  explicit TWin32ProgressBar(TWin32Backend& Backend)
      : TChildPeer(Backend, PROGRESS_CLASSW, 0), FTimerId(Backend.NewTimerId()) {}
  ~TWin32ProgressBar() override { StopWaiting(); }

  // The bar counts pixels: its range is the width, its position the filled part. Its window
  // takes at most one new position a frame, the latest: the control repaints at every new
  // position (under Wine a round trip to the X server, 1-1.5 ms), and a fast download gains a
  // pixel far more often than a screen shows a frame.
  void SetProgress(int Filled, int Width) override {
    FWantedRange = std::max(Width, 1);
    FWantedPosition = std::clamp(Filled, 0, FWantedRange);
    if (FWaiting) return;
    const auto Since = std::chrono::steady_clock::now() - FShownAt;
    if (Since >= Frame) {
      ShowWanted();
      return;
    }
    const auto Interval = static_cast<unsigned>(std::chrono::ceil<std::chrono::milliseconds>(Frame - Since).count());
    FWaiting = FBackend.StartTimer(FTimerId, Interval, [this] {
      StopWaiting();
      ShowWanted();
    });
    if (!FWaiting) ShowWanted();
  }
  std::size_t NativeUpdates() const override { return FUpdates; }

 private:
  static constexpr std::chrono::milliseconds Frame{16};

  void ShowWanted() {
    if (FWantedRange != FRange) {
      FRange = FWantedRange;
      ::SendMessageW(FWindow, PBM_SETRANGE32, 0, FRange);
    }
    ::SendMessageW(FWindow, PBM_SETPOS, static_cast<WPARAM>(FWantedPosition), 0);
    FShownAt = std::chrono::steady_clock::now();
    ++FUpdates;
  }

  void StopWaiting() {
    if (std::exchange(FWaiting, false)) FBackend.StopTimer(FTimerId);
  }

  const UINT_PTR FTimerId;
  int FRange = 100;
  int FWantedRange = 100;
  int FWantedPosition = 0;
  bool FWaiting = false;
  std::chrono::steady_clock::time_point FShownAt;
  std::size_t FUpdates = 0;
};

// Panel

// One ring of a bevel or frame: the top and left edges in one colour, the bottom and right in
// another.
void DrawRing(HDC DC, const RECT& Ring, COLORREF TopLeft, COLORREF BottomRight) {
  const auto Fill = [DC](LONG Left, LONG Top, LONG Right, LONG Bottom, COLORREF Colour) {
    ::SetDCBrushColor(DC, Colour);
    const RECT Edge{Left, Top, Right, Bottom};
    ::FillRect(DC, &Edge, static_cast<HBRUSH>(::GetStockObject(DC_BRUSH)));
  };
  Fill(Ring.left, Ring.top, Ring.right - 1, Ring.top + 1, TopLeft);
  Fill(Ring.left, Ring.top, Ring.left + 1, Ring.bottom - 1, TopLeft);
  Fill(Ring.right - 1, Ring.top, Ring.right, Ring.bottom, BottomRight);
  Fill(Ring.left, Ring.bottom - 1, Ring.right, Ring.bottom, BottomRight);
}

class TWin32Panel final : public TChildPeer<TPanelPeer>, private TWindowProcedure {
 public:
  TWin32Panel(TWin32Backend& Backend, TPanel& Panel)
      : TChildPeer(Backend, PanelClass, WS_CLIPCHILDREN, WS_EX_CONTROLPARENT), FPanel(Panel) {
    BindProcedure(FWindow, this);
  }
  HWND ContainerWindow() const override { return FWindow; }
  void SetTabList(const std::vector<TControl*>& Controls) override { SetFocusOrder(Controls); }
  void FrameChanged() override { ::InvalidateRect(FWindow, nullptr, TRUE); }

 private:
  LRESULT HandleMessage(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam) override {
    LRESULT Result = 0;
    if (HandleContainerMessage(Message, WParam, LParam, Result)) return Result;
    if (Message == WM_PAINT) {
      PAINTSTRUCT Paint;
      const HDC DC = ::BeginPaint(Window, &Paint);
      Draw(DC);
      ::EndPaint(Window, &Paint);
      return 0;
    }
    if (Message == WM_SIZE) ::InvalidateRect(Window, nullptr, TRUE);  // the frame moved
    return ::DefWindowProcW(Window, Message, WParam, LParam);
  }

  // The frame, the bevels and the caption, under the children.
  void Draw(HDC DC) const {
    RECT Ring{};
    ::GetClientRect(FWindow, &Ring);
    if (FPanel.BorderStyle() == bsSingle) {
      DrawRing(DC, Ring, ::GetSysColor(COLOR_WINDOWFRAME), ::GetSysColor(COLOR_WINDOWFRAME));
      ::InflateRect(&Ring, -1, -1);
    }
    for (TBevelCut Cut : {FPanel.BevelOuter(), FPanel.BevelInner()}) {
      if (Cut == bvNone) continue;
      const COLORREF Shadow = ::GetSysColor(COLOR_BTNSHADOW);
      const COLORREF Light = ::GetSysColor(COLOR_BTNHIGHLIGHT);
      for (int Width = 0; Width < FPanel.BevelWidth(); ++Width) {
        if (Cut == bvLowered) DrawRing(DC, Ring, Shadow, Light);
        if (Cut == bvRaised) DrawRing(DC, Ring, Light, Shadow);
        ::InflateRect(&Ring, -1, -1);
      }
    }
    if (FPanel.Caption().empty()) return;
    const HFONT Font = FormFont(FWindow);
    const HGDIOBJ Old = ::SelectObject(DC, Font != nullptr ? Font : ::GetStockObject(DEFAULT_GUI_FONT));
    ::SetBkMode(DC, TRANSPARENT);
    ::SetTextColor(DC, ::GetSysColor(COLOR_WINDOWTEXT));
    const std::wstring Caption = Wide(FPanel.Caption());
    ::DrawTextW(DC, Caption.c_str(), static_cast<int>(Caption.size()), &Ring,
                DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    ::SelectObject(DC, Old);
  }

  TPanel& FPanel;
};

// Button

class TWin32Button final : public TChildPeer<TButtonPeer> {
 public:
  TWin32Button(TWin32Backend& Backend, TButton& Button)
      : TChildPeer(Backend, L"Button", BS_PUSHBUTTON | WS_TABSTOP), FButton(Button) {}
  // "&" marks the mnemonic here as in the framework.
  void SetCaption(const std::u16string& Caption) override { ::SetWindowTextW(FWindow, Wide(Caption).c_str()); }
  void SetDefault(bool Default) override {
    ::SendMessageW(FWindow, BM_SETSTYLE, Default ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
  }
  void Command(unsigned Code) override {
    if (Code == BN_CLICKED) FButton.Click();
  }

 private:
  TButton& FButton;
};

// Check box

class TWin32CheckBox final : public TChildPeer<TCheckBoxPeer> {
 public:
  TWin32CheckBox(TWin32Backend& Backend, TCheckBox& CheckBox)
      : TChildPeer(Backend, L"Button", BS_AUTOCHECKBOX | WS_TABSTOP), FCheckBox(CheckBox) {}
  void SetCaption(const std::u16string& Caption) override { ::SetWindowTextW(FWindow, Wide(Caption).c_str()); }
  void SetChecked(bool Checked) override {
    ::SendMessageW(FWindow, BM_SETCHECK, Checked ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  void Command(unsigned Code) override {
    if (Code == BN_CLICKED) FCheckBox.SetChecked(::SendMessageW(FWindow, BM_GETCHECK, 0, 0) == BST_CHECKED);
  }

 private:
  TCheckBox& FCheckBox;
};

}  // namespace

std::unique_ptr<TLabelPeer> NewLabelPeer(TWin32Backend& Backend) { return std::make_unique<TWin32Label>(Backend); }
std::unique_ptr<TProgressBarPeer> NewProgressBarPeer(TWin32Backend& Backend) {
  return std::make_unique<TWin32ProgressBar>(Backend);
}
std::unique_ptr<TPanelPeer> NewPanelPeer(TWin32Backend& Backend, TPanel& Panel) {
  return std::make_unique<TWin32Panel>(Backend, Panel);
}
std::unique_ptr<TButtonPeer> NewButtonPeer(TWin32Backend& Backend, TButton& Button) {
  return std::make_unique<TWin32Button>(Backend, Button);
}
std::unique_ptr<TCheckBoxPeer> NewCheckBoxPeer(TWin32Backend& Backend, TCheckBox& CheckBox) {
  return std::make_unique<TWin32CheckBox>(Backend, CheckBox);
}

// Probes

HWND ControlWindow(const TControl& Control) { return dynamic_cast<const TWin32Peer&>(Control.Peer()).Window(); }

std::size_t ProgressBarUpdates(const TProgressBar& Bar) {
  return dynamic_cast<const TProgressBarProbe&>(Bar.Peer()).NativeUpdates();
}

}  // namespace ui::win32

namespace ui::win32 {
// The picture's and the browser's peers live in files of their own.
template class TChildPeer<TImagePeer>;
template class TChildPeer<TWebBrowserPeer>;
}  // namespace ui::win32

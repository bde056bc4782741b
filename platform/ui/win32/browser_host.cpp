// The web-browser control in a child window, embedded with plain OLE: the control is
// created, given its site, activated in place in the child window, told to show no
// script error boxes and connected to the site's event sink.

#include "platform/ui/win32/browser_host.h"

#include <cstdio>
#include <new>
#include <stdexcept>
#include <string>

namespace ui::win32 {

namespace {

constexpr wchar_t WindowClassName[] = L"UpdaterBrowserHost";

void Check(HRESULT Result, const char* Step) {
  if (SUCCEEDED(Result)) return;
  char Text[160];
  std::snprintf(Text, sizeof Text, "web browser: %s failed (0x%08lX)", Step, static_cast<unsigned long>(Result));
  throw std::runtime_error(Text);
}

// The address as the control takes it, freed once.
class TBstr {
 public:
  explicit TBstr(std::u16string_view Text)
      : FText(SysAllocStringLen(reinterpret_cast<const OLECHAR*>(Text.data()), static_cast<UINT>(Text.size()))) {
    if (FText == nullptr) throw std::bad_alloc();
  }
  ~TBstr() { SysFreeString(FText); }
  TBstr(const TBstr&) = delete;
  TBstr& operator=(const TBstr&) = delete;
  BSTR Get() const { return FText; }

 private:
  BSTR FText;
};

}  // namespace

TBrowserHost::TBrowserHost(HWND Parent) {
  try {
    Open(Parent);
  } catch (...) {
    Close();
    throw;
  }
}

TBrowserHost::~TBrowserHost() { Close(); }

void TBrowserHost::Open(HWND Parent) {
  // S_FALSE: already initialised on this thread, which still counts once.
  Check(OleInitialize(nullptr), "OleInitialize");
  FOleInitialized = true;

  static const ATOM WindowClass = [] {
    WNDCLASSEXW Class{};
    Class.cbSize = sizeof Class;
    Class.lpfnWndProc = WindowProc;
    Class.hInstance = GetModuleHandleW(nullptr);
    Class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    Class.lpszClassName = WindowClassName;
    return RegisterClassExW(&Class);
  }();
  if (WindowClass == 0) Check(HRESULT_FROM_WIN32(GetLastError()), "RegisterClassExW");
  FWindow = CreateWindowExW(0, WindowClassName, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 0,
                            0, 0, 0, Parent, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (FWindow == nullptr) Check(HRESULT_FROM_WIN32(GetLastError()), "CreateWindowExW");
  SetWindowLongPtrW(FWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));

  FSite = TComPtr<TBrowserSite>::Adopt(new TBrowserSite(FWindow));
  Check(CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject,
                         reinterpret_cast<void**>(FControl.Put())),
        "CoCreateInstance(CLSID_WebBrowser)");
  Check(FControl->SetClientSite(FSite.Get()), "IOleObject::SetClientSite");
  Check(FControl->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(FBrowser.Put())), "IWebBrowser2");
  // Connected before anything can navigate, so that the site decides every navigation.
  TComPtr<IConnectionPointContainer> Points = FControl.As<IConnectionPointContainer>(IID_IConnectionPointContainer);
  if (!Points) Check(E_NOINTERFACE, "IConnectionPointContainer");
  Check(Points->FindConnectionPoint(DIID_DWebBrowserEvents2, FEvents.Put()), "FindConnectionPoint");
  Check(FEvents->Advise(static_cast<IDispatch*>(FSite.Get()), &FEventsCookie), "IConnectionPoint::Advise");
  Check(FBrowser->put_Silent(VARIANT_TRUE), "IWebBrowser2::put_Silent");
  // A file dropped on the control would be a navigation to a local file.
  Check(FBrowser->put_RegisterAsDropTarget(VARIANT_FALSE), "IWebBrowser2::put_RegisterAsDropTarget");

  RECT Area{};
  GetClientRect(FWindow, &Area);
  Check(FControl->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, FSite.Get(), 0, FWindow, &Area), "OLEIVERB_INPLACEACTIVATE");
  Check(FControl->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(FInPlace.Put())),
        "IOleInPlaceObject");
}

void TBrowserHost::Close() {
  if (FEvents) {
    if (FEventsCookie != 0) FEvents->Unadvise(FEventsCookie);
    FEventsCookie = 0;
    FEvents.Reset();
  }
  if (FInPlace) FInPlace->InPlaceDeactivate();
  FInPlace.Reset();
  FBrowser.Reset();
  if (FControl) {
    FControl->Close(OLECLOSE_NOSAVE);
    // The control lets go of its site here.
    FControl->SetClientSite(nullptr);
    FControl.Reset();
  }
  FSite.Reset();
  if (FWindow != nullptr) {
    SetWindowLongPtrW(FWindow, GWLP_USERDATA, 0);
    DestroyWindow(FWindow);
    FWindow = nullptr;
  }
  if (FOleInitialized) {
    OleUninitialize();
    FOleInitialized = false;
  }
}

void TBrowserHost::SetBounds(int Left, int Top, int Width, int Height) {
  MoveWindow(FWindow, Left, Top, Width, Height, TRUE);
}

void TBrowserHost::Navigate(std::u16string_view Address) {
  const TBstr Target(Address);
  VARIANT None;
  VariantInit(&None);
  // The control reports what becomes of the page itself (BeforeNavigate2, its error
  // page); a failure here is one of those, not one of the host.
  FBrowser->Navigate(Target.Get(), &None, &None, &None, &None);
}

HWND TBrowserHost::ControlWindow() const {
  HWND Control = nullptr;
  if (FInPlace) FInPlace->GetWindow(&Control);
  return Control;
}

void TBrowserHost::FitControl() {
  if (!FInPlace) return;
  RECT Area{};
  GetClientRect(FWindow, &Area);
  FInPlace->SetObjectRects(&Area, &Area);
}

LRESULT CALLBACK TBrowserHost::WindowProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam) {
  if (Message == WM_SIZE) {
    if (auto* Host = reinterpret_cast<TBrowserHost*>(GetWindowLongPtrW(Window, GWLP_USERDATA))) Host->FitControl();
  }
  return DefWindowProcW(Window, Message, WParam, LParam);
}

}  // namespace ui::win32

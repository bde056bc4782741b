// The container side of the embedded web-browser control.
//
// The control shows the product's information page, an address that comes from a
// downloaded page. It shows web pages as a browser would and nothing more: every
// navigation that is not http or https is cancelled before anything is requested (no
// local file, no script address, no external program), no file is downloaded, no window
// is opened, the page runs no script, brings no ActiveX control or Java applet and has no
// context menu.

#include "platform/ui/win32/browser_site.h"

#include <exdisp.h>
#include <exdispid.h>
#include <mshtmdid.h>

namespace ui::win32 {

namespace {

bool StartsWithIgnoringCase(std::u16string_view Text, std::u16string_view Prefix) {
  if (Text.size() < Prefix.size()) return false;
  for (std::size_t I = 0; I < Prefix.size(); ++I) {
    const char16_t Letter = Text[I];
    const char16_t Lower = Letter >= u'A' && Letter <= u'Z' ? Letter - u'A' + u'a' : Letter;
    if (Lower != Prefix[I]) return false;
  }
  return true;
}

// The empty page. Any other "about:" address is refused: the rest of such an address
// is a page of its own that the control would show, scripts and all.
constexpr std::u16string_view EmptyPage = u"about:blank";

// What the page may download and run, asked for through the ambient property
// DISPID_AMBIENT_DLCONTROL: pictures, videos and sounds; no script (the page comes over
// plain HTTP, where anyone on the way can add one, and the control runs in this process),
// no ActiveX control (neither downloaded nor already installed), no Java applet, no binary
// behaviour, no frame that would become a download, and no message boxes of the loader.
constexpr LONG DownloadControl = DLCTL_DLIMAGES | DLCTL_VIDEOS | DLCTL_BGSOUNDS | DLCTL_NO_SCRIPTS |
                                 DLCTL_NO_JAVA | DLCTL_NO_DLACTIVEXCTLS | DLCTL_NO_RUNACTIVEXCTLS |
                                 DLCTL_NO_BEHAVIORS | DLCTL_NO_FRAMEDOWNLOAD | DLCTL_SILENT;

// An event's argument by its place in the event's declaration (the control passes them
// last first); null when the event carries fewer.
VARIANT* Argument(DISPPARAMS& Parameters, UINT Position) {
  if (Parameters.rgvarg == nullptr || Position >= Parameters.cArgs) return nullptr;
  return &Parameters.rgvarg[Parameters.cArgs - 1 - Position];
}

const VARIANT* Dereferenced(const VARIANT* Value) {
  while (Value != nullptr && Value->vt == (VT_BYREF | VT_VARIANT)) Value = Value->pvarVal;
  return Value;
}

// A text argument; empty when the argument is no text.
std::u16string TextOf(const VARIANT* Value) {
  Value = Dereferenced(Value);
  if (Value == nullptr || Value->vt != VT_BSTR || Value->bstrVal == nullptr) return {};
  return {reinterpret_cast<const char16_t*>(Value->bstrVal), SysStringLen(Value->bstrVal)};
}

bool IsTrue(const VARIANT* Value) {
  Value = Dereferenced(Value);
  if (Value == nullptr) return false;
  if (Value->vt == VT_BOOL) return Value->boolVal != VARIANT_FALSE;
  return Value->vt == (VT_BYREF | VT_BOOL) && Value->pboolVal != nullptr && *Value->pboolVal != VARIANT_FALSE;
}

// Sets an event's Cancel argument; false when the event has none to set.
bool Cancel(VARIANT* Value) {
  if (Value == nullptr || Value->vt != (VT_BYREF | VT_BOOL) || Value->pboolVal == nullptr) return false;
  *Value->pboolVal = VARIANT_TRUE;
  return true;
}

}  // namespace

bool IsAllowedAddress(std::u16string_view Address) {
  return StartsWithIgnoringCase(Address, u"http://") || StartsWithIgnoringCase(Address, u"https://") ||
         Address == EmptyPage;
}

TBrowserSite::TBrowserSite(HWND Container) : FContainer(Container) { ++FAlive; }

TBrowserSite::~TBrowserSite() { --FAlive; }

STDMETHODIMP TBrowserSite::QueryInterface(REFIID Interface, void** Object) {
  if (Object == nullptr) return E_POINTER;
  if (IsEqualIID(Interface, IID_IUnknown) || IsEqualIID(Interface, IID_IOleClientSite)) {
    *Object = static_cast<IOleClientSite*>(this);
  } else if (IsEqualIID(Interface, IID_IOleWindow) || IsEqualIID(Interface, IID_IOleInPlaceSite)) {
    *Object = static_cast<IOleInPlaceSite*>(this);
  } else if (IsEqualIID(Interface, IID_IOleInPlaceUIWindow) || IsEqualIID(Interface, IID_IOleInPlaceFrame)) {
    *Object = static_cast<IOleInPlaceFrame*>(this);
  } else if (IsEqualIID(Interface, IID_IDocHostUIHandler)) {
    *Object = static_cast<IDocHostUIHandler*>(this);
  } else if (IsEqualIID(Interface, IID_IDispatch) || IsEqualIID(Interface, DIID_DWebBrowserEvents2)) {
    *Object = static_cast<IDispatch*>(this);
  } else {
    *Object = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

STDMETHODIMP_(ULONG) TBrowserSite::AddRef() { return ++FReferences; }

STDMETHODIMP_(ULONG) TBrowserSite::Release() {
  const ULONG Left = --FReferences;
  if (Left == 0) delete this;
  return Left;
}

// IOleClientSite: nothing is stored, the control is always shown.
STDMETHODIMP TBrowserSite::SaveObject() { return E_NOTIMPL; }
STDMETHODIMP TBrowserSite::GetMoniker(DWORD, DWORD, IMoniker** Moniker) {
  if (Moniker != nullptr) *Moniker = nullptr;
  return E_NOTIMPL;
}
STDMETHODIMP TBrowserSite::GetContainer(IOleContainer** Container) {
  if (Container != nullptr) *Container = nullptr;
  return E_NOINTERFACE;
}
STDMETHODIMP TBrowserSite::ShowObject() { return S_OK; }
STDMETHODIMP TBrowserSite::OnShowWindow(BOOL) { return S_OK; }
STDMETHODIMP TBrowserSite::RequestNewObjectLayout() { return E_NOTIMPL; }

STDMETHODIMP TBrowserSite::GetWindow(HWND* Window) {
  if (Window == nullptr) return E_POINTER;
  *Window = FContainer;
  return S_OK;
}
STDMETHODIMP TBrowserSite::ContextSensitiveHelp(BOOL) { return E_NOTIMPL; }

// IOleInPlaceSite: the control fills the container's client area.
STDMETHODIMP TBrowserSite::CanInPlaceActivate() { return S_OK; }
STDMETHODIMP TBrowserSite::OnInPlaceActivate() { return S_OK; }
STDMETHODIMP TBrowserSite::OnUIActivate() { return S_OK; }
STDMETHODIMP TBrowserSite::GetWindowContext(IOleInPlaceFrame** Frame, IOleInPlaceUIWindow** Document, RECT* Position,
                                            RECT* Clip, OLEINPLACEFRAMEINFO* FrameInfo) {
  if (Frame == nullptr || Document == nullptr || Position == nullptr || Clip == nullptr || FrameInfo == nullptr) {
    return E_POINTER;
  }
  *Frame = static_cast<IOleInPlaceFrame*>(this);
  AddRef();
  *Document = nullptr;
  GetClientRect(FContainer, Position);
  *Clip = *Position;
  FrameInfo->fMDIApp = FALSE;
  FrameInfo->hwndFrame = FContainer;
  FrameInfo->haccel = nullptr;
  FrameInfo->cAccelEntries = 0;
  return S_OK;
}
STDMETHODIMP TBrowserSite::Scroll(SIZE) { return E_NOTIMPL; }
STDMETHODIMP TBrowserSite::OnUIDeactivate(BOOL) { return S_OK; }
STDMETHODIMP TBrowserSite::OnInPlaceDeactivate() { return S_OK; }
STDMETHODIMP TBrowserSite::DiscardUndoState() { return E_NOTIMPL; }
STDMETHODIMP TBrowserSite::DeactivateAndUndo() { return E_NOTIMPL; }
// The container decides the control's size; a wish of the control's own is not granted.
STDMETHODIMP TBrowserSite::OnPosRectChange(const RECT*) { return S_OK; }

STDMETHODIMP TBrowserSite::GetBorder(RECT*) { return INPLACE_E_NOTOOLSPACE; }
STDMETHODIMP TBrowserSite::RequestBorderSpace(LPCBORDERWIDTHS) { return INPLACE_E_NOTOOLSPACE; }
STDMETHODIMP TBrowserSite::SetBorderSpace(LPCBORDERWIDTHS) { return INPLACE_E_NOTOOLSPACE; }
STDMETHODIMP TBrowserSite::SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) { return S_OK; }
STDMETHODIMP TBrowserSite::InsertMenus(HMENU, OLEMENUGROUPWIDTHS*) { return E_NOTIMPL; }
STDMETHODIMP TBrowserSite::SetMenu(HMENU, HOLEMENU, HWND) { return S_OK; }
STDMETHODIMP TBrowserSite::RemoveMenus(HMENU) { return E_NOTIMPL; }
STDMETHODIMP TBrowserSite::SetStatusText(LPCOLESTR) { return S_OK; }
STDMETHODIMP TBrowserSite::EnableModeless(BOOL) { return S_OK; }
STDMETHODIMP TBrowserSite::TranslateAccelerator(MSG*, WORD) { return S_FALSE; }

// IDocHostUIHandler. S_OK from ShowContextMenu means the host showed the menu: none is
// shown, so the page offers no "Save target as", "Open in new window" or "View source".
STDMETHODIMP TBrowserSite::ShowContextMenu(DWORD, POINT*, IUnknown*, IDispatch*) { return S_OK; }
STDMETHODIMP TBrowserSite::GetHostInfo(DOCHOSTUIINFO* Info) {
  if (Info == nullptr || Info->cbSize < sizeof(DOCHOSTUIINFO)) return E_INVALIDARG;
  // A redirection is announced by one more BeforeNavigate2, so that a server cannot send
  // the control where a link could not.
  Info->dwFlags = DOCHOSTUIFLAG_NO3DBORDER | DOCHOSTUIFLAG_DISABLE_HELP_MENU |
                  DOCHOSTUIFLAG_ENABLE_REDIRECT_NOTIFICATION;
  Info->dwDoubleClick = DOCHOSTUIDBLCLK_DEFAULT;
  Info->pchHostCss = nullptr;
  Info->pchHostNS = nullptr;
  return S_OK;
}
STDMETHODIMP TBrowserSite::ShowUI(DWORD, IOleInPlaceActiveObject*, IOleCommandTarget*, IOleInPlaceFrame*,
                                  IOleInPlaceUIWindow*) {
  return S_OK;
}
STDMETHODIMP TBrowserSite::HideUI() { return S_OK; }
STDMETHODIMP TBrowserSite::UpdateUI() { return S_OK; }
STDMETHODIMP TBrowserSite::OnDocWindowActivate(BOOL) { return S_OK; }
STDMETHODIMP TBrowserSite::OnFrameWindowActivate(BOOL) { return S_OK; }
STDMETHODIMP TBrowserSite::ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) { return S_OK; }
STDMETHODIMP TBrowserSite::TranslateAccelerator(LPMSG, const GUID*, DWORD) { return S_FALSE; }
STDMETHODIMP TBrowserSite::GetOptionKeyPath(LPOLESTR* Key, DWORD) {
  if (Key != nullptr) *Key = nullptr;
  return S_FALSE;
}
STDMETHODIMP TBrowserSite::GetDropTarget(IDropTarget*, IDropTarget** HostTarget) {
  if (HostTarget != nullptr) *HostTarget = nullptr;
  return E_NOTIMPL;
}
// The page's window.external is empty: it reaches nothing of the program.
STDMETHODIMP TBrowserSite::GetExternal(IDispatch** External) {
  if (External != nullptr) *External = nullptr;
  return S_FALSE;
}
STDMETHODIMP TBrowserSite::TranslateUrl(DWORD, LPWSTR, LPWSTR* Translated) {
  if (Translated != nullptr) *Translated = nullptr;
  return S_FALSE;
}
STDMETHODIMP TBrowserSite::FilterDataObject(IDataObject*, IDataObject** Filtered) {
  if (Filtered != nullptr) *Filtered = nullptr;
  return S_FALSE;
}

STDMETHODIMP TBrowserSite::GetTypeInfoCount(UINT* Count) {
  if (Count == nullptr) return E_POINTER;
  *Count = 0;
  return S_OK;
}
STDMETHODIMP TBrowserSite::GetTypeInfo(UINT, LCID, ITypeInfo** Info) {
  if (Info != nullptr) *Info = nullptr;
  return E_NOTIMPL;
}
STDMETHODIMP TBrowserSite::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) { return E_NOTIMPL; }

STDMETHODIMP TBrowserSite::Invoke(DISPID Id, REFIID, LCID, WORD, DISPPARAMS* Parameters, VARIANT* Result, EXCEPINFO*,
                                  UINT*) {
  if (Id == DISPID_AMBIENT_DLCONTROL) {
    if (Result == nullptr) return E_POINTER;
    VariantInit(Result);
    Result->vt = VT_I4;
    Result->lVal = DownloadControl;
    return S_OK;
  }
  if (Parameters == nullptr) return DISP_E_MEMBERNOTFOUND;
  switch (Id) {
    case DISPID_BEFORENAVIGATE2:
      BeforeNavigate(*Parameters);
      return S_OK;
    case DISPID_FILEDOWNLOAD:
      FileDownload(*Parameters);
      return S_OK;
    case DISPID_NEWWINDOW2:
    case DISPID_NEWWINDOW3:
      RefuseNewWindow(*Parameters);
      return S_OK;
    default:
      // Other events need nothing; other ambient properties keep the control's defaults.
      return DISP_E_MEMBERNOTFOUND;
  }
}

// BeforeNavigate2(pDisp, URL, Flags, TargetFrameName, PostData, Headers, Cancel).
void TBrowserSite::BeforeNavigate(DISPPARAMS& Parameters) {
  TNavigationRequest Request{TextOf(Argument(Parameters, 1)), false};
  // A refused navigation that could not be cancelled went ahead, and the log says so.
  Request.Allowed = IsAllowedAddress(Request.Address) || !Cancel(Argument(Parameters, 6));
  FLog.Navigations.push_back(std::move(Request));
}

// FileDownload(ActiveDocument, Cancel). The control asks this for every response,
// including the pages it shows itself (an active document); anything else would be saved.
void TBrowserSite::FileDownload(DISPPARAMS& Parameters) {
  if (Parameters.cArgs >= 2 && IsTrue(Argument(Parameters, 0))) return;
  if (Cancel(Argument(Parameters, Parameters.cArgs - 1))) ++FLog.DownloadsRefused;
}

// NewWindow2(ppDisp, Cancel) and NewWindow3(ppDisp, Cancel, dwFlags, bstrUrlContext,
// bstrUrl): the page stays in this control and opens nothing else.
void TBrowserSite::RefuseNewWindow(DISPPARAMS& Parameters) {
  if (Cancel(Argument(Parameters, 1))) ++FLog.NewWindowsRefused;
}

}  // namespace ui::win32

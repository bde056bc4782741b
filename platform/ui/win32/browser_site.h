#pragma once
// The container side of an embedded web-browser control: the client site, in-place site
// and frame it needs to show itself in a window, the document-host handler and the sink
// of its events. The sink is where every navigation, new window and download is decided.

#include <windows.h>
#include <ole2.h>
#include <mshtmhst.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ui::win32 {

// A navigation the control asked about (of the page or of a frame in it, by the host,
// a link, a script, a form or a redirection) and whether it went ahead.
struct TNavigationRequest {
  std::u16string Address;
  bool Allowed = false;
};

// What the site decided, for tests.
struct TBrowserLog {
  std::vector<TNavigationRequest> Navigations;  // in the order the control asked
  std::size_t NewWindowsRefused = 0;            // NewWindow2 and NewWindow3 events cancelled
  std::size_t DownloadsRefused = 0;             // FileDownload events cancelled
};

// Whether the control may go to Address: http and https pages, and the empty page that
// the control and frames show before anything is loaded. Never a local file, a script
// address, another scheme or an address that an external program handles.
bool IsAllowedAddress(std::u16string_view Address);

class TBrowserSite final : public IOleClientSite,
                           public IOleInPlaceSite,
                           public IOleInPlaceFrame,
                           public IDocHostUIHandler,
                           public IDispatch {
 public:
  // Container: the window the control shows itself in. The site starts with one
  // reference, which its creator holds.
  explicit TBrowserSite(HWND Container);
  TBrowserSite(const TBrowserSite&) = delete;
  TBrowserSite& operator=(const TBrowserSite&) = delete;

  const TBrowserLog& Log() const { return FLog; }
  // Sites whose last reference has not been released yet, in this process.
  static std::size_t Alive() { return FAlive; }

  // IUnknown
  STDMETHODIMP QueryInterface(REFIID Interface, void** Object) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;

  // IOleClientSite
  STDMETHODIMP SaveObject() override;
  STDMETHODIMP GetMoniker(DWORD Assign, DWORD WhichMoniker, IMoniker** Moniker) override;
  STDMETHODIMP GetContainer(IOleContainer** Container) override;
  STDMETHODIMP ShowObject() override;
  STDMETHODIMP OnShowWindow(BOOL Show) override;
  STDMETHODIMP RequestNewObjectLayout() override;

  // IOleWindow, of both the in-place site and the frame
  STDMETHODIMP GetWindow(HWND* Window) override;
  STDMETHODIMP ContextSensitiveHelp(BOOL EnterMode) override;

  // IOleInPlaceSite
  STDMETHODIMP CanInPlaceActivate() override;
  STDMETHODIMP OnInPlaceActivate() override;
  STDMETHODIMP OnUIActivate() override;
  STDMETHODIMP GetWindowContext(IOleInPlaceFrame** Frame, IOleInPlaceUIWindow** Document, RECT* Position,
                                RECT* Clip, OLEINPLACEFRAMEINFO* FrameInfo) override;
  STDMETHODIMP Scroll(SIZE Extent) override;
  STDMETHODIMP OnUIDeactivate(BOOL Undoable) override;
  STDMETHODIMP OnInPlaceDeactivate() override;
  STDMETHODIMP DiscardUndoState() override;
  STDMETHODIMP DeactivateAndUndo() override;
  STDMETHODIMP OnPosRectChange(const RECT* Position) override;

  // IOleInPlaceUIWindow and IOleInPlaceFrame: a frame with no menus, tool space or
  // status line.
  STDMETHODIMP GetBorder(RECT* Border) override;
  STDMETHODIMP RequestBorderSpace(LPCBORDERWIDTHS Widths) override;
  STDMETHODIMP SetBorderSpace(LPCBORDERWIDTHS Widths) override;
  STDMETHODIMP SetActiveObject(IOleInPlaceActiveObject* Object, LPCOLESTR Name) override;
  STDMETHODIMP InsertMenus(HMENU Menu, OLEMENUGROUPWIDTHS* Widths) override;
  STDMETHODIMP SetMenu(HMENU Menu, HOLEMENU Descriptor, HWND ActiveObject) override;
  STDMETHODIMP RemoveMenus(HMENU Menu) override;
  STDMETHODIMP SetStatusText(LPCOLESTR Text) override;
  STDMETHODIMP EnableModeless(BOOL Enable) override;  // also IDocHostUIHandler's
  STDMETHODIMP TranslateAccelerator(MSG* Message, WORD Id) override;

  // IDocHostUIHandler
  STDMETHODIMP ShowContextMenu(DWORD Id, POINT* Point, IUnknown* Target, IDispatch* Object) override;
  STDMETHODIMP GetHostInfo(DOCHOSTUIINFO* Info) override;
  STDMETHODIMP ShowUI(DWORD Id, IOleInPlaceActiveObject* Object, IOleCommandTarget* Target,
                      IOleInPlaceFrame* Frame, IOleInPlaceUIWindow* Document) override;
  STDMETHODIMP HideUI() override;
  STDMETHODIMP UpdateUI() override;
  STDMETHODIMP OnDocWindowActivate(BOOL Activate) override;
  STDMETHODIMP OnFrameWindowActivate(BOOL Activate) override;
  STDMETHODIMP ResizeBorder(LPCRECT Border, IOleInPlaceUIWindow* Window, BOOL FrameWindow) override;
  STDMETHODIMP TranslateAccelerator(LPMSG Message, const GUID* Group, DWORD Id) override;
  STDMETHODIMP GetOptionKeyPath(LPOLESTR* Key, DWORD Reserved) override;
  STDMETHODIMP GetDropTarget(IDropTarget* Target, IDropTarget** HostTarget) override;
  STDMETHODIMP GetExternal(IDispatch** External) override;
  STDMETHODIMP TranslateUrl(DWORD Translate, LPWSTR Address, LPWSTR* Translated) override;
  STDMETHODIMP FilterDataObject(IDataObject* Object, IDataObject** Filtered) override;

  // IDispatch: the control's events (DWebBrowserEvents2) and its ambient properties.
  STDMETHODIMP GetTypeInfoCount(UINT* Count) override;
  STDMETHODIMP GetTypeInfo(UINT Index, LCID Locale, ITypeInfo** Info) override;
  STDMETHODIMP GetIDsOfNames(REFIID Interface, LPOLESTR* Names, UINT Count, LCID Locale, DISPID* Ids) override;
  STDMETHODIMP Invoke(DISPID Id, REFIID Interface, LCID Locale, WORD Flags, DISPPARAMS* Parameters, VARIANT* Result,
                      EXCEPINFO* Exception, UINT* ArgumentError) override;

 private:
  ~TBrowserSite();

  void BeforeNavigate(DISPPARAMS& Parameters);
  void FileDownload(DISPPARAMS& Parameters);
  void RefuseNewWindow(DISPPARAMS& Parameters);

  static inline std::size_t FAlive = 0;
  ULONG FReferences = 1;
  HWND FContainer;
  TBrowserLog FLog;
};

}  // namespace ui::win32

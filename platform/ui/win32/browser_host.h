#pragma once
// The system's web-browser control (CLSID_WebBrowser) shown in a child window of its own.
// The control goes where the site lets it (browser_site.h): http and https pages only, no
// download, no new window, no script error boxes, no context menu.
//
// Use on a thread with a message loop; the host initialises OLE for the thread as a
// single-threaded apartment (and fails if the thread chose another apartment).

#include <windows.h>
#include <exdisp.h>
#include <ole2.h>

#include <string_view>

#include "platform/ui/win32/browser_site.h"
#include "platform/ui/win32/com_ptr.h"

namespace ui::win32 {

class TBrowserHost {
 public:
  // Creates the child window at 0, 0 with no size in Parent, and the control in it.
  // Throws std::runtime_error, with the step that failed and its result code, when the
  // control cannot be created or shown; nothing taken is kept.
  explicit TBrowserHost(HWND Parent);
  ~TBrowserHost();
  TBrowserHost(const TBrowserHost&) = delete;
  TBrowserHost& operator=(const TBrowserHost&) = delete;

  // The child window that holds the control. The control always fills its client area,
  // also when the window is moved or sized by other means than SetBounds.
  HWND Window() const { return FWindow; }
  // Position and size of the child window in Parent's client area.
  void SetBounds(int Left, int Top, int Width, int Height);
  // Starts loading the page at Address, passed on unchanged, and returns without waiting.
  // A refused address or a page that cannot be loaded is the control's affair: it shows
  // what it showed before or its own error page.
  void Navigate(std::u16string_view Address);

  // For tests: what the control asked and what it was told, and the control's own window
  // (null until the control has made it).
  const TBrowserLog& Log() const { return FSite->Log(); }
  HWND ControlWindow() const;

 private:
  static LRESULT CALLBACK WindowProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam);
  void Open(HWND Parent);
  // Undoes what Open did, last step first; every step only once.
  void Close();
  void FitControl();

  bool FOleInitialized = false;
  HWND FWindow = nullptr;
  TComPtr<TBrowserSite> FSite;
  TComPtr<IOleObject> FControl;
  TComPtr<IOleInPlaceObject> FInPlace;
  TComPtr<IWebBrowser2> FBrowser;
  TComPtr<IConnectionPoint> FEvents;
  DWORD FEventsCookie = 0;
};

}  // namespace ui::win32

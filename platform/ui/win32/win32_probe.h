#pragma once
// Facts about the Win32 side of forms and controls, for tests of the Win32 backend.

#include <windows.h>

#include <cstddef>

#include "platform/ui/std_controls.h"
#include "platform/ui/web_browser.h"

namespace ui::win32 {

class TProgressBarProbe {
 public:
  virtual ~TProgressBarProbe() = default;
  virtual std::size_t NativeUpdates() const = 0;
};

// The window of a control; for a form its top-level window.
HWND ControlWindow(const TControl& Control);
// How often the bar's window was told a new position.
std::size_t ProgressBarUpdates(const TProgressBar& Bar);

class TBrowserHost;
// The system's browser control that shows a browser's pages.
const TBrowserHost& BrowserHost(const TWebBrowser& Browser);

}  // namespace ui::win32

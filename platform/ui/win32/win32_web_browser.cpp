// The web browser on Windows: the system's web-browser control (browser_host.h), in a child
// window of ours that the framework places; the control fills it.

#include <memory>

#include "platform/ui/win32/browser_host.h"
#include "platform/ui/win32/win32_peers.h"
#include "platform/ui/win32/win32_probe.h"

namespace ui::win32 {

namespace {

class TWin32WebBrowser final : public TChildPeer<TWebBrowserPeer> {
 public:
  explicit TWin32WebBrowser(TWin32Backend& Backend)
      : TChildPeer(Backend, UtilityClass, WS_CLIPCHILDREN), FHost(FWindow) {}

  void SetBounds(const TRect& Bounds) override {
    TChildPeer::SetBounds(Bounds);
    FHost.SetBounds(0, 0, Bounds.Width(), Bounds.Height());
  }
  void Navigate(const std::u16string& Address) override { FHost.Navigate(Address); }
  const TBrowserHost& Host() const { return FHost; }

 private:
  TBrowserHost FHost;
};

}  // namespace

std::unique_ptr<TWebBrowserPeer> NewWebBrowserPeer(TWin32Backend& Backend, TWebBrowser&) {
  return std::make_unique<TWin32WebBrowser>(Backend);
}

const TBrowserHost& BrowserHost(const TWebBrowser& Browser) {
  return dynamic_cast<const TWin32WebBrowser&>(Browser.Peer()).Host();
}

}  // namespace ui::win32

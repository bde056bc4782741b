/*
 * Keeps the requested address and hands it to the backend's peer; LocationURL therefore changes at
 * once, whatever becomes of the page.
 */
#include "platform/ui/web_browser.h"

#include "platform/ui/application.h"
#include "platform/ui/backend.h"

namespace ui {

TWebBrowser::TWebBrowser(TComponent* AOwner) : TControl(AOwner) {
  SetBounds(0, 0, 300, 150);
  SetPeer(Application().Backend().CreateWebBrowserPeer(*this));
}

TWebBrowserPeer& TWebBrowser::BrowserPeer() const { return static_cast<TWebBrowserPeer&>(Peer()); }

void TWebBrowser::Navigate(const std::u16string& Address) {
  FLocationURL = Address;
  BrowserPeer().Navigate(Address);
}

}  // namespace ui

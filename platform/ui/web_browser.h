#pragma once
// An embedded web browser. The desktop backend loads the browser engine only when the
// first browser control is created.

#include <string>

#include "platform/ui/controls.h"

namespace ui {

class TWebBrowserPeer;

class TWebBrowser : public TControl {
 public:
  explicit TWebBrowser(TComponent* AOwner);

  // Starts loading the page at Address and returns without waiting for it. A page that
  // cannot be loaded is shown as the browser shows such pages.
  void Navigate(const std::u16string& Address);
  // The address last navigated to.
  const std::u16string& LocationURL() const { return FLocationURL; }

 private:
  TWebBrowserPeer& BrowserPeer() const;

  std::u16string FLocationURL;
};

}  // namespace ui

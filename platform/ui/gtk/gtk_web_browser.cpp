// The web browser in GTK: a WebKit web view from the web-view module, which is opened
// the first time a browser control is created and then stays. Without the module the
// control is an empty area naming the address.

#include <string>

#include "embedded/sys_modules.h"
#include "platform/sys/module_posix.h"
#include "platform/ui/gtk/gtk_peers.h"
#include "platform/ui/gtk/gtk_probe.h"
#include "platform/ui/gtk/webkit/web_view_module.h"

namespace ui::gtk {

namespace {

const TWebViewModule* WebViewModule() {
  static const TWebViewModule* const Module = sys::OpenModule<TWebViewModule>(
      {"updater-webkit", sys::modules::UpdaterWebkitSo(), UPDATER_WEB_VIEW_MODULE_ENTRY,
       UPDATER_WEB_VIEW_MODULE_VERSION});
  return Module;
}

class TGtkWebBrowser final : public TWidgetPeer<TWebBrowserPeer>, public TWebBrowserProbe {
 public:
  explicit TGtkWebBrowser(const TWebViewModule& Module) : TWidgetPeer(Module.NewView()), FModule(Module) {}
  void Navigate(const std::u16string& Address) override { FModule.Navigate(FWidget, Utf8(Address).c_str()); }
  std::string Title() const override {
    const char* Text = FModule.Title(FWidget);
    return Text != nullptr ? Text : "";
  }
  bool Loading() const override { return FModule.Loading(FWidget); }
  bool HasEngine() const override { return true; }

 private:
  const TWebViewModule& FModule;
};

class TGtkBrowserPlaceholder final : public TWidgetPeer<TWebBrowserPeer>, public TWebBrowserProbe {
 public:
  TGtkBrowserPlaceholder() : TWidgetPeer(gtk_label_new(nullptr)) {}
  void Navigate(const std::u16string& Address) override {
    gtk_label_set_text(GTK_LABEL(FWidget), Utf8(Address).c_str());
  }
  std::string Title() const override { return {}; }
  bool Loading() const override { return false; }
  bool HasEngine() const override { return false; }
};

}  // namespace

std::unique_ptr<TWebBrowserPeer> NewWebBrowserPeer(TWebBrowser&) {
  if (const TWebViewModule* Module = WebViewModule()) return std::make_unique<TGtkWebBrowser>(*Module);
  return std::make_unique<TGtkBrowserPlaceholder>();
}

const TWebBrowserProbe& WebBrowserProbe(const TWebBrowser& Browser) {
  return dynamic_cast<const TWebBrowserProbe&>(Browser.Peer());
}

}  // namespace ui::gtk

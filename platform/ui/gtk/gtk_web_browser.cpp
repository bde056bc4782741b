// The web browser in GTK. Until the browser engine is loaded it is an empty area.

#include "platform/ui/gtk/gtk_peers.h"

namespace ui::gtk {

namespace {

class TGtkBrowserPlaceholder final : public TWidgetPeer<TWebBrowserPeer> {
 public:
  TGtkBrowserPlaceholder() : TWidgetPeer(gtk_label_new(nullptr)) {}
  void Navigate(const std::u16string& Address) override {
    gtk_label_set_text(GTK_LABEL(FWidget), Utf8(Address).c_str());
  }
};

}  // namespace

std::unique_ptr<TWebBrowserPeer> NewWebBrowserPeer(TWebBrowser&) {
  return std::make_unique<TGtkBrowserPlaceholder>();
}

}  // namespace ui::gtk

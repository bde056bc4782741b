// The web browser in GTK: a WebKit web view from the web-view module, which is opened
// the first time a browser control is created and then stays. Without the module the
// control is an empty area naming the address.

#include <dlfcn.h>
#include <unistd.h>

#include <array>
#include <string>

#include "platform/ui/gtk/gtk_peers.h"
#include "platform/ui/gtk/gtk_probe.h"
#include "platform/ui/gtk/webkit/web_view_module.h"

namespace ui::gtk {

namespace {

std::string ProgramFolder() {
  std::array<char, 4096> Path{};
  const ssize_t Length = readlink("/proc/self/exe", Path.data(), Path.size() - 1);
  if (Length <= 0) return {};
  const std::string Program(Path.data(), static_cast<std::size_t>(Length));
  return Program.substr(0, Program.rfind('/') + 1);
}

// Looks beside the program, then where it is installed, then where it was built; never
// anywhere the environment could point to.
const TWebViewModule* WebViewModule() {
  static const TWebViewModule* const Module = [] {
    const std::string Candidates[] = {ProgramFolder() + "updater-webkit.so", UPDATER_WEBKIT_MODULE_INSTALLED,
                                      UPDATER_WEBKIT_MODULE_BUILT};
    for (const std::string& Path : Candidates) {
      if (Path.empty() || Path[0] != '/' || access(Path.c_str(), R_OK) != 0) continue;
      void* Library = dlopen(Path.c_str(), RTLD_NOW | RTLD_LOCAL);
      if (Library == nullptr) continue;
      using TEntry = const TWebViewModule* (*)();
      auto Entry = reinterpret_cast<TEntry>(dlsym(Library, UPDATER_WEB_VIEW_MODULE_ENTRY));
      const TWebViewModule* Found = Entry != nullptr ? Entry() : nullptr;
      // Once loaded WebKit stays: it cannot be unloaded safely.
      if (Found != nullptr && Found->Version == UPDATER_WEB_VIEW_MODULE_VERSION) return Found;
      dlclose(Library);
    }
    return static_cast<const TWebViewModule*>(nullptr);
  }();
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

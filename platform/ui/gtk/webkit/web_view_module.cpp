// The web-view module: WebKit2GTK behind the small interface of web_view_module.h.

#include "platform/ui/gtk/webkit/web_view_module.h"

#include <webkit2/webkit2.h>

#include <string_view>

namespace {

bool StartsWithIgnoringCase(std::string_view Text, std::string_view Prefix) {
  if (Text.size() < Prefix.size()) return false;
  for (std::size_t I = 0; I < Prefix.size(); ++I) {
    if (g_ascii_tolower(Text[I]) != Prefix[I]) return false;
  }
  return true;
}

GtkWidget* NewView() {
  GtkWidget* View = webkit_web_view_new();
  // The page is an information page: no GPU process, no OpenGL in ours.
  webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(WEBKIT_WEB_VIEW(View)),
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  return View;
}

void Navigate(GtkWidget* View, const char* Address) {
  // The address comes from a downloaded page: it may name a web page, never a local file
  // or a script.
  const std::string_view Text = Address != nullptr ? Address : "";
  const bool Web = StartsWithIgnoringCase(Text, "http://") || StartsWithIgnoringCase(Text, "https://");
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(View), Web ? Address : "about:blank");
}

const char* Title(GtkWidget* View) { return webkit_web_view_get_title(WEBKIT_WEB_VIEW(View)); }

gboolean Loading(GtkWidget* View) { return webkit_web_view_is_loading(WEBKIT_WEB_VIEW(View)); }

const TWebViewModule Module = {UPDATER_WEB_VIEW_MODULE_VERSION, NewView, Navigate, Title, Loading};

}  // namespace

extern "C" __attribute__((visibility("default"))) const TWebViewModule* updater_web_view_module(void) {
  return &Module;
}

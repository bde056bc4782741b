// The web-view module: WebKit2GTK behind the small interface of web_view_module.h.
//
// The view shows a product's information page, an address that comes from a downloaded
// page. It shows web pages as a browser would and nothing more: it loads only http and
// https addresses (never a local file, another scheme or an external handler), downloads
// nothing, opens no window and keeps no cookies, cache or storage on disk. The page comes
// over plain HTTP, so anyone on the way can rewrite it: it runs no script, and the web
// process that parses it runs in WebKit's sandbox (bubblewrap), where it sees none of the
// user's files.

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

bool IsWebAddress(const char* Address) {
  const std::string_view Text = Address != nullptr ? Address : "";
  return StartsWithIgnoringCase(Text, "http://") || StartsWithIgnoringCase(Text, "https://");
}

// The empty page the view shows instead of an address it refuses.
constexpr const char* EmptyPage = "about:blank";
// A frame whose content the page itself holds (an iframe's srcdoc): nothing is loaded.
constexpr const char* InlineFrame = "about:srcdoc";

// Every navigation, of the page itself or of a frame in it, by link, script, form or
// redirection, passes here before anything is fetched; so does every response.
gboolean DecidePolicy(WebKitWebView*, WebKitPolicyDecision* Decision, WebKitPolicyDecisionType Type, gpointer) {
  switch (Type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      WebKitNavigationAction* Action =
          webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(Decision));
      const char* Address = webkit_uri_request_get_uri(webkit_navigation_action_get_request(Action));
      const bool Allowed =
          IsWebAddress(Address) || g_strcmp0(Address, EmptyPage) == 0 || g_strcmp0(Address, InlineFrame) == 0;
      if (Allowed) {
        webkit_policy_decision_use(Decision);
      } else {
        webkit_policy_decision_ignore(Decision);
      }
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      webkit_policy_decision_ignore(Decision);
      return TRUE;
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE:
      // What the view cannot show (or is sent as an attachment) would become a download
      // by default; here it is dropped. An attachment the view can show is shown.
      if (webkit_response_policy_decision_is_mime_type_supported(WEBKIT_RESPONSE_POLICY_DECISION(Decision))) {
        webkit_policy_decision_use(Decision);
      } else {
        webkit_policy_decision_ignore(Decision);
      }
      return TRUE;
    default:
      webkit_policy_decision_ignore(Decision);
      return TRUE;
  }
}

// Downloads that do not come from a response decision (a link's download attribute, the
// context menu) start here and end at once, before a destination is chosen.
void DownloadStarted(WebKitWebContext*, WebKitDownload* Download, gpointer) { webkit_download_cancel(Download); }

// One context for every view: it keeps cookies, cache and storage in memory only. The
// sandbox must be on before the context starts its first web process.
WebKitWebContext* SharedContext() {
  static WebKitWebContext* const Context = [] {
    WebKitWebContext* New = webkit_web_context_new_ephemeral();
    webkit_web_context_set_sandbox_enabled(New, TRUE);
    g_signal_connect(New, "download-started", G_CALLBACK(DownloadStarted), nullptr);
    return New;
  }();
  return Context;
}

GtkWidget* NewView() {
  GtkWidget* View = webkit_web_view_new_with_context(SharedContext());
  WebKitSettings* Settings = webkit_web_view_get_settings(WEBKIT_WEB_VIEW(View));
  // The page is an information page: no GPU process, no OpenGL in ours.
  webkit_settings_set_hardware_acceleration_policy(Settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  // Text, pictures and links; no script of the page's (plugins and Java applets this
  // WebKit no longer runs at all).
  webkit_settings_set_enable_javascript(Settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(Settings, FALSE);
  g_signal_connect(View, "decide-policy", G_CALLBACK(DecidePolicy), nullptr);
  return View;
}

void Navigate(GtkWidget* View, const char* Address) {
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(View), IsWebAddress(Address) ? Address : EmptyPage);
}

const char* Title(GtkWidget* View) { return webkit_web_view_get_title(WEBKIT_WEB_VIEW(View)); }

gboolean Loading(GtkWidget* View) { return webkit_web_view_is_loading(WEBKIT_WEB_VIEW(View)); }

const TWebViewModule Module = {UPDATER_WEB_VIEW_MODULE_VERSION, NewView, Navigate, Title, Loading};

}  // namespace

extern "C" __attribute__((visibility("default"))) const TWebViewModule* updater_web_view_module(void) {
  return &Module;
}

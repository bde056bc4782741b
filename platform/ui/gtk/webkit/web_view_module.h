#pragma once
// The interface between the GTK backend and its web-view module, the one part of the
// program that links WebKit2GTK. Linking WebKit costs a program about 110 ms and 36 MB at
// start-up even when no page is ever shown, so the backend opens the module only when the
// first web-browser control is created.

#include <gtk/gtk.h>

#define UPDATER_WEB_VIEW_MODULE_ENTRY "updater_web_view_module"
#define UPDATER_WEB_VIEW_MODULE_VERSION 1

struct TWebViewModule {
  int Version;  // UPDATER_WEB_VIEW_MODULE_VERSION
  // A new web view (a floating reference, as GTK widgets come).
  GtkWidget* (*NewView)(void);
  // Starts loading Address (UTF-8) and returns at once; only http and https addresses are
  // loaded, anything else shows an empty page.
  void (*Navigate)(GtkWidget* View, const char* Address);
  // The title of the page shown, or null; owned by the view.
  const char* (*Title)(GtkWidget* View);
  gboolean (*Loading)(GtkWidget* View);
};

extern "C" const TWebViewModule* updater_web_view_module(void);

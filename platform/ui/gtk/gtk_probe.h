#pragma once
// Facts about the GTK side of forms and controls, for tests of the GTK backend.

#include <gtk/gtk.h>

#include <cstddef>
#include <string>

#include "platform/ui/forms.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/web_browser.h"

namespace ui::gtk {

class TProgressBarProbe {
 public:
  virtual ~TProgressBarProbe() = default;
  virtual std::size_t NativeUpdates() const = 0;
};

class TWebBrowserProbe {
 public:
  virtual ~TWebBrowserProbe() = default;
  virtual std::string Title() const = 0;
  virtual bool Loading() const = 0;
  // False when the web-view module could not be opened.
  virtual bool HasEngine() const = 0;
};

// The widget of a control; for a form its top-level window.
GtkWidget* ControlWidget(const TControl& Control);
// The widget that is a form's client area.
GtkWidget* FormClientWidget(const TForm& Form);
// How often the bar's GTK widget was told a new fraction.
std::size_t ProgressBarUpdates(const TProgressBar& Bar);
const TWebBrowserProbe& WebBrowserProbe(const TWebBrowser& Browser);

}  // namespace ui::gtk

#pragma once
// What the GTK backend's files share: the peer classes and the backend object.

#include <gtk/gtk.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/backend.h"

namespace ui::gtk {

std::string Utf8(const std::u16string& Text);
// A caption with "&" marking its mnemonic in GTK's form ("_"); "&&" is a plain "&".
std::string MnemonicText(const std::u16string& Caption);
// A window was mapped: without a window manager nobody gives it the input focus, and a
// desktop program expects its new window to become the active one.
void FocusIfNoWindowManager(GtkWidget* Window);
// The em size in pixels of a font height as forms take it (negative: the em size itself;
// positive: the line height, which holds about one fifth more).
int FontPixels(int Height);
// Sets the keyboard focus order of a container's children.
void SetFocusChain(GtkWidget* Container, const std::vector<TControl*>& Controls);

// Every GTK peer: the widget that stands for its control.
class TGtkPeer {
 public:
  virtual ~TGtkPeer() = default;
  virtual GtkWidget* Widget() const = 0;
  // Where the children of a container go; null for other controls.
  virtual GtkWidget* ContainerWidget() const { return nullptr; }
};

// A peer whose control is one GTK widget inside its parent's container.
template <class TBase>
class TWidgetPeer : public TBase, public TGtkPeer {
 public:
  explicit TWidgetPeer(GtkWidget* Widget);
  ~TWidgetPeer() override;
  TWidgetPeer(const TWidgetPeer&) = delete;
  TWidgetPeer& operator=(const TWidgetPeer&) = delete;

  GtkWidget* Widget() const override { return FWidget; }
  void SetParent(TControlPeer* Parent) override;
  void SetBounds(const TRect& Bounds) override;
  void SetVisible(bool Visible) override { gtk_widget_set_visible(FWidget, Visible); }
  void SetCursor(TCursor Cursor) override;

 protected:
  GtkWidget* const FWidget;
  GtkWidget* FContainer = nullptr;
  TRect FBounds;
  TCursor FCursor = crDefault;

 private:
  static void Realized(GtkWidget* Widget, gpointer Self);
  void ApplyCursor();
};

class TGtkBackend;

// A form's window is about to show: the program's icon, if it waits for a first frame, comes
// once this window has drawn one.
void WindowShowing(TGtkBackend& Backend, GtkWidget* Window);

// The backend's factories for each kind of peer (gtk_form.cpp, gtk_controls.cpp).
std::unique_ptr<TFormPeer> NewFormPeer(TGtkBackend& Backend, TForm& Form);
std::unique_ptr<TLabelPeer> NewLabelPeer(TLabel& Label);
std::unique_ptr<TImagePeer> NewImagePeer(TImage& Image);
std::unique_ptr<TProgressBarPeer> NewProgressBarPeer(TProgressBar& Bar);
std::unique_ptr<TPanelPeer> NewPanelPeer(TPanel& Panel);
std::unique_ptr<TButtonPeer> NewButtonPeer(TButton& Button);
std::unique_ptr<TCheckBoxPeer> NewCheckBoxPeer(TCheckBox& CheckBox);
std::unique_ptr<TWebBrowserPeer> NewWebBrowserPeer(TWebBrowser& Browser);
std::unique_ptr<TTimerPeer> NewTimerPeer(TTimer& Timer);

// The GTK window of a form, for a message box's parent.
GtkWindow* FormWindow(const TForm& Form);

}  // namespace ui::gtk

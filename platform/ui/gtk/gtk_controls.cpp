// The controls in GTK: each one widget placed by the framework in its parent's fixed box.

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/ui/gtk/fixed_box.h"
#include "platform/ui/gtk/gtk_peers.h"
#include "platform/ui/gtk/png_pixbuf.h"
#include "platform/ui/gtk/gtk_probe.h"

namespace ui::gtk {

template <class TBase>
TWidgetPeer<TBase>::TWidgetPeer(GtkWidget* Widget) : FWidget(Widget) {
  // The peer holds the widget while it has no parent, and the parent cannot free it.
  g_object_ref_sink(FWidget);
  gtk_widget_show(FWidget);
  g_signal_connect_after(FWidget, "realize", G_CALLBACK(Realized), this);
}

template <class TBase>
TWidgetPeer<TBase>::~TWidgetPeer() {
  g_signal_handlers_disconnect_by_data(FWidget, this);
  gtk_widget_destroy(FWidget);
  g_object_unref(FWidget);
}

template <class TBase>
void TWidgetPeer<TBase>::SetParent(TControlPeer* Parent) {
  if (FContainer != nullptr) gtk_container_remove(GTK_CONTAINER(FContainer), FWidget);
  FContainer = nullptr;
  if (auto* Container = dynamic_cast<TGtkPeer*>(Parent)) FContainer = Container->ContainerWidget();
  if (FContainer != nullptr) FixedBoxPlace(FContainer, FWidget, FBounds);
}

template <class TBase>
void TWidgetPeer<TBase>::SetBounds(const TRect& Bounds) {
  FBounds = Bounds;
  if (FContainer != nullptr) FixedBoxPlace(FContainer, FWidget, FBounds);
}

template <class TBase>
void TWidgetPeer<TBase>::SetCursor(TCursor Cursor) {
  FCursor = Cursor;
  ApplyCursor();
}

template <class TBase>
void TWidgetPeer<TBase>::Realized(GtkWidget*, gpointer Self) {
  static_cast<TWidgetPeer*>(Self)->ApplyCursor();
}

template <class TBase>
void TWidgetPeer<TBase>::ApplyCursor() {
  if (!gtk_widget_get_realized(FWidget)) return;
  GdkCursor* Cursor =
      FCursor == crHandPoint ? gdk_cursor_new_from_name(gtk_widget_get_display(FWidget), "pointer") : nullptr;
  GdkWindow* Window = gtk_widget_get_window(FWidget);
  if (gtk_widget_get_has_window(FWidget)) {
    gdk_window_set_cursor(Window, Cursor);
  } else {
    // A widget without a window of its own (a button) takes input through a hidden child
    // window of its parent's, and that is where the pointer shape belongs.
    for (GList* Child = gdk_window_peek_children(Window); Child != nullptr; Child = Child->next) {
      gpointer Owner = nullptr;
      gdk_window_get_user_data(GDK_WINDOW(Child->data), &Owner);
      if (Owner == FWidget) gdk_window_set_cursor(GDK_WINDOW(Child->data), Cursor);
    }
  }
  if (Cursor != nullptr) g_object_unref(Cursor);
}

namespace {

// Label

class TGtkLabel final : public TWidgetPeer<TLabelPeer> {
 public:
  TGtkLabel() : TWidgetPeer(gtk_label_new(nullptr)) {
    gtk_label_set_xalign(GTK_LABEL(FWidget), 0);
    gtk_label_set_yalign(GTK_LABEL(FWidget), 0);
  }
  void SetCaption(const std::u16string& Caption) override {
    gtk_label_set_text(GTK_LABEL(FWidget), Utf8(Caption).c_str());
  }
  // The font goes on the text itself rather than through the window's style, which GTK
  // applies only at its next layout: a label that sizes itself must measure in it now.
  void SetFont(const std::u16string& Name, int Height) override {
    PangoFontDescription* Font = pango_font_description_new();
    pango_font_description_set_family(Font, (Utf8(Name) + ",sans-serif").c_str());
    pango_font_description_set_absolute_size(Font, FontPixels(Height) * PANGO_SCALE);
    PangoAttrList* Attributes = pango_attr_list_new();
    pango_attr_list_insert(Attributes, pango_attr_font_desc_new(Font));
    gtk_label_set_attributes(GTK_LABEL(FWidget), Attributes);
    pango_attr_list_unref(Attributes);
    pango_font_description_free(Font);
  }
  TSize MeasureText(const std::u16string& Text) override {
    const std::string Wanted = Utf8(Text);
    if (Wanted != gtk_label_get_text(GTK_LABEL(FWidget))) gtk_label_set_text(GTK_LABEL(FWidget), Wanted.c_str());
    GtkRequisition Natural;
    gtk_widget_get_preferred_size(FWidget, nullptr, &Natural);
    return {Natural.width, Natural.height};
  }
};

// Image

class TGtkImage final : public TWidgetPeer<TImagePeer> {
 public:
  TGtkImage() : TWidgetPeer(gtk_image_new()) {
    // The picture sits in the top left corner of the control, as it was designed.
    gtk_widget_set_halign(FWidget, GTK_ALIGN_START);
    gtk_widget_set_valign(FWidget, GTK_ALIGN_START);
  }
  void SetPicture(const std::vector<std::uint8_t>& Png) override {
    // A picture that does not decode shows as nothing.
    gtk_image_set_from_pixbuf(GTK_IMAGE(FWidget), DecodePng(Png).get());
  }
};

// Progress bar

class TGtkProgressBar final : public TWidgetPeer<TProgressBarPeer>, public TProgressBarProbe {
 public:
  TGtkProgressBar() : TWidgetPeer(gtk_progress_bar_new()), FStyle(gtk_css_provider_new()) {
    gtk_style_context_add_provider(gtk_widget_get_style_context(FWidget), GTK_STYLE_PROVIDER(FStyle),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  }
  ~TGtkProgressBar() override { g_object_unref(FStyle); }
  void SetBounds(const TRect& Bounds) override {
    // The bar fills the control's height, as a desktop progress bar does, not a thin line.
    if (Bounds.Height() != FBounds.Height()) {
      const std::string Css = "trough, progress { min-height: " + std::to_string(std::max(Bounds.Height() - 2, 1)) +
                              "px; }";
      gtk_css_provider_load_from_data(FStyle, Css.c_str(), -1, nullptr);
    }
    TWidgetPeer::SetBounds(Bounds);
  }
  void SetProgress(int Filled, int Width) override {
    ++FUpdates;
    gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(FWidget), Width > 0 ? static_cast<double>(Filled) / Width : 0);
  }
  std::size_t NativeUpdates() const override { return FUpdates; }

 private:
  GtkCssProvider* FStyle;
  std::size_t FUpdates = 0;
};

// Panel

class TGtkPanel final : public TWidgetPeer<TPanelPeer> {
 public:
  explicit TGtkPanel(TPanel& Panel) : TWidgetPeer(FixedBoxNew()), FPanel(Panel) {
    g_signal_connect(FWidget, "draw", G_CALLBACK(Draw), this);
  }
  GtkWidget* ContainerWidget() const override { return FWidget; }
  void SetBounds(const TRect& Bounds) override {
    FixedBoxSetSize(FWidget, Bounds.Width(), Bounds.Height());
    TWidgetPeer::SetBounds(Bounds);
  }
  void SetTabList(const std::vector<TControl*>& Controls) override { SetFocusChain(FWidget, Controls); }
  void FrameChanged() override { gtk_widget_queue_draw(FWidget); }

 private:
  // Draws the frame, the bevels and the caption under the children.
  static gboolean Draw(GtkWidget* Widget, cairo_t* Cairo, gpointer Self) {
    const TPanel& Panel = static_cast<TGtkPanel*>(Self)->FPanel;
    double Width = gtk_widget_get_allocated_width(Widget);
    double Height = gtk_widget_get_allocated_height(Widget);
    double Inset = 0;
    auto Edge = [&](double Red, double Green, double Blue, bool TopLeft) {
      cairo_set_source_rgb(Cairo, Red, Green, Blue);
      cairo_set_line_width(Cairo, 1);
      if (TopLeft) {
        cairo_move_to(Cairo, Inset + 0.5, Height - Inset - 1);
        cairo_line_to(Cairo, Inset + 0.5, Inset + 0.5);
        cairo_line_to(Cairo, Width - Inset - 1, Inset + 0.5);
      } else {
        cairo_move_to(Cairo, Width - Inset - 0.5, Inset);
        cairo_line_to(Cairo, Width - Inset - 0.5, Height - Inset - 0.5);
        cairo_line_to(Cairo, Inset, Height - Inset - 0.5);
      }
      cairo_stroke(Cairo);
    };
    if (Panel.BorderStyle() == bsSingle) {
      Edge(0.39, 0.39, 0.39, true);
      Edge(0.39, 0.39, 0.39, false);
      Inset += 1;
    }
    for (TBevelCut Cut : {Panel.BevelOuter(), Panel.BevelInner()}) {
      if (Cut == bvNone) continue;
      for (int Ring = 0; Ring < Panel.BevelWidth(); ++Ring) {
        if (Cut == bvLowered || Cut == bvRaised) {
          const bool Lowered = Cut == bvLowered;
          Edge(Lowered ? 0.63 : 1.0, Lowered ? 0.63 : 1.0, Lowered ? 0.63 : 1.0, true);
          Edge(Lowered ? 1.0 : 0.63, Lowered ? 1.0 : 0.63, Lowered ? 1.0 : 0.63, false);
        }
        Inset += 1;
      }
    }
    if (!Panel.Caption().empty()) {
      PangoLayout* Layout = gtk_widget_create_pango_layout(Widget, Utf8(Panel.Caption()).c_str());
      int TextWidth = 0;
      int TextHeight = 0;
      pango_layout_get_pixel_size(Layout, &TextWidth, &TextHeight);
      gtk_render_layout(gtk_widget_get_style_context(Widget), Cairo, std::floor((Width - TextWidth) / 2),
                        std::floor((Height - TextHeight) / 2), Layout);
      g_object_unref(Layout);
    }
    return FALSE;
  }

  TPanel& FPanel;
};

// Button

class TGtkButton final : public TWidgetPeer<TButtonPeer> {
 public:
  explicit TGtkButton(TButton& Button) : TWidgetPeer(gtk_button_new()), FButton(Button) {
    gtk_widget_set_can_default(FWidget, TRUE);
    g_signal_connect(FWidget, "clicked", G_CALLBACK(Clicked), this);
    g_signal_connect(FWidget, "hierarchy-changed", G_CALLBACK(HierarchyChanged), this);
  }
  void SetCaption(const std::u16string& Caption) override {
    gtk_button_set_label(GTK_BUTTON(FWidget), MnemonicText(Caption).c_str());
    gtk_button_set_use_underline(GTK_BUTTON(FWidget), TRUE);
    // The button keeps its designed width whatever its caption.
    if (GtkWidget* Text = gtk_bin_get_child(GTK_BIN(FWidget)); Text != nullptr && GTK_IS_LABEL(Text)) {
      gtk_label_set_ellipsize(GTK_LABEL(Text), PANGO_ELLIPSIZE_END);
    }
  }
  void SetDefault(bool Default) override {
    FDefault = Default;
    ShowDefault();
  }

 private:
  // Enter is the form's affair; this only marks the default button as GTK draws it. (It
  // runs as the button leaves its parent too, when the control is no longer whole.)
  void ShowDefault() {
    GtkWidget* Top = gtk_widget_get_toplevel(FWidget);
    if (!FDefault || !gtk_widget_is_toplevel(Top) || !GTK_IS_WINDOW(Top)) return;
    gtk_window_set_default(GTK_WINDOW(Top), FWidget);
  }
  static void Clicked(GtkButton*, gpointer Self) { static_cast<TGtkButton*>(Self)->FButton.Click(); }
  static void HierarchyChanged(GtkWidget*, GtkWidget*, gpointer Self) {
    static_cast<TGtkButton*>(Self)->ShowDefault();
  }

  TButton& FButton;
  bool FDefault = false;
};

// Check box

class TGtkCheckBox final : public TWidgetPeer<TCheckBoxPeer> {
 public:
  explicit TGtkCheckBox(TCheckBox& CheckBox) : TWidgetPeer(gtk_check_button_new()), FCheckBox(CheckBox) {
    // The theme pads a check box beyond the 17 pixels a dialog gives it.
    static GtkCssProvider* const Compact = [] {
      GtkCssProvider* Style = gtk_css_provider_new();
      gtk_css_provider_load_from_data(Style, "checkbutton { padding-top: 0; padding-bottom: 0; }", -1, nullptr);
      return Style;
    }();
    gtk_style_context_add_provider(gtk_widget_get_style_context(FWidget), GTK_STYLE_PROVIDER(Compact),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_signal_connect(FWidget, "toggled", G_CALLBACK(Toggled), this);
  }
  void SetCaption(const std::u16string& Caption) override {
    gtk_button_set_label(GTK_BUTTON(FWidget), MnemonicText(Caption).c_str());
    gtk_button_set_use_underline(GTK_BUTTON(FWidget), TRUE);
  }
  void SetChecked(bool Checked) override { gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(FWidget), Checked); }

 private:
  static void Toggled(GtkToggleButton* Button, gpointer Self) {
    static_cast<TGtkCheckBox*>(Self)->FCheckBox.SetChecked(gtk_toggle_button_get_active(Button));
  }

  TCheckBox& FCheckBox;
};

// Timer

class TGtkTimer final : public TTimerPeer {
 public:
  explicit TGtkTimer(TTimer& Timer) : FTimer(Timer) {}
  ~TGtkTimer() override { Stop(); }
  void Start(unsigned Interval) override {
    Stop();
    FSource = g_timeout_source_new(Interval);
    // A handler that runs a message loop (a modal form, the engine's transfer) lets its
    // own timer tick inside it, as the headless backend does.
    g_source_set_can_recurse(FSource, TRUE);
    g_source_set_callback(FSource, Tick, this, nullptr);
    g_source_attach(FSource, nullptr);
  }
  void Stop() override {
    if (FSource == nullptr) return;
    g_source_destroy(FSource);
    g_source_unref(FSource);
    FSource = nullptr;
  }

 private:
  static gboolean Tick(gpointer Self) {
    // The handler may stop the timer, start it again or free it: the peer is not touched
    // after it, and a source removed meanwhile ignores the answer.
    static_cast<TGtkTimer*>(Self)->FTimer.Timer();
    return G_SOURCE_CONTINUE;
  }

  TTimer& FTimer;
  GSource* FSource = nullptr;
};

}  // namespace

void SetFocusChain(GtkWidget* Container, const std::vector<TControl*>& Controls) {
  GList* Chain = nullptr;
  for (TControl* Control : Controls) {
    if (!Control->HasPeer()) continue;
    if (auto* Peer = dynamic_cast<TGtkPeer*>(&Control->Peer())) Chain = g_list_append(Chain, Peer->Widget());
  }
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gtk_container_set_focus_chain(GTK_CONTAINER(Container), Chain);
  G_GNUC_END_IGNORE_DEPRECATIONS
  g_list_free(Chain);
}

std::unique_ptr<TLabelPeer> NewLabelPeer(TLabel&) { return std::make_unique<TGtkLabel>(); }
std::unique_ptr<TImagePeer> NewImagePeer(TImage&) { return std::make_unique<TGtkImage>(); }
std::unique_ptr<TProgressBarPeer> NewProgressBarPeer(TProgressBar&) { return std::make_unique<TGtkProgressBar>(); }
std::unique_ptr<TPanelPeer> NewPanelPeer(TPanel& Panel) { return std::make_unique<TGtkPanel>(Panel); }
std::unique_ptr<TButtonPeer> NewButtonPeer(TButton& Button) { return std::make_unique<TGtkButton>(Button); }
std::unique_ptr<TCheckBoxPeer> NewCheckBoxPeer(TCheckBox& CheckBox) {
  return std::make_unique<TGtkCheckBox>(CheckBox);
}
std::unique_ptr<TTimerPeer> NewTimerPeer(TTimer& Timer) { return std::make_unique<TGtkTimer>(Timer); }

// Probes

GtkWidget* ControlWidget(const TControl& Control) {
  return dynamic_cast<const TGtkPeer&>(Control.Peer()).Widget();
}

GtkWidget* FormClientWidget(const TForm& Form) {
  return dynamic_cast<const TGtkPeer&>(Form.Peer()).ContainerWidget();
}

std::size_t ProgressBarUpdates(const TProgressBar& Bar) {
  return dynamic_cast<const TProgressBarProbe&>(Bar.Peer()).NativeUpdates();
}

}  // namespace ui::gtk

namespace ui::gtk {
// The browser peer lives in its own file.
template class TWidgetPeer<TWebBrowserPeer>;
}  // namespace ui::gtk

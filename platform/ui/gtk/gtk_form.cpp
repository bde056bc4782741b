// A form in GTK: a top-level window whose title bar is drawn by the program itself (a
// header bar: the caption shows and the buttons are ours to choose on every desktop, with
// or without a window manager) and whose client area is a fixed box of the form's size.

#include <gdk/gdkx.h>

#include <string>
#include <utility>

#include "platform/ui/gtk/fixed_box.h"
#include "platform/ui/gtk/gtk_peers.h"

namespace ui::gtk {

namespace {

class TGtkForm final : public TFormPeer, public TGtkPeer {
 public:
  TGtkForm(TGtkBackend& Backend, TForm& Form) : FBackend(Backend), FForm(Form) {
    FWindow = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    FTitleBar = gtk_header_bar_new();
    gtk_widget_show(FTitleBar);
    gtk_window_set_titlebar(GTK_WINDOW(FWindow), FTitleBar);
    FContent = FixedBoxNew();
    gtk_widget_show(FContent);
    gtk_container_add(GTK_CONTAINER(FWindow), FContent);

    g_signal_connect(FWindow, "delete-event", G_CALLBACK(DeleteEvent), this);
    g_signal_connect(FWindow, "notify::is-active", G_CALLBACK(ActiveChanged), this);
    g_signal_connect(FWindow, "key-press-event", G_CALLBACK(KeyPressed), this);
    g_signal_connect(FWindow, "map-event", G_CALLBACK(Mapped), this);
    g_signal_connect(FContent, "size-allocate", G_CALLBACK(ContentAllocated), this);
  }

  ~TGtkForm() override {
    if (FActivationIdle != 0) g_source_remove(FActivationIdle);
    g_signal_handlers_disconnect_by_data(FWindow, this);
    if (FFontStyle != nullptr) g_object_unref(FFontStyle);
    g_signal_handlers_disconnect_by_data(FContent, this);
    gtk_widget_destroy(FWindow);
  }

  GtkWidget* Widget() const override { return FWindow; }
  GtkWidget* ContainerWidget() const override { return FContent; }

  void SetBounds(const TRect& Bounds) override {
    FBounds = Bounds;
    FixedBoxSetSize(FContent, Bounds.Width(), Bounds.Height());
    // A resizable window does not shrink by itself when its content asks for less.
    if (gtk_widget_get_visible(FWindow)) gtk_window_resize(GTK_WINDOW(FWindow), 1, 1);
    if (FPosition == poDesigned) gtk_window_move(GTK_WINDOW(FWindow), Bounds.Left, Bounds.Top);
  }

  void SetTabList(const std::vector<TControl*>& Controls) override { SetFocusChain(FContent, Controls); }

  void SetCaption(const std::u16string& Caption) override {
    const std::string Text = Utf8(Caption);
    gtk_window_set_title(GTK_WINDOW(FWindow), Text.c_str());
    gtk_header_bar_set_title(GTK_HEADER_BAR(FTitleBar), Text.c_str());
  }

  void SetBorder(TFormBorderStyle Style, TBorderIcons Icons) override {
    const bool Resizable = Style == bsSizeable || Style == bsSizeToolWin;
    gtk_window_set_resizable(GTK_WINDOW(FWindow), Resizable);
    gtk_window_set_decorated(GTK_WINDOW(FWindow), Style != bsNone);
    gtk_widget_set_visible(FTitleBar, Style != bsNone);
    // Only the buttons the form asks for; with none, the title bar has none at all.
    std::string Layout = ":";
    if (Icons.Contains(biSystemMenu)) {
      if (Icons.Contains(biMinimize)) Layout += "minimize,";
      if (Icons.Contains(biMaximize) && Resizable) Layout += "maximize,";
      Layout += "close";
    }
    FButtonLayout = std::move(Layout);
    FCloseButton = Icons.Contains(biSystemMenu);
    if (gtk_widget_get_visible(FWindow)) ApplyTitleBarButtons();
  }

  void SetPosition(TPosition Position) override { FPosition = Position; }

  void SetFont(const std::u16string& Name, int Height) override {
    // The controls inherit the window's font.
    std::string Family;
    for (char C : Utf8(Name)) {
      if (C != '"' && C != '\\') Family += C;
    }
    const std::string Css = "* { font-family: \"" + Family + "\", sans-serif; font-size: " +
                            std::to_string(FontPixels(Height)) + "px; }";
    if (FFontStyle == nullptr) {
      FFontStyle = gtk_css_provider_new();
      gtk_style_context_add_provider(gtk_widget_get_style_context(FWindow), GTK_STYLE_PROVIDER(FFontStyle),
                                     GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    }
    gtk_css_provider_load_from_data(FFontStyle, Css.c_str(), -1, nullptr);
  }

  void Show() override {
    PrepareToShow(false);
    gtk_widget_show(FWindow);
  }

  void Hide() override { gtk_widget_hide(FWindow); }

  void ShowModal() override {
    PrepareToShow(true);
    gtk_window_set_modal(GTK_WINDOW(FWindow), TRUE);
    gtk_widget_show(FWindow);
  }

  void EndModal() override {
    gtk_window_set_modal(GTK_WINDOW(FWindow), FALSE);
    gtk_widget_hide(FWindow);
  }

  std::uintptr_t Handle() const override {
    if (!gtk_widget_get_realized(FWindow)) gtk_widget_realize(FWindow);
    GdkWindow* Native = gtk_widget_get_window(FWindow);
    if (GDK_IS_X11_WINDOW(Native)) return GDK_WINDOW_XID(Native);
    return reinterpret_cast<std::uintptr_t>(Native);
  }

 private:
  // The title bar builds its buttons anew (icons and all) whenever they are set, changed or
  // not, and a form's definition sets its border more than once before anyone sees it: they
  // are set when it is shown, and at once while it is.
  void ApplyTitleBarButtons() {
    GtkHeaderBar* TitleBar = GTK_HEADER_BAR(FTitleBar);
    if (FAppliedButtonLayout != FButtonLayout) {
      gtk_header_bar_set_decoration_layout(TitleBar, FButtonLayout.c_str());
      FAppliedButtonLayout = FButtonLayout;
    }
    if (gtk_header_bar_get_show_close_button(TitleBar) != FCloseButton) {
      gtk_header_bar_set_show_close_button(TitleBar, FCloseButton);
    }
  }

  void PrepareToShow(bool Modal) {
    ApplyTitleBarButtons();
    WindowShowing(FBackend, FWindow);
    TApplication& App = Application();
    TForm* MainForm = App.MainForm();
    // With MainFormOnTaskBar the main form has the task-bar entry and the others belong to
    // it; a modal form belongs to the main form in any case.
    GtkWindow* Owner = nullptr;
    if (MainForm != nullptr && MainForm != &FForm && (Modal || App.MainFormOnTaskBar())) {
      Owner = FormWindow(*MainForm);
    }
    gtk_window_set_transient_for(GTK_WINDOW(FWindow), Owner);
    gtk_window_set_skip_taskbar_hint(GTK_WINDOW(FWindow), Owner != nullptr);

    GtkWindowPosition Placement = GTK_WIN_POS_NONE;
    switch (FPosition) {
      case poScreenCenter:
      case poDesktopCenter:
        Placement = GTK_WIN_POS_CENTER;
        break;
      case poMainFormCenter:
      case poOwnerFormCenter:
        Placement = Owner != nullptr ? GTK_WIN_POS_CENTER_ON_PARENT : GTK_WIN_POS_CENTER;
        break;
      case poDesigned:
        gtk_window_move(GTK_WINDOW(FWindow), FBounds.Left, FBounds.Top);
        break;
      default:
        break;
    }
    gtk_window_set_position(GTK_WINDOW(FWindow), Placement);
  }

  static gboolean DeleteEvent(GtkWidget*, GdkEvent*, gpointer Self) {
    static_cast<TGtkForm*>(Self)->FForm.NotifyCloseRequest();
    return TRUE;  // the form decides whether it hides
  }

  // Focus can flicker away and back within one burst of events (GTK placing a window does
  // that without a window manager): the form hears the outcome once the burst is handled.
  static void ActiveChanged(GObject*, GParamSpec*, gpointer Self) { static_cast<TGtkForm*>(Self)->QueueActivation(); }

  void QueueActivation() {
    if (FActivationIdle == 0) FActivationIdle = g_idle_add(DeliverActivation, this);
  }

  static gboolean DeliverActivation(gpointer Data) {
    auto* Self = static_cast<TGtkForm*>(Data);
    Self->FActivationIdle = 0;
    const bool FirstShow = std::exchange(Self->FFirstShowPending, false);
    Self->FForm.NotifyActivated(FirstShow || gtk_window_is_active(GTK_WINDOW(Self->FWindow)));
    return G_SOURCE_REMOVE;
  }

  static gboolean KeyPressed(GtkWidget* Window, GdkEventKey* Event, gpointer Self) {
    TForm& Form = static_cast<TGtkForm*>(Self)->FForm;
    switch (Event->keyval) {
      case GDK_KEY_Escape:
        return Form.HandleDialogKey(TDialogKey::Escape);
      case GDK_KEY_Return:
      case GDK_KEY_KP_Enter:
      case GDK_KEY_ISO_Enter: {
        // A focused push button takes Enter itself.
        GtkWidget* Focus = gtk_window_get_focus(GTK_WINDOW(Window));
        if (Focus != nullptr && GTK_IS_BUTTON(Focus) && !GTK_IS_TOGGLE_BUTTON(Focus)) return FALSE;
        return Form.HandleDialogKey(TDialogKey::Return);
      }
      default:
        return FALSE;
    }
  }

  static gboolean Mapped(GtkWidget* Window, GdkEvent*, gpointer Data) {
    auto* Self = static_cast<TGtkForm*>(Data);
    FocusIfNoWindowManager(Window);
    // Window managers may withhold the focus from a new window (focus-stealing prevention,
    // a program started from a browser's download list), and the program must not wait for
    // a click: the main window's first activation comes when it is first shown, focused or
    // not. Later ones follow the focus.
    if (!Self->FShownBefore) {
      Self->FShownBefore = true;
      if (Application().MainForm() == &Self->FForm) {
        Self->FFirstShowPending = true;
        Self->QueueActivation();
      }
    }
    return FALSE;
  }

  static void ContentAllocated(GtkWidget*, GdkRectangle* Allocation, gpointer Self) {
    TForm& Form = static_cast<TGtkForm*>(Self)->FForm;
    if (Allocation->width != Form.Width() || Allocation->height != Form.Height()) {
      Form.NotifyClientResized(Allocation->width, Allocation->height);
    }
  }

  TGtkBackend& FBackend;
  TForm& FForm;
  GtkWidget* FWindow;
  GtkWidget* FTitleBar;
  GtkWidget* FContent;
  TRect FBounds;
  TPosition FPosition = poDefaultPosOnly;
  guint FActivationIdle = 0;
  bool FShownBefore = false;
  bool FFirstShowPending = false;
  GtkCssProvider* FFontStyle = nullptr;
  std::string FButtonLayout = ":";
  std::string FAppliedButtonLayout;  // none yet: GTK's own
  bool FCloseButton = false;
};

}  // namespace

std::unique_ptr<TFormPeer> NewFormPeer(TGtkBackend& Backend, TForm& Form) {
  return std::make_unique<TGtkForm>(Backend, Form);
}

GtkWindow* FormWindow(const TForm& Form) {
  return GTK_WINDOW(dynamic_cast<const TGtkPeer&>(Form.Peer()).Widget());
}

}  // namespace ui::gtk

// The GTK 3 backend: the application side (start-up, message loop, message box).

#include <gdk/gdkx.h>

#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/sys/text.h"
#include "platform/ui/gtk/gtk_peers.h"
#include "platform/ui/gtk/message_pump.h"
#include "platform/ui/gtk/png_pixbuf.h"

namespace ui::gtk {

std::string Utf8(const std::u16string& Text) { return sys::Utf16ToUtf8(Text); }

std::string MnemonicText(const std::u16string& Caption) {
  std::u16string Converted;
  Converted.reserve(Caption.size() + 2);
  for (std::size_t I = 0; I < Caption.size(); ++I) {
    const char16_t C = Caption[I];
    if (C == u'&') {
      if (I + 1 < Caption.size() && Caption[I + 1] == u'&') {
        Converted += u'&';
        ++I;
      } else {
        Converted += u'_';
      }
    } else if (C == u'_') {
      Converted += u"__";
    } else {
      Converted += C;
    }
  }
  return Utf8(Converted);
}

int FontPixels(int Height) {
  const int Pixels = Height < 0 ? -Height : Height * 5 / 6;
  return Pixels > 0 ? Pixels : 11;
}

void FocusIfNoWindowManager(GtkWidget* Window) {
  GdkWindow* Native = gtk_widget_get_window(Window);
  if (Native == nullptr || !GDK_IS_X11_WINDOW(Native)) return;
  GdkScreen* Screen = gtk_widget_get_screen(Window);
  if (gdk_x11_screen_supports_net_wm_hint(Screen, gdk_atom_intern_static_string("_NET_ACTIVE_WINDOW"))) return;
  gdk_window_focus(Native, GDK_CURRENT_TIME);
}

class TGtkBackend final : public TApplicationBackend {
 public:
  explicit TGtkBackend(TApplication& Owner) : FApplication(Owner) {
    // GTK sets up OpenGL by default, which costs time and memory a form never uses.
    setenv("GDK_GL", "disable", 0);
    static bool Initialised = false;
    if (!Initialised) {
      if (!gtk_init_check(nullptr, nullptr)) throw std::runtime_error("cannot open the display");
      Initialised = true;
    }
  }

  ~TGtkBackend() override { StopWaitingForFrame(); }

  void SetTitle(const std::u16string& Title) override {
    // GLib takes the application name once only.
    static bool NameSet = false;
    if (NameSet || Title.empty()) return;
    g_set_application_name(Utf8(Title).c_str());
    NameSet = true;
  }

  void SetIcon(const std::vector<std::span<const std::uint8_t>>& Pngs) override {
    FPendingIcons.clear();
    for (const auto& Png : Pngs) {
      if (TPixbufPtr Picture = DecodePng(Png)) FPendingIcons.push_back(std::move(Picture));
    }
  }

  bool SetIconPixels(const std::vector<TPixels>& Sizes) override {
    std::vector<TPixbufPtr> Pictures;
    for (const TPixels& Size : Sizes) {
      if (Size.Width <= 0 || Size.Height <= 0 || Size.Width > 4096 || Size.Height > 4096 ||
          Size.Rgba.size() != static_cast<std::size_t>(Size.Width) * Size.Height * 4) {
        continue;
      }
      // Not copied: the bytes stay for the whole run (application.h).
      Pictures.emplace_back(gdk_pixbuf_new_from_data(Size.Rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, Size.Width,
                                                     Size.Height, Size.Width * 4, nullptr, nullptr));
    }
    if (Pictures.empty()) return false;
    FPendingIcons = std::move(Pictures);
    return true;
  }

  // The program's icon reaches the windows once the first of them has shown its first frame:
  // GDK turns every pixel of every size into the window's icon property and sends the largest
  // as a picture to the X server, work the user would otherwise wait for before seeing the
  // window. The window draws, its frame goes out, and at the next idle moment the icon comes;
  // a window that draws nothing (started minimised) gets it after a moment all the same.
  void WindowShowing(GtkWidget* Window) {
    if (FPendingIcons.empty() || FIconWindow != nullptr) return;
    FIconWindow = Window;
    g_object_add_weak_pointer(G_OBJECT(Window), reinterpret_cast<gpointer*>(&FIconWindow));
    g_signal_connect_after(Window, "draw", G_CALLBACK(FirstFrameDrawn), this);
    FIconSource = g_timeout_add(500, GiveIconsNow, this);
  }

  void ProcessMessages() override { FPump.ProcessPending(); }

  bool HandleMessage() override {
    g_main_context_iteration(nullptr, TRUE);
    return true;
  }

  void Terminate() override { g_main_context_wakeup(nullptr); }

  int ShowMessageBox(const std::u16string& Text, const std::u16string& Caption, unsigned Flags) override;

  int ScreenPixelsPerInch() override {
    // GTK sizes text by the desktop's font resolution (its settings' Xft/DPI, else the Xft.dpi
    // resource, else the X server's own figure); the screen's settings are read once they
    // exist.
    gtk_settings_get_default();
    const double Resolution = gdk_screen_get_resolution(gdk_screen_get_default());
    return Resolution > 0 ? static_cast<int>(std::lround(Resolution)) : 96;
  }

  std::unique_ptr<TFormPeer> CreateFormPeer(TForm& Form) override { return NewFormPeer(*this, Form); }
  std::unique_ptr<TLabelPeer> CreateLabelPeer(TLabel& Label) override { return NewLabelPeer(Label); }
  std::unique_ptr<TImagePeer> CreateImagePeer(TImage& Image) override { return NewImagePeer(Image); }
  std::unique_ptr<TProgressBarPeer> CreateProgressBarPeer(TProgressBar& Bar) override {
    return NewProgressBarPeer(Bar);
  }
  std::unique_ptr<TPanelPeer> CreatePanelPeer(TPanel& Panel) override { return NewPanelPeer(Panel); }
  std::unique_ptr<TButtonPeer> CreateButtonPeer(TButton& Button) override { return NewButtonPeer(Button); }
  std::unique_ptr<TCheckBoxPeer> CreateCheckBoxPeer(TCheckBox& CheckBox) override {
    return NewCheckBoxPeer(CheckBox);
  }
  std::unique_ptr<TWebBrowserPeer> CreateWebBrowserPeer(TWebBrowser& Browser) override {
    return NewWebBrowserPeer(Browser);
  }
  std::unique_ptr<TTimerPeer> CreateTimerPeer(TTimer& Timer) override { return NewTimerPeer(Timer); }

 private:
  static gboolean FirstFrameDrawn(GtkWidget*, cairo_t*, gpointer Data) {
    auto* Self = static_cast<TGtkBackend*>(Data);
    Self->ForgetIconWindow();
    g_source_remove(Self->FIconSource);
    Self->FIconSource = g_idle_add(GiveIconsNow, Self);
    return FALSE;
  }

  static gboolean GiveIconsNow(gpointer Data) {
    auto* Self = static_cast<TGtkBackend*>(Data);
    Self->FIconSource = 0;  // this call's, ending with it
    Self->GiveIcons();
    return G_SOURCE_REMOVE;
  }

  void ForgetIconWindow() {
    if (FIconWindow == nullptr) return;
    g_signal_handlers_disconnect_by_func(FIconWindow, reinterpret_cast<gpointer>(FirstFrameDrawn), this);
    g_object_remove_weak_pointer(G_OBJECT(FIconWindow), reinterpret_cast<gpointer*>(&FIconWindow));
    FIconWindow = nullptr;
  }

  void StopWaitingForFrame() {
    ForgetIconWindow();
    if (FIconSource != 0) g_source_remove(std::exchange(FIconSource, 0));
  }

  // To every window there is, and to those to come.
  void GiveIcons() {
    StopWaitingForFrame();
    if (FPendingIcons.empty()) return;
    GList* List = nullptr;
    for (const TPixbufPtr& Picture : FPendingIcons) List = g_list_append(List, Picture.get());
    gtk_window_set_default_icon_list(List);  // takes references of its own
    GList* Toplevels = gtk_window_list_toplevels();
    for (GList* Item = Toplevels; Item != nullptr; Item = Item->next) {
      gtk_window_set_icon_list(GTK_WINDOW(Item->data), List);
    }
    g_list_free(Toplevels);
    g_list_free(List);
    FPendingIcons.clear();
  }

  // The window a message box belongs to: the active form, else the main form.
  GtkWindow* MessageBoxParent() const {
    GtkWindow* Parent = nullptr;
    GList* Toplevels = gtk_window_list_toplevels();
    for (GList* Item = Toplevels; Item != nullptr; Item = Item->next) {
      GtkWindow* Window = GTK_WINDOW(Item->data);
      if (gtk_window_is_active(Window) && gtk_widget_get_visible(GTK_WIDGET(Window))) Parent = Window;
    }
    g_list_free(Toplevels);
    if (Parent == nullptr && FApplication.MainForm() != nullptr && FApplication.MainForm()->Visible()) {
      Parent = FormWindow(*FApplication.MainForm());
    }
    return Parent;
  }

  TApplication& FApplication;
  TMessagePump FPump;
  // The icon until windows have it; the window whose first frame it waits for, and the
  // idle call or the time-out that gives it.
  std::vector<TPixbufPtr> FPendingIcons;
  GtkWidget* FIconWindow = nullptr;
  guint FIconSource = 0;
};

void WindowShowing(TGtkBackend& Backend, GtkWidget* Window) { Backend.WindowShowing(Window); }

int TGtkBackend::ShowMessageBox(const std::u16string& Text, const std::u16string& Caption, unsigned Flags) {
  const int Escape = MessageBoxEscapeResult(Flags);
  if (FApplication.Terminated()) return Escape;
  // A box before the first frame: the box and the windows behind it carry the icon at once.
  GiveIcons();

  GtkMessageType Type = GTK_MESSAGE_OTHER;
  const char* IconName = nullptr;
  switch (Flags & 0xF0) {
    case MsgBoxIconError:
      Type = GTK_MESSAGE_ERROR;
      IconName = "dialog-error";
      break;
    case MsgBoxIconQuestion:
      Type = GTK_MESSAGE_QUESTION;
      IconName = "dialog-question";
      break;
    case MsgBoxIconWarning:
      Type = GTK_MESSAGE_WARNING;
      IconName = "dialog-warning";
      break;
    case MsgBoxIconInformation:
      Type = GTK_MESSAGE_INFO;
      IconName = "dialog-information";
      break;
  }
  // GTK breaks lines at LF; a CR would show as a glyph.
  std::u16string Lines;
  for (std::size_t I = 0; I < Text.size(); ++I) {
    if (Text[I] == u'\r' && I + 1 < Text.size() && Text[I + 1] == u'\n') continue;
    Lines += Text[I] == u'\r' ? u'\n' : Text[I];
  }

  GtkWidget* Dialog = gtk_message_dialog_new(MessageBoxParent(), GTK_DIALOG_MODAL, Type,
                                             MessageBoxHasCancel(Flags) ? GTK_BUTTONS_OK_CANCEL : GTK_BUTTONS_OK,
                                             "%s", Utf8(Lines).c_str());
  const std::string Title = Utf8(Caption);
  gtk_window_set_title(GTK_WINDOW(Dialog), Title.c_str());
  // The title shows on every desktop, window manager or none, in a title bar of our own.
  GtkWidget* TitleBar = gtk_header_bar_new();
  gtk_header_bar_set_title(GTK_HEADER_BAR(TitleBar), Title.c_str());
  gtk_widget_show(TitleBar);
  gtk_window_set_titlebar(GTK_WINDOW(Dialog), TitleBar);
  if (IconName != nullptr) {
    // GTK 3.24 shows no icon in a message dialog unless it is given one.
    GtkWidget* Icon = gtk_image_new_from_icon_name(IconName, GTK_ICON_SIZE_DIALOG);
    gtk_widget_show(Icon);
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_message_dialog_set_image(GTK_MESSAGE_DIALOG(Dialog), Icon);
    G_GNUC_END_IGNORE_DEPRECATIONS
  }
  gtk_window_set_position(GTK_WINDOW(Dialog), GTK_WIN_POS_CENTER);

  struct TAnswer {
    bool Given = false;
    int Response = GTK_RESPONSE_NONE;
  } Answer;
  g_signal_connect(Dialog, "response", G_CALLBACK(+[](GtkDialog*, gint Response, gpointer Data) {
                     auto* Result = static_cast<TAnswer*>(Data);
                     Result->Given = true;
                     Result->Response = Response;
                   }),
                   &Answer);
  g_signal_connect(Dialog, "map-event", G_CALLBACK(+[](GtkWidget* Widget, GdkEvent*, gpointer) -> gboolean {
                     FocusIfNoWindowManager(Widget);
                     return FALSE;
                   }),
                   nullptr);
  gtk_widget_show(Dialog);
  while (!Answer.Given && !FApplication.Terminated()) g_main_context_iteration(nullptr, TRUE);
  gtk_widget_destroy(Dialog);

  switch (Answer.Response) {
    case GTK_RESPONSE_OK:
      return IdOk;
    case GTK_RESPONSE_CANCEL:
      return IdCancel;
    default:
      return Escape;
  }
}

}  // namespace ui::gtk

namespace ui {

std::unique_ptr<TApplicationBackend> CreateNativeBackend(TApplication& Owner) {
  return std::make_unique<gtk::TGtkBackend>(Owner);
}

}  // namespace ui

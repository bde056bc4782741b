// The GTK backend with real windows on the display (scripts/test.sh starts Xvfb when
// there is none): what the window system shows must match what the framework was told.

#include <gtest/gtest.h>

#include "tests/support/http_server.h"
// After these: the X11 headers define None, Bool and Status as macros.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "app/update.h"
#include "app/update_locks.h"
#include "platform/ui/application.h"
#include "platform/sys/text.h"
#include "platform/ui/forms.h"
#include "platform/ui/gtk/gtk_probe.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/timer.h"
#include "platform/ui/web_browser.h"
#include "tests/support/temp_folder.h"
#include "tests/ui/screen_test.h"
#include "tests/ui/test_picture.h"
#include "webupdate/zuWebUpdate.h"
#include "webupdate/zuWebUpdateInfo.h"

// The update window looks for its site on this machine.
const char16_t UpdateSiteHost[] = u"127.0.0.1";
// ... built without locks.
const TUpdateLocks BuiltinUpdateLocks{};

namespace {

namespace fs = std::filesystem;

using uitest::PixelAt;
using uitest::TPixel;

class GtkTest : public uitest::ScreenTest {};

fs::path Screenshot(const std::string& Name) {
  gdk_display_sync(gdk_display_get_default());
  const fs::path Folder = UI_TEST_ARTIFACTS;
  fs::create_directories(Folder);
  const fs::path File = Folder / (Name + ".png");
  const std::string Command = "import -window root '" + File.string() + "'";
  EXPECT_EQ(std::system(Command.c_str()), 0) << Command;
  return File;
}

GdkRectangle FrameOf(GtkWidget* Window) {
  GdkRectangle Frame{};
  gdk_window_get_frame_extents(gtk_widget_get_window(Window), &Frame);
  return Frame;
}

GdkRectangle ScreenArea() {
  GdkRectangle Area{};
  GdkDisplay* Display = gdk_display_get_default();
  gdk_monitor_get_workarea(gdk_display_get_monitor(Display, 0), &Area);
  return Area;
}

void ExpectCentred(GtkWidget* Window) {
  const GdkRectangle Frame = FrameOf(Window);
  const GdkRectangle Screen = ScreenArea();
  EXPECT_NEAR(Frame.x - Screen.x, (Screen.width - Frame.width) / 2, 1);
  EXPECT_NEAR(Frame.y - Screen.y, (Screen.height - Frame.height) / 2, 1);
}

// Widgets of a type, internal children included, that are shown.
int CountShown(GtkWidget* Root, GType Type) {
  struct TCount {
    GType Type;
    int Found = 0;
    static void Visit(GtkWidget* Widget, gpointer Data) {
      auto* Self = static_cast<TCount*>(Data);
      if (!gtk_widget_get_visible(Widget)) return;
      if (G_TYPE_CHECK_INSTANCE_TYPE(Widget, Self->Type)) ++Self->Found;
      if (GTK_IS_CONTAINER(Widget)) gtk_container_forall(GTK_CONTAINER(Widget), Visit, Data);
    }
  } Count{Type};
  TCount::Visit(Root, &Count);
  return Count.Found;
}

// The client area's top left corner on the screen.
GdkPoint ClientOrigin(const ui::TForm& Form) {
  GtkWidget* Client = ui::gtk::FormClientWidget(Form);
  GtkWidget* Window = ui::gtk::ControlWidget(Form);
  int X = 0;
  int Y = 0;
  gtk_widget_translate_coordinates(Client, Window, 0, 0, &X, &Y);
  int RootX = 0;
  int RootY = 0;
  gdk_window_get_origin(gtk_widget_get_window(Window), &RootX, &RootY);
  return {RootX + X, RootY + Y};
}

bool ProcessHasLoaded(const std::string& Library) {
  std::ifstream Maps("/proc/self/maps");
  std::stringstream Text;
  Text << Maps.rdbuf();
  return Text.str().find(Library) != std::string::npos;
}

// The update window as the program creates it, with its check kept from starting: these
// tests look at the window, not at the check.
TForm18* CreateUpdateWindow(ui::TApplication& App) {
  TForm18* Form = nullptr;
  App.CreateForm(Form);
  Form->Timer1->OnTimer() = nullptr;
  return Form;
}

TEST_F(GtkTest, UpdateWindowShowsAsDesigned) {
  App->SetTitle(u"Software Update");
  TForm18* Form = CreateUpdateWindow(*App);
  int Activations = 0;
  Form->OnActivate() = [&, Activate = Form->OnActivate()](ui::TObject* Sender) {
    ++Activations;
    Activate(Sender);
  };
  // A label in a panel that joins the form after the label's caption was set.
  auto* Panel = new ui::TPanel(Form);
  Panel->SetBounds(0, 70, 10, 8);
  Panel->SetVisible(false);
  auto* PanelLabel = new ui::TLabel(Form);
  PanelLabel->SetParent(Panel);
  PanelLabel->SetCaption(Form->Label1->Caption());
  Panel->SetParent(Form);
  GtkWidget* Window = ui::gtk::ControlWidget(*Form);
  GtkWidget* Client = ui::gtk::FormClientWidget(*Form);

  fs::path Shot;
  int Settled = 0;
  EveryTick([&] {
    // Mapped and activated, then a few ticks for the first frame to be drawn.
    if (!gtk_widget_get_mapped(Window) || Activations == 0 || ++Settled < 4) return false;
    Shot = Screenshot("update_window");
    App->Terminate();
    return true;
  });
  App->Run();

  EXPECT_EQ(Activations, 1);
  EXPECT_EQ(App->MainFormHandle(), GDK_WINDOW_XID(gtk_widget_get_window(Window)));
  EXPECT_EQ(gtk_widget_get_allocated_width(Client), 492);
  EXPECT_EQ(gtk_widget_get_allocated_height(Client), 78);
  EXPECT_FALSE(gtk_window_get_resizable(GTK_WINDOW(Window)));
  ExpectCentred(Window);

  // The caption in a title bar of our own, which has no button at all.
  GtkWidget* TitleBar = gtk_window_get_titlebar(GTK_WINDOW(Window));
  ASSERT_TRUE(GTK_IS_HEADER_BAR(TitleBar));
  EXPECT_TRUE(gtk_widget_get_mapped(TitleBar));
  EXPECT_EQ(gtk_header_bar_get_title(GTK_HEADER_BAR(TitleBar)), sys::Utf16ToUtf8(Form->Caption()));
  EXPECT_EQ(CountShown(TitleBar, GTK_TYPE_BUTTON), 0);
  EXPECT_GT(FrameOf(Window).height, 78 + 20);

  // Controls where the form put them, the label as wide as its text.
  GtkAllocation Bar;
  gtk_widget_get_allocation(ui::gtk::ControlWidget(*Form->ProgressBar1), &Bar);
  int BarX = 0;
  int BarY = 0;
  gtk_widget_translate_coordinates(ui::gtk::ControlWidget(*Form->ProgressBar1), Client, 0, 0, &BarX, &BarY);
  EXPECT_EQ(BarX, 70);
  EXPECT_EQ(BarY, 43);
  EXPECT_EQ(Bar.width, 406);
  EXPECT_EQ(Bar.height, 17);
  EXPECT_EQ(gtk_widget_get_allocated_width(ui::gtk::ControlWidget(*Form->Label1)), Form->Label1->Width());
  EXPECT_GT(Form->Label1->Width(), 100);
  // Measured in the form's font, even when its panel joined the form after it, and again
  // when the font changes.
  EXPECT_EQ(PanelLabel->Width(), Form->Label1->Width());
  const int Width11 = Form->Label1->Width();
  Form->SetFont(u"Tahoma", -22);
  EXPECT_NEAR(Form->Label1->Width(), 2 * Width11, Width11 / 5);
  EXPECT_EQ(PanelLabel->Width(), Form->Label1->Width());

  // In the screenshot: the picture's disc where it belongs, and its transparent corners
  // showing the window's ground.
  ASSERT_FALSE(Shot.empty());
  GError* Error = nullptr;
  GdkPixbuf* Screen = gdk_pixbuf_new_from_file(Shot.c_str(), &Error);
  ASSERT_NE(Screen, nullptr) << (Error != nullptr ? Error->message : "");
  const GdkPoint Origin = ClientOrigin(*Form);
  const TPixel Ground = PixelAt(Screen, Origin.x + 3, Origin.y + 3);
  // The picture's opaque centre as ImageMagick reads it from app/resources/update.png.
  EXPECT_EQ(PixelAt(Screen, Origin.x + 8 + 24, Origin.y + 14 + 24), (TPixel{115, 123, 129}));
  EXPECT_EQ(PixelAt(Screen, Origin.x + 8, Origin.y + 14), Ground);
  EXPECT_NE(Ground, (TPixel{0, 0, 0}));
  g_object_unref(Screen);

  // A window without a browser never loads the browser engine; GL stays off too.
  EXPECT_FALSE(ProcessHasLoaded("libwebkit2gtk"));
  EXPECT_FALSE(ProcessHasLoaded("libEGL"));
  EXPECT_FALSE(ProcessHasLoaded("libGLX"));
}

// The title bar has the buttons its form's border icons ask for, set before the form is
// shown or while it is.
TEST_F(GtkTest, TitleBarHasTheButtonsOfTheBorderIcons) {
  std::unique_ptr<ui::TForm> Form(ui::Create<ui::TForm>(nullptr));
  Form->SetClientWidth(300);
  Form->SetClientHeight(100);
  Form->SetBorderIcons({ui::biSystemMenu});
  GtkWidget* TitleBar = gtk_window_get_titlebar(GTK_WINDOW(ui::gtk::ControlWidget(*Form)));
  Form->Show();
  EXPECT_EQ(CountShown(TitleBar, GTK_TYPE_BUTTON), 1);  // close
  Form->SetBorderIcons({ui::biSystemMenu, ui::biMinimize, ui::biMaximize});
  EXPECT_EQ(CountShown(TitleBar, GTK_TYPE_BUTTON), 3);
  Form->SetBorderStyle(ui::bsSingle);  // not resizable: no maximize
  EXPECT_EQ(CountShown(TitleBar, GTK_TYPE_BUTTON), 2);
  Form->SetBorderIcons({});
  EXPECT_EQ(CountShown(TitleBar, GTK_TYPE_BUTTON), 0);
}

TEST_F(GtkTest, TerminateClosesAShownMessageBox) {
  CreateUpdateWindow(*App);

  ui::TTimer Failure(nullptr);
  Failure.SetInterval(100);
  int Result = 0;
  bool TerminatedWhenItReturned = false;
  Failure.OnTimer() = [&](ui::TObject*) {
    Failure.SetEnabled(false);
    Result = App->ShowMessageBox(u"Could not download an important update from the server.\r\n"
                                 u"Check your internet connection, then run installer again.",
                                 u"Error", ui::MsgBoxOk | ui::MsgBoxIconError);
    TerminatedWhenItReturned = App->Terminated();
  };

  GtkWidget* Box = nullptr;
  int Settled = 0;
  EveryTick([&] {
    GList* Toplevels = gtk_window_list_toplevels();
    for (GList* Item = Toplevels; Item != nullptr; Item = Item->next) {
      if (GTK_IS_MESSAGE_DIALOG(Item->data) && gtk_widget_get_mapped(GTK_WIDGET(Item->data))) {
        Box = GTK_WIDGET(Item->data);
      }
    }
    g_list_free(Toplevels);
    if (Box == nullptr || ++Settled < 4) return false;

    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(Box)), "Error");
    GtkWidget* TitleBar = gtk_window_get_titlebar(GTK_WINDOW(Box));
    EXPECT_TRUE(GTK_IS_HEADER_BAR(TitleBar) && gtk_widget_get_mapped(TitleBar));
    EXPECT_STREQ(gtk_header_bar_get_title(GTK_HEADER_BAR(TitleBar)), "Error");
    EXPECT_TRUE(gtk_window_get_modal(GTK_WINDOW(Box)));
    // One button, OK, and nothing else to press.
    EXPECT_EQ(CountShown(Box, GTK_TYPE_BUTTON), 1);
    GtkWidget* Ok = gtk_dialog_get_widget_for_response(GTK_DIALOG(Box), GTK_RESPONSE_OK);
    EXPECT_TRUE(GTK_IS_BUTTON(Ok));
    if (GTK_IS_BUTTON(Ok)) {
      EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(Ok)), "_OK");
    }
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    GtkWidget* Icon = gtk_message_dialog_get_image(GTK_MESSAGE_DIALOG(Box));
    G_GNUC_END_IGNORE_DEPRECATIONS
    EXPECT_TRUE(GTK_IS_IMAGE(Icon) && gtk_widget_get_mapped(Icon));
    const gchar* IconName = nullptr;
    if (GTK_IS_IMAGE(Icon)) gtk_image_get_icon_name(GTK_IMAGE(Icon), &IconName, nullptr);
    EXPECT_STREQ(IconName, "dialog-error");
    gchar* Text = nullptr;
    g_object_get(Box, "text", &Text, nullptr);
    EXPECT_STREQ(Text,
                 "Could not download an important update from the server.\n"
                 "Check your internet connection, then run installer again.");
    g_free(Text);
    ExpectCentred(Box);
    Screenshot("error_box");
    App->Terminate();
    return true;
  });
  App->Run();

  EXPECT_EQ(Result, ui::IdOk);
  EXPECT_TRUE(TerminatedWhenItReturned);
  ASSERT_NE(Box, nullptr);
  // The box has gone with its loop.
  GList* Toplevels = gtk_window_list_toplevels();
  for (GList* Item = Toplevels; Item != nullptr; Item = Item->next) EXPECT_FALSE(GTK_IS_MESSAGE_DIALOG(Item->data));
  g_list_free(Toplevels);
}

TEST_F(GtkTest, ProgressBarTouchesGtkOnlyWhenTheFilledWidthChanges) {
  std::unique_ptr<TForm18> Form(ui::Create<TForm18>(nullptr));
  ui::TProgressBar& Bar = *Form->ProgressBar1;
  Bar.SetPosition(0);
  const std::size_t Before = ui::gtk::ProgressBarUpdates(Bar);
  Bar.SetMax(1000000);
  for (int Position = 0; Position <= 1000000; ++Position) Bar.SetPosition(Position);
  // One update for each pixel the 406-pixel bar gains, not one for each position.
  EXPECT_EQ(ui::gtk::ProgressBarUpdates(Bar) - Before, 406u);
  EXPECT_DOUBLE_EQ(gtk_progress_bar_get_fraction(GTK_PROGRESS_BAR(ui::gtk::ControlWidget(Bar))), 1.0);
}

TEST_F(GtkTest, ATimerTicksInsideAMessageLoopRunByItsOwnHandler) {
  ui::TTimer Timer(nullptr);
  Timer.SetInterval(20);
  int Nested = 0;
  bool Inside = false;
  Timer.OnTimer() = [&](ui::TObject*) {
    if (Inside) {
      ++Nested;
      return;
    }
    // Like the engine's transfer inside the update window's tick.
    Inside = true;
    while (Nested < 2 && !App->Terminated()) App->HandleMessage();
    Inside = false;
    Timer.SetEnabled(false);
  };
  EveryTick([&] { return Nested >= 2; });  // only a guard against waiting forever
  while (Timer.Enabled() && !App->Terminated()) App->HandleMessage();
  EXPECT_EQ(Nested, 2);
  EXPECT_FALSE(App->Terminated());
}

// What a transfer does with the window up: a progress event and a pump after every small
// read, and never a wait. The pump alone must still let timers tick, the bar be drawn and
// the window system be heard: here a close request sent by another client.
TEST_F(GtkTest, PumpingAloneServesTimersPaintingAndTheWindowSystem) {
  TForm18* Form = CreateUpdateWindow(*App);
  int Activations = 0;
  Form->OnActivate() = [&, Activate = Form->OnActivate()](ui::TObject* Sender) {
    ++Activations;
    Activate(Sender);
  };
  Form->Show();
  int Draws = 0;
  g_signal_connect(ui::gtk::ControlWidget(*Form->ProgressBar1), "draw",
                   G_CALLBACK(+[](GtkWidget*, cairo_t*, gpointer Count) -> gboolean {
                     ++*static_cast<int*>(Count);
                     return FALSE;
                   }),
                   &Draws);
  ui::TTimer Timer(nullptr);
  Timer.SetInterval(50);
  int Ticks = 0;
  Timer.OnTimer() = [&](ui::TObject*) { ++Ticks; };
  Timer.SetEnabled(true);
  Form->ProgressBar1->SetMax(1000000);

  bool CloseSent = false;
  const auto GiveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (int Position = 0; !App->Terminated() && std::chrono::steady_clock::now() < GiveUp; ++Position) {
    Form->ProgressBar1->SetPosition(Position % 1000000);
    App->ProcessMessages();
    if (!CloseSent && Activations == 1 && Ticks >= 2 && Draws >= 2) {
      ::Display* Other = XOpenDisplay(nullptr);
      ASSERT_NE(Other, nullptr);
      XEvent Close{};
      Close.xclient.type = ClientMessage;
      Close.xclient.window = App->MainFormHandle();
      Close.xclient.message_type = XInternAtom(Other, "WM_PROTOCOLS", False);
      Close.xclient.format = 32;
      Close.xclient.data.l[0] = static_cast<long>(XInternAtom(Other, "WM_DELETE_WINDOW", False));
      Close.xclient.data.l[1] = CurrentTime;
      XSendEvent(Other, Close.xclient.window, False, NoEventMask, &Close);
      XCloseDisplay(Other);
      CloseSent = true;
    }
  }
  EXPECT_TRUE(CloseSent) << "activations " << Activations << ", ticks " << Ticks << ", draws " << Draws;
  EXPECT_TRUE(App->Terminated());
}

TEST_F(GtkTest, ModalDialogEndsByKeysAndButtons) {
  std::unique_ptr<Tfrm_ShowInfoUpdate> Dialog(ui::Create<Tfrm_ShowInfoUpdate>(nullptr));
  GtkWidget* Window = ui::gtk::ControlWidget(*Dialog);
  GtkWidget* Client = ui::gtk::FormClientWidget(*Dialog);

  // Each use: wait until the dialog is up and has the focus, then act as the user.
  auto Use = [&](std::function<void()> User) {
    int Settled = 0;
    EveryTick([&, User] {
      if (!gtk_widget_get_mapped(Window) || !Dialog->Active() || ++Settled < 3) return false;
      User();
      return true;
    });
    return Dialog->ShowModal();
  };
  auto Key = [](const char* Name) {
    const std::string Command = std::string("xdotool key ") + Name;
    EXPECT_EQ(std::system(Command.c_str()), 0) << Command;
  };

  bool Checked = false;
  EXPECT_EQ(Use([&] {
              ExpectCentred(Window);
              EXPECT_EQ(gtk_widget_get_allocated_width(Client), 522);
              EXPECT_EQ(gtk_widget_get_allocated_height(Client), 426);
              int X = 0;
              int Y = 0;
              gtk_widget_translate_coordinates(ui::gtk::ControlWidget(*Dialog->btn_OK), Client, 0, 0, &X, &Y);
              EXPECT_EQ(X, 183);
              EXPECT_EQ(Y, 385 + 10);
              gtk_widget_translate_coordinates(ui::gtk::ControlWidget(*Dialog->chk_FutureUpdate), Client, 0, 0, &X,
                                               &Y);
              EXPECT_EQ(X, 8 + 1);  // inside Panel2's frame
              EXPECT_EQ(Y, 354 + 1 + 6);
              Screenshot("choice_dialog");
              Key("Escape");
            }),
            ui::mrCancel);
  EXPECT_FALSE(gtk_widget_get_visible(Window));
  EXPECT_EQ(Use([&] { Key("Return"); }), ui::mrOk);
  EXPECT_EQ(Use([&] {
              gtk_button_clicked(GTK_BUTTON(ui::gtk::ControlWidget(*Dialog->chk_FutureUpdate)));
              Checked = Dialog->chk_FutureUpdate->Checked();
              gtk_button_clicked(GTK_BUTTON(ui::gtk::ControlWidget(*Dialog->btn_OK)));
            }),
            ui::mrOk);
  EXPECT_FALSE(Checked);
  EXPECT_FALSE(Dialog->chk_FutureUpdate->Checked());
}

TEST_F(GtkTest, WebBrowserLoadsTheEngineWhenCreatedAndShowsThePage) {
  testsupport::THttpServer Server;
  Server.Set("/download/version.html",
             testsupport::Page("<html><head><title>Product 2.0</title></head><body><h1>Product 2.0</h1></body></html>"));
  std::unique_ptr<Tfrm_ShowInfoUpdate> Dialog(ui::Create<Tfrm_ShowInfoUpdate>(nullptr));
  EXPECT_TRUE(ProcessHasLoaded("libwebkit2gtk"));
  const ui::gtk::TWebBrowserProbe& Browser = ui::gtk::WebBrowserProbe(*Dialog->WebBrowser);
  ASSERT_TRUE(Browser.HasEngine());

  Dialog->WebBrowser->Navigate(sys::Utf8ToUtf16(Server.Url("/download/version.html")));
  Dialog->Show();
  int Settled = 0;
  EveryTick([&] {
    if (Browser.Loading() || Browser.Title() != "Product 2.0" || ++Settled < 5) return false;
    Screenshot("info_dialog");
    App->Terminate();
    return true;
  });
  while (!App->Terminated()) App->HandleMessage();
  EXPECT_EQ(Browser.Title(), "Product 2.0");
  ASSERT_FALSE(Server.Requests().empty());
  EXPECT_EQ(Server.Requests()[0].Path, "/download/version.html");
}

// The engine on the window's thread, as in the program: while the server stalls in the
// middle of the update file, the window goes on painting, and an abort from one of its
// timers ends the download at once, without a download error.
TEST_F(GtkTest, WindowPaintsAndAbortsWhileADownloadStalls) {
  testsupport::THttpServer Server;
  testsupport::TTempFolder Folder;
  Server.Set("/download/version.html", testsupport::Page("<META NAME=\"zuProduct\" CONTENT=\"P\">\n"
                                                         "<META NAME=\"zuVersion\" CONTENT=\"2.0\">\n"
                                                         "<META NAME=\"zuDownload\" CONTENT=\"/setup.bin\">\n"
                                                         "<META NAME=\"zuClientSideName\" CONTENT=\"setup.bin\">\n"));
  testsupport::THttpResponse Stalling = testsupport::Page("ab");  // "b" ten seconds after "a"
  Stalling.PieceSize = 1;
  Stalling.PieceDelay = std::chrono::seconds(10);
  Server.Set("/setup.bin", Stalling);

  std::unique_ptr<TForm18> Form(ui::Create<TForm18>(nullptr));
  Form->Timer1->OnTimer() = nullptr;  // the test runs its own check
  GtkWidget* Window = ui::gtk::ControlWidget(*Form);
  Form->Show();
  for (int Tries = 0; Tries < 500 && !gtk_widget_get_mapped(Window); ++Tries) {
    App->ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(gtk_widget_get_mapped(Window));
  int Draws = 0;
  g_signal_connect(Window, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t*, gpointer Count) -> gboolean {
                     ++*static_cast<int*>(Count);
                     return FALSE;
                   }),
                   &Draws);

  TzuWebUpdate Engine(nullptr);
  Engine.ProductInfo().SetURL(u"http://127.0.0.1/download/version.html");
  Engine.HTTPPort() = Server.Port();
  Engine.TargetFolder() = Folder.Text();
  Engine.Options() = {};
  Engine.OnBeforeShowInfo() = [](ui::TObject*, bool& ShowInfo, bool&) { ShowInfo = false; };
  std::optional<int> DrawsBeforeStall;
  Engine.OnDownload() = [&](ui::TObject*, std::int32_t Total, std::int32_t Downloaded) {
    if (Total == 2 && Downloaded == 1) DrawsBeforeStall = Draws;
  };
  bool DownloadError = false;
  Engine.OnDownloadError() = [&](ui::TObject*) { DownloadError = true; };
  std::string AtAfterDownload;  // the aborted file is removed once its host has seen it
  Engine.OnAfterDownload() = [&](ui::TObject*, const std::u16string&) {
    AtAfterDownload = testsupport::ReadFileBytes(Folder.File("setup.bin"));
  };
  // What a moving bar or an uncovered window asks of the window system, every 20 ms.
  ui::TTimer Repaint(nullptr);
  Repaint.SetInterval(20);
  Repaint.OnTimer() = [&](ui::TObject*) {
    if (!DrawsBeforeStall) return;
    gtk_widget_queue_draw(Window);
    if (Draws - *DrawsBeforeStall >= 3) Engine.Abort();
  };

  EXPECT_FALSE(Engine.CheckForAnUpdate());
  ASSERT_TRUE(DrawsBeforeStall);
  EXPECT_GE(Draws - *DrawsBeforeStall, 3);
  EXPECT_FALSE(DownloadError);
  EXPECT_EQ(AtAfterDownload, "a");
  EXPECT_FALSE(std::filesystem::exists(Folder.File("setup.bin")));
}

}  // namespace

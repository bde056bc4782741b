// The information dialog in real windows (scripts/test.sh starts Xvfb when there is no
// display): the page from a local site in its browser, the keys the user presses, and a
// browser that loads web pages and nothing else.

#include <gtest/gtest.h>

#include "tests/engine/engine_fixture.h"
#include "tests/support/http_server.h"
#include "tests/support/temp_folder.h"

#include <gtk/gtk.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/sys/text.h"
#include "platform/ui/application.h"
#include "platform/ui/gtk/gtk_probe.h"
#include "platform/ui/timer.h"
#include "tests/ui/screen_test.h"
#include "webupdate/zuWebUpdate.h"
#include "webupdate/zuWebUpdateInfo.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The engine with its dialog operation within reach, as a derived host class has it.
class TDialogEngine : public TzuWebUpdate {
 public:
  using TzuWebUpdate::TzuWebUpdate;
  using TzuWebUpdate::ShowInfoDialog;
};

using uitest::PixelAt;
using uitest::TPixel;

// The other window tests take pictures of the screen and press keys into the focused
// window; these need neither, but their windows must not be in their way.
class DialogOnScreen : public uitest::ScreenTest {
 protected:
  // Handles messages until Done holds; false after ten seconds.
  bool WaitUntil(const std::function<bool()>& Done) {
    const auto Deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < Deadline) {
      App->ProcessMessages();
      if (Done()) return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }
};

// The user presses and releases a key in Window. The events are queued as the window
// system's are and go through GTK's own dispatch, but straight to Window: tests that run
// beside this one and take the X input focus cannot get them.
void PressKey(GtkWidget* Window, guint Key) {
  GdkDisplay* Display = gtk_widget_get_display(Window);
  GdkKeymapKey* Codes = nullptr;
  gint Count = 0;
  ASSERT_TRUE(gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(Display), Key, &Codes, &Count));
  const guint16 Code = static_cast<guint16>(Codes[0].keycode);
  g_free(Codes);
  for (const GdkEventType Type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
    GdkEvent* Event = gdk_event_new(Type);
    Event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(Window)));
    Event->key.time = GDK_CURRENT_TIME;
    Event->key.keyval = Key;
    Event->key.hardware_keycode = Code;
    gdk_event_set_device(Event, gdk_seat_get_keyboard(gdk_display_get_default_seat(Display)));
    gdk_event_put(Event);
    gdk_event_free(Event);
  }
}

// The user clicks the first mouse button at X, Y of Widget, delivered as PressKey's keys are.
void Click(GtkWidget* Widget, double X, double Y) {
  GdkDisplay* Display = gtk_widget_get_display(Widget);
  if (!gtk_widget_get_has_window(Widget)) {
    GtkAllocation Area;
    gtk_widget_get_allocation(Widget, &Area);
    X += Area.x;
    Y += Area.y;
  }
  for (const GdkEventType Type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
    GdkEvent* Event = gdk_event_new(Type);
    Event->button.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(Widget)));
    Event->button.time = GDK_CURRENT_TIME;
    Event->button.x = X;
    Event->button.y = Y;
    Event->button.button = 1;
    Event->button.state = Type == GDK_BUTTON_RELEASE ? GDK_BUTTON1_MASK : 0;
    gdk_event_set_device(Event, gdk_seat_get_pointer(gdk_display_get_default_seat(Display)));
    gdk_event_put(Event);
    gdk_event_free(Event);
  }
}

// A picture of Window as it draws itself. Taken from the window, not from the screen, so
// that windows of tests running beside this one cannot cover it.
fs::path Snapshot(GtkWidget* Window, const std::string& Name) {
  const fs::path Folder = DIALOG_TEST_ARTIFACTS;
  fs::create_directories(Folder);
  const fs::path File = Folder / (Name + ".png");
  cairo_surface_t* Surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, gtk_widget_get_allocated_width(Window),
                                                        gtk_widget_get_allocated_height(Window));
  cairo_t* Painter = cairo_create(Surface);
  gtk_widget_draw(Window, Painter);
  cairo_destroy(Painter);
  EXPECT_EQ(cairo_surface_write_to_png(Surface, File.c_str()), CAIRO_STATUS_SUCCESS) << File;
  cairo_surface_destroy(Surface);
  return File;
}

// The information dialog's window once it is on the screen.
GtkWidget* ShownDialogWindow() {
  GtkWidget* Found = nullptr;
  GList* Toplevels = gtk_window_list_toplevels();
  for (GList* Item = Toplevels; Item != nullptr; Item = Item->next) {
    GtkWindow* Window = GTK_WINDOW(Item->data);
    if (g_strcmp0(gtk_window_get_title(Window), "zuWebUpdate") == 0 && gtk_widget_get_mapped(GTK_WIDGET(Window))) {
      Found = GTK_WIDGET(Window);
    }
  }
  g_list_free(Toplevels);
  return Found;
}

// The first widget of the type named, internal children included.
GtkWidget* FindWidget(GtkWidget* Root, const char* TypeName) {
  if (g_strcmp0(G_OBJECT_TYPE_NAME(Root), TypeName) == 0) return Root;
  GtkWidget* Found = nullptr;
  if (GTK_IS_CONTAINER(Root)) {
    GList* Children = gtk_container_get_children(GTK_CONTAINER(Root));
    for (GList* Item = Children; Item != nullptr && Found == nullptr; Item = Item->next) {
      Found = FindWidget(GTK_WIDGET(Item->data), TypeName);
    }
    g_list_free(Children);
  }
  return Found;
}

// What a WebKit view shows, read through its properties.
struct TViewState {
  std::string Title;
  bool Loading = false;
};

TViewState ViewState(GtkWidget* View) {
  gchar* Title = nullptr;
  gboolean Loading = FALSE;
  g_object_get(View, "title", &Title, "is-loading", &Loading, nullptr);
  TViewState State{Title != nullptr ? Title : "", Loading != FALSE};
  g_free(Title);
  return State;
}

// Windows on the screen, tooltips aside.
// The processes below Ancestor whose name (as the kernel keeps it, 15 characters) is Name.
std::vector<pid_t> DescendantsNamed(pid_t Ancestor, const std::string& Name) {
  std::map<pid_t, std::pair<pid_t, std::string>> Processes;  // pid: parent, name
  for (const auto& Entry : fs::directory_iterator("/proc")) {
    std::ifstream Stat(Entry.path() / "stat");
    std::string Line;
    if (!std::getline(Stat, Line)) continue;
    // "pid (name) state parent ...": the name may hold blanks and parentheses.
    const std::size_t Open = Line.find('('), Close = Line.rfind(')');
    if (Open == std::string::npos || Close == std::string::npos) continue;
    std::istringstream Rest(Line.substr(Close + 2));
    char State = 0;
    pid_t Parent = 0;
    Rest >> State >> Parent;
    Processes[std::stoi(Line.substr(0, Open))] = {Parent, Line.substr(Open + 1, Close - Open - 1)};
  }
  std::vector<pid_t> Found;
  for (const auto& [Pid, Process] : Processes) {
    if (Process.second != Name) continue;
    for (pid_t Up = Process.first; Up > 1 && Processes.contains(Up); Up = Processes[Up].first) {
      if (Up != Ancestor) continue;
      Found.push_back(Pid);
      break;
    }
  }
  return Found;
}

std::string MountNamespace(pid_t Pid) {
  std::error_code Error;
  return fs::read_symlink("/proc/" + std::to_string(Pid) + "/ns/mnt", Error).string();
}

int ShownWindows() {
  int Shown = 0;
  GList* Toplevels = gtk_window_list_toplevels();
  for (GList* Item = Toplevels; Item != nullptr; Item = Item->next) {
    GtkWidget* Window = GTK_WIDGET(Item->data);
    if (gtk_widget_get_mapped(Window) && gtk_window_get_type_hint(GTK_WINDOW(Window)) != GDK_WINDOW_TYPE_HINT_TOOLTIP) {
      ++Shown;
    }
  }
  g_list_free(Toplevels);
  return Shown;
}

constexpr TPixel PageColour{0x20, 0x80, 0xC0};

TEST_F(DialogOnScreen, ShowsThePageOfTheSiteAndEnterChoosesOk) {
  testsupport::THttpServer Server;
  Server.Set("/download/version.html",
             testsupport::Page("<html><head><title>Product 2.0</title>"
                               "<style>html,body{margin:0;height:100%;background:#2080c0}</style></head>"
                               "<body><h1>Product 2.0</h1></body></html>"));
  TDialogEngine Engine(nullptr);
  // The browser goes to the address as it stands, port included.
  Engine.ProductInfo().SetURL(sys::Utf8ToUtf16(Server.Url("/download/version.html")));
  std::vector<bool> AfterShowInfo;
  Engine.OnAfterShowInfo() = [&](ui::TObject*, bool CheckForUpdate) { AfterShowInfo.push_back(CheckForUpdate); };

  fs::path Shot;
  GdkPoint BrowserOrigin{};
  int Settled = 0;
  EveryTick([&] {
    GtkWidget* Window = ShownDialogWindow();
    GtkWidget* View = Window != nullptr ? FindWidget(Window, "WebKitWebView") : nullptr;
    if (View == nullptr) return false;
    const TViewState State = ViewState(View);
    if (State.Loading || State.Title != "Product 2.0" || ++Settled < 5) return false;

    EXPECT_EQ(gtk_widget_get_allocated_width(View), 518);
    EXPECT_EQ(gtk_widget_get_allocated_height(View), 350);
    GtkWidget* Client = gtk_bin_get_child(GTK_BIN(Window));
    EXPECT_EQ(gtk_widget_get_allocated_width(Client), 522);
    EXPECT_EQ(gtk_widget_get_allocated_height(Client), 426);
    int X = 0;
    int Y = 0;
    gtk_widget_translate_coordinates(View, Client, 0, 0, &X, &Y);
    EXPECT_EQ(X, 2);
    EXPECT_EQ(Y, 2);
    gtk_widget_translate_coordinates(View, Window, 0, 0, &BrowserOrigin.x, &BrowserOrigin.y);
    Shot = Snapshot(Window, "information_dialog");
    PressKey(Window, GDK_KEY_Return);
    return true;
  });
  EXPECT_TRUE(Engine.ShowInfoDialog());
  EXPECT_EQ(AfterShowInfo, std::vector<bool>{true});
  ASSERT_FALSE(Server.Requests().empty());
  EXPECT_EQ(Server.Requests()[0].Path, "/download/version.html");

  // The page's ground fills the browser, inset in its panel; the check-box strip is not it.
  ASSERT_FALSE(Shot.empty());
  GError* Error = nullptr;
  GdkPixbuf* Picture = gdk_pixbuf_new_from_file(Shot.c_str(), &Error);
  ASSERT_NE(Picture, nullptr) << (Error != nullptr ? Error->message : "");
  EXPECT_EQ(PixelAt(Picture, BrowserOrigin.x + 5, BrowserOrigin.y + 345), PageColour);
  EXPECT_EQ(PixelAt(Picture, BrowserOrigin.x + 512, BrowserOrigin.y + 200), PageColour);
  EXPECT_NE(PixelAt(Picture, BrowserOrigin.x + 5, BrowserOrigin.y + 350 + 2 + 10), PageColour);
  g_object_unref(Picture);
}

TEST_F(DialogOnScreen, EscapeCancelsTheCheckAndEnterLetsItDownload) {
  testsupport::THttpServer Server;
  testsupport::TTempFolder Folder;
  Server.Set("/download/version.html", testsupport::Page(enginetest::TSitePage{}.Text()));
  Server.Set("/download/setup.bin", testsupport::Page("update file bytes"));
  TzuWebUpdate Engine(nullptr);
  Engine.ProductInfo().SetURL(u"http://127.0.0.1/download/version.html");
  Engine.HTTPPort() = Server.Port();
  Engine.TargetFolder() = Folder.Text();
  Engine.Options() = {};
  std::vector<bool> AfterShowInfo;
  Engine.OnAfterShowInfo() = [&](ui::TObject*, bool CheckForUpdate) { AfterShowInfo.push_back(CheckForUpdate); };

  auto CheckAnswering = [&](guint Key) {
    int Settled = 0;
    EveryTick([&, Key] {
      GtkWidget* Window = ShownDialogWindow();
      if (Window == nullptr || ++Settled < 3) return false;
      PressKey(Window, Key);
      return true;
    });
    return Engine.CheckForAnUpdate();
  };

  EXPECT_FALSE(CheckAnswering(GDK_KEY_Escape));
  EXPECT_FALSE(fs::exists(Folder.File("setup.bin")));
  EXPECT_TRUE(CheckAnswering(GDK_KEY_Return));
  EXPECT_EQ(testsupport::ReadFileBytes(Folder.File("setup.bin")), "update file bytes");
  EXPECT_EQ(AfterShowInfo, (std::vector<bool>{true, true}));
  EXPECT_FALSE(App->Terminated());
}

class BrowserOnScreen : public DialogOnScreen {
 protected:
  void SetUp() override {
    DialogOnScreen::SetUp();
    if (IsSkipped()) return;
    Server.Set("/remote.html",
               testsupport::Page("<html><head><title>Remote page</title></head><body>Remote</body></html>"));
    Dialog.reset(ui::Create<Tfrm_ShowInfoUpdate>(nullptr));
    Dialog->Show();
    // Every title the view shows, however briefly.
    View = FindWidget(ui::gtk::ControlWidget(*Dialog), "WebKitWebView");
    ASSERT_NE(View, nullptr);
    TitleHandler = g_signal_connect(View, "notify::title", G_CALLBACK(+[](GObject* Source, GParamSpec*, gpointer Data) {
                                      gchar* Title = nullptr;
                                      g_object_get(Source, "title", &Title, nullptr);
                                      static_cast<std::vector<std::string>*>(Data)->push_back(Title != nullptr ? Title : "");
                                      g_free(Title);
                                    }),
                                    &Titles);
  }
  void TearDown() override {
    if (TitleHandler != 0) g_signal_handler_disconnect(View, TitleHandler);
    Dialog.reset();
    DialogOnScreen::TearDown();
  }

  const ui::gtk::TWebBrowserProbe& Browser() const { return ui::gtk::WebBrowserProbe(*Dialog->WebBrowser); }
  void Navigate(const std::string& Address) { Dialog->WebBrowser->Navigate(sys::Utf8ToUtf16(Address)); }
  // Navigates to Address and waits until the page titled Title is shown.
  bool Show(const std::string& Address, const std::string& Title) {
    Navigate(Address);
    return WaitUntil([&] { return !Browser().Loading() && Browser().Title() == Title; });
  }
  bool Requested(const std::string& Path) const {
    for (const auto& Request : Server.Requests()) {
      if (Request.Path == Path) return true;
    }
    return false;
  }

  testsupport::THttpServer Server;
  testsupport::TTempFolder Folder;
  std::unique_ptr<Tfrm_ShowInfoUpdate> Dialog;
  GtkWidget* View = nullptr;
  gulong TitleHandler = 0;
  std::vector<std::string> Titles;
};

TEST_F(BrowserOnScreen, LoadsOnlyWebAddresses) {
  ASSERT_TRUE(Browser().HasEngine());
  testsupport::WriteFileBytes(Folder.File("local.html"),
                              "<html><head><title>Local page</title></head><body>Local</body></html>");
  const std::string Refused[] = {
      "file://" + Folder.File("local.html").string(),
      "FILE://" + Folder.File("local.html").string(),
      "file:///etc/passwd",
      "data:text/html,<title>Data page</title>",
      "javascript:document.title='Script'",
      "ftp://127.0.0.1/pub/",
  };
  for (const std::string& Address : Refused) {
    ASSERT_TRUE(Show(Server.Url("/remote.html"), "Remote page"));
    Navigate(Address);
    // The refused address becomes the empty page.
    EXPECT_TRUE(WaitUntil([&] { return !Browser().Loading() && Browser().Title().empty(); })) << Address;
  }
  EXPECT_EQ(Dialog->WebBrowser->LocationURL(), u"ftp://127.0.0.1/pub/");
  // Once the next page is shown, a refused one can no longer come: none ever showed.
  ASSERT_TRUE(Show(Server.Url("/remote.html"), "Remote page"));
  for (const std::string& Title : Titles) EXPECT_TRUE(Title.empty() || Title == "Remote page") << Title;
}

TEST_F(BrowserOnScreen, APageCannotLoadAFrameOfAnotherScheme) {
  // Each frame that loads asks the site for its picture: the data frame if it were loaded,
  // a frame whose content the page holds itself (the page's own), and a web frame of the
  // page's site. Once the last two have asked, the first would have too.
  const auto Frame = [&](const std::string& Name) {
    return "<html><body><img src='" + Server.Url("/" + Name + ".png") + "'></body></html>";
  };
  Server.Set("/framing.html", testsupport::Page("<html><head><title>Framing</title></head><body>"
                                                "<iframe src=\"data:text/html," + Frame("data-frame") + "\"></iframe>"
                                                "<iframe srcdoc=\"" + Frame("inline-frame") + "\"></iframe>"
                                                "<iframe src=\"/web-frame.html\"></iframe>"
                                                "</body></html>"));
  Server.Set("/web-frame.html", testsupport::Page(Frame("web-frame")));
  ASSERT_TRUE(Show(Server.Url("/framing.html"), "Framing"));
  EXPECT_TRUE(WaitUntil([&] { return Requested("/inline-frame.png") && Requested("/web-frame.png"); }));
  EXPECT_FALSE(Requested("/data-frame.png"));
}

// The page comes over plain HTTP, where anyone on the way can put a script into it: none
// runs, and the page shows as it would in a browser with scripts off.
TEST_F(BrowserOnScreen, RunsNoScriptOfThePage) {
  Server.Set("/scripted.html",
             testsupport::Page("<html><head><title>Scripted</title><script>"
                               "fetch('/script-fetch');document.title='Script ran'"
                               "</script></head><body onload=\"fetch('/onload')\">"
                               "<img src='/picture.png' onerror=\"fetch('/onerror')\">"
                               "<noscript><img src='/no-script.png'></noscript></body></html>"));
  ASSERT_TRUE(Show(Server.Url("/scripted.html"), "Scripted"));
  // What a browser shows only without scripts is shown.
  EXPECT_TRUE(Requested("/picture.png"));
  EXPECT_TRUE(Requested("/no-script.png"));
  // The next page loads once the view is done with this one, events and all.
  ASSERT_TRUE(Show(Server.Url("/remote.html"), "Remote page"));
  for (const char* Path : {"/script-fetch", "/onload", "/onerror"}) EXPECT_FALSE(Requested(Path)) << Path;
  for (const std::string& Title : Titles) EXPECT_NE(Title, "Script ran");
}

// The page is parsed by a web process in WebKit's sandbox: a mount namespace of its own,
// in which the user's files, this test's folder among them, are not there.
TEST_F(BrowserOnScreen, ParsesThePageInASandboxedProcess) {
  testsupport::WriteFileBytes(Folder.File("private.txt"), "the user's own");
  ASSERT_TRUE(Show(Server.Url("/remote.html"), "Remote page"));
  const std::vector<pid_t> WebProcesses = DescendantsNamed(getpid(), "WebKitWebProces");
  ASSERT_FALSE(WebProcesses.empty());
  const std::string Ours = MountNamespace(getpid());
  ASSERT_FALSE(Ours.empty());
  for (const pid_t Pid : WebProcesses) {
    const std::string Theirs = MountNamespace(Pid);
    EXPECT_FALSE(Theirs.empty()) << Pid;
    EXPECT_NE(Theirs, Ours) << Pid;
    EXPECT_FALSE(fs::exists(fs::path("/proc/" + std::to_string(Pid) + "/root") /
                            Folder.File("private.txt").relative_path()))
        << Pid;
  }
}

TEST_F(BrowserOnScreen, FollowsLinksButDownloadsNothingAndOpensNoWindow) {
  const std::string FileName = "updater-dialog-test-" + std::to_string(getpid()) + ".bin";
  testsupport::THttpResponse Attachment = testsupport::Page("attachment bytes");
  Attachment.Headers.push_back("Content-Type: application/octet-stream");
  Attachment.Headers.push_back("Content-Disposition: attachment; filename=\"" + FileName + "\"");
  Server.Set("/attachment.bin", Attachment);
  // Three links, one above the other, each a band of the page: to a new window, to a
  // download, and a plain one.
  Server.Set("/opener.html",
             testsupport::Page("<html><head><title>Opener</title>"
                               "<style>body{margin:0}a{display:block;height:100px}</style></head><body>"
                               "<a href='/popup.html' target='_blank'>window</a>"
                               "<a href='/attachment.bin' download>file</a>"
                               "<a href='/linked.html'>link</a></body></html>"));
  Server.Set("/linked.html", testsupport::Page("<html><head><title>Linked page</title></head></html>"));
  const int WindowsBefore = ShownWindows();
  // Every download the view starts, and whether it got as far as choosing a file; watched
  // on the views' context for as long as this test runs.
  struct TDownloadWatch {
    int Started = 0;
    int Destinations = 0;
    GObject* Context = nullptr;
    gulong Handler = 0;
    ~TDownloadWatch() {
      if (Handler != 0) g_signal_handler_disconnect(Context, Handler);
      if (Context != nullptr) g_object_unref(Context);
    }
  } Downloads;
  g_object_get(FindWidget(ui::gtk::ControlWidget(*Dialog), "WebKitWebView"), "web-context", &Downloads.Context,
               nullptr);
  ASSERT_NE(Downloads.Context, nullptr);
  Downloads.Handler = g_signal_connect(
      Downloads.Context, "download-started", G_CALLBACK(+[](GObject*, GObject* Download, gpointer Data) {
        ++static_cast<TDownloadWatch*>(Data)->Started;
        g_signal_connect(Download, "decide-destination", G_CALLBACK(+[](GObject*, gchar*, gpointer Data) -> gboolean {
                           ++static_cast<TDownloadWatch*>(Data)->Destinations;
                           return FALSE;
                         }),
                         Data);
      }),
      &Downloads);

  ASSERT_TRUE(Show(Server.Url("/remote.html"), "Remote page"));
  Navigate(Server.Url("/attachment.bin"));
  // The view has decided on the attachment once it stops loading.
  EXPECT_TRUE(WaitUntil([&] { return Requested("/attachment.bin") && !Browser().Loading(); }));
  ASSERT_TRUE(Show(Server.Url("/opener.html"), "Opener"));
  // The user clicks each link in turn; the view takes the clicks in order, so the plain
  // link is followed after the others were dealt with.
  for (const int Band : {0, 1, 2}) Click(View, 50, 50 + 100 * Band);
  EXPECT_TRUE(WaitUntil([&] { return !Browser().Loading() && Browser().Title() == "Linked page"; }));

  EXPECT_FALSE(Requested("/popup.html"));
  EXPECT_EQ(ShownWindows(), WindowsBefore);
  EXPECT_EQ(Downloads.Destinations, 0) << Downloads.Started << " downloads started";
  // Where WebKit would have saved it.
  std::vector<fs::path> Places = {fs::path(g_get_home_dir()) / FileName};
  if (const char* DownloadFolder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD)) {
    Places.push_back(fs::path(DownloadFolder) / FileName);
  }
  for (const fs::path& Place : Places) {
    EXPECT_FALSE(fs::exists(Place)) << Place;
    std::error_code Ignored;
    fs::remove(Place, Ignored);
  }
}

}  // namespace

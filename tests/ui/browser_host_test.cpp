// The system's web-browser control in its child window. Under Wine no browser engine is
// installed: the control is created, asks about every navigation and fetches what it is
// allowed to, but shows nothing, runs no script and sends no download events.

#include <gtest/gtest.h>

#include <windows.h>
#include <mshtmdid.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/win32/browser_host.h"
#include "platform/ui/win32/com_ptr.h"
#include "tests/support/http_server.h"

namespace {

using ui::win32::TBrowserHost;
using ui::win32::TBrowserSite;

// Handles the thread's messages until Done says so; false when it did not within a
// bounded number of rounds (each waits at most 50 ms for a message).
bool PumpUntil(const std::function<bool()>& Done) {
  for (int Round = 0; Round < 400; ++Round) {
    MSG Message;
    while (PeekMessageW(&Message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&Message);
      DispatchMessageW(&Message);
    }
    if (Done()) return true;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
  }
  return false;
}

std::u16string Utf16(const std::string& Text) { return {Text.begin(), Text.end()}; }

SIZE SizeOf(HWND Window) {
  RECT Area{};
  GetWindowRect(Window, &Area);
  return {Area.right - Area.left, Area.bottom - Area.top};
}

// The visible top-level windows of this thread: a new browser window or a download box
// would be one more.
std::vector<HWND> ShownWindows() {
  std::vector<HWND> Windows;
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND Window, LPARAM Found) {
        if (IsWindowVisible(Window)) reinterpret_cast<std::vector<HWND>*>(Found)->push_back(Window);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&Windows));
  return Windows;
}

bool HasChildWindows(HWND Window) {
  bool Found = false;
  EnumChildWindows(
      Window,
      [](HWND, LPARAM Flag) {
        *reinterpret_cast<bool*>(Flag) = true;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&Found));
  return Found;
}

// A shown top-level window for the host to live in.
class TParentWindow {
 public:
  TParentWindow()
      : FWindow(CreateWindowExW(0, L"STATIC", L"browser host test", WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN,
                                0, 0, 600, 500, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr)) {}
  ~TParentWindow() { DestroyWindow(FWindow); }
  TParentWindow(const TParentWindow&) = delete;
  TParentWindow& operator=(const TParentWindow&) = delete;
  HWND Get() const { return FWindow; }

 private:
  HWND FWindow;
};

class BrowserHost : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(Parent.Get(), nullptr); }

  bool ServerSaw(const std::string& Path) const {
    const auto Requests = Server.Requests();
    return std::any_of(Requests.begin(), Requests.end(), [&](const auto& Request) { return Request.Path == Path; });
  }

  TParentWindow Parent;
  testsupport::THttpServer Server;
};

TEST_F(BrowserHost, LetsOnlyWebPagesLoad) {
  const std::string Local = "127.0.0.1:" + std::to_string(Server.Port());
  const struct {
    std::string Address;
    bool Allowed;
  } Cases[] = {
      {"http://" + Local + "/page", true},
      {"HTTP://" + Local + "/upper", true},
      // Nothing listens on port 1: the page fails to load after it was allowed.
      {"https://127.0.0.1:1/secure", true},
      {"about:blank", true},
      {"file:///C:/windows/win.ini", false},
      {"javascript:alert(1)", false},
      {"ftp://" + Local + "/ftp", false},
      {"mailto:someone@example.com", false},
      {"res://ieframe.dll/navcancl.htm", false},
      {"mk:@MSITStore:C:\\help.chm::/page.htm", false},
      {"about:<script>alert(1)</script>", false},
      // The system's client reads this as the local server's "/backslash": unless it is
      // cancelled, the server sees it.
      {"http:\\\\" + Local + "\\backslash", false},
      {"http://" + Local + "/last", true},
  };
  Server.Set("/page", testsupport::Page("<html><body>information</body></html>"));
  const std::vector<HWND> WindowsBefore = ShownWindows();
  TBrowserHost Host(Parent.Get());
  Host.SetBounds(2, 2, 518, 350);
  for (const auto& Case : Cases) {
    const std::size_t Asked = Host.Log().Navigations.size();
    Host.Navigate(Utf16(Case.Address));
    ASSERT_TRUE(PumpUntil([&] { return Host.Log().Navigations.size() > Asked; }))
        << "the control never asked about " << Case.Address;
    // The control may spell a local file as a path; the verdict is what counts.
    EXPECT_EQ(Host.Log().Navigations[Asked].Allowed, Case.Allowed) << Case.Address;
  }
  // The control fetches the pages it was let go to, each on its own time.
  ASSERT_TRUE(PumpUntil([&] { return ServerSaw("/page") && ServerSaw("/upper") && ServerSaw("/last"); }));
  std::vector<std::string> Paths;
  for (const auto& Request : Server.Requests()) Paths.push_back(Request.Path);
  std::sort(Paths.begin(), Paths.end());
  EXPECT_EQ(Paths, (std::vector<std::string>{"/last", "/page", "/upper"}));
  EXPECT_EQ(ShownWindows(), WindowsBefore);
}

TEST_F(BrowserHost, ControlFillsItsArea) {
  TBrowserHost Host(Parent.Get());
  Host.SetBounds(2, 2, 518, 350);
  ASSERT_TRUE(PumpUntil([&] { return Host.ControlWindow() != nullptr; }));
  EXPECT_TRUE(IsChild(Host.Window(), Host.ControlWindow()));
  POINT Corner{0, 0};
  MapWindowPoints(Host.Window(), Parent.Get(), &Corner, 1);
  EXPECT_EQ(Corner.x, 2);
  EXPECT_EQ(Corner.y, 2);
  SIZE Control = SizeOf(Host.ControlWindow());
  EXPECT_EQ(Control.cx, 518);
  EXPECT_EQ(Control.cy, 350);

  // The window moved by other means, as a panel's layout would move it.
  MoveWindow(Host.Window(), 0, 0, 300, 200, TRUE);
  Control = SizeOf(Host.ControlWindow());
  EXPECT_EQ(Control.cx, 300);
  EXPECT_EQ(Control.cy, 200);
}

// Before it loads a page the control asks its site what the page may run: no script, no
// Java applet, no ActiveX control. The answer is what can be seen here; only Windows shows
// a page's script not running, since Wine has no browser engine here.
TEST_F(BrowserHost, TellsTheControlThePageRunsNoScriptJavaOrActiveX) {
  auto Site = ui::win32::TComPtr<TBrowserSite>::Adopt(new TBrowserSite(Parent.Get()));
  const auto Dispatch = Site.As<IDispatch>(IID_IDispatch);
  ASSERT_TRUE(Dispatch);
  DISPPARAMS None{};
  VARIANT Answer;
  VariantInit(&Answer);
  ASSERT_EQ(Dispatch->Invoke(DISPID_AMBIENT_DLCONTROL, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &None,
                             &Answer, nullptr, nullptr),
            S_OK);
  ASSERT_EQ(Answer.vt, VT_I4);
  for (const LONG Off : {DLCTL_NO_SCRIPTS, DLCTL_NO_JAVA, DLCTL_NO_DLACTIVEXCTLS, DLCTL_NO_RUNACTIVEXCTLS})
    EXPECT_EQ(Answer.lVal & Off, Off) << std::hex << Off;
}

// A response sent as an attachment opens no download box and no window; after the host
// the control keeps no reference to the site and leaves no window behind.
TEST_F(BrowserHost, DownloadsNothingAndReleasesEverything) {
  testsupport::THttpResponse Setup = testsupport::Page("MZ not a program");
  Setup.Headers.push_back("Content-Type: application/octet-stream");
  Setup.Headers.push_back("Content-Disposition: attachment; filename=setup.exe");
  Server.Set("/setup.exe", Setup);
  const std::vector<HWND> WindowsBefore = ShownWindows();
  {
    TBrowserHost Host(Parent.Get());
    EXPECT_EQ(TBrowserSite::Alive(), 1u);
    Host.SetBounds(2, 2, 518, 350);
    Host.Navigate(Utf16(Server.Url("/setup.exe")));
    ASSERT_TRUE(PumpUntil([&] { return ServerSaw("/setup.exe"); }));
    EXPECT_EQ(ShownWindows(), WindowsBefore);
  }
  EXPECT_EQ(TBrowserSite::Alive(), 0u);
  EXPECT_FALSE(HasChildWindows(Parent.Get()));
}

}  // namespace

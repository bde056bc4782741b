// The Win32 backend with real windows, under Wine on a private X server
// (scripts/test_windows.sh): what the window system shows must match what the framework was
// told. The script runs the window tests again with the screen at 120 pixels per inch and
// with Russian as the system's language; UPDATER_TEST_LANGUAGE names the language it set.

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <span>
#include <utility>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/update.h"
#include "app/update_locks.h"
#include "embedded/resources.h"
#include "platform/ui/application.h"
#include "platform/ui/backend.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/timer.h"
#include "platform/sys/text.h"
#include "platform/ui/win32/browser_host.h"
#include "platform/ui/win32/win32_probe.h"
#include "tests/support/http_server.h"
#include "webupdate/zuWebUpdateInfo.h"

// The update window looks for its site on this machine.
const char16_t UpdateSiteHost[] = u"127.0.0.1";
// ... built without locks.
const TUpdateLocks BuiltinUpdateLocks{};

// Rectangles compared and printed (found by argument lookup: RECT is the system's).
bool operator==(const RECT& A, const RECT& B) {
  return A.left == B.left && A.top == B.top && A.right == B.right && A.bottom == B.bottom;
}

std::ostream& operator<<(std::ostream& Out, const RECT& R) {
  return Out << "(" << R.left << "," << R.top << ")-(" << R.right << "," << R.bottom << ")";
}

namespace {

using Clock = std::chrono::steady_clock;

// By language (English, Russian, Spanish, French, German): caption, label, the error
// message's two lines.
const std::wstring Expected[5][4] = {
    {L"Update software", L"Downloading update. Please wait...",
     L"Could not download an important update from the server.",
     L"Check your internet connection, then run installer again."},
    {L"Обновление программы", L"Обновление загружается. Пожалуйста, подождите...",
     L"Не удалось загрузить важное обновление с сервера.",
     L"Проверьте подключение к Интернету, а затем запустите программу установки еще раз."},
    {L"Actualización de software", L"Actualización está descargando. Por favor espera ...",
     L"No se pudo descargar una actualización importante desde el servidor.",
     L"Compruebe su conexión a Internet, a continuación, ejecute el instalador de nuevo."},
    {L"Mise à jour logicielle", L"Mise à jour se télécharge. S'il vous plaît, attendez ...",
     L"Impossible de télécharger une mise à jour importante du serveur.",
     L"Vérifiez votre connexion Internet, puis exécutez à nouveau installateur."},
    {L"Software-Aktualisierung", L"Update heruntergeladen wird. Warten Sie mal ...",
     L"Ein wichtiges Update konnte nicht vom Server herunterladen.",
     L"Überprüfen Sie Ihre Internetverbindung, führen dann wieder Installateur."},
};

int TestLanguage() {
  const char* Value = std::getenv("UPDATER_TEST_LANGUAGE");
  return Value != nullptr ? std::atoi(Value) : 0;
}

// The update window's stored geometry multiplied by hand for each resolution (halves
// rounded away from zero); the picture keeps its 48 x 48 pixels.
struct TGeometry {
  int PixelsPerInch;
  int ClientWidth, ClientHeight;
  POINT Label;
  RECT Image, Bar;
  int FontHeight;
};

constexpr TGeometry Geometries[] = {
    {96, 492, 78, {70, 16}, {8, 14, 56, 62}, {70, 43, 476, 60}, -11},
    {120, 615, 98, {88, 20}, {10, 18, 58, 66}, {88, 54, 595, 75}, -14},
};

std::wstring TextOf(HWND Window) {
  std::wstring Text(static_cast<std::size_t>(::GetWindowTextLengthW(Window)) + 1, L'\0');
  Text.resize(static_cast<std::size_t>(::GetWindowTextW(Window, Text.data(), static_cast<int>(Text.size()))));
  return Text;
}

std::wstring ClassOf(HWND Window) {
  wchar_t Class[64] = {};
  ::GetClassNameW(Window, Class, 64);
  return Class;
}

// A control's place in its form's client area.
RECT PlaceIn(HWND Form, const ui::TControl& Control) {
  RECT Place{};
  ::GetWindowRect(ui::win32::ControlWindow(Control), &Place);
  ::MapWindowPoints(nullptr, Form, reinterpret_cast<POINT*>(&Place), 2);
  return Place;
}

void ExpectCentredOnTheWorkArea(HWND Window) {
  RECT Frame{};
  ::GetWindowRect(Window, &Frame);
  RECT Area{};
  ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &Area, 0);
  EXPECT_NEAR(Frame.left - Area.left, (Area.right - Area.left - (Frame.right - Frame.left)) / 2, 1);
  EXPECT_NEAR(Frame.top - Area.top, (Area.bottom - Area.top - (Frame.bottom - Frame.top)) / 2, 1);
}

COLORREF ScreenPixel(HWND Window, int X, int Y) {
  POINT Point{X, Y};
  ::ClientToScreen(Window, &Point);
  const HDC Screen = ::GetDC(nullptr);
  const COLORREF Colour = ::GetPixel(Screen, Point.x, Point.y);
  ::ReleaseDC(nullptr, Screen);
  return Colour;
}

// The X server's whole screen, by ImageMagick, kept with the test's results. The windows
// must go on handling their messages meanwhile (the X server keeps no copy of what they show
// and asks them to draw it again), so it is taken beside the message loop: Taken is true
// once it is done.
class TScreenshot {
 public:
  explicit TScreenshot(const std::string& Name)
      : FCommand("start /wait /unix /usr/bin/import -window root " + std::string(UI_TEST_ARTIFACTS) + "/" + Name +
                 ".png"),
        FResult(std::async(std::launch::async, [this] { return std::system(FCommand.c_str()); })) {}
  bool Taken() {
    if (FResult.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return false;
    if (!FChecked) {
      EXPECT_EQ(FResult.get(), 0) << FCommand;
      FChecked = true;
    }
    return true;
  }

 private:
  const std::string FCommand;
  std::future<int> FResult;
  bool FChecked = false;
};

// The windows of the kind given that this thread shows.
std::vector<HWND> ShownWindows(const wchar_t* Class) {
  struct TSearch {
    const wchar_t* Class;
    std::vector<HWND> Found;
  } Search{Class, {}};
  ::EnumThreadWindows(
      ::GetCurrentThreadId(),
      [](HWND Window, LPARAM Data) -> BOOL {
        auto* Self = reinterpret_cast<TSearch*>(Data);
        if (::IsWindowVisible(Window) && ClassOf(Window) == Self->Class) Self->Found.push_back(Window);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&Search));
  return Search.Found;
}

std::vector<HWND> ChildrenOfClass(HWND Parent, const wchar_t* Class) {
  std::vector<HWND> Found;
  for (HWND Child = ::GetWindow(Parent, GW_CHILD); Child != nullptr; Child = ::GetWindow(Child, GW_HWNDNEXT)) {
    if (::lstrcmpiW(ClassOf(Child).c_str(), Class) == 0) Found.push_back(Child);
  }
  return Found;
}

void PressKey(WORD Key) {
  INPUT Inputs[2] = {};
  Inputs[0].type = INPUT_KEYBOARD;
  Inputs[0].ki.wVk = Key;
  Inputs[1] = Inputs[0];
  Inputs[1].ki.dwFlags = KEYEVENTF_KEYUP;
  ::SendInput(2, Inputs, sizeof(INPUT));
}

class Win32Test : public ::testing::Test {
 protected:
  void SetUp() override {
    CheckStarted = false;
    App = std::make_unique<ui::TApplication>(ui::TBackendKind::Native);
  }
  void TearDown() override {
    Poll.reset();
    App.reset();
  }

  // Runs Step on a timer every 50 ms while the loop of Run (or a modal loop) goes on, until
  // Step returns true. After ten seconds the test fails and the application is terminated,
  // which ends every loop.
  void EveryTick(std::function<bool()> Step) {
    Poll = std::make_unique<ui::TTimer>(nullptr);
    Poll->SetInterval(50);
    Poll->OnTimer() = [this, Step = std::move(Step), Ticks = 0, Done = false](ui::TObject*) mutable {
      if (++Ticks > 200) {
        ADD_FAILURE() << (Done ? "the loop did not end" : "the window system never got there");
        Poll->SetEnabled(false);
        App->Terminate();
        return;
      }
      if (!Done) Done = Step();
    };
  }

  // The update window as the program creates it.
  TForm18* CreateUpdateWindow() {
    TForm18* Form = nullptr;
    App->CreateForm(Form);
    return Form;
  }

  std::unique_ptr<ui::TApplication> App;
  std::unique_ptr<ui::TTimer> Poll;
};

TEST_F(Win32Test, UpdateWindowShowsAsDesigned) {
  const int PixelsPerInch = App->Backend().ScreenPixelsPerInch();
  const TGeometry* Geometry = nullptr;
  for (const TGeometry& Candidate : Geometries)
    if (Candidate.PixelsPerInch == PixelsPerInch) Geometry = &Candidate;
  ASSERT_NE(Geometry, nullptr) << "no expectations for " << PixelsPerInch << " pixels per inch";
  const int Language = TestLanguage();

  App->SetTitle(u"Software Update");
  std::vector<std::span<const std::uint8_t>> Icons;
  for (const auto& File : resources::Files())
    if (File.FName.starts_with("updater-")) Icons.push_back(File.FData);
  App->SetIcon(Icons);
  TForm18* Form = CreateUpdateWindow();
  Form->Timer1->OnTimer() = nullptr;  // the window, not the check
  int Activations = 0;
  Form->OnActivate() = [&, Activate = Form->OnActivate()](ui::TObject* Sender) {
    ++Activations;
    Activate(Sender);
  };
  const HWND Window = ui::win32::ControlWindow(*Form);
  int Settled = 0;
  std::optional<TScreenshot> Shot;
  EveryTick([&] {
    if (!::IsWindowVisible(Window) || Activations == 0 || ++Settled < 4) return false;
    if (!Shot) Shot.emplace("update_window_" + std::to_string(PixelsPerInch) + "ppi_language" + std::to_string(Language));
    if (!Shot->Taken()) return false;
    App->Terminate();
    return true;
  });
  App->Run();

  EXPECT_EQ(Activations, 1);
  EXPECT_EQ(App->MainFormHandle(), reinterpret_cast<std::uintptr_t>(Window));
  RECT Client{};
  ::GetClientRect(Window, &Client);
  EXPECT_EQ(Client.right, Geometry->ClientWidth);
  EXPECT_EQ(Client.bottom, Geometry->ClientHeight);
  ExpectCentredOnTheWorkArea(Window);
  // A fixed frame with a title bar and no button in it: no system menu, no close button.
  const LONG_PTR Style = ::GetWindowLongPtrW(Window, GWL_STYLE);
  EXPECT_EQ(Style & WS_CAPTION, WS_CAPTION);
  EXPECT_EQ(Style & (WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX), 0);
  EXPECT_EQ(TextOf(Window), Expected[Language][0]);
  EXPECT_EQ(::GetWindow(Window, GW_OWNER), nullptr) << "the main form has the task-bar entry";
  // The program's icon in the system's two sizes, from its PNG pictures.
  for (const auto& [Kind, Metric] : {std::pair{ICON_BIG, SM_CXICON}, std::pair{ICON_SMALL, SM_CXSMICON}}) {
    const auto Icon = reinterpret_cast<HICON>(::SendMessageW(Window, WM_GETICON, Kind, 0));
    ICONINFO Info{};
    ASSERT_TRUE(Icon != nullptr && ::GetIconInfo(Icon, &Info)) << Kind;
    BITMAP Colour{};
    ::GetObjectW(Info.hbmColor, sizeof Colour, &Colour);
    EXPECT_EQ(Colour.bmWidth, ::GetSystemMetrics(Metric));
    EXPECT_EQ(Colour.bmBitsPixel, 32) << "with its alpha";
    ::DeleteObject(Info.hbmColor);
    ::DeleteObject(Info.hbmMask);
  }

  const HWND Label = ui::win32::ControlWindow(*Form->Label1);
  EXPECT_EQ(TextOf(Label), Expected[Language][1]);
  const RECT LabelPlace = PlaceIn(Window, *Form->Label1);
  EXPECT_EQ(LabelPlace.left, Geometry->Label.x);
  EXPECT_EQ(LabelPlace.top, Geometry->Label.y);
  EXPECT_EQ(LabelPlace.right - LabelPlace.left, Form->Label1->Width());
  EXPECT_GT(Form->Label1->Width(), 100);
  LOGFONTW Font{};
  ::GetObjectW(reinterpret_cast<HFONT>(::SendMessageW(Label, WM_GETFONT, 0, 0)), sizeof Font, &Font);
  EXPECT_EQ(Font.lfHeight, Geometry->FontHeight);
  EXPECT_STREQ(Font.lfFaceName, L"Tahoma");
  EXPECT_EQ(PlaceIn(Window, *Form->Image1), Geometry->Image);
  EXPECT_EQ(PlaceIn(Window, *Form->ProgressBar1), Geometry->Bar);
  EXPECT_EQ(ClassOf(ui::win32::ControlWindow(*Form->ProgressBar1)), PROGRESS_CLASSW);

  // The picture's opaque centre as ImageMagick reads it from app/resources/update.png, and
  // its transparent corner showing the window's ground.
  const COLORREF Ground = ::GetSysColor(COLOR_BTNFACE);
  EXPECT_EQ(ScreenPixel(Window, 3, 3), Ground);
  EXPECT_EQ(ScreenPixel(Window, Geometry->Image.left + 24, Geometry->Image.top + 24), RGB(115, 123, 129));
  EXPECT_EQ(ScreenPixel(Window, Geometry->Image.left, Geometry->Image.top), Ground);
}

// The check starts once, 3000 ms after the window was first activated, against the site
// on this machine that offers nothing newer (the box that then says so ends with the run).
TEST_F(Win32Test, ChecksOnceAfterTheFirstActivation) {
  testsupport::THttpServer Server;
  Server.Set("/download/version.html",
             testsupport::Page("<META NAME=\"zuProduct\" CONTENT=\"P\">\n<META NAME=\"zuVersion\" CONTENT=\"0.0\">\n"));
  TForm18* Form = CreateUpdateWindow();
  Form->WebUpdater->HTTPPort() = Server.Port();
  Clock::time_point FirstActivation{};
  Form->OnActivate() = [&, Activate = Form->OnActivate()](ui::TObject* Sender) {
    if (FirstActivation == Clock::time_point{}) FirstActivation = Clock::now();
    Activate(Sender);
  };
  Clock::time_point FirstTick{};
  int Ticks = 0;
  Form->Timer1->OnTimer() = [&, Tick = Form->Timer1->OnTimer()](ui::TObject* Sender) {
    if (++Ticks == 1) FirstTick = Clock::now();
    Tick(Sender);
  };
  EveryTick([&] {
    if (Server.Requests().empty() || Form->Timer1->Enabled()) return false;
    App->Terminate();
    return true;
  });
  App->Run();

  ASSERT_EQ(Server.Requests().size(), 1u);
  EXPECT_EQ(Server.Requests()[0].Path, "/download/version.html");
  EXPECT_EQ(Ticks, 1);
  ASSERT_NE(FirstActivation, Clock::time_point{});
  // Not before the interval: a late tick is the machine's affair, an early one a fault.
  EXPECT_GE(FirstTick - FirstActivation, std::chrono::milliseconds(3000 - 16));
  EXPECT_TRUE(CheckStarted);
}

// What the engine's failure shows: one error box in the window's language, owned by the
// window; its OK ends the program, and the engine's second report finds the application
// terminated, so that its box closes at once.
TEST_F(Win32Test, ErrorBoxShowsOnceAndTheSecondClosesAtOnce) {
  const int Language = TestLanguage();
  TForm18* Form = CreateUpdateWindow();
  Form->WebUpdater->HTTPPort() = 1;  // nothing listens there
  Form->Timer1->SetInterval(50);     // the interval has a test of its own
  int Reports = 0;
  Form->WebUpdater->OnDownloadError() = [&, Report = Form->WebUpdater->OnDownloadError()](ui::TObject* Sender) {
    ++Reports;
    Report(Sender);
  };
  const HWND Window = ui::win32::ControlWindow(*Form);
  std::vector<HWND> Seen;
  int Settled = 0;
  std::optional<TScreenshot> Shot;
  EveryTick([&] {
    const std::vector<HWND> Boxes = ShownWindows(L"#32770");
    if (Boxes.empty() || ++Settled < 3) return false;
    if (!Shot) Shot.emplace("error_box_language" + std::to_string(Language));
    if (!Shot->Taken()) return false;
    const HWND Box = Boxes[0];
    Seen.push_back(Box);
    EXPECT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(TextOf(Box), L"Error");
    EXPECT_EQ(::GetWindow(Box, GW_OWNER), Window);
    EXPECT_FALSE(::IsWindowEnabled(Window)) << "the box is modal";
    EXPECT_EQ(TextOf(::GetDlgItem(Box, 0xFFFF)), Expected[Language][2] + L"\r\n" + Expected[Language][3]);
    // One button, OK, and the error icon.
    const std::vector<HWND> Buttons = ChildrenOfClass(Box, L"Button");
    EXPECT_EQ(Buttons.size(), 1u);
    EXPECT_EQ(::GetDlgCtrlID(Buttons.at(0)), IDOK);
    int Icons = 0;
    for (HWND Static : ChildrenOfClass(Box, L"Static")) {
      if ((::GetWindowLongPtrW(Static, GWL_STYLE) & SS_TYPEMASK) == SS_ICON &&
          ::SendMessageW(Static, STM_GETICON, 0, 0) != 0 && ::IsWindowVisible(Static)) {
        ++Icons;
      }
    }
    EXPECT_EQ(Icons, 1);
    ::PostMessageW(Buttons.at(0), BM_CLICK, 0, 0);
    return true;
  });
  App->Run();

  EXPECT_EQ(Seen.size(), 1u);
  EXPECT_EQ(Reports, 2);
  EXPECT_TRUE(App->Terminated());
  EXPECT_TRUE(ShownWindows(L"#32770").empty());
}

// The system's own modal loop of a shown message box ends on the quit Terminate posts.
TEST_F(Win32Test, TerminateEndsAShownMessageBox) {
  CreateUpdateWindow()->Timer1->OnTimer() = nullptr;
  ui::TTimer Failure(nullptr);
  Failure.SetInterval(100);
  int Result = 0;
  bool TerminatedWhenItReturned = false;
  Failure.OnTimer() = [&](ui::TObject*) {
    Failure.SetEnabled(false);
    Result = App->ShowMessageBox(u"Text", u"Error", ui::MsgBoxOk | ui::MsgBoxIconError);
    TerminatedWhenItReturned = App->Terminated();
  };
  EveryTick([&] {
    if (ShownWindows(L"#32770").empty()) return false;
    App->Terminate();
    return true;
  });
  App->Run();
  EXPECT_EQ(Result, ui::IdOk);
  EXPECT_TRUE(TerminatedWhenItReturned);
  EXPECT_TRUE(ShownWindows(L"#32770").empty());
}

// The bar's native range is its width in pixels and its position the filled part: the
// maximum is set before the position, so that no position is cut to the old range. The
// window takes at most one position a frame, the latest, which a pump shows once the frame
// has passed (the bound only keeps a broken bar from holding the test for ever).
TEST_F(Win32Test, ProgressBarFollowsTheTransfer) {
  std::unique_ptr<TForm18> Form(ui::Create<TForm18>(nullptr));
  Form->Timer1->OnTimer() = nullptr;
  const HWND Bar = ui::win32::ControlWindow(*Form->ProgressBar1);
  const auto PumpUntilShown = [&](LRESULT Position) {
    const auto GiveUp = Clock::now() + std::chrono::seconds(5);
    while (::SendMessageW(Bar, PBM_GETPOS, 0, 0) != Position && Clock::now() < GiveUp) {
      App->ProcessMessages();
      ::Sleep(1);
    }
  };
  const struct {
    std::int32_t Total, Downloaded;
    int Position;  // of 406 pixels
  } Cases[] = {{250000, 1000, 1}, {250000, 125000, 203}, {250000, 250000, 406}, {1000, 0, 0}, {100, 99, 401}};
  for (const auto& Case : Cases) {
    Form->WebUpdaterDownload(nullptr, Case.Total, Case.Downloaded);
    PumpUntilShown(Case.Position);
    EXPECT_EQ(::SendMessageW(Bar, PBM_GETRANGE, FALSE, 0), 406) << Case.Downloaded << " of " << Case.Total;
    EXPECT_EQ(::SendMessageW(Bar, PBM_GETPOS, 0, 0), Case.Position) << Case.Downloaded << " of " << Case.Total;
  }
  // A million positions in a tight loop, as a fast download gives them (406 pixels gained):
  // the window takes none or the first while the loop runs, and the last once pumped.
  Form->ProgressBar1->SetPosition(0);
  PumpUntilShown(0);
  const std::size_t Before = ui::win32::ProgressBarUpdates(*Form->ProgressBar1);
  Form->ProgressBar1->SetMax(1000000);
  for (int Position = 0; Position <= 1000000; ++Position) Form->ProgressBar1->SetPosition(Position);
  EXPECT_LE(ui::win32::ProgressBarUpdates(*Form->ProgressBar1) - Before, 1u);
  PumpUntilShown(406);
  EXPECT_EQ(::SendMessageW(Bar, PBM_GETPOS, 0, 0), 406);
  EXPECT_LE(ui::win32::ProgressBarUpdates(*Form->ProgressBar1) - Before, 2u);
}

// What a transfer does with the window up: a progress event and a pump after every small
// read, never a wait. The pump alone still lets timers tick and the window be closed.
TEST_F(Win32Test, PumpingAloneServesTimersAndTheWindowSystem) {
  TForm18* Form = CreateUpdateWindow();
  Form->Timer1->OnTimer() = nullptr;
  Form->Show();
  ui::TTimer Timer(nullptr);
  Timer.SetInterval(50);
  int Ticks = 0;
  Timer.OnTimer() = [&](ui::TObject*) { ++Ticks; };
  Form->ProgressBar1->SetMax(1000000);
  bool CloseSent = false;
  const auto GiveUp = Clock::now() + std::chrono::seconds(10);
  for (int Position = 0; !App->Terminated() && Clock::now() < GiveUp; ++Position) {
    Form->ProgressBar1->SetPosition(Position % 1000000);
    App->ProcessMessages();
    if (!CloseSent && Form->Active() && Ticks >= 2) {
      ::PostMessageW(ui::win32::ControlWindow(*Form), WM_CLOSE, 0, 0);
      CloseSent = true;
    }
  }
  EXPECT_TRUE(CloseSent) << "active " << Form->Active() << ", ticks " << Ticks;
  EXPECT_TRUE(App->Terminated()) << "closing the main form ends the application";
}

// Where the window's thread meets its input: when it takes a key from its queue, and when a
// window of its hears that it has moved. Hooks of the thread, so that nothing of the
// framework is changed to watch it.
class TInputWatch {
 public:
  explicit TInputWatch(UINT Key) : FKey(Key) {
    Current = this;
    FKeyHook = ::SetWindowsHookExW(WH_GETMESSAGE, &OnGetMessage, nullptr, ::GetCurrentThreadId());
    FMoveHook = ::SetWindowsHookExW(WH_CALLWNDPROC, &OnCallWindowProcedure, nullptr, ::GetCurrentThreadId());
  }
  ~TInputWatch() {
    ::UnhookWindowsHookEx(FKeyHook);
    ::UnhookWindowsHookEx(FMoveHook);
    Current = nullptr;
  }
  TInputWatch(const TInputWatch&) = delete;
  TInputWatch& operator=(const TInputWatch&) = delete;
  bool Hooked() const { return FKeyHook != nullptr && FMoveHook != nullptr; }

  // When the key was last taken from the queue, and when a window last heard it moved.
  std::atomic<Clock::rep> KeyTaken{0};
  std::atomic<Clock::rep> Moved{0};

 private:
  static LRESULT CALLBACK OnGetMessage(int Code, WPARAM Removing, LPARAM Data) {
    const auto* Message = reinterpret_cast<const MSG*>(Data);
    if (Code == HC_ACTION && Removing == PM_REMOVE && Message->message == WM_KEYDOWN && Message->wParam == Current->FKey)
      Current->KeyTaken = Clock::now().time_since_epoch().count();
    return ::CallNextHookEx(nullptr, Code, Removing, Data);
  }
  static LRESULT CALLBACK OnCallWindowProcedure(int Code, WPARAM Sent, LPARAM Data) {
    if (Code == HC_ACTION && reinterpret_cast<const CWPSTRUCT*>(Data)->message == WM_MOVE)
      Current->Moved = Clock::now().time_since_epoch().count();
    return ::CallNextHookEx(nullptr, Code, Sent, Data);
  }

  static inline TInputWatch* Current = nullptr;
  const UINT FKey;
  HHOOK FKeyHook = nullptr;
  HHOOK FMoveHook = nullptr;
};

// The pointer to a point of the screen, with the left button as given (the system's input,
// as a mouse gives it).
INPUT PointerAt(POINT Point, DWORD Button = 0) {
  INPUT Input{};
  Input.type = INPUT_MOUSE;
  Input.mi.dx = Point.x * 65535 / (::GetSystemMetrics(SM_CXSCREEN) - 1);
  Input.mi.dy = Point.y * 65535 / (::GetSystemMetrics(SM_CYSCREEN) - 1);
  Input.mi.dwFlags = MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE | Button;
  return Input;
}

// While a download runs, the engine pumps after every 1025-byte chunk and nothing else
// looks at the window's messages; the pump looks at the queue only every few milliseconds.
// The user still sees each key handled, and the window follow a drag by its title bar,
// within two frames (16.7 ms each at 60 Hz) of the input. Nothing in the loop waits.
TEST_F(Win32Test, KeysAndDragsAreHandledWithinTwoFramesWhileATransferPumps) {
  constexpr auto TwoFrames = std::chrono::microseconds(33333);
  constexpr UINT Key = VK_F5;  // nothing of the window's
  TForm18* Form = CreateUpdateWindow();
  Form->Timer1->OnTimer() = nullptr;
  const HWND Window = ui::win32::ControlWindow(*Form);
  Form->Show();
  for (int Tries = 0; Tries < 500 && !(Form->Active() && ::GetForegroundWindow() == Window); ++Tries) {
    App->ProcessMessages();
    ::Sleep(10);
  }
  ASSERT_EQ(::GetForegroundWindow(), Window) << "keys go to the foreground window";
  TInputWatch Watch(Key);
  ASSERT_TRUE(Watch.Hooked());

  // The user, on a thread of its own: three keys, then three drags of 30 x 20 pixels, each
  // once the one before has been handled and at a different moment of the pump's rhythm.
  std::vector<Clock::duration> KeyTimes, DragTimes;
  std::vector<POINT> DraggedBy;
  std::atomic<bool> Done = false;
  std::thread User([&] {
    // The time from the input to when the window's thread handled it; max() when it has
    // not in two seconds.
    const auto Handled = [](const std::atomic<Clock::rep>& At, Clock::time_point Input) {
      for (int Tries = 0; Tries < 2000 && At.load() == 0; ++Tries) ::Sleep(1);
      return At.load() != 0 ? Clock::time_point(Clock::duration(At.load())) - Input : Clock::duration::max();
    };
    for (int I = 0; I < 3; ++I) {
      ::Sleep(20 + 7 * I);
      Watch.KeyTaken = 0;
      INPUT Press[2] = {};
      Press[0].type = INPUT_KEYBOARD;
      Press[0].ki.wVk = Key;
      Press[1] = Press[0];
      Press[1].ki.dwFlags = KEYEVENTF_KEYUP;
      const Clock::time_point Input = Clock::now();
      ::SendInput(2, Press, sizeof(INPUT));
      KeyTimes.push_back(Handled(Watch.KeyTaken, Input));
    }
    // A drag of 30 x 20 pixels by the title bar: how long until the window heard it moved,
    // and by how much it moved once the button is up.
    const auto DragBy30x20 = [&](Clock::duration& Time, POINT& Offset) {
      RECT Frame{};
      ::GetWindowRect(Window, &Frame);
      POINT Client{0, 0};
      ::ClientToScreen(Window, &Client);
      const POINT Caption{(Frame.left + Frame.right) / 2, (Frame.top + Client.y) / 2};
      const POINT Target{Caption.x + 30, Caption.y + 20};
      INPUT Drag[4] = {PointerAt(Caption), PointerAt(Caption, MOUSEEVENTF_LEFTDOWN), PointerAt(Target),
                       PointerAt(Target, MOUSEEVENTF_LEFTUP)};
      Watch.Moved = 0;
      const Clock::time_point Input = Clock::now();
      ::SendInput(4, Drag, sizeof(INPUT));
      Time = Handled(Watch.Moved, Input);
      ::Sleep(50);
      RECT After{};
      ::GetWindowRect(Window, &After);
      Offset = {After.left - Frame.left, After.top - Frame.top};
    };
    // Wine's first drag in a process takes it about 60 ms, however often the queue is looked
    // at: it sets up its moving loop. That one is not the pump's.
    Clock::duration FirstTime{};
    POINT FirstOffset{};
    DragBy30x20(FirstTime, FirstOffset);
    for (int I = 0; I < 3; ++I) {
      ::Sleep(20 + 7 * I);
      DragTimes.emplace_back();
      DraggedBy.emplace_back();
      DragBy30x20(DragTimes.back(), DraggedBy.back());
    }
    Done = true;
  });

  // The transfer: each chunk stored (in a buffer written out at 256 KiB, as the file's is),
  // shown on the bar, then the pump.
  const std::string Chunk(1025, 'x');
  std::string Stored;
  Form->ProgressBar1->SetMax(1000000);
  const auto GiveUp = Clock::now() + std::chrono::seconds(20);
  for (int Position = 0; !Done && Clock::now() < GiveUp; ++Position) {
    if (Stored.size() >= 256 * 1024) Stored.clear();
    Stored += Chunk;
    Form->ProgressBar1->SetPosition(Position % 1000000);
    App->ProcessMessages();
  }
  User.join();

  const auto Said = [](Clock::duration Time) {
    return Time == Clock::duration::max() ? std::string("never")
                                          : "after " + std::to_string(Time / std::chrono::microseconds(1)) + " us";
  };
  ASSERT_EQ(KeyTimes.size(), 3u);
  for (const Clock::duration Time : KeyTimes) EXPECT_LE(Time, TwoFrames) << "a key handled " << Said(Time);
  ASSERT_EQ(DragTimes.size(), 3u);
  for (std::size_t I = 0; I < DragTimes.size(); ++I) {
    EXPECT_LE(DragTimes[I], TwoFrames) << "a drag handled " << Said(DragTimes[I]);
    // Where the pointer went, give or take the rounding of the input's coordinates.
    EXPECT_NEAR(DraggedBy[I].x, 30, 1);
    EXPECT_NEAR(DraggedBy[I].y, 20, 1);
  }
}

// The information dialog over the update window, as the engine shows it: its panels, buttons
// and check box where the layout puts them, the focus order, the hand on the buttons, the
// window behind it disabled, and the modal results of keys and clicks.
TEST_F(Win32Test, DialogLaysOutAndEndsByKeysAndButtons) {
  TForm18* Form = CreateUpdateWindow();
  Form->Timer1->OnTimer() = nullptr;
  const HWND Main = ui::win32::ControlWindow(*Form);
  std::unique_ptr<Tfrm_ShowInfoUpdate> Dialog(ui::Create<Tfrm_ShowInfoUpdate>(nullptr));
  const HWND Window = ui::win32::ControlWindow(*Dialog);
  const HWND Ok = ui::win32::ControlWindow(*Dialog->btn_OK);
  const HWND Cancel = ui::win32::ControlWindow(*Dialog->btn_Cancel);
  const HWND Check = ui::win32::ControlWindow(*Dialog->chk_FutureUpdate);
  // The page, as the engine asks for it; the system's control fills the browser's area.
  testsupport::THttpServer Server;
  Server.Set("/download/version.html", testsupport::Page("<html><body>Version 2.0</body></html>"));
  const std::u16string Page = u"http://127.0.0.1:" + sys::Utf8ToUtf16(std::to_string(Server.Port())) +
                              u"/download/version.html";
  Dialog->WebBrowser->Navigate(Page);
  const ui::win32::TBrowserHost& Browser = ui::win32::BrowserHost(*Dialog->WebBrowser);
  auto BrowserControlSize = [&] {
    RECT Control{};
    ::GetClientRect(Browser.ControlWindow(), &Control);
    return std::pair(Control.right, Control.bottom);
  };

  // Each use: once the dialog is up and active, the user's steps, one a tick, each waiting
  // for the one before to have taken effect.
  auto Use = [&](std::vector<std::function<bool()>> Steps) {
    std::size_t Next = 0;
    EveryTick([&, Steps] {
      if (!::IsWindowVisible(Window) || !Dialog->Active()) return false;
      while (Next < Steps.size() && Steps[Next]()) ++Next;
      return Next == Steps.size();
    });
    return Dialog->ShowModal();
  };
  auto Key = [](WORD Key) {
    return [Key, Sent = false]() mutable {
      if (!Sent) PressKey(Key);
      Sent = true;
      return true;
    };
  };
  auto FocusIs = [](HWND Window) { return [Window] { return ::GetFocus() == Window; }; };
  std::optional<TScreenshot> Shot;

  EXPECT_EQ(Use({[&] { return !Browser.Log().Navigations.empty(); },
                 [&] {
                   RECT Client{};
                   ::GetClientRect(Window, &Client);
                   EXPECT_EQ(Client.right, 522);
                   EXPECT_EQ(Client.bottom, 426);
                   ExpectCentredOnTheWorkArea(Window);
                   EXPECT_EQ(::GetWindow(Window, GW_OWNER), Main);
                   EXPECT_FALSE(::IsWindowEnabled(Main));
                   EXPECT_EQ(PlaceIn(Window, *Dialog->btn_OK), (RECT{183, 395, 258, 420}));
                   EXPECT_EQ(PlaceIn(Window, *Dialog->btn_Cancel), (RECT{261, 395, 336, 420}));
                   EXPECT_EQ(PlaceIn(Window, *Dialog->chk_FutureUpdate), (RECT{9, 361, 506, 378}));  // in the frame
                   EXPECT_EQ(PlaceIn(Window, *Dialog->WebBrowser), (RECT{2, 2, 520, 352}));
                   EXPECT_EQ(BrowserControlSize(), std::pair(518L, 350L));
                   EXPECT_EQ(Browser.Log().Navigations[0].Address, Page);
                   EXPECT_TRUE(Browser.Log().Navigations[0].Allowed);
                   EXPECT_EQ(::SendMessageW(Check, BM_GETCHECK, 0, 0), BST_CHECKED);
                   // Panel1's lowered bevel around the browser, Panel2's frame around the box.
                   EXPECT_EQ(ScreenPixel(Window, 0, 0), ::GetSysColor(COLOR_BTNSHADOW));
                   EXPECT_EQ(ScreenPixel(Window, 521, 353), ::GetSysColor(COLOR_BTNHIGHLIGHT));
                   EXPECT_EQ(ScreenPixel(Window, 1, 1), ::GetSysColor(COLOR_BTNFACE));  // the space bevel
                   EXPECT_EQ(ScreenPixel(Window, 0, 354), ::GetSysColor(COLOR_WINDOWFRAME));
                   EXPECT_EQ(ScreenPixel(Window, 1, 355), ::GetSysColor(COLOR_BTNFACE));
                   EXPECT_EQ(::GetWindowLongPtrW(Ok, GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
                   // The hand over the buttons, the arrow elsewhere.
                   ::SendMessageW(Ok, WM_SETCURSOR, reinterpret_cast<WPARAM>(Ok), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
                   EXPECT_EQ(::GetCursor(), ::LoadCursorW(nullptr, IDC_HAND));
                   ::SendMessageW(Check, WM_SETCURSOR, reinterpret_cast<WPARAM>(Check),
                                  MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
                   EXPECT_EQ(::GetCursor(), ::LoadCursorW(nullptr, IDC_ARROW));
                   return true;
                 },
                 [&] {
                   if (!Shot) Shot.emplace("choice_dialog");
                   return Shot->Taken();
                 },
                 [&] {
                   // The user widens the dialog by 78 pixels: the buttons are centred anew.
                   RECT Frame{};
                   ::GetWindowRect(Window, &Frame);
                   ::SetWindowPos(Window, nullptr, 0, 0, Frame.right - Frame.left + 78, Frame.bottom - Frame.top,
                                  SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
                   EXPECT_EQ(Dialog->ClientWidth(), 600);
                   EXPECT_EQ(PlaceIn(Window, *Dialog->btn_OK), (RECT{222, 395, 297, 420}));
                   EXPECT_EQ(PlaceIn(Window, *Dialog->btn_Cancel), (RECT{300, 395, 375, 420}));
                   EXPECT_EQ(PlaceIn(Window, *Dialog->WebBrowser), (RECT{2, 2, 598, 352}));
                   EXPECT_EQ(BrowserControlSize(), std::pair(596L, 350L));
                   return true;
                 },
                 FocusIs(Ok), Key(VK_TAB), FocusIs(Cancel), Key(VK_TAB), FocusIs(Check), Key(VK_ESCAPE)}),
            ui::mrCancel);
  EXPECT_FALSE(::IsWindowVisible(Window));
  EXPECT_TRUE(::IsWindowEnabled(Main));
  // The focus comes back to the check box, which leaves Enter to the default button.
  EXPECT_EQ(Use({FocusIs(Check), Key(VK_RETURN)}), ui::mrOk);
  bool Checked = true;
  EXPECT_EQ(Use({[&] {
              ::SendMessageW(Check, BM_CLICK, 0, 0);
              Checked = Dialog->chk_FutureUpdate->Checked();
              ::SendMessageW(Ok, BM_CLICK, 0, 0);
              return true;
            }}),
            ui::mrOk);
  EXPECT_FALSE(Checked);
  EXPECT_FALSE(Dialog->chk_FutureUpdate->Checked());
}

// Tab follows the tab order, not the order in which the controls were placed.
TEST_F(Win32Test, TabFollowsTheTabOrder) {
  std::unique_ptr<ui::TForm> Form(ui::Create<ui::TForm>(nullptr));
  auto* Panel = new ui::TPanel(Form.get());
  Panel->SetParent(Form.get());
  std::vector<ui::TButton*> Buttons;
  for (int I = 0; I < 3; ++I) {
    Buttons.push_back(new ui::TButton(Form.get()));
    Buttons.back()->SetParent(I == 2 ? static_cast<ui::TWinControl*>(Panel) : Form.get());
  }
  Buttons[1]->SetTabOrder(0);  // before button 0
  Panel->SetTabOrder(0);       // and the panel with button 2 before both
  const HWND Window = ui::win32::ControlWindow(*Form);
  const HWND Expected[] = {ui::win32::ControlWindow(*Buttons[2]), ui::win32::ControlWindow(*Buttons[1]),
                           ui::win32::ControlWindow(*Buttons[0])};
  HWND Focus = ::GetNextDlgTabItem(Window, nullptr, FALSE);
  for (std::size_t I = 0; I < 4; ++I) {
    EXPECT_EQ(Focus, Expected[I % 3]) << I;
    Focus = ::GetNextDlgTabItem(Window, Focus, FALSE);
  }
}

}  // namespace

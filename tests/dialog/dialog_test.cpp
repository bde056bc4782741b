// The information dialog on the headless backend: its layout, its buttons' centring, and
// the engine showing it in a whole check against a real local site, with the user's
// choices scripted through the headless window system.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/ui/headless/headless.h"
#include "tests/engine/engine_fixture.h"
#include "webupdate/zuWebUpdateInfo.h"

namespace {

using enginetest::EngineTest;
using ui::headless::System;
using Events = std::vector<std::string>;

// The events of a check up to the question whether to show the dialog. One "progress" stands for a
// run of adjacent OnDownload calls, because TEventLog::Add folds them.
const Events UpToShowInfo = {"OnBeforeGetInfo", "progress", "OnAfterGetInfo", "OnUpdateAvailable", "OnBeforeShowInfo"};
const Events Download = {"OnGetClientFileName", "OnBeforeDownload", "progress", "OnAfterDownload"};

// Head is a copy, so the shared lists stay as they are and calls can nest.
Events Then(Events Head, const Events& Tail) {
  Head.insert(Head.end(), Tail.begin(), Tail.end());
  return Head;
}

// App is declared before Dialog, so the headless backend exists before the dialog is created and
// until after it is destroyed.
class DialogLayout : public ::testing::Test {
 protected:
  ui::TApplication App{ui::TBackendKind::Headless};
  std::unique_ptr<Tfrm_ShowInfoUpdate> Dialog{ui::Create<Tfrm_ShowInfoUpdate>(nullptr)};
};

// The heights add up from the bottom: 426 - 41 = 385 is the top of Panel_Bottom, 385 - 31 = 354
// that of Panel2, and Panel1 takes the rest.
TEST_F(DialogLayout, PanelsStackFromTheBottomAndTheBrowserFillsWhatIsLeft) {
  EXPECT_EQ(Dialog->ClientWidth(), 522);
  EXPECT_EQ(Dialog->ClientHeight(), 426);
  EXPECT_EQ(Dialog->Panel_Bottom->BoundsRect(), (ui::TRect{0, 385, 522, 426}));
  EXPECT_EQ(Dialog->Panel2->BoundsRect(), (ui::TRect{0, 354, 522, 385}));
  EXPECT_EQ(Dialog->Panel1->BoundsRect(), (ui::TRect{0, 0, 522, 354}));
  // Inside the lowered and the spaced bevel, one pixel each.
  EXPECT_EQ(Dialog->WebBrowser->BoundsRect(), (ui::TRect{2, 2, 520, 352}));
  // The first layout has centred the buttons already.
  EXPECT_EQ(Dialog->btn_OK->BoundsRect(), (ui::TRect{183, 10, 258, 35}));
  EXPECT_EQ(Dialog->btn_Cancel->BoundsRect(), (ui::TRect{261, 10, 336, 35}));

  // Focus goes OK, Cancel, check box, browser.
  EXPECT_EQ(Dialog->TabList(), (std::vector<ui::TControl*>{Dialog->Panel_Bottom, Dialog->Panel2, Dialog->Panel1}));
  EXPECT_EQ(Dialog->Panel_Bottom->TabList(), (std::vector<ui::TControl*>{Dialog->btn_OK, Dialog->btn_Cancel}));

  // Taller, the dialog gives the browser the room; the bottom panels keep their height.
  System().ResizeByUser(*Dialog, 522, 526);
  // All 100 added pixels go to the browser: its bottom moves from 352 to 452, while the lower
  // panels stay 41 and 31 high.
  EXPECT_EQ(Dialog->Panel_Bottom->BoundsRect(), (ui::TRect{0, 485, 522, 526}));
  EXPECT_EQ(Dialog->Panel2->BoundsRect(), (ui::TRect{0, 454, 522, 485}));
  EXPECT_EQ(Dialog->WebBrowser->BoundsRect(), (ui::TRect{2, 2, 520, 452}));
}

// Does without the DialogLayout fixture, which would create the dialog before the test body could
// set the screen's density.
TEST(DialogScaling, KeepsItsPixelSizesOnADenseScreen) {
  ui::TApplication App{ui::TBackendKind::Headless};
  // Must come before the dialog is created, so that its creation meets the dense screen. 192 is
  // twice the usual 96 pixels per inch, yet the sizes below equal those in DialogLayout.
  System().PixelsPerInch = 192;
  const std::unique_ptr<Tfrm_ShowInfoUpdate> Dialog{ui::Create<Tfrm_ShowInfoUpdate>(nullptr)};
  EXPECT_EQ(Dialog->ClientWidth(), 522);
  EXPECT_EQ(Dialog->ClientHeight(), 426);
  EXPECT_EQ(Dialog->btn_OK->BoundsRect(), (ui::TRect{183, 10, 258, 35}));
  EXPECT_EQ(Dialog->chk_FutureUpdate->BoundsRect(), (ui::TRect{8, 6, 505, 23}));
  EXPECT_EQ(Dialog->FontHeight(), -11);
}

TEST_F(DialogLayout, EnterChoosesOkAndEscapeCancel) {
  const struct {
    ui::TDialogKey Key;
    ui::TModalResult Result;
  } Cases[] = {{ui::TDialogKey::Return, ui::mrOk}, {ui::TDialogKey::Escape, ui::mrCancel}};
  for (const auto& Case : Cases) {
    // ShowModal runs this hook while the dialog is up, and the key press sets the result that
    // ShowModal then returns. The same dialog is shown twice, so the first result must not carry
    // over into the second.
    System().OnShowModal = [&](ui::TForm& Form) { System().PressKey(Form, Case.Key); };
    EXPECT_EQ(Dialog->ShowModal(), Case.Result);
    EXPECT_FALSE(Dialog->Visible());
  }
}

// The expected OK position is (Width - 156) / 2 in integer arithmetic, and Cancel stands 78
// further right. For 523 that is 367 / 2 = 183, and for 100 it is -56 / 2 = -28, so in a narrow
// dialog OK runs off the left edge.
TEST_F(DialogLayout, ButtonsAreCentredWheneverTheDialogChangesWidth) {
  const struct {
    int Width;
    int OkLeft;
    int CancelLeft;
  } Cases[] = {
      {523, 183, 261},
      {522, 183, 261},
      {100, -28, 50},
      // -55 / 2 truncates towards zero.
      {101, -27, 51},
      {700, 272, 350},
  };
  // Each width differs from the one before, beginning with the dialog's own 522, so each pass is a
  // real resize.
  for (const auto& Case : Cases) {
    System().ResizeByUser(*Dialog, Case.Width, 426);
    ASSERT_EQ(Dialog->Panel_Bottom->Width(), Case.Width);
    EXPECT_EQ(Dialog->btn_OK->Left(), Case.OkLeft) << Case.Width;
    EXPECT_EQ(Dialog->btn_Cancel->Left(), Case.CancelLeft) << Case.Width;
    EXPECT_EQ(Dialog->btn_OK->Top(), 10);
    EXPECT_EQ(Dialog->btn_Cancel->Top(), 10);
    EXPECT_EQ(Dialog->btn_OK->Width(), 75);
  }
}

// What the user does with the dialog, and what the host asked of it.
struct TShowInfoCase {
  const char* Name;
  // False clears OnBeforeShowInfo; ShowInfo and CheckForUpdate are then not used.
  bool HasHandler;
  bool ShowInfo;        // set by the handler
  bool CheckForUpdate;  // set by the handler
  // Runs while the dialog is modal, and not at all when it is not shown.
  std::function<void(Tfrm_ShowInfoUpdate&)> User;
  bool Result;
  bool Shown;
  bool CheckedWhenShown;
  Events Expected;
  // The box's state as passed to each OnAfterShowInfo call; empty when the dialog is not shown,
  // since the event then stays away.
  std::vector<bool> AfterShowInfo;
};

void PrintTo(const TShowInfoCase& Case, std::ostream* Out) { *Out << Case.Name; }

// Replaces the handlers EngineTest attached for the dialog, one of which turns it off, by ones
// that follow the case and record what they see.
class ShowInfo : public EngineTest, public ::testing::WithParamInterface<TShowInfoCase> {
 protected:
  void SetUp() override {
    // Refers to the parameter GoogleTest keeps for the whole test, so the handlers below may still
    // use it after SetUp has returned.
    const TShowInfoCase& Case = GetParam();
    if (Case.HasHandler) {
      Engine.OnBeforeShowInfo() = [this, &Case](ui::TObject* Sender, bool& Show, bool& CheckForUpdate) {
        EXPECT_EQ(Sender, &Engine);
        // The engine offers both as true; the handler's answers replace them afterwards.
        EXPECT_TRUE(Show);
        EXPECT_TRUE(CheckForUpdate);
        Log.Events.push_back("OnBeforeShowInfo");
        Show = Case.ShowInfo;
        CheckForUpdate = Case.CheckForUpdate;
      };
    } else {
      // Clearing is needed, as the handler from TEventLog::Attach would answer false and keep the
      // dialog away.
      Engine.OnBeforeShowInfo() = nullptr;
    }
    Engine.OnAfterShowInfo() = [this](ui::TObject* Sender, bool CheckForUpdate) {
      EXPECT_EQ(Sender, &Engine);
      Log.Events.push_back("OnAfterShowInfo");
      AfterShowInfo.push_back(CheckForUpdate);
    };
    System().OnShowModal = [this, &Case](ui::TForm& Form) {
      auto& Dialog = dynamic_cast<Tfrm_ShowInfoUpdate&>(Form);
      ++Shown;
      CheckedWhenShown = Dialog.chk_FutureUpdate->Checked();
      EXPECT_TRUE(Engine.Active());
      Case.User(Dialog);
    };
  }

  int Shown = 0;
  bool CheckedWhenShown = false;
  std::vector<bool> AfterShowInfo;
};

TEST_P(ShowInfo, ShowsTheDialogAsTheHostAsksAndGoesOnOnlyAfterOk) {
  const TShowInfoCase& Case = GetParam();
  EXPECT_EQ(Engine.CheckForAnUpdate(), Case.Result);
  EXPECT_EQ(Log.Events, Case.Expected);
  EXPECT_EQ(AfterShowInfo, Case.AfterShowInfo);
  EXPECT_EQ(Shown, Case.Shown ? 1 : 0);
  if (Case.Shown) {
    EXPECT_EQ(CheckedWhenShown, Case.CheckedWhenShown);
    EXPECT_EQ(System().Navigations(), (std::vector<std::u16string>{u"http://127.0.0.1/download/version.html"}));
  } else {
    EXPECT_TRUE(System().Navigations().empty());
  }
  EXPECT_EQ(System().ModalDepth(), 0);
  bool Downloaded = false;
  // The server's own record shows whether the update was fetched, independently of the events.
  for (const auto& Request : Server.Requests()) Downloaded = Downloaded || Request.Path == "/download/setup.bin";
  EXPECT_EQ(Downloaded, Case.Result);
}

void PressEnter(Tfrm_ShowInfoUpdate& Dialog) { System().PressKey(Dialog, ui::TDialogKey::Return); }
void PressEscape(Tfrm_ShowInfoUpdate& Dialog) { System().PressKey(Dialog, ui::TDialogKey::Escape); }
// Returns without choosing a button; the check must then end as it does after Cancel.
void Nothing(Tfrm_ShowInfoUpdate&) {}

const TShowInfoCase ShowInfoCases[] = {
    {"NoHandlerAndOk", false, true, true, PressEnter, true, true, true,
     Then({"OnBeforeGetInfo", "progress", "OnAfterGetInfo", "OnUpdateAvailable", "OnAfterShowInfo"}, Download),
     {true}},
    {"NoHandlerAndCancel", false, true, true, PressEscape, false, true, true,
     {"OnBeforeGetInfo", "progress", "OnAfterGetInfo", "OnUpdateAvailable", "OnAfterShowInfo"}, {true}},
    {"NoHandlerAndClosedOtherwise", false, true, true, Nothing, false, true, true,
     {"OnBeforeGetInfo", "progress", "OnAfterGetInfo", "OnUpdateAvailable", "OnAfterShowInfo"}, {true}},
    {"HostDeclinesTheDialog", true, false, true, Nothing, true, false, false, Then(UpToShowInfo, Download), {}},
    {"HostUnchecksTheBoxAndUserTicksItAndCancels", true, true, false,
     [](Tfrm_ShowInfoUpdate& Dialog) {
       // The host's false shows the box empty. The tick made before Cancel still reaches
       // OnAfterShowInfo as true, though the check returns false.
       Dialog.chk_FutureUpdate->SetChecked(true);
       Dialog.btn_Cancel->Click();
     },
     false, true, false, Then(UpToShowInfo, {"OnAfterShowInfo"}), {true}},
    {"UserUnticksTheBoxAndChoosesOk", true, true, true,
     [](Tfrm_ShowInfoUpdate& Dialog) {
       // The other way round: OK goes on to the download, and OnAfterShowInfo gets the user's
       // false, not the host's true.
       Dialog.chk_FutureUpdate->SetChecked(false);
       Dialog.btn_OK->Click();
     },
     true, true, true, Then(Then(UpToShowInfo, {"OnAfterShowInfo"}), Download), {false}},
};

INSTANTIATE_TEST_SUITE_P(Cases, ShowInfo, ::testing::ValuesIn(ShowInfoCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(EngineTest, TheDialogIsCreatedOnceAndFilledAfreshForEveryUse) {
  struct TUse {
    Tfrm_ShowInfoUpdate* Dialog;
    std::u16string Ok, Cancel, Box;
    bool Checked;
  };
  std::vector<TUse> Uses;
  Engine.OnBeforeShowInfo() = nullptr;
  System().OnShowModal = [&](ui::TForm& Form) {
    auto& Dialog = dynamic_cast<Tfrm_ShowInfoUpdate&>(Form);
    Uses.push_back({&Dialog, Dialog.btn_OK->Caption(), Dialog.btn_Cancel->Caption(),
                    Dialog.chk_FutureUpdate->Caption(), Dialog.chk_FutureUpdate->Checked()});
    // The user unticks the box and cancels; the next use starts from the host's choice.
    Dialog.chk_FutureUpdate->SetChecked(false);
    System().PressKey(Dialog, ui::TDialogKey::Escape);
  };

  EXPECT_FALSE(Engine.CheckForAnUpdate());
  // Changed between two checks, so the new texts reach the dialog only if the engine fills it anew
  // when showing it.
  Engine.InfoCaption().OkButton() = u"&Weiter";
  Engine.InfoCaption().CancelButton() = u"&Abbrechen";
  Engine.InfoCaption().CheckForUpdate() = u"&Später wieder nachsehen";
  EXPECT_FALSE(Engine.CheckForAnUpdate());

  ASSERT_EQ(Uses.size(), 2u);
  EXPECT_EQ(Uses[0].Dialog, Uses[1].Dialog);
  EXPECT_EQ(Uses[0].Ok, u"&OK");
  EXPECT_EQ(Uses[0].Cancel, u"&Cancel");
  EXPECT_EQ(Uses[0].Box, u"C&heck for updates in the future");
  EXPECT_EQ(Uses[1].Ok, u"&Weiter");
  EXPECT_EQ(Uses[1].Cancel, u"&Abbrechen");
  EXPECT_EQ(Uses[1].Box, u"&Später wieder nachsehen");
  EXPECT_TRUE(Uses[0].Checked);
  // True although the user cleared the box in the first use: without a handler the choice starts
  // as true again.
  EXPECT_TRUE(Uses[1].Checked);
  EXPECT_EQ(System().Navigations().size(), 2u);
  // The caption never changes; the dialog is hidden between uses.
  EXPECT_EQ(Uses[1].Dialog->Caption(), u"zuWebUpdate");
  EXPECT_FALSE(Uses[1].Dialog->Visible());
}

TEST_F(EngineTest, TheDialogShowsTheInformationAddressAlsoWhenThePageRedirected) {
  enginetest::TSitePage First;
  First.Redirection = "http://127.0.0.1/download/current.html";
  ServeInfo(First);
  Server.Set("/download/current.html", testsupport::Page(enginetest::TSitePage{}.Text()));
  Engine.OnBeforeShowInfo() = nullptr;
  System().ModalResults.push_back(ui::mrOk);
  EXPECT_TRUE(Engine.CheckForAnUpdate());
  EXPECT_EQ(System().Navigations(), (std::vector<std::u16string>{u"http://127.0.0.1/download/version.html"}));
  // The information page, the page it redirects to, and the update file. The headless browser's
  // navigation adds no request of its own.
  ASSERT_EQ(Server.Requests().size(), 3u);
  EXPECT_EQ(Server.Requests()[1].Path, "/download/current.html");
}

}  // namespace

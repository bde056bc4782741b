// Layout of aligned panels, their resize events, and the controls' own sizes and states,
// on the headless backend.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/application.h"
#include "platform/ui/forms.h"
#include "platform/ui/headless/headless.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/web_browser.h"
#include "tests/ui/test_picture.h"

namespace {

using ui::headless::System;

// The information dialog as its definition lays it out. BottomFirst false defines Panel2
// before Panel_Bottom: the stored positions, not the order, decide which is lower.
class TInfoDialog : public ui::TForm {
 public:
  TInfoDialog(ui::TComponent* AOwner, bool BottomFirst = true) : TForm(AOwner) {
    SetCaption(u"zuWebUpdate");
    SetBorderIcons({});
    SetPosition(ui::poScreenCenter);
    SetClientWidth(522);
    SetClientHeight(426);
    if (BottomFirst) DefineBottom();
    Panel2 = new ui::TPanel(this);
    Panel2->SetParent(this);
    Panel2->SetBounds(0, 354, 522, 31);
    Panel2->SetAlign(ui::alBottom);
    Panel2->SetBevelOuter(ui::bvNone);
    Panel2->SetBorderStyle(ui::bsSingle);
    chk_FutureUpdate = new ui::TCheckBox(this);
    chk_FutureUpdate->SetParent(Panel2);
    chk_FutureUpdate->SetBounds(8, 6, 497, 17);
    chk_FutureUpdate->SetChecked(true);
    if (!BottomFirst) DefineBottom();
    Panel1 = new ui::TPanel(this);
    Panel1->SetParent(this);
    Panel1->SetBounds(0, 0, 522, 354);
    Panel1->SetAlign(ui::alClient);
    Panel1->SetBevelOuter(ui::bvLowered);
    Panel1->SetBevelInner(ui::bvSpace);
    Panel1->SetCaption(u"Panel1");
    WebBrowser = new ui::TWebBrowser(this);
    WebBrowser->SetParent(Panel1);
    WebBrowser->SetBounds(2, 2, 518, 350);
    WebBrowser->SetAlign(ui::alClient);
  }

  void DefineBottom() {
    Panel_Bottom = new ui::TPanel(this);
    Panel_Bottom->SetParent(this);
    Panel_Bottom->SetBounds(0, 385, 522, 41);
    Panel_Bottom->SetAlign(ui::alBottom);
    Panel_Bottom->SetBevelOuter(ui::bvNone);
    // Wired before the buttons exist: it must not fire while the form is being built.
    Panel_Bottom->OnResize() = [this](ui::TObject* Sender) { Panel_BottomResize(Sender); };
    btn_OK = new ui::TButton(this);
    btn_OK->SetParent(Panel_Bottom);
    btn_OK->SetBounds(185, 10, 75, 25);
    btn_Cancel = new ui::TButton(this);
    btn_Cancel->SetParent(Panel_Bottom);
    btn_Cancel->SetBounds(272, 10, 75, 25);
  }

  void Panel_BottomResize(ui::TObject* Sender) {
    ResizedTo.push_back(static_cast<ui::TPanel*>(Sender)->Width());
    const int X = Panel_Bottom->Width() - (btn_OK->Width() + btn_Cancel->Width() + 6);
    btn_OK->SetLeft(X / 2);
    btn_Cancel->SetLeft(btn_OK->Left() + btn_OK->Width() + 3);
  }

  ui::TPanel* Panel_Bottom = nullptr;
  ui::TButton* btn_OK = nullptr;
  ui::TButton* btn_Cancel = nullptr;
  ui::TPanel* Panel2 = nullptr;
  ui::TCheckBox* chk_FutureUpdate = nullptr;
  ui::TPanel* Panel1 = nullptr;
  ui::TWebBrowser* WebBrowser = nullptr;
  std::vector<int> ResizedTo;
};

class LayoutTest : public ::testing::Test {
 protected:
  ui::TApplication App{ui::TBackendKind::Headless};
};

ui::TRect Rect(int Left, int Top, int Width, int Height) { return {Left, Top, Left + Width, Top + Height}; }

TEST_F(LayoutTest, BottomPanelsStackByStoredPositionAndTheClientPanelFillsTheRest) {
  for (bool BottomFirst : {true, false}) {
    SCOPED_TRACE(BottomFirst ? "defined bottom first" : "defined bottom last");
    auto* Dialog = ui::Create<TInfoDialog>(nullptr, BottomFirst);
    EXPECT_EQ(Dialog->Panel_Bottom->BoundsRect(), Rect(0, 385, 522, 41));
    EXPECT_EQ(Dialog->Panel2->BoundsRect(), Rect(0, 354, 522, 31));
    EXPECT_EQ(Dialog->Panel1->BoundsRect(), Rect(0, 0, 522, 354));
    // Inside the two one-pixel bevels.
    EXPECT_EQ(Dialog->WebBrowser->BoundsRect(), Rect(2, 2, 518, 350));
    // Inside the one-pixel frame.
    EXPECT_EQ(Dialog->Panel2->ClientWidth(), 520);
    EXPECT_EQ(Dialog->chk_FutureUpdate->BoundsRect(), Rect(8, 6, 497, 17));
    if (BottomFirst) {
      EXPECT_EQ(Dialog->TabList(), (std::vector<ui::TControl*>{Dialog->Panel_Bottom, Dialog->Panel2, Dialog->Panel1}));
      Dialog->Panel1->SetTabOrder(0);
      EXPECT_EQ(Dialog->TabList(), (std::vector<ui::TControl*>{Dialog->Panel1, Dialog->Panel_Bottom, Dialog->Panel2}));
      EXPECT_EQ(Dialog->btn_Cancel->TabOrder(), 1);
    }
    delete Dialog;
  }
}

TEST_F(LayoutTest, BottomPanelResizeHandlerCentresTheButtons) {
  auto* Dialog = ui::Create<TInfoDialog>(nullptr);
  // Once for the first layout, not while the definition was applied.
  EXPECT_EQ(Dialog->ResizedTo, (std::vector<int>{522}));
  EXPECT_EQ(Dialog->btn_OK->Left(), 183);
  EXPECT_EQ(Dialog->btn_Cancel->Left(), 261);

  struct TCase {
    int Width, OkLeft, CancelLeft;
  };
  for (const TCase& Case : {TCase{523, 183, 261}, TCase{100, -28, 50}, TCase{101, -27, 51}, TCase{522, 183, 261}}) {
    SCOPED_TRACE(Case.Width);
    System().ResizeByUser(*Dialog, Case.Width, 426);
    EXPECT_EQ(Dialog->ResizedTo.back(), Case.Width);
    EXPECT_EQ(Dialog->btn_OK->Left(), Case.OkLeft);
    EXPECT_EQ(Dialog->btn_Cancel->Left(), Case.CancelLeft);
    EXPECT_EQ(Dialog->btn_OK->Top(), 10);
    EXPECT_EQ(Dialog->Panel1->Width(), Case.Width);
  }
  // A change of height alone leaves the bottom panel's size, so no event.
  const auto Events = Dialog->ResizedTo.size();
  System().ResizeByUser(*Dialog, 522, 500);
  EXPECT_EQ(Dialog->ResizedTo.size(), Events);
  EXPECT_EQ(Dialog->Panel_Bottom->Top(), 459);
  EXPECT_EQ(Dialog->Panel1->Height(), 428);
  delete Dialog;
}

TEST_F(LayoutTest, BrowserNavigationIsRecorded) {
  auto* Dialog = ui::Create<TInfoDialog>(nullptr);
  Dialog->WebBrowser->Navigate(u"http://localhost/download/version.html");
  EXPECT_EQ(Dialog->WebBrowser->LocationURL(), u"http://localhost/download/version.html");
  EXPECT_EQ(System().Navigations(), (std::vector<std::u16string>{u"http://localhost/download/version.html"}));
  delete Dialog;
}

TEST_F(LayoutTest, LabelAndImageSizeThemselves) {
  auto* Form = ui::Create<ui::TForm>(nullptr);
  auto* Label1 = new ui::TLabel(Form);
  Label1->SetParent(Form);
  Label1->SetBounds(70, 16, 171, 13);
  Label1->SetCaption(u"Downloading update. Please wait...");
  // Headless text metrics: 5 pixels a character, 13 a line; the left edge stays.
  EXPECT_EQ(Label1->BoundsRect(), Rect(70, 16, 170, 13));
  Label1->SetCaption(u"Two\r\nlines");
  EXPECT_EQ(Label1->BoundsRect(), Rect(70, 16, 25, 26));
  Label1->SetAutoSize(false);
  Label1->SetWidth(300);
  EXPECT_EQ(Label1->Width(), 300);

  auto* Image1 = new ui::TImage(Form);
  Image1->SetParent(Form);
  Image1->SetBounds(8, 14, 48, 48);
  Image1->SetAutoSize(true);
  EXPECT_FALSE(Image1->LoadPicture(std::vector<std::uint8_t>{'n', 'o', 't', ' ', 'p', 'n', 'g'}));
  EXPECT_FALSE(Image1->HasPicture());
  ASSERT_TRUE(Image1->LoadPicture(uitest::DiscPng(40, 30)));
  EXPECT_EQ(Image1->BoundsRect(), Rect(8, 14, 40, 30));
  EXPECT_EQ(Image1->PictureWidth(), 40);
  delete Form;
}

TEST_F(LayoutTest, ProgressBarKeepsPositionInRangeAndFillsInProportion) {
  auto* Form = ui::Create<ui::TForm>(nullptr);
  auto* Bar = new ui::TProgressBar(Form);
  Bar->SetParent(Form);
  Bar->SetBounds(70, 43, 406, 17);
  EXPECT_EQ(Bar->Min(), 0);
  EXPECT_EQ(Bar->Max(), 100);
  EXPECT_EQ(Bar->FilledWidth(), 0);

  // Maximum first, then position, on every progress event.
  Bar->SetMax(250000);
  Bar->SetPosition(125000);
  EXPECT_EQ(Bar->FilledWidth(), 203);
  Bar->SetPosition(250000);
  EXPECT_EQ(Bar->FilledWidth(), 406);
  Bar->SetPosition(300000);
  EXPECT_EQ(Bar->Position(), 250000);
  Bar->SetMax(1000);
  EXPECT_EQ(Bar->Position(), 1000);
  Bar->SetPosition(-5);
  EXPECT_EQ(Bar->Position(), 0);
  Bar->SetMax(0);  // an empty range shows an empty bar
  EXPECT_EQ(Bar->FilledWidth(), 0);
  Bar->SetMax(100);
  Bar->SetPosition(50);
  Bar->SetWidth(200);
  EXPECT_EQ(Bar->FilledWidth(), 100);
  delete Form;
}

}  // namespace

// Layout of aligned panels, their resize events, and the controls' own sizes and states,
// on the headless backend.

#include <gtest/gtest.h>

#include <memory>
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

// Two bottom-aligned panels of different heights above a client panel, defined in either
// order: the stored positions, not the order, decide which is lower. The lower panel counts
// its resize events; it is wired before it has a child, and must not be told of the sizes
// the definition passes through. (The information dialog's own layout is tested with it.)
class TStackedForm : public ui::TForm {
 public:
  TStackedForm(ui::TComponent* AOwner, bool LowerFirst) : TForm(AOwner) {
    SetClientWidth(300);
    SetClientHeight(200);
    if (LowerFirst) DefineLower();
    Upper = Panel(ui::alBottom, 130, 30);
    if (!LowerFirst) DefineLower();
    Client = Panel(ui::alClient, 0, 130);
    Client->SetBevelOuter(ui::bvLowered);
    Client->SetBevelInner(ui::bvSpace);
    WebBrowser = new ui::TWebBrowser(this);
    WebBrowser->SetParent(Client);
    WebBrowser->SetBounds(2, 2, 296, 126);
    WebBrowser->SetAlign(ui::alClient);
  }

  ui::TPanel* Panel(ui::TAlign Align, int Top, int Height) {
    auto* Result = new ui::TPanel(this);
    Result->SetParent(this);
    Result->SetBounds(0, Top, 300, Height);
    Result->SetAlign(Align);
    Result->SetBevelOuter(ui::bvNone);
    return Result;
  }

  void DefineLower() {
    Lower = Panel(ui::alBottom, 160, 40);
    Lower->OnResize() = [this](ui::TObject* Sender) { ResizedTo.push_back(static_cast<ui::TPanel*>(Sender)->Width()); };
    auto* Button = new ui::TButton(this);
    Button->SetParent(Lower);
    Button->SetBounds(10, 10, 75, 25);
  }

  ui::TPanel* Lower = nullptr;
  ui::TPanel* Upper = nullptr;
  ui::TPanel* Client = nullptr;
  ui::TWebBrowser* WebBrowser = nullptr;
  std::vector<int> ResizedTo;
};

class LayoutTest : public ::testing::Test {
 protected:
  ui::TApplication App{ui::TBackendKind::Headless};
};

ui::TRect Rect(int Left, int Top, int Width, int Height) { return {Left, Top, Left + Width, Top + Height}; }

TEST_F(LayoutTest, BottomPanelsStackByStoredPositionAndTheClientPanelFillsTheRest) {
  for (bool LowerFirst : {true, false}) {
    SCOPED_TRACE(LowerFirst ? "lower panel defined first" : "lower panel defined last");
    std::unique_ptr<TStackedForm> Form(ui::Create<TStackedForm>(nullptr, LowerFirst));
    EXPECT_EQ(Form->Lower->BoundsRect(), Rect(0, 160, 300, 40));
    EXPECT_EQ(Form->Upper->BoundsRect(), Rect(0, 130, 300, 30));
    EXPECT_EQ(Form->Client->BoundsRect(), Rect(0, 0, 300, 130));
    // Inside the two one-pixel bevels.
    EXPECT_EQ(Form->WebBrowser->BoundsRect(), Rect(2, 2, 296, 126));
  }
}

TEST_F(LayoutTest, ResizeEventsFollowWidthChangesOfTheBottomPanel) {
  std::unique_ptr<TStackedForm> Form(ui::Create<TStackedForm>(nullptr, true));
  // Once for the first layout, not while the definition was applied.
  EXPECT_EQ(Form->ResizedTo, (std::vector<int>{300}));
  for (int Width : {301, 100, 300}) {
    System().ResizeByUser(*Form, Width, 200);
    ASSERT_FALSE(Form->ResizedTo.empty());
    EXPECT_EQ(Form->ResizedTo.back(), Width);
    EXPECT_EQ(Form->Client->Width(), Width);
  }
  EXPECT_EQ(Form->ResizedTo.size(), 4u);
  // A change of height alone leaves the bottom panel's size, so no event.
  System().ResizeByUser(*Form, 300, 274);
  EXPECT_EQ(Form->ResizedTo.size(), 4u);
  EXPECT_EQ(Form->Lower->Top(), 234);
  EXPECT_EQ(Form->Client->Height(), 204);
}

TEST_F(LayoutTest, BrowserNavigationIsRecorded) {
  std::unique_ptr<TStackedForm> Form(ui::Create<TStackedForm>(nullptr, true));
  Form->WebBrowser->Navigate(u"http://localhost/download/version.html");
  EXPECT_EQ(Form->WebBrowser->LocationURL(), u"http://localhost/download/version.html");
  EXPECT_EQ(System().Navigations(), (std::vector<std::u16string>{u"http://localhost/download/version.html"}));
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
  // A caption given before the label is on a form is measured once it is placed.
  auto* Label2 = new ui::TLabel(Form);
  Label2->SetBounds(70, 40, 10, 10);
  Label2->SetCaption(u"Please wait...");
  Label2->SetParent(Form);
  EXPECT_EQ(Label2->BoundsRect(), Rect(70, 40, 70, 13));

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

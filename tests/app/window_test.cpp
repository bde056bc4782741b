#include <gtest/gtest.h>

#include "app/update.h"
#include "platform/ui/application.h"
#include "platform/ui/headless/headless.h"
#include "tests/support/http_server.h"

// The window tests look for their site on this machine.
const char16_t UpdateSiteHost[] = u"127.0.0.1";

namespace {

TEST(Window, LanguageFollowsTheLow8BitsOfTheIdentifier) {
  const struct {
    sys::LANGID Language;
    std::int32_t Index;
  } Cases[] = {
      {0x07, 4}, {0x0A, 2}, {0x0C, 3}, {0x19, 1}, {0x0C07, 4}, {0x080A, 2}, {0x0419, 1}, {0x040C, 3},
      {0x0409, 0}, {0x0422, 0}, {0x0804, 0}, {0x0416, 0}, {0x0000, 0},
  };
  for (const auto& Case : Cases) EXPECT_EQ(LanguageIndexOf(Case.Language), Case.Index) << Case.Language;
}

TEST(Window, TextsAreTrimmed) {
  for (const auto& Text : Texts) {
    ASSERT_FALSE(Text.empty());
    EXPECT_NE(Text.front(), u' ');
    EXPECT_NE(Text.back(), u' ');
  }
}

// The window as the program creates it, on a headless desktop, talking to a local site
// that offers nothing newer.
class WindowTest : public ::testing::Test {
 public:
  WindowTest() {
    CheckStarted = false;
    Server.Set("/download/version.html",
               testsupport::Page("<META NAME=\"zuProduct\" CONTENT=\"P\">\n<META NAME=\"zuVersion\" CONTENT=\"0.0\">\n"));
    Application.SetTitle(u"Software Update");
    Application.CreateForm(Form18);
    Form18->WebUpdater->HTTPPort() = Server.Port();
  }

  ui::headless::THeadlessSystem& System() { return ui::headless::System(); }

  testsupport::THttpServer Server;
  ui::TApplication Application{ui::TBackendKind::Headless};
};

TEST_F(WindowTest, IsBuiltFromItsDefinition) {
  EXPECT_EQ(Form18->ClientWidth(), 492);
  EXPECT_EQ(Form18->ClientHeight(), 78);
  EXPECT_EQ(Form18->BorderStyle(), ui::bsSingle);
  EXPECT_TRUE(Form18->BorderIcons().Empty());
  EXPECT_EQ(Form18->Position(), ui::poScreenCenter);
  EXPECT_EQ(Form18->Caption(), Texts[LanguageIndex]);
  EXPECT_EQ(Form18->Label1->Caption(), Texts[5 + LanguageIndex]);
  EXPECT_EQ(Form18->Image1->PictureWidth(), 48);
  EXPECT_EQ(Form18->Image1->Width(), 48);
  EXPECT_EQ(Form18->ProgressBar1->Max(), 100);
  EXPECT_FALSE(Form18->Timer1->Enabled());
  EXPECT_EQ(Form18->Timer1->Interval(), 3000u);
  EXPECT_EQ(Form18->WebUpdater->ProductInfo().Version(), u"0.0");
  EXPECT_EQ(Form18->WebUpdater->ProductInfo().VersionFormat(), vfString);
  EXPECT_EQ(Form18->WebUpdater->Options().Bits(), 7);
  EXPECT_EQ(Application.MainForm(), Form18);
}

TEST_F(WindowTest, ChecksOnce3000msAfterTheFirstActivation) {
  Application.ProcessMessages();  // the shown window becomes active
  ASSERT_TRUE(Form18->Timer1->Enabled());
  System().AdvanceTime(1000);
  System().Deactivate();
  System().Activate(*Form18);  // does not restart the interval
  System().AdvanceTime(1999);
  EXPECT_TRUE(Server.Requests().empty());
  System().AdvanceTime(1);
  ASSERT_EQ(Server.Requests().size(), 1u);
  EXPECT_EQ(Server.Requests()[0].Path, "/download/version.html");
  EXPECT_TRUE(CheckStarted);
  EXPECT_FALSE(Form18->Timer1->Enabled());
  EXPECT_EQ(Form18->WebUpdater->ProductInfo().URL(), u"http://127.0.0.1/download/version.html");

  // Nothing newer: the window stays. Coming back to it only re-arms the timer.
  System().Deactivate();
  System().Activate(*Form18);
  EXPECT_TRUE(Form18->Timer1->Enabled());
  System().AdvanceTime(3000);
  EXPECT_FALSE(Form18->Timer1->Enabled());
  EXPECT_EQ(Server.Requests().size(), 1u);
  EXPECT_FALSE(Application.Terminated());
  EXPECT_TRUE(System().MessageBoxes().empty());
}

TEST_F(WindowTest, ProgressSetsTheRangeBeforeThePosition) {
  Form18->WebUpdaterDownload(nullptr, 250000, 1000);
  EXPECT_EQ(Form18->ProgressBar1->Max(), 250000);
  EXPECT_EQ(Form18->ProgressBar1->Position(), 1000);
  Form18->WebUpdaterDownload(nullptr, 250000, 250000);
  EXPECT_EQ(Form18->ProgressBar1->Position(), 250000);
}

TEST_F(WindowTest, AcceptsEveryUpdateAndDeclinesTheDialog) {
  bool CanUpdate = false, ShowInfo = true, CheckForUpdate = false;
  Form18->WebUpdaterUpdateAvailable(nullptr, u"0.0", u"1.0", CanUpdate);
  Form18->WebUpdaterBeforeShowInfo(nullptr, ShowInfo, CheckForUpdate);
  EXPECT_TRUE(CanUpdate);
  EXPECT_FALSE(ShowInfo);
  EXPECT_FALSE(CheckForUpdate) << "left as it was";
}

TEST_F(WindowTest, UnreachableSiteShowsOneLocalisedErrorThenEnds) {
  Form18->WebUpdater->HTTPPort() = 1;  // nothing listens there
  for (std::int32_t Language = 0; Language < 5; ++Language) {
    SCOPED_TRACE(Language);
    LanguageIndex = Language;
    Form18->WebUpdaterDownloadError(nullptr);
    const auto& Box = System().MessageBoxes().back();
    EXPECT_EQ(Box.Text, Texts[10 + Language] + u"\r\n" + Texts[15 + Language]);
    EXPECT_EQ(Box.Caption, u"Error");
    EXPECT_EQ(Box.Flags, ui::MB_OK | ui::MB_ICONERROR);
  }
  EXPECT_TRUE(Application.Terminated());
}

TEST_F(WindowTest, FailedCheckReportsTwiceAndOnlyTheFirstBoxWaits) {
  Form18->WebUpdater->HTTPPort() = 1;
  int Shown = 0;
  System().OnMessageBox = [&](const ui::headless::TMessageBoxRecord&) {
    ++Shown;
    return ui::IDOK;
  };
  Application.ProcessMessages();
  System().AdvanceTime(3000);
  const auto& Boxes = System().MessageBoxes();
  ASSERT_EQ(Boxes.size(), 2u);
  EXPECT_FALSE(Boxes[0].EndedByTerminate);
  EXPECT_TRUE(Boxes[1].EndedByTerminate);
  EXPECT_EQ(Shown, 1) << "the second box closes by itself";
  EXPECT_TRUE(Application.Terminated());
}

}  // namespace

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

// The texts as the program's users must read them, by language (English, Russian,
// Spanish, French, German): caption, label, and the error message's two lines.
const std::u16string Expected[5][4] = {
    {u"Update software", u"Downloading update. Please wait...",
     u"Could not download an important update from the server.",
     u"Check your internet connection, then run installer again."},
    {u"Обновление программы", u"Обновление загружается. Пожалуйста, подождите...",
     u"Не удалось загрузить важное обновление с сервера.",
     u"Проверьте подключение к Интернету, а затем запустите программу установки еще раз."},
    {u"Actualización de software", u"Actualización está descargando. Por favor espera ...",
     u"No se pudo descargar una actualización importante desde el servidor.",
     u"Compruebe su conexión a Internet, a continuación, ejecute el instalador de nuevo."},
    {u"Mise à jour logicielle", u"Mise à jour se télécharge. S'il vous plaît, attendez ...",
     u"Impossible de télécharger une mise à jour importante du serveur.",
     u"Vérifiez votre connexion Internet, puis exécutez à nouveau installateur."},
    {u"Software-Aktualisierung", u"Update heruntergeladen wird. Warten Sie mal ...",
     u"Ein wichtiges Update konnte nicht vom Server herunterladen.",
     u"Überprüfen Sie Ihre Internetverbindung, führen dann wieder Installateur."},
};

TEST(Window, TextsAreMessageTimesFivePlusLanguage) {
  for (std::size_t Language = 0; Language < 5; ++Language)
    for (std::size_t Message = 0; Message < 4; ++Message)
      EXPECT_EQ(Texts[5 * Message + Language], Expected[Language][Message]) << Language << " " << Message;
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
  EXPECT_EQ(Form18->Caption(), Expected[LanguageIndex][0]);
  EXPECT_EQ(Form18->Label1->Caption(), Expected[LanguageIndex][1]);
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

class LocalisedError : public WindowTest, public ::testing::WithParamInterface<std::int32_t> {};

// A check against a site where nothing listens ends in one error box in the window's
// language, then the program ends.
TEST_P(LocalisedError, UnreachableSiteShowsTheErrorInTheWindowsLanguage) {
  Form18->WebUpdater->HTTPPort() = 1;
  LanguageIndex = GetParam();
  Application.ProcessMessages();
  System().AdvanceTime(3000);
  const auto& Boxes = System().MessageBoxes();
  ASSERT_FALSE(Boxes.empty());
  EXPECT_EQ(Boxes[0].Text, Expected[GetParam()][2] + u"\r\n" + Expected[GetParam()][3]);
  EXPECT_EQ(Boxes[0].Caption, u"Error");
  EXPECT_EQ(Boxes[0].Flags, ui::MsgBoxOk | ui::MsgBoxIconError);
  EXPECT_TRUE(Application.Terminated());
}

INSTANTIATE_TEST_SUITE_P(Languages, LocalisedError, ::testing::Range(0, 5));

TEST_F(WindowTest, FailedCheckReportsTwiceAndOnlyTheFirstBoxWaits) {
  Form18->WebUpdater->HTTPPort() = 1;
  int Shown = 0;
  System().OnMessageBox = [&](const ui::headless::TMessageBoxRecord&) {
    ++Shown;
    return ui::IdOk;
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

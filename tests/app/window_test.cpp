/*
 * Drives the update window on the headless backend, with a simulated clock and a local HTTP server
 * in place of the real site. The fixture publishes a version page, creates Form18 and points its
 * updater at the server's port. A check then takes two steps in this order: ProcessMessages
 * activates the window, which arms Timer1, and AdvanceTime carries the clock to its tick. The
 * outcome is read from the server's requests, the recorded message boxes, Application.Terminated
 * and ExitCode. Form18, LanguageIndex, CheckStarted and ExitCode are shared globals, so what a
 * test relies on must be set before the tick.
 */
#include <gtest/gtest.h>

#include <functional>
#include <tuple>

#include "app/update.h"
#include "app/update_locks.h"
#include "platform/ui/application.h"
#include "platform/ui/headless/headless.h"
#include "tests/support/http_server.h"

// The window tests look for their site on this machine.
const char16_t UpdateSiteHost[] = u"127.0.0.1";
// ... built without locks.
const TUpdateLocks BuiltinUpdateLocks{};

namespace {

// 0x0C07 and 0x07 share the low byte 0x07 and both give 4. A low byte that belongs to none of the
// translations, such as 0x22 in 0x0422, gives 0, which is English.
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
// Spanish, French, German): caption, label, then the two lines of each box: download failed,
// no newer version, cannot store, installer refused.
const std::u16string Expected[5][10] = {
    {u"Update software", u"Downloading update. Please wait...",
     u"Could not download an important update from the server.",
     u"Check your internet connection, then run installer again.",
     u"The server does not offer an update to install at the moment.",
     u"Please run the installer again later.",
     u"Could not save the downloaded update on this computer.",
     u"Check that there is enough free disk space, then run the installer again.",
     u"The downloaded update failed the signature check or could not be started.",
     u"For your safety it will be removed. Please contact the software publisher."},
    {u"Обновление программы", u"Обновление загружается. Пожалуйста, подождите...",
     u"Не удалось загрузить важное обновление с сервера.",
     u"Проверьте подключение к Интернету, а затем запустите программу установки еще раз.",
     u"Сервер сейчас не предлагает обновление для установки.",
     u"Запустите программу установки еще раз позже.",
     u"Не удалось сохранить загруженное обновление на этом компьютере.",
     u"Проверьте, достаточно ли места на диске, а затем запустите программу установки еще раз.",
     u"Загруженное обновление не прошло проверку цифровой подписи или не может быть запущено.",
     u"В целях безопасности оно будет удалено. Обратитесь к издателю программы."},
    {u"Actualización de software", u"Actualización está descargando. Por favor espera ...",
     u"No se pudo descargar una actualización importante desde el servidor.",
     u"Compruebe su conexión a Internet, a continuación, ejecute el instalador de nuevo.",
     u"El servidor no ofrece ninguna actualización para instalar en este momento.",
     u"Vuelva a ejecutar el instalador más tarde.",
     u"No se pudo guardar la actualización descargada en este equipo.",
     u"Compruebe que haya suficiente espacio libre en el disco y, a continuación, vuelva a ejecutar el instalador.",
     u"La actualización descargada no superó la comprobación de la firma digital o no se pudo iniciar.",
     u"Por su seguridad, se eliminará. Póngase en contacto con el editor del software."},
    {u"Mise à jour logicielle", u"Mise à jour se télécharge. S'il vous plaît, attendez ...",
     u"Impossible de télécharger une mise à jour importante du serveur.",
     u"Vérifiez votre connexion Internet, puis exécutez à nouveau installateur.",
     u"Le serveur ne propose actuellement aucune mise à jour à installer.",
     u"Relancez le programme d'installation plus tard.",
     u"Impossible d'enregistrer la mise à jour téléchargée sur cet ordinateur.",
     u"Vérifiez qu'il reste suffisamment d'espace libre sur le disque, puis relancez le programme d'installation.",
     u"La vérification de la signature de la mise à jour téléchargée a échoué, ou elle n'a pas pu être lancée.",
     u"Pour votre sécurité, elle sera supprimée. Contactez l'éditeur du logiciel."},
    {u"Software-Aktualisierung", u"Update heruntergeladen wird. Warten Sie mal ...",
     u"Ein wichtiges Update konnte nicht vom Server herunterladen.",
     u"Überprüfen Sie Ihre Internetverbindung, führen dann wieder Installateur.",
     u"Der Server bietet derzeit kein Update zur Installation an.",
     u"Bitte führen Sie das Installationsprogramm später erneut aus.",
     u"Das heruntergeladene Update konnte auf diesem Computer nicht gespeichert werden.",
     u"Prüfen Sie, ob genügend Speicherplatz frei ist, und führen Sie das Installationsprogramm dann erneut aus.",
     u"Das heruntergeladene Update hat die Signaturprüfung nicht bestanden oder konnte nicht gestartet werden.",
     u"Zu Ihrer Sicherheit wird es gelöscht. Bitte wenden Sie sich an den Hersteller der Software."},
};

// Expected is laid out by language and then message, Texts the other way round, with the five
// languages of a message side by side. Message 2 in Russian (1) is Texts[5 * 2 + 1], that is
// Texts[11], and must equal Expected[1][2].
TEST(Window, TextsAreMessageTimesFivePlusLanguage) {
  for (std::size_t Language = 0; Language < 5; ++Language)
    for (std::size_t Message = 0; Message < 10; ++Message)
      EXPECT_EQ(Texts[5 * Message + Language], Expected[Language][Message]) << Language << " " << Message;
}

// The window as the program creates it, on a headless desktop, talking to a local site
// that offers nothing newer.
class WindowTest : public ::testing::Test {
 public:
  WindowTest() {
    // These globals outlive the fixture. Without the reset a test could find the check already
    // marked as started, or read the exit status of the test before it.
    CheckStarted = false;
    ExitCode = ecCheckUnfinished;
    Server.Set("/download/version.html",
               testsupport::Page("<META NAME=\"zuProduct\" CONTENT=\"P\">\n<META NAME=\"zuVersion\" CONTENT=\"0.0\">\n"));
    Application.SetTitle(u"Software Update");
    Application.CreateForm(Form18);
    // Has to follow CreateForm, which sets Form18, and to precede the first tick, whose request
    // goes to the port set by then.
    Form18->WebUpdater->HTTPPort() = Server.Port();
  }

  ui::headless::THeadlessSystem& System() { return ui::headless::System(); }

  // Declared before Application, so it is built first and destroyed last: the server outlives the
  // application that talks to it.
  testsupport::THttpServer Server;
  ui::TApplication Application{ui::TBackendKind::Headless};
};

// The sizes are those for 96 pixels per inch. The texts are compared with the row LanguageIndex
// names, so the test holds in whichever language is in force.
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

// The clock stands at 1000 when the window is activated again and reaches 2999 without a request;
// one more millisecond brings it. Had the second activation restarted the interval, the tick would
// come at 4000 instead.
TEST_F(WindowTest, ChecksOnce3000msAfterTheFirstActivation) {
  Application.ProcessMessages();  // the shown window becomes active
  ASSERT_TRUE(Form18->Timer1->Enabled());
  System().AdvanceTime(1000);
  System().Deactivate();
  System().Activate(*Form18);  // does not restart the interval
  System().AdvanceTime(1999);
  EXPECT_TRUE(Server.Requests().empty());
  // The request and the end of the program are looked for directly afterwards, so the whole check
  // has to run inside this tick.
  System().AdvanceTime(1);
  ASSERT_EQ(Server.Requests().size(), 1u);
  EXPECT_EQ(Server.Requests()[0].Path, "/download/version.html");
  EXPECT_TRUE(CheckStarted);
  // The URL shows no port although the request went to Server.Port(): HTTPPort is held apart from
  // it.
  EXPECT_EQ(Form18->WebUpdater->ProductInfo().URL(), u"http://127.0.0.1/download/version.html");
  EXPECT_TRUE(Application.Terminated()) << "the check has ended, and the program with it";
  // The box gave the window its activation back, which arms the timer again: its tick
  // checks no more.
  System().AdvanceTime(3000);
  EXPECT_EQ(Server.Requests().size(), 1u);
}

// Calls the handler directly, with the total before the bytes received. The bar starts with a Max
// of 100, so a position of 1000 lies within its range only after Max has become 250000.
TEST_F(WindowTest, ProgressSetsTheRangeBeforeThePosition) {
  Form18->WebUpdaterDownload(nullptr, 250000, 1000);
  EXPECT_EQ(Form18->ProgressBar1->Max(), 250000);
  EXPECT_EQ(Form18->ProgressBar1->Position(), 1000);
  Form18->WebUpdaterDownload(nullptr, 250000, 250000);
  EXPECT_EQ(Form18->ProgressBar1->Position(), 250000);
}

TEST_F(WindowTest, AcceptsEveryUpdateAndDeclinesTheDialog) {
  // CanUpdate and ShowInfo start as the opposite of what is expected, so a handler that leaves
  // them alone fails the test.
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
  // Replaces the port of the fixture's server, so the check does not reach it.
  Form18->WebUpdater->HTTPPort() = 1;
  LanguageIndex = GetParam();
  Application.ProcessMessages();
  System().AdvanceTime(3000);
  const auto& Boxes = System().MessageBoxes();
  // Asks for at least one box, not exactly one: a failed check against this port records a second,
  // as FailedCheckReportsTwiceAndOnlyTheFirstBoxWaits shows. The first is the one the user has to
  // answer.
  ASSERT_FALSE(Boxes.empty());
  EXPECT_EQ(Boxes[0].Text, Expected[GetParam()][2] + u"\r\n" + Expected[GetParam()][3]);
  EXPECT_EQ(Boxes[0].Caption, u"Error");
  EXPECT_EQ(Boxes[0].Flags, ui::MsgBoxOk | ui::MsgBoxIconError);
  EXPECT_TRUE(Application.Terminated());
  EXPECT_EQ(ExitCode, ecDownloadFailed);
}

// Range leaves out its end, so the parameter runs from 0 to 4, one for each row of Expected.
INSTANTIATE_TEST_SUITE_P(Languages, LocalisedError, ::testing::Range(0, 5));

// Every way a check ends without a started installer: one box that says which, in the
// window's language, then the end of the program with the ending's own exit status.
struct TEnding {
  // Becomes part of the test's name, so it must be unique and keep to letters, digits and
  // underscores, as GoogleTest demands.
  const char* Name;
  // Runs after the fixture has published its page and before the tick. Doing nothing keeps the
  // offer of version 0.0, which is no newer than the program's own.
  std::function<void(testsupport::THttpServer&)> Arrange;
  // An index into a row of Expected: 4 stands for the texts 4 and 5, joined by a line break.
  int Message;  // the box's first line; the second follows it
  bool Captioned;  // titled with the window's caption, else "Error"
  unsigned Flags;
  TExitCode Code;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter; without it a
// failure would show the raw bytes of the structure.
void PrintTo(const TEnding& Ending, std::ostream* Out) { *Out << Ending.Name; }

// Publishes version 1.0 against the program's 0.0, so the check goes on to the download.
// ClientFileName decides how far it gets: ".." cannot name a file and storing fails, while
// "setup.bin" can be stored and is then refused, since its content is plain text without a
// signature.
void Offer(testsupport::THttpServer& Server, const std::string& ClientFileName) {
  Server.Set("/download/version.html",
             testsupport::Page("<META NAME=\"zuProduct\" CONTENT=\"P\">\n<META NAME=\"zuVersion\" CONTENT=\"1.0\">\n"
                               "<META NAME=\"zuDownload\" CONTENT=\"/setup.bin\">\n"
                               "<META NAME=\"zuClientSideName\" CONTENT=\"" + ClientFileName + "\">\n"));
  Server.Set("/setup.bin", testsupport::Page("an installer without a signature"));
}

const TEnding Endings[] = {
    {"NoNewerVersion", [](testsupport::THttpServer&) {}, 4, true, ui::MsgBoxOk | ui::MsgBoxIconInformation,
     ecNoNewerVersion},
    {"InstallerCannotBeStored", [](testsupport::THttpServer& S) { Offer(S, ".."); }, 6, true,
     ui::MsgBoxOk | ui::MsgBoxIconError, ecCannotStore},
    {"InstallerRefusedBySignatureTest", [](testsupport::THttpServer& S) { Offer(S, "setup.bin"); }, 8, true,
     ui::MsgBoxOk | ui::MsgBoxIconError, ecInstallerRefused},
    // Broken inside its transfer, which the engine tells nobody: it fails as a download does.
    {"DownloadBrokenByItsLength",
     [](testsupport::THttpServer& S) {
       // Gives the version page that leads to the download; the response under /setup.bin is then
       // replaced by the broken one.
       Offer(S, "setup.bin");
       testsupport::THttpResponse Broken = testsupport::Page("bytes");
       // Announces 2147483648 bytes, one more than a signed 32-bit integer can hold, for a body of
       // five.
       Broken.Headers = {"Content-Length: 2147483648"};
       S.Set("/setup.bin", Broken);
     },
     2, false, ui::MsgBoxOk | ui::MsgBoxIconError, ecDownloadFailed},
};

class CheckEnding : public WindowTest, public ::testing::WithParamInterface<std::tuple<TEnding, std::int32_t>> {};

// One run for each pair of ending and language. The box's text, title, flags and exit status all
// come from the table, so a new ending needs just a new row there.
TEST_P(CheckEnding, ShowsItsBoxThenEndsTheProgramWithItsStatus) {
  const auto& [Ending, Language] = GetParam();
  Ending.Arrange(Server);
  // Set after the form was built but before its activation: the expectations hold only if the box
  // takes its texts and title from the language in force later, not from the one at creation.
  LanguageIndex = Language;
  Application.ProcessMessages();
  System().AdvanceTime(3000);
  const auto& Boxes = System().MessageBoxes();
  // Exactly one box, the broken download included, unlike the unreachable site, which is reported
  // twice.
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Text, Expected[Language][Ending.Message] + u"\r\n" + Expected[Language][Ending.Message + 1]);
  EXPECT_EQ(Boxes[0].Caption, Ending.Captioned ? Expected[Language][0] : u"Error");
  EXPECT_EQ(Boxes[0].Flags, Ending.Flags);
  EXPECT_FALSE(Boxes[0].EndedByTerminate) << "the box waits for its OK";
  EXPECT_TRUE(Application.Terminated());
  EXPECT_EQ(ExitCode, Ending.Code);
}

// Combine pairs each of the four endings with each of the five languages, which makes 20 tests.
INSTANTIATE_TEST_SUITE_P(Endings, CheckEnding, ::testing::Combine(::testing::ValuesIn(Endings), ::testing::Range(0, 5)),
                         [](const auto& Info) {
                           // Gives names such as NoNewerVersion_0, so a failure tells its ending
                           // and language without counting parameters.
                           return std::string(std::get<0>(Info.param).Name) + "_" +
                                  std::to_string(std::get<1>(Info.param));
                         });

TEST_F(WindowTest, FailedCheckReportsTwiceAndOnlyTheFirstBoxWaits) {
  Form18->WebUpdater->HTTPPort() = 1;
  int Shown = 0;
  // Counts the boxes that wait for an answer and gives OK to each. Both boxes are recorded but
  // Shown stays at 1, because the second is closed by the program's termination and does not come
  // here.
  System().OnMessageBox = [&](const ui::headless::TMessageBoxRecord&) {
    ++Shown;
    return ui::IdOk;
  };
  // The hook has to be in place by now, since the boxes appear while the clock advances.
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

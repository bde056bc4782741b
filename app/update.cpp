/*
 * Runs one update check behind a small window and turns its outcome into the program's exit
 * status. The constructor wires the engine, the timer and the form's events; FormCreate then puts
 * in the localised texts, FormActivate arms the timer, and the timer's tick runs the check. The
 * engine reports back through the WebUpdater handlers, and those that mean a failure or no update
 * pass through EndCheck, which records ExitCode, shows a box and asks for the end. The language,
 * the started flag and the exit status are globals, the last of them returned by main.
 */
#include "app/update.h"

#include "app/update_locks.h"
#include "embedded/resources.h"
#include "platform/ui/application.h"

TForm18* Form18 = nullptr;
std::int32_t LanguageIndex = 0;
bool CheckStarted = false;
// main returns this after the message loop, so a window closed early leaves the 7 it starts with.
TExitCode ExitCode = ecCheckUnfinished;

// Five entries for each message, in the order of LanguageIndex: entry 17 is 5 * 3 + 2, message 3
// in Spanish. The order must match LanguageIndexOf. An entry too many does not compile, but a
// missing one does: the texts after it move to the wrong language and the last string is left
// empty.
const std::array<std::u16string, 50> Texts = {
    u"Update software",
    u"Обновление программы",
    u"Actualización de software",
    u"Mise à jour logicielle",
    u"Software-Aktualisierung",
    u"Downloading update. Please wait...",
    u"Обновление загружается. Пожалуйста, подождите...",
    u"Actualización está descargando. Por favor espera ...",
    u"Mise à jour se télécharge. S'il vous plaît, attendez ...",
    u"Update heruntergeladen wird. Warten Sie mal ...",
    u"Could not download an important update from the server.",
    u"Не удалось загрузить важное обновление с сервера.",
    u"No se pudo descargar una actualización importante desde el servidor.",
    u"Impossible de télécharger une mise à jour importante du serveur.",
    u"Ein wichtiges Update konnte nicht vom Server herunterladen.",
    u"Check your internet connection, then run installer again.",
    u"Проверьте подключение к Интернету, а затем запустите программу установки еще раз.",
    u"Compruebe su conexión a Internet, a continuación, ejecute el instalador de nuevo.",
    u"Vérifiez votre connexion Internet, puis exécutez à nouveau installateur.",
    u"Überprüfen Sie Ihre Internetverbindung, führen dann wieder Installateur.",
    u"The server does not offer an update to install at the moment.",
    u"Сервер сейчас не предлагает обновление для установки.",
    u"El servidor no ofrece ninguna actualización para instalar en este momento.",
    u"Le serveur ne propose actuellement aucune mise à jour à installer.",
    u"Der Server bietet derzeit kein Update zur Installation an.",
    u"Please run the installer again later.",
    u"Запустите программу установки еще раз позже.",
    u"Vuelva a ejecutar el instalador más tarde.",
    u"Relancez le programme d'installation plus tard.",
    u"Bitte führen Sie das Installationsprogramm später erneut aus.",
    u"Could not save the downloaded update on this computer.",
    u"Не удалось сохранить загруженное обновление на этом компьютере.",
    u"No se pudo guardar la actualización descargada en este equipo.",
    u"Impossible d'enregistrer la mise à jour téléchargée sur cet ordinateur.",
    u"Das heruntergeladene Update konnte auf diesem Computer nicht gespeichert werden.",
    u"Check that there is enough free disk space, then run the installer again.",
    u"Проверьте, достаточно ли места на диске, а затем запустите программу установки еще раз.",
    u"Compruebe que haya suficiente espacio libre en el disco y, a continuación, vuelva a ejecutar el instalador.",
    u"Vérifiez qu'il reste suffisamment d'espace libre sur le disque, puis relancez le programme d'installation.",
    u"Prüfen Sie, ob genügend Speicherplatz frei ist, und führen Sie das Installationsprogramm dann erneut aus.",
    u"The downloaded update failed the signature check or could not be started.",
    u"Загруженное обновление не прошло проверку цифровой подписи или не может быть запущено.",
    u"La actualización descargada no superó la comprobación de la firma digital o no se pudo iniciar.",
    u"La vérification de la signature de la mise à jour téléchargée a échoué, ou elle n'a pas pu être lancée.",
    u"Das heruntergeladene Update hat die Signaturprüfung nicht bestanden oder konnte nicht gestartet werden.",
    u"For your safety it will be removed. Please contact the software publisher.",
    u"В целях безопасности оно будет удалено. Обратитесь к издателю программы.",
    u"Por su seguridad, se eliminará. Póngase en contacto con el editor del software.",
    u"Pour votre sécurité, elle sera supprimée. Contactez l'éditeur du logiciel.",
    u"Zu Ihrer Sicherheit wird es gelöscht. Bitte wenden Sie sich an den Hersteller der Software.",
};

// The mask drops the regional part: 0x0407 and 0x0C07 both leave 0x07 and give 4. The result is
// used unchecked as an offset into Texts, so it has to stay within 0 to 4.
std::int32_t LanguageIndexOf(sys::LANGID Language) {
  switch (Language & 0xFF) {
    case 0x07: return 4;  // German
    case 0x0A: return 2;  // Spanish
    case 0x0C: return 3;  // French
    case 0x19: return 1;  // Russian
    default: return 0;    // English
  }
}

// Has to run before a text is looked up, since LanguageIndex is part of each index into Texts;
// FormCreate therefore calls it first.
void SelectLanguage() {
  LanguageIndex = 0;
  LanguageIndex = LanguageIndexOf(sys::GetSystemDefaultUILanguage());
}

// The stored definition of the window: layout, engine settings and handler wiring.
TForm18::TForm18(ui::TComponent* AOwner) : ui::TForm(AOwner) {
  // This caption and the label's text below are English placeholders that FormCreate replaces.
  SetCaption(u"Download Update");
  SetBorderStyle(ui::bsSingle);
  SetBorderIcons({});
  SetPosition(ui::poScreenCenter);
  SetFont(u"Tahoma", -11);
  SetClientWidth(492);
  SetClientHeight(78);

  Label1 = new ui::TLabel(this);
  Label1->SetParent(this);
  Label1->SetBounds(70, 16, 171, 13);
  Label1->SetCaption(u"Downloading update. Please wait...");

  Image1 = new ui::TImage(this);
  Image1->SetParent(this);
  Image1->SetBounds(8, 14, 48, 48);
  Image1->SetAutoSize(true);
  Image1->SetTransparent(true);
  Image1->LoadPicture(resources::UpdatePng());

  ProgressBar1 = new ui::TProgressBar(this);
  ProgressBar1->SetParent(this);
  ProgressBar1->SetBounds(70, 43, 406, 17);

  WebUpdater = new TzuWebUpdate(this);
  // The local version is a fixed floor and is not read from the machine: a site version above 0.0
  // counts as an update, whatever is installed.
  WebUpdater->ProductInfo().Version() = u"0.0";
  WebUpdater->ProductInfo().VersionFormat() = vfString;
  WebUpdater->Options() = {uoRunUpdate, uoTerminate, uoOverwrite};
  WebUpdater->HTTPPort() = 80;
  // These three lines carry the build's locks into the engine. Without them --version would still
  // list the locks, but the check would not be given them.
  WebUpdater->PageSigned() = BuiltinUpdateLocks.PageSigned;
  WebUpdater->SignedAfter() = BuiltinUpdateLocks.SignedAfter;
  WebUpdater->MinimumVersion() = BuiltinUpdateLocks.MinimumVersion;
  // The handlers below capture a bare this, so the form has to outlive every call from the engine
  // and the timer.
  WebUpdater->OnUpdateAvailable() = [this](ui::TObject* Sender, const std::u16string& ActualVersion,
                                           const std::u16string& NewVersion, bool& CanUpdate) {
    WebUpdaterUpdateAvailable(Sender, ActualVersion, NewVersion, CanUpdate);
  };
  WebUpdater->OnBeforeShowInfo() = [this](ui::TObject* Sender, bool& ShowInfo, bool& CheckForUpdate) {
    WebUpdaterBeforeShowInfo(Sender, ShowInfo, CheckForUpdate);
  };
  WebUpdater->OnDownload() = [this](ui::TObject* Sender, std::int32_t Total, std::int32_t Downloaded) {
    WebUpdaterDownload(Sender, Total, Downloaded);
  };
  WebUpdater->OnDownloadError() = [this](ui::TObject* Sender) { WebUpdaterDownloadError(Sender); };
  WebUpdater->OnNoUpdateFound() = [this](ui::TObject* Sender) { WebUpdaterNoUpdateFound(Sender); };
  WebUpdater->OnCannotStore() = [this](ui::TObject* Sender) { WebUpdaterCannotStore(Sender); };
  WebUpdater->OnCannotExecute() = [this](ui::TObject* Sender) { WebUpdaterCannotExecute(Sender); };

  Timer1 = new ui::TTimer(this);
  // Off until FormActivate, so that the three seconds count from the window's activation and not
  // from its construction.
  Timer1->SetEnabled(false);
  Timer1->SetInterval(3000);
  Timer1->OnTimer() = [this](ui::TObject* Sender) { Timer1Timer(Sender); };

  OnCreate() = [this](ui::TObject* Sender) { FormCreate(Sender); };
  OnActivate() = [this](ui::TObject* Sender) { FormActivate(Sender); };
  // Comes after the handlers are set, so that an activation caused by showing the window finds
  // FormActivate wired.
  SetVisible(true);
}

void TForm18::FormCreate(ui::TObject*) {
  SelectLanguage();
  SetCaption(Texts[LanguageIndex]);
  Label1->SetCaption(Texts[5 + LanguageIndex]);
}

// Runs at each activation: a user who switches away and back arms the timer again, and
// CheckStarted then makes that later tick do nothing.
void TForm18::FormActivate(ui::TObject*) { Timer1->SetEnabled(true); }

void TForm18::Timer1Timer(ui::TObject*) {
  // Off before the check, because the timer would otherwise go on ticking while the check or one
  // of its message boxes is still open.
  Timer1->SetEnabled(false);
  if (CheckStarted) return;
  // Set before the check starts, so that a tick arriving during it returns above instead of
  // starting a second one.
  CheckStarted = true;
  WebUpdater->ProductInfo().SetURL(InformationAddress());
  WebUpdater->ProductInfo().Version() = u"0.0";
  // Returns only when the check has ended; the handlers have run by then, so ExitCode may already
  // hold the result.
  const bool Downloaded = WebUpdater->CheckForAnUpdate();
  // The check has ended, and the program ends with it; the window never waits for a user
  // who has nothing left to do in it. Every ending but one has had its handler: a started
  // installer (the engine asked for the end itself), and a download broken inside its
  // transfer (a malformed length ...), which the engine tells nobody and which fails as a
  // download does.
  if (ExitCode == ecCheckUnfinished) {
    // Only an untouched 7 is replaced here; a code from a handler, such as 5 when the installer
    // could not be stored, is kept.
    if (Downloaded)
      ExitCode = ecInstallerStarted;
    else
      WebUpdaterDownloadError(WebUpdater);
  }
  // After a handler this repeats the request that EndCheck has already made.
  ui::Application().Terminate();
}

// Turns the engine's own information display off. The other flag is left as the engine passed it,
// so the check itself is not stopped here.
void TForm18::WebUpdaterBeforeShowInfo(ui::TObject*, bool& ShowInfo, bool&) { ShowInfo = false; }

void TForm18::WebUpdaterUpdateAvailable(ui::TObject*, const std::u16string&, const std::u16string&, bool& CanUpdate) {
  // Agrees without asking the user; both version numbers are ignored.
  CanUpdate = true;
}

void TForm18::WebUpdaterDownload(ui::TObject*, std::int32_t Total, std::int32_t Downloaded) {
  // The maximum first, so that the position is never cut to the old range.
  ProgressBar1->SetMax(Total);
  ProgressBar1->SetPosition(Downloaded);
}

// A failed fetch is reported twice in one check; the second box finds the end requested
// and closes at once.
void TForm18::WebUpdaterDownloadError(ui::TObject*) {
  // Shows messages 2 and 3. The caption is the fixed word "Error" in every language, where the
  // other boxes use the localised window caption.
  EndCheck(ecDownloadFailed, 2, u"Error", ui::MsgBoxOk | ui::MsgBoxIconError);
}

// With the local version "0.0" the site offers nothing to install: nothing has failed here,
// but the user must hear why no installer comes.
void TForm18::WebUpdaterNoUpdateFound(ui::TObject*) {
  EndCheck(ecNoNewerVersion, 4, Texts[LanguageIndex], ui::MsgBoxOk | ui::MsgBoxIconInformation);
}

void TForm18::WebUpdaterCannotStore(ui::TObject*) {
  EndCheck(ecCannotStore, 6, Texts[LanguageIndex], ui::MsgBoxOk | ui::MsgBoxIconError);
}

// Whether the signature test refused the file or the system could not start it, the engine
// removes it once the box is closed.
void TForm18::WebUpdaterCannotExecute(ui::TObject*) {
  EndCheck(ecInstallerRefused, 8, Texts[LanguageIndex], ui::MsgBoxOk | ui::MsgBoxIconError);
}

// First is the number of a message, not an index into Texts, and may be 8 at most: message 9 in
// German is entry 5 * 9 + 4 = 49, the last one.
void TForm18::EndCheck(TExitCode Code, int First, const std::u16string& Caption, unsigned Flags) {
  // Stored before the box opens, so the status is already right if the program ends while the box
  // is up.
  ExitCode = Code;
  // With First 2 and LanguageIndex 4 this joins entries 14 and 19, the two German lines for a
  // failed download.
  const std::u16string Message = Texts[5 * First + LanguageIndex] + u"\r\n" + Texts[5 * (First + 1) + LanguageIndex];
  ui::Application().ShowMessageBox(Message, Caption, Flags);
  // Asked for only after the box, since a box that finds the end already requested closes at once.
  ui::Application().Terminate();
}

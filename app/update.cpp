#include "app/update.h"

#include "embedded/resources.h"
#include "platform/ui/application.h"

TForm18* Form18 = nullptr;
std::int32_t LanguageIndex = 0;
bool CheckStarted = false;

const std::array<std::u16string, 20> Texts = {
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
};

std::int32_t LanguageIndexOf(sys::LANGID Language) {
  switch (Language & 0xFF) {
    case 0x07: return 4;  // German
    case 0x0A: return 2;  // Spanish
    case 0x0C: return 3;  // French
    case 0x19: return 1;  // Russian
    default: return 0;    // English
  }
}

void SelectLanguage() {
  LanguageIndex = 0;
  LanguageIndex = LanguageIndexOf(sys::GetSystemDefaultUILanguage());
}

// The stored definition of the window: layout, engine settings and handler wiring.
TForm18::TForm18(ui::TComponent* AOwner) : ui::TForm(AOwner) {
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
  WebUpdater->ProductInfo().Version() = u"0.0";
  WebUpdater->ProductInfo().VersionFormat() = vfString;
  WebUpdater->Options() = {uoRunUpdate, uoTerminate, uoOverwrite};
  WebUpdater->HTTPPort() = 80;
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

  Timer1 = new ui::TTimer(this);
  Timer1->SetEnabled(false);
  Timer1->SetInterval(3000);
  Timer1->OnTimer() = [this](ui::TObject* Sender) { Timer1Timer(Sender); };

  OnCreate() = [this](ui::TObject* Sender) { FormCreate(Sender); };
  OnActivate() = [this](ui::TObject* Sender) { FormActivate(Sender); };
  SetVisible(true);
}

void TForm18::FormCreate(ui::TObject*) {
  SelectLanguage();
  SetCaption(Texts[LanguageIndex]);
  Label1->SetCaption(Texts[5 + LanguageIndex]);
}

void TForm18::FormActivate(ui::TObject*) { Timer1->SetEnabled(true); }

void TForm18::Timer1Timer(ui::TObject*) {
  Timer1->SetEnabled(false);
  if (CheckStarted) return;
  CheckStarted = true;
  WebUpdater->ProductInfo().SetURL(std::u16string(u"http://") + UpdateSiteHost + u"/download/version.html");
  WebUpdater->ProductInfo().Version() = u"0.0";
  WebUpdater->CheckForAnUpdate();
}

void TForm18::WebUpdaterBeforeShowInfo(ui::TObject*, bool& ShowInfo, bool&) { ShowInfo = false; }

void TForm18::WebUpdaterUpdateAvailable(ui::TObject*, const std::u16string&, const std::u16string&, bool& CanUpdate) {
  CanUpdate = true;
}

void TForm18::WebUpdaterDownload(ui::TObject*, std::int32_t Total, std::int32_t Downloaded) {
  // The maximum first, so that the position is never cut to the old range.
  ProgressBar1->SetMax(Total);
  ProgressBar1->SetPosition(Downloaded);
}

void TForm18::WebUpdaterDownloadError(ui::TObject*) {
  const std::u16string Message = Texts[10 + LanguageIndex] + u"\r\n" + Texts[15 + LanguageIndex];
  ui::Application().ShowMessageBox(Message, u"Error", ui::MsgBoxOk | ui::MsgBoxIconError);
  ui::Application().Terminate();
}

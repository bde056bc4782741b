#pragma once
// The update window: a picture, one line of text and a progress bar, in the system's
// interface language. It starts the engine's check once, three seconds after it is first
// activated, and ends the program when the check has ended: without a word when the
// installer was started, else after a localised message box that says how the check ended.

#include <array>
#include <cstdint>
#include <string>

#include "app/site_address.h"
#include "platform/sys/locale.h"
#include "platform/ui/forms.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/timer.h"
#include "webupdate/zuWebUpdate.h"

// The program's exit status: how it ended. Only a started installer, or an answer to --help
// or --version, gives 0.
enum TExitCode : int {
  ecInstallerStarted = 0,
  ecAnswered = 0,            // --help or --version answered
  ecCannotRun = 1,           // no window could be shown (no display ...)
  ecArgumentRefused = 2,     // an argument the program does not take
  ecDownloadFailed = 3,      // the page or the installer could not be fetched (the error box)
  ecNoNewerVersion = 4,      // the site offers no version newer than the local "0.0"
  ecCannotStore = 5,         // the installer could not be stored
  ecInstallerRefused = 6,    // the installer failed the signature test or could not be started
  ecCheckUnfinished = 7,     // the window was closed before the check had ended
};

class TForm18 : public ui::TForm {
 public:
  explicit TForm18(ui::TComponent* AOwner);

  ui::TLabel* Label1;
  ui::TProgressBar* ProgressBar1;
  TzuWebUpdate* WebUpdater;
  ui::TTimer* Timer1;
  ui::TImage* Image1;

  void WebUpdaterBeforeShowInfo(ui::TObject* Sender, bool& ShowInfo, bool& CheckForUpdate);
  void WebUpdaterDownload(ui::TObject* Sender, std::int32_t Total, std::int32_t Downloaded);
  void WebUpdaterDownloadError(ui::TObject* Sender);
  void WebUpdaterNoUpdateFound(ui::TObject* Sender);
  void WebUpdaterCannotStore(ui::TObject* Sender);
  void WebUpdaterCannotExecute(ui::TObject* Sender);
  void WebUpdaterUpdateAvailable(ui::TObject* Sender, const std::u16string& ActualVersion,
                                 const std::u16string& NewVersion, bool& CanUpdate);
  void FormActivate(ui::TObject* Sender);
  void Timer1Timer(ui::TObject* Sender);
  void FormCreate(ui::TObject* Sender);

 private:
  // Ends the program with Code after a box of Flags that shows messages First and First + 1
  // (a line each) under Caption.
  void EndCheck(TExitCode Code, int First, const std::u16string& Caption, unsigned Flags);
};

extern TForm18* Form18;
extern std::int32_t LanguageIndex;  // 0 English, 1 Russian, 2 Spanish, 3 French, 4 German
extern bool CheckStarted;           // the deferred check has been started; never cleared
extern TExitCode ExitCode;          // ecCheckUnfinished until the check has ended

// Message m in language l is entry 5 * m + l: 0 caption, 1 label; the boxes' two lines each:
// 2, 3 download failed; 4, 5 no newer version; 6, 7 cannot store; 8, 9 installer refused.
extern const std::array<std::u16string, 50> Texts;

// The language number for a Windows-style language identifier: its low 8 bits decide.
std::int32_t LanguageIndexOf(sys::LANGID Language);
// Chooses LanguageIndex from the system's default interface language.
void SelectLanguage();

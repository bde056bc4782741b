#pragma once
// The update window: a picture, one line of text and a progress bar, in the system's
// interface language. It starts the engine's check once, three seconds after it is first
// activated, and shows the engine's failure as one localised error box before the program
// ends.

#include <array>
#include <cstdint>
#include <string>

#include "platform/sys/locale.h"
#include "platform/ui/forms.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/timer.h"
#include "webupdate/zuWebUpdate.h"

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
  void WebUpdaterUpdateAvailable(ui::TObject* Sender, const std::u16string& ActualVersion,
                                 const std::u16string& NewVersion, bool& CanUpdate);
  void FormActivate(ui::TObject* Sender);
  void Timer1Timer(ui::TObject* Sender);
  void FormCreate(ui::TObject* Sender);
};

// The host of the product's web site, fixed when the program is built.
extern const char16_t UpdateSiteHost[];

extern TForm18* Form18;
extern std::int32_t LanguageIndex;  // 0 English, 1 Russian, 2 Spanish, 3 French, 4 German
extern bool CheckStarted;           // the deferred check has been started; never cleared

// Message m in language l is entry 5 * m + l: caption, label, error line 1, error line 2.
extern const std::array<std::u16string, 20> Texts;

// The language number for a Windows-style language identifier: its low 8 bits decide.
std::int32_t LanguageIndexOf(sys::LANGID Language);
// Chooses LanguageIndex from the system's default interface language.
void SelectLanguage();

#include <cstdint>

#include "platform/shell/shell.h"
#include "platform/sys/files.h"
#include "platform/trust/trust.h"
#include "platform/ui/application.h"
#include "webupdate/zuWebUpdate.h"

std::u16string TzuWebUpdate::GetClientFilePath() {
  const std::u16string Name = ClientFileNameOf(FClientFileName);
  if (sys::DirectoryExists(FTargetFolder)) return FTargetFolder + Name;
  const std::u16string TempFolder = sys::TempFolderPath();
  return TempFolder.empty() ? std::u16string{} : TempFolder + Name;
}

void TzuWebUpdate::DownloadUpdate() {
  FFileName = GetClientFilePath();
  if (FOnGetClientFileName) FOnGetClientFileName(this, FFileName);
  FDownloadResult = false;
  // No private folder could be had for the file: a host must hear of it, or it would wait
  // for ever.
  if (FFileName.empty()) {
    DoDownloadError();
    return;
  }
  if (sys::FileExists(FFileName)) {
    bool Overwrite = FOptions.Contains(uoOverwrite);
    if (FOnClientFileExists) FOnClientFileExists(this, FFileName, Overwrite);
    if (!Overwrite) {
      DoDownloadError();
      return;
    }
  }
  DoBeforeDownload(FFileName);
  Transfer(FUpdateURL, FUserName, FPassword, true, true, FFileName);
  DoAfterDownload(FFileName);
}

void TzuWebUpdate::LaunchUpdate() {
  if (!FOptions.Contains(uoRunUpdate)) return;
  // The test reads exactly what the start runs: the user's own file that nobody else can
  // change, or for a program the private copy that then runs.
  shell::TFileToStart File(FFileName);
  const trust::TTrustResult Trust = File ? trust::VerifyFileSignature(File.Tested()) : trust::TTrustResult{};
  const std::intptr_t Result =
      Trust.Valid ? shell::StartFile(ui::Application().MainFormHandle(), u"open", FFileName, FRunParameters, u"",
                                     shell::ShowNormal, &File, Trust.SignedLength)
                  : 0;
  if (static_cast<std::uintptr_t>(Result) <= 32) DoCannotExecute();
  if (FOptions.Contains(uoTerminate)) ui::Application().Terminate();
}

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "platform/shell/shell.h"
#include "platform/sys/files.h"
#include "platform/trust/trust.h"
#include "platform/sys/text.h"
#include "platform/ui/application.h"
#include "webupdate/zuLockRules.h"
#include "webupdate/zuWebUpdate.h"

std::u16string TzuWebUpdate::GetClientFilePath() {
  const std::u16string Name = ClientFileNameOf(FClientFileName);
  if (sys::DirectoryExists(FTargetFolder)) return FTargetFolder + Name;
  // The temporary folder is shared by everything the user runs: what earlier runs and
  // other programs left there (a library an installer would load, say) must never sit
  // beside the installer, and no name there is ours to replace. Each run has a new folder.
  FRunFolder = sys::TRunFolder::Make();
  return FRunFolder ? FRunFolder.Path() + Name : std::u16string{};
}

void TzuWebUpdate::DiscardDownload() {
  if (FCreatedFile) sys::RemoveFile(FFileName);
  FCreatedFile = false;
  FRunFolder = {};
}

void TzuWebUpdate::DownloadUpdate() {
  FRunFolder = {};  // an earlier check's folder goes if it was left empty
  FCreatedFile = false;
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
      DiscardDownload();  // the run's folder, should a host have named a file elsewhere
      return;
    }
  }
  // Nothing can hold a name in the run's own new folder; a folder the host chose may hold an
  // earlier download to replace.
  FReplaceExisting = !(FRunFolder && FFileName.starts_with(FRunFolder.Path()));
  DoBeforeDownload(FFileName);
  Transfer(FUpdateURL, FUserName, FPassword, true, true, FFileName);
  DoAfterDownload(FFileName);
  if (!FDownloadResult) DiscardDownload();
}

trust::TTrustResult TzuWebUpdate::TestUpdateFile(const sys::TFileHandle& File) const {
  const auto Refused = [](std::string Reason) { return trust::TTrustResult{false, std::move(Reason), "", 0, std::nullopt}; };
  // The digest first: a file the page does not name is refused whoever signed it, so an old
  // signed installer cannot be paired with the current page.
  if (!FSha256.empty()) {
    const std::optional<trust::TSha256> Named = ReadSha256(FSha256);
    if (!Named) return Refused("the page's digest " + sys::Utf16ToUtf8(FSha256) + " is not a SHA-256 digest");
    const std::optional<trust::TSha256> Found = trust::FileSha256(File);
    if (!Found) return Refused("cannot read the file");
    if (*Found != *Named) return Refused("SHA-256 " + Sha256Text(*Found) + " differs from the page's " + Sha256Text(*Named));
  }
  trust::TTrustResult Result = trust::VerifyFileSignature(File);
  if (Result.Valid && FSignedAfter) {
    if (std::string Refusal = SigningTimeRefusal(Result.SignedAt, *FSignedAfter); !Refusal.empty()) {
      Result.Valid = false;
      Result.Reason = std::move(Refusal);
    }
  }
  return Result;
}

void TzuWebUpdate::LaunchUpdate() {
  if (!FOptions.Contains(uoRunUpdate)) {
    FRunFolder.Keep();  // the file is the host's now
    return;
  }
  std::intptr_t Result = 0;
  {
    // The test reads exactly what the start runs: the user's own file that nobody else can
    // change, or for a program the private copy that then runs. The installer works in its
    // own folder, never in ours (a download folder holds whatever any page dropped there).
    shell::TFileToStart File(FFileName);
    const trust::TTrustResult Trust =
        File ? TestUpdateFile(File.Tested()) : trust::TTrustResult{false, File.Refusal(), "", 0, std::nullopt};
    if (!Trust.Valid) FRefusal = Trust.Reason;
    if (Trust.Valid)
      Result = shell::StartFile(ui::Application().MainFormHandle(), u"open", FFileName, FRunParameters,
                                sys::FolderOf(FFileName), shell::ShowNormal, &File, Trust.SignedLength);
  }  // closed: Windows removes no file that is open
  if (static_cast<std::uintptr_t>(Result) > 32) {
    FRunFolder.Keep();  // the installer runs from it
  } else {
    DoCannotExecute();
    DiscardDownload();
  }
  if (FOptions.Contains(uoTerminate)) ui::Application().Terminate();
}

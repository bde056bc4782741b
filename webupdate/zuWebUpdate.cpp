#include "webupdate/zuWebUpdate.h"

#include <utility>

#include "platform/sys/text.h"
#include "webupdate/zuLockRules.h"
#include "webupdate/zuVersionRules.h"
#include "webupdate/zuWebUpdateInfo.h"

namespace {

constexpr std::int32_t EngineVersion = 277;  // reads "1.21"

// Leaves the checking state on every way out of a check, an error from a handler included,
// so that a failed check never blocks the next one.
class TActiveScope {
 public:
  explicit TActiveScope(bool& Active) : FActive(Active) { FActive = true; }
  ~TActiveScope() { FActive = false; }
  TActiveScope(const TActiveScope&) = delete;
  TActiveScope& operator=(const TActiveScope&) = delete;

 private:
  bool& FActive;
};

template <typename TEvent, typename... TArgs>
void Fire(const TEvent& Event, TArgs&&... Args) {
  if (Event) Event(std::forward<TArgs>(Args)...);
}

}  // namespace

TzuProductInfo::TzuProductInfo() : FURL(ApplyURLRule(u"")), FVersion(u"1.0") {}

void TzuProductInfo::SetURL(std::u16string_view Value) { FURL = ApplyURLRule(Value); }

TzuTagInfo::TzuTagInfo()
    : FAuthor(u"zuAuthor"),
      FEmail(u"zuEmail"),
      FClientFileName(u"zuClientSideName"),
      FDownload(u"zuDownload"),
      FProductName(u"zuProduct"),
      FRedirection(u"zuRedirection"),
      FRunParameters(u"zuRunParameters"),
      FVersion(u"zuVersion"),
      FSha256(u"zuSHA256") {}

TzuInfoCaption::TzuInfoCaption()
    : FOk(u"&OK"), FCancel(u"&Cancel"), FCheckforUpdate(u"C&heck for updates in the future") {}

TzuWebUpdate::TzuWebUpdate(ui::TComponent* AOwner)
    : ui::TComponent(AOwner),
      FVersion(EngineVersion),
      FProductInfo(std::make_unique<TzuProductInfo>()),
      FTagInfo(std::make_unique<TzuTagInfo>()),
      FOptions{uoRunUpdate, uoTerminate},
      FInfoCaption(std::make_unique<TzuInfoCaption>()),
      FInfo(std::make_unique<ui::TStringList>()),
      FHTTPPort(80) {}

TzuWebUpdate::~TzuWebUpdate() {
  Abort();
  FInfo.reset();
  FTagInfo.reset();
  FInfoCaption.reset();
  FProductInfo.reset();
  // The dialog has no owner that would free it.
  frm_ShowInfoUpdate.reset();
}

std::u16string TzuWebUpdate::Version() const { return VersionText(FVersion); }

void TzuWebUpdate::Abort() { FAborting = true; }

// The count fits the event's type: a download stops before it passes the announced
// length (at most the largest signed 32-bit value), a page before it passes its bound.
void TzuWebUpdate::DoDownload() {
  Fire(FOnDownload, this, FFileSize, static_cast<std::int32_t>(FDownloadedSize));
}
void TzuWebUpdate::DoDownloadError() { Fire(FOnDownloadError, this); }
void TzuWebUpdate::DoBeforeDownload(const std::u16string& FileName) { Fire(FOnBeforeDownload, this, FileName); }
void TzuWebUpdate::DoAfterDownload(const std::u16string& FileName) { Fire(FOnAfterDownload, this, FileName); }
void TzuWebUpdate::DoNoUpdateFound() { Fire(FOnNoUpdateFound, this); }
void TzuWebUpdate::DoAfterGetInfo() { Fire(FOnAfterGetInfo, this); }
void TzuWebUpdate::DoBeforeGetInfo() { Fire(FOnBeforeGetInfo, this); }
void TzuWebUpdate::DoCannotExecute() { Fire(FOnCannotExecute, this); }
void TzuWebUpdate::DoCannotStore() { Fire(FOnCannotStore, this); }

bool TzuWebUpdate::CheckForAnUpdate() {
  if (FActive) return false;
  const TActiveScope Checking(FActive);
  FRefusal.clear();
  FRedirectionURL.clear();
  DoBeforeGetInfo();
  GetInfo();
  DoAfterGetInfo();
  if (FProductName.empty() || FProductVersion.empty()) {
    DoDownloadError();
    FDownloadResult = false;
  }
  if (!FDownloadResult) return false;
  if (!IsNewerVersion()) return false;
  bool CanUpdate = true;
  Fire(FOnUpdateAvailable, this, FProductInfo->Version(), FProductVersion, CanUpdate);
  if (!CanUpdate) return false;
  if (!ShowInfoDialog()) return false;
  DownloadUpdate();
  if (!FDownloadResult) return false;
  LaunchUpdate();
  return true;
}

bool TzuWebUpdate::ReadInfoPage() {
  if (FActive) return false;
  const TActiveScope Checking(FActive);
  FRefusal.clear();
  FRedirectionURL.clear();
  GetInfo();
  return FDownloadResult;
}

bool TzuWebUpdate::IsNewerVersion() {
  const TzuVersionFormat Format = FProductInfo->VersionFormat();
  bool Newer = IsNewerVersionText(FProductInfo->Version(), FProductVersion, Format);
  // A network that answers for the site could otherwise offer an old release whose
  // installer was validly signed then and is vulnerable now.
  if (Newer && !FMinimumVersion.empty() && IsNewerVersionText(FProductVersion, FMinimumVersion, Format)) {
    Newer = false;
    FRefusal = "version " + sys::Utf16ToUtf8(FProductVersion) + " is older than the minimum version " +
               sys::Utf16ToUtf8(FMinimumVersion);
  }
  if (!Newer) DoNoUpdateFound();
  return Newer;
}

bool TzuWebUpdate::ShowInfoDialog() {
  bool Result = true;
  bool ShowInfo = true;
  bool CheckForUpdate = true;
  Fire(FOnBeforeShowInfo, this, ShowInfo, CheckForUpdate);
  if (!ShowInfo) return Result;
  if (frm_ShowInfoUpdate == nullptr) frm_ShowInfoUpdate.reset(ui::Create<Tfrm_ShowInfoUpdate>(nullptr));
  Tfrm_ShowInfoUpdate& Dialog = *frm_ShowInfoUpdate;
  Dialog.chk_FutureUpdate->SetChecked(CheckForUpdate);
  Dialog.btn_OK->SetCaption(FInfoCaption->OkButton());
  Dialog.btn_Cancel->SetCaption(FInfoCaption->CancelButton());
  Dialog.chk_FutureUpdate->SetCaption(FInfoCaption->CheckForUpdate());
  Dialog.WebBrowser->Navigate(!FRedirectionURL.empty() ? FRedirectionURL : FProductInfo->URL());
  // The dialog's modal loop runs here, inside the check; the page loads while it waits.
  Result = Dialog.ShowModal() == ui::mrOk;
  Fire(FOnAfterShowInfo, this, Dialog.chk_FutureUpdate->Checked());
  return Result;
}

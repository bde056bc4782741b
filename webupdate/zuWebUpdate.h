#pragma once
// The web-update engine: fetches a product's update-information page, compares the offered
// version with the local one, downloads the update file and starts it once its signature
// has been verified. It talks to its host only through events and CheckForAnUpdate's result.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/sys/files.h"
#include "platform/trust/trust.h"
#include "platform/ui/component.h"
#include "platform/ui/string_list.h"
#include "webupdate/zuTextRules.h"

class Tfrm_ShowInfoUpdate;

enum TzuUpdateOption : std::uint8_t { uoRunUpdate = 0, uoTerminate = 1, uoOverwrite = 2 };

// A set of update options in one byte: bit n stands for the option of ordinal n.
class TzuUpdateOptions {
 public:
  constexpr TzuUpdateOptions() = default;
  constexpr TzuUpdateOptions(std::initializer_list<TzuUpdateOption> Options) {
    for (auto Option : Options) Include(Option);
  }
  constexpr bool Contains(TzuUpdateOption Option) const { return (FBits >> Option) & 1u; }
  constexpr void Include(TzuUpdateOption Option) { FBits = static_cast<std::uint8_t>(FBits | (1u << Option)); }
  constexpr void Exclude(TzuUpdateOption Option) { FBits = static_cast<std::uint8_t>(FBits & ~(1u << Option)); }
  constexpr std::uint8_t Bits() const { return FBits; }
  constexpr bool operator==(const TzuUpdateOptions&) const = default;

 private:
  std::uint8_t FBits = 0;
};

enum TzuVersionFormat : std::uint8_t { vfStandard = 0, vfString = 1, vfNumber = 2 };

// Address of the information page and the version installed locally.
class TzuProductInfo {
 public:
  TzuProductInfo();
  virtual ~TzuProductInfo() = default;

  const std::u16string& URL() const { return FURL; }
  // Stores the address with "http://" in front unless it begins with it (in any case).
  void SetURL(std::u16string_view Value);
  std::u16string& Version() { return FVersion; }
  TzuVersionFormat& VersionFormat() { return FVersionFormat; }

 private:
  std::u16string FURL;
  std::u16string FVersion;
  TzuVersionFormat FVersionFormat = vfStandard;
};

// Names of the META tags read from the information page.
class TzuTagInfo {
 public:
  TzuTagInfo();
  virtual ~TzuTagInfo() = default;

  std::u16string& Author() { return FAuthor; }
  std::u16string& Email() { return FEmail; }
  std::u16string& ClientFileName() { return FClientFileName; }
  std::u16string& Download() { return FDownload; }
  std::u16string& ProductName() { return FProductName; }
  std::u16string& Redirection() { return FRedirection; }
  std::u16string& RunParameters() { return FRunParameters; }
  std::u16string& Version() { return FVersion; }
  std::u16string& Sha256() { return FSha256; }

 private:
  std::u16string FAuthor;
  std::u16string FEmail;
  std::u16string FClientFileName;
  std::u16string FDownload;
  std::u16string FProductName;
  std::u16string FRedirection;
  std::u16string FRunParameters;
  std::u16string FVersion;
  std::u16string FSha256;
};

// Captions of the information dialog.
class TzuInfoCaption {
 public:
  TzuInfoCaption();
  virtual ~TzuInfoCaption() = default;

  std::u16string& OkButton() { return FOk; }
  std::u16string& CancelButton() { return FCancel; }
  std::u16string& CheckForUpdate() { return FCheckforUpdate; }

 private:
  std::u16string FOk;
  std::u16string FCancel;
  std::u16string FCheckforUpdate;
};

using TDownloadEvent = std::function<void(ui::TObject* Sender, std::int32_t Total, std::int32_t Downloaded)>;
using TShowInfoEvent = std::function<void(ui::TObject* Sender, bool& ShowInfo, bool& CheckForUpdate)>;
using TAfterShowInfoEvent = std::function<void(ui::TObject* Sender, bool CheckForUpdate)>;
using TGetClientFileNameEvent = std::function<void(ui::TObject* Sender, std::u16string& FileName)>;
using TDownloadFileEvent = std::function<void(ui::TObject* Sender, const std::u16string& FileName)>;
using TClientFileExistsEvent =
    std::function<void(ui::TObject* Sender, std::u16string& FileName, bool& Overwrite)>;
using TUpdateAvailableEvent = std::function<void(ui::TObject* Sender, const std::u16string& ActualVersion,
                                                 const std::u16string& NewVersion, bool& CanUpdate)>;

class TzuWebUpdate : public ui::TComponent {
 public:
  explicit TzuWebUpdate(ui::TComponent* AOwner);
  ~TzuWebUpdate() override;

  // Runs one whole check. True when the update file was downloaded completely, whether or
  // not starting it worked; false in every other case, and at once while a check runs.
  bool CheckForAnUpdate();
  // Fetches and reads the information page, following its redirections, and nothing
  // more: for tools that inspect a site. True when the last page was fetched; false at
  // once while a check runs.
  bool ReadInfoPage();
  // Asks the running transfer to stop at its next check point.
  void Abort();

  // Published properties. Each reads and writes its field directly, except Version.
  TzuTagInfo& TagInfo() { return *FTagInfo; }
  TzuProductInfo& ProductInfo() { return *FProductInfo; }
  TzuInfoCaption& InfoCaption() { return *FInfoCaption; }
  std::u16string& UserName() { return FUserName; }
  std::u16string& Password() { return FPassword; }
  TzuUpdateOptions& Options() { return FOptions; }
  std::u16string Version() const;          // "1.21"
  void SetVersion(std::u16string_view) {}  // accepted and ignored
  std::u16string& TargetFolder() { return FTargetFolder; }
  std::uint32_t& HTTPPort() { return FHTTPPort; }
  TDownloadFileEvent& OnBeforeDownload() { return FOnBeforeDownload; }
  TDownloadFileEvent& OnAfterDownload() { return FOnAfterDownload; }
  TUpdateAvailableEvent& OnUpdateAvailable() { return FOnUpdateAvailable; }
  TGetClientFileNameEvent& OnGetClientFileName() { return FOnGetClientFileName; }
  TClientFileExistsEvent& OnClientFileExists() { return FOnClientFileExists; }
  TShowInfoEvent& OnBeforeShowInfo() { return FOnBeforeShowInfo; }
  TAfterShowInfoEvent& OnAfterShowInfo() { return FOnAfterShowInfo; }
  ui::TNotifyEvent& OnBeforeGetInfo() { return FOnBeforeGetInfo; }
  ui::TNotifyEvent& OnCannotExecute() { return FOnCannotExecute; }
  // The update file could not be stored: created, written or closed where the engine put it
  // (no usable name on the page, a full disk ...). The download then ends as one broken by
  // an error, its other events unchanged.
  ui::TNotifyEvent& OnCannotStore() { return FOnCannotStore; }
  ui::TNotifyEvent& OnAfterGetInfo() { return FOnAfterGetInfo; }
  ui::TNotifyEvent& OnNoUpdateFound() { return FOnNoUpdateFound; }
  TDownloadEvent& OnDownload() { return FOnDownload; }
  ui::TNotifyEvent& OnDownloadError() { return FOnDownloadError; }

  // Locks for a site whose page comes over plain HTTP, where the network may answer instead
  // of the site; all off by default, and off they change nothing a check does.
  // Every information page, each of a redirection chain, must come with a valid detached
  // signature at its address with ".sig" appended, and the last one must name the update
  // file's digest; a page that fails ends the check as an unreadable page does.
  bool& PageSigned() { return FPageSigned; }
  // Seconds since 1970 (UTC): an update file starts only when its signature carries a trusted
  // signing time at or after it, and with PageSigned a page is read only when so signed.
  std::optional<std::int64_t>& SignedAfter() { return FSignedAfter; }
  // An offered version older than this one, by VersionFormat, counts as not newer.
  std::u16string& MinimumVersion() { return FMinimumVersion; }
  // Why the last check refused a page, the offered version or the update file for one of
  // the locks or the signature test; empty when it refused none.
  const std::string& Refusal() const { return FRefusal; }

  // The test a downloaded update file must pass before it is started, on the open File that
  // would be started: the digest the page names (zuSHA256, honoured whenever present), the
  // signature, and SignedAfter.
  trust::TTrustResult TestUpdateFile(const sys::TFileHandle& File) const;

  // What the last check read from the information page.
  const std::u16string& ProductVersion() const { return FProductVersion; }
  const std::u16string& UpdateURL() const { return FUpdateURL; }
  const std::u16string& ClientFileName() const { return FClientFileName; }
  const std::u16string& RedirectionURL() const { return FRedirectionURL; }
  const std::u16string& Author() const { return FAuthor; }
  const std::u16string& EMail() const { return FEMail; }
  const std::u16string& ProductName() const { return FProductName; }
  const std::u16string& RunParameters() const { return FRunParameters; }
  const std::u16string& Sha256() const { return FSha256; }
  bool Active() const { return FActive; }

 protected:
  virtual void DoDownload();
  virtual void DoDownloadError();
  virtual void DoBeforeDownload(const std::u16string& FileName);
  virtual void DoAfterDownload(const std::u16string& FileName);
  virtual void DoNoUpdateFound();
  virtual void DoAfterGetInfo();
  virtual void DoBeforeGetInfo();
  virtual void DoCannotExecute();
  virtual void DoCannotStore();
  virtual bool ShowInfoDialog();
  virtual std::u16string GetClientFilePath();
  virtual void SplitURL(const std::u16string& URL, std::u16string& Host, std::u16string& Path);

 private:
  void Transfer(const std::u16string& URL, const std::u16string& UserName, const std::u16string& Password,
                bool RequireSize, bool ToFile, const std::u16string& FileName);
  void GetInfo();
  // Empties what a page offers: all page fields but the client file name and the redirection.
  void ClearOfferedFields();
  void ParseInfo();
  // With PageSigned: does the page just fetched from Address come with a valid signature of
  // its own? Sets FRefusal when it does not.
  bool PageSignatureHolds(const std::u16string& Address);
  // The locks on the page a chain ended at; sets FRefusal when they refuse it.
  bool LastPageAccepted();
  bool IsNewerVersion();
  void DownloadUpdate();
  void LaunchUpdate();
  // Removes the file this check created and will not start, after the host's handlers
  // have seen it, and the run's folder with it: nothing half-downloaded or refused stays
  // where a later program could pick it up. A file the check never wrote stays.
  void DiscardDownload();

  std::int32_t FVersion;
  std::unique_ptr<TzuProductInfo> FProductInfo;
  std::unique_ptr<TzuTagInfo> FTagInfo;
  TzuUpdateOptions FOptions;
  std::unique_ptr<TzuInfoCaption> FInfoCaption;
  bool FActive = false;
  std::u16string FFileName;
  std::u16string FUserName;
  std::u16string FPassword;
  std::unique_ptr<ui::TStringList> FInfo;
  TDownloadEvent FOnDownload;
  ui::TNotifyEvent FOnDownloadError;
  ui::TNotifyEvent FOnNoUpdateFound;
  ui::TNotifyEvent FOnBeforeGetInfo;
  ui::TNotifyEvent FOnAfterGetInfo;
  ui::TNotifyEvent FOnCannotExecute;
  ui::TNotifyEvent FOnCannotStore;
  TShowInfoEvent FOnBeforeShowInfo;
  TAfterShowInfoEvent FOnAfterShowInfo;
  TDownloadFileEvent FOnBeforeDownload;
  TDownloadFileEvent FOnAfterDownload;
  TClientFileExistsEvent FOnClientFileExists;
  TGetClientFileNameEvent FOnGetClientFileName;
  TUpdateAvailableEvent FOnUpdateAvailable;
  bool FAborting = false;
  std::unique_ptr<Tfrm_ShowInfoUpdate> frm_ShowInfoUpdate;  // created when first needed
  std::u16string FProductVersion;
  std::u16string FUpdateURL;
  std::u16string FClientFileName;
  std::u16string FRedirectionURL;
  std::u16string FAuthor;
  std::u16string FEMail;
  std::u16string FProductName;
  std::u16string FRunParameters;
  std::u16string FSha256;
  bool FDownloadResult = false;
  std::int32_t FFileSize = 0;
  std::uint32_t FDownloadSize = 0;
  std::uint64_t FDownloadedSize = 0;  // 64 bits: never wraps round to the announced length
  std::u16string FTargetFolder;
  std::uint32_t FHTTPPort = 0;
  sys::TRunFolder FRunFolder;     // this check's folder when the target folder is not used
  bool FReplaceExisting = false;  // the download may replace what has its name
  bool FCreatedFile = false;      // the download's file was created by this check
  bool FPageSigned = false;
  std::optional<std::int64_t> FSignedAfter;
  std::u16string FMinimumVersion;
  std::string FRefusal;
  std::string FReceived;            // the raw bytes of the last body fetched into memory
  bool FFetchingSignature = false;  // the body fetched is a page's signature, not a page
};

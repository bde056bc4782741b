/*
 * Fetches the update's information page, follows its redirections and fills the fields that
 * describe the offered update. GetInfo runs the loop: Transfer brings a page in,
 * PageSignatureHolds checks it when pages must be signed, and ParseInfo copies its tags into the
 * fields. FRedirectionURL carries the next address from one round to the next, and FDownloadResult
 * tells the caller how the check ended.
 */
#include "webupdate/zuWebUpdate.h"

#include <string>
#include <utility>

#include "platform/sys/text.h"
#include "platform/trust/trust.h"
#include "webupdate/zuLockRules.h"

namespace {

// Pages that redirect to themselves or to each other must not keep a check going for ever.
constexpr int MaxInfoPages = 10;

}  // namespace

// FRedirectionURL is left alone, because GetInfo reads it straight after this call to choose the
// next page.
void TzuWebUpdate::ClearOfferedFields() {
  FProductVersion.clear();
  FUpdateURL.clear();
  FAuthor.clear();
  FEMail.clear();
  FProductName.clear();
  FRunParameters.clear();
  FSha256.clear();
}

void TzuWebUpdate::GetInfo() {
  for (int Page = 1;; ++Page) {
    ClearOfferedFields();
    // Ten pages are fetched at most: if the tenth still redirects, round 11 ends here with the
    // offered fields already empty.
    if (Page > MaxInfoPages) {
      FDownloadResult = false;
      return;
    }
    const std::u16string Address = FRedirectionURL.empty() ? FProductInfo->URL() : FRedirectionURL;
    Transfer(Address, FUserName, FPassword, false, false, u"");
    if (!FDownloadResult) return;
    // Must come before ParseInfo, so that no tag of a refused page, its redirection included, is
    // acted on.
    if (FPageSigned && !PageSignatureHolds(Address)) {
      FDownloadResult = false;
      return;
    }
    ParseInfo();
    if (FRedirectionURL.empty()) {
      if (!LastPageAccepted()) {
        ClearOfferedFields();
        FDownloadResult = false;
      }
      return;
    }
  }
}

bool TzuWebUpdate::PageSignatureHolds(const std::u16string& Address) {
  // Taken out first, as the second transfer leaves the signature in FReceived.
  const std::string Page = std::move(FReceived);
  FFetchingSignature = true;
  Transfer(Address + u".sig", FUserName, FPassword, false, false, u"");
  FFetchingSignature = false;
  const std::string Where = sys::Utf16ToUtf8(Address);
  if (!FDownloadResult) {
    FRefusal = "page " + Where + ": its signature " + Where + ".sig could not be fetched";
    return false;
  }
  const trust::TTrustResult Signature = trust::VerifyDetachedSignature(Page, FReceived);
  std::string Refusal = Signature.Valid ? "" : Signature.Reason;
  if (Refusal.empty() && FSignedAfter) Refusal = SigningTimeRefusal(Signature.SignedAt, *FSignedAfter);
  if (!Refusal.empty()) FRefusal = "page " + Where + ": signature refused: " + Refusal;
  return Refusal.empty();
}

bool TzuWebUpdate::LastPageAccepted() {
  // A signed page vouches for the file only by naming its digest: without one, any old
  // installer the publisher ever signed would do.
  if (FPageSigned && !ReadSha256(FSha256)) {
    FRefusal = "the signed page names no SHA-256 digest of the update file (" + sys::Utf16ToUtf8(FTagInfo->Sha256()) +
               ")";
    return false;
  }
  return true;
}

void TzuWebUpdate::ParseInfo() {
  struct TPageField {
    std::u16string& (TzuTagInfo::*TagName)();
    std::u16string& Field;
  };
  const TPageField PageFields[] = {
      {&TzuTagInfo::ProductName, FProductName},     {&TzuTagInfo::ClientFileName, FClientFileName},
      {&TzuTagInfo::Version, FProductVersion},      {&TzuTagInfo::Author, FAuthor},
      {&TzuTagInfo::Email, FEMail},                 {&TzuTagInfo::Download, FUpdateURL},
      {&TzuTagInfo::Redirection, FRedirectionURL},  {&TzuTagInfo::RunParameters, FRunParameters},
      {&TzuTagInfo::Sha256, FSha256},
  };
  // Without this, a redirection from the previous page would outlive a page that names none, and
  // GetInfo would not see that page as the last.
  for (const auto& PageField : PageFields) PageField.Field.clear();

  const std::size_t LineCount = FInfo->Count();
  for (std::size_t I = 0; I < LineCount; ++I) {
    const std::u16string& Line = (*FInfo)[I];
    bool IsTagLine = false;
    const std::u16string Name = TagNameOf(Line, IsTagLine);
    if (!IsTagLine) continue;
    // Independent tests: a host that gives two tags the same name gets both filled.
    for (const auto& PageField : PageFields)
      if (Name == ((*FTagInfo).*PageField.TagName)()) PageField.Field = ExtractContent(Line);
  }
}

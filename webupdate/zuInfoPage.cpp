#include "webupdate/zuWebUpdate.h"

namespace {

// Pages that redirect to themselves or to each other must not keep a check going for ever.
constexpr int MaxInfoPages = 10;

}  // namespace

void TzuWebUpdate::GetInfo() {
  for (int Page = 1;; ++Page) {
    FProductVersion.clear();
    FUpdateURL.clear();
    FAuthor.clear();
    FEMail.clear();
    FProductName.clear();
    FRunParameters.clear();
    if (Page > MaxInfoPages) {
      FDownloadResult = false;
      return;
    }
    const std::u16string Address = FRedirectionURL.empty() ? FProductInfo->URL() : FRedirectionURL;
    Transfer(Address, FUserName, FPassword, false, false, u"");
    if (!FDownloadResult) return;
    ParseInfo();
    if (FRedirectionURL.empty()) return;
  }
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
  };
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

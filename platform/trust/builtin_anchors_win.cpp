// A certificate described by CryptoAPI: its subject the way the signature test names a
// signer on Windows (CertNameToStr, X.500 form, the last attribute of the encoding first, as
// Windows shows names: "CN=Example Ltd, O=Example Ltd, C=DE"), its SHA-256 from the system's
// hash.

#include <windows.h>
#include <wincrypt.h>

#include <memory>
#include <vector>

#include "platform/sys/text.h"
#include "platform/sys/wide_win.h"
#include "platform/trust/builtin_anchors.h"

namespace trust {

namespace {

struct TCertificateFree {
  void operator()(PCCERT_CONTEXT Certificate) const { CertFreeCertificateContext(Certificate); }
};
using TCertificate = std::unique_ptr<const CERT_CONTEXT, TCertificateFree>;

constexpr DWORD SubjectForm = CERT_X500_NAME_STR | CERT_NAME_STR_REVERSE_FLAG;

}  // namespace

bool DescribeCertificateBlock(std::string_view Block, TCertificateDescription& Description) {
  DWORD Size = 0;
  if (!CryptStringToBinaryA(Block.data(), static_cast<DWORD>(Block.size()), CRYPT_STRING_BASE64HEADER, nullptr, &Size,
                            nullptr, nullptr))
    return false;
  std::vector<BYTE> Der(Size);
  if (!CryptStringToBinaryA(Block.data(), static_cast<DWORD>(Block.size()), CRYPT_STRING_BASE64HEADER, Der.data(),
                            &Size, nullptr, nullptr))
    return false;
  const TCertificate Certificate(CertCreateCertificateContext(X509_ASN_ENCODING, Der.data(), Size));
  if (!Certificate) return false;

  CERT_NAME_BLOB* Subject = &Certificate->pCertInfo->Subject;
  const DWORD Length = CertNameToStrW(X509_ASN_ENCODING, Subject, SubjectForm, nullptr, 0);
  std::wstring Name(Length, L'\0');
  if (Length == 0 || CertNameToStrW(X509_ASN_ENCODING, Subject, SubjectForm, Name.data(), Length) != Length)
    return false;
  Name.resize(Length - 1);  // the terminating zero

  BYTE Digest[32];
  DWORD DigestSize = sizeof Digest;
  if (!CryptHashCertificate2(L"SHA256", 0, nullptr, Der.data(), Size, Digest, &DigestSize)) return false;
  Description.Subject = sys::Utf16ToUtf8(sys::FromWide(Name));
  Description.Sha256 = FingerprintText(std::span(Digest, DigestSize));
  return true;
}

}  // namespace trust

#pragma once
// The information pages and detached signatures that make_fixtures.py makes (pages/), with the
// verdict written by hand that the signature test of every system gives on each pair, and
// what `openssl cms -verify -binary -purpose any` says of it. A signature is checked against
// the page's bytes as they are: the page has line ends of both kinds, a lone carriage return,
// a Latin-1 letter and no final line end, which a check over a canonical text form would
// change.

#include <cstdint>

namespace trusttest {

inline constexpr const char* PagePublisher = "CN = Test Publisher, O = Updater Tests";
inline constexpr const char* PageExpiredPublisher = "CN = Test Expired Publisher, O = Updater Tests";

// The time a valid result reports.
enum class TPageSignedAt {
  None,           // neither a timestamp nor a signing time among the signed attributes
  AsRecorded,     // the signing time `openssl` put there, as pages/signing-times.txt records it
  In2020,         // the signing time set by the fixture script (SIGNED_IN_2020)
  StampedIn2020,  // the time of the RFC 3161 token (STAMPED_IN_2020), before the signing time
};
inline constexpr std::int64_t PageSignedIn2020 = 1590969600;   // 2020-06-01T00:00:00Z
inline constexpr std::int64_t PageStampedIn2020 = 1591014896;  // 2020-06-01T12:34:56Z

enum class TOpenSslCms { Accepts, Refuses };

struct TPageCase {
  const char* Page;
  const char* Signature;
  const char* Reason;  // "valid" for a pair that passes
  const char* Signer;  // empty when refused before a signer was found
  TPageSignedAt SignedAt;
  TOpenSslCms OpenSsl;
};

// OpenSSL checks no usage (-purpose any), takes SHA-1, several signers, content carried in the
// signature (it then checks the page given), bytes after the signature, and whatever a signer
// carries beside its signed parts; it knows no timestamp.
inline constexpr TPageCase PageCases[] = {
    // As a publisher signs by hand: `openssl cms -sign -binary` with and without -nosmimecap,
    // `openssl smime -sign -binary` (PKCS7_sign), SHA-512, no signed attributes at all.
    {"page.html", "cms.sig", "valid", PagePublisher, TPageSignedAt::AsRecorded, TOpenSslCms::Accepts},
    {"page.html", "cms-smimecap.sig", "valid", PagePublisher, TPageSignedAt::AsRecorded, TOpenSslCms::Accepts},
    {"page.html", "smime.sig", "valid", PagePublisher, TPageSignedAt::AsRecorded, TOpenSslCms::Accepts},
    {"page.html", "sha512.sig", "valid", PagePublisher, TPageSignedAt::AsRecorded, TOpenSslCms::Accepts},
    {"page.html", "no-attributes.sig", "valid", PagePublisher, TPageSignedAt::None, TOpenSslCms::Accepts},
    {"page.html", "signed-2020.sig", "valid", PagePublisher, TPageSignedAt::In2020, TOpenSslCms::Accepts},
    // Signed in 2020 by a publisher whose certificate has expired since, and time-stamped then.
    {"page.html", "expired-timestamped.sig", "valid", PageExpiredPublisher, TPageSignedAt::StampedIn2020,
     TOpenSslCms::Refuses},
    {"page.html", "expired.sig", "certificate expired and no valid timestamp", PageExpiredPublisher,
     TPageSignedAt::None, TOpenSslCms::Refuses},
    // The page not as signed: one byte changed, one byte appended, another page's signature.
    {"page-changed.html", "cms.sig", "content digest mismatch", PagePublisher, TPageSignedAt::None,
     TOpenSslCms::Refuses},
    {"page-appended.html", "cms.sig", "content digest mismatch", PagePublisher, TPageSignedAt::None,
     TOpenSslCms::Refuses},
    {"page-changed.html", "no-attributes.sig", "signature invalid", PagePublisher, TPageSignedAt::None,
     TOpenSslCms::Refuses},
    {"page.html", "other-page.sig", "content digest mismatch", PagePublisher, TPageSignedAt::None,
     TOpenSslCms::Refuses},
    {"page.html", "signature-changed.sig", "signature invalid", PagePublisher, TPageSignedAt::None,
     TOpenSslCms::Refuses},
    // Signers we do not take.
    {"page.html", "mailer.sig", "signer lacks code-signing usage", "CN = Test Mail Signer, O = Updater Tests",
     TPageSignedAt::None, TOpenSslCms::Accepts},
    {"page.html", "untrusted.sig", "signer not trusted", "CN = Other Publisher, O = Elsewhere", TPageSignedAt::None,
     TOpenSslCms::Refuses},
    {"page.html", "two-signers.sig", "signature must have exactly one signer", "", TPageSignedAt::None,
     TOpenSslCms::Accepts},
    {"page.html", "sha1.sig", "digest algorithm not accepted", "", TPageSignedAt::None, TOpenSslCms::Accepts},
    // Signatures that are no detached signature of data.
    {"page.html", "attached.sig", "signature carries content", "", TPageSignedAt::None, TOpenSslCms::Accepts},
    {"page.html", "authenticode-content.sig", "signed content is not data", "", TPageSignedAt::None,
     TOpenSslCms::Accepts},
    {"page.html", "not-signed-data.sig", "signature is not signed data", "", TPageSignedAt::None,
     TOpenSslCms::Refuses},
    // Bytes no digest covers, beside a good signature: script in an unsigned attribute, a
    // signing time there (it vouches for nothing), a certificate of no chain.
    {"page.html", "script-attribute.sig", "unsigned attribute not allowed", PagePublisher, TPageSignedAt::None,
     TOpenSslCms::Accepts},
    {"page.html", "signing-time-unsigned.sig", "unsigned attribute not allowed", PagePublisher,
     TPageSignedAt::None, TOpenSslCms::Accepts},
    {"page.html", "extra-certificate.sig", "certificate outside the signer's chain", PagePublisher,
     TPageSignedAt::None, TOpenSslCms::Accepts},
    // No signature: bytes after it, one byte short, an error page served in its place, a
    // megabyte, nothing.
    {"page.html", "trailing-bytes.sig", "signature unreadable", "", TPageSignedAt::None, TOpenSslCms::Accepts},
    {"page.html", "truncated.sig", "signature unreadable", "", TPageSignedAt::None, TOpenSslCms::Refuses},
    {"page.html", "garbage.sig", "signature unreadable", "", TPageSignedAt::None, TOpenSslCms::Refuses},
    {"page.html", "too-large.sig", "signature too large", "", TPageSignedAt::None, TOpenSslCms::Refuses},
    {"page.html", "empty.sig", "no signature", "", TPageSignedAt::None, TOpenSslCms::Refuses},
};

}  // namespace trusttest

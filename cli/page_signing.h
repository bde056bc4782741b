#pragma once
// webupdate sign-page: the detached signature of an information page, as the programs check
// it when the build asks for signed pages.

#include <string>

// Signs the page at PagePath with the private key at KeyPath (PEM; an encrypted key asks for
// its pass phrase on the terminal) for the certificate at CertificatePath (PEM), which must
// be good now and carry the code-signing usage, and writes PagePath + ".sig": a CMS
// SignedData in DER without the page in it, over the page's bytes exactly as they are, with
// SHA-256, a signing time among the signed attributes, the signer's certificate and the
// certificates of ChainPath (PEM; may be empty), which should lead from it to a certificate
// the programs trust. The signature is written under a temporary name and then renamed, so
// that a half-written signature never stands beside a page. False with Reason filled when
// the page is not signed; a signature that was there then stays.
bool SignPage(const std::string& PagePath, const std::string& KeyPath, const std::string& CertificatePath,
              const std::string& ChainPath, std::string& Reason);

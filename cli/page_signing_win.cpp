// webupdate sign-page on Windows: not built here; the command that does the same with OpenSSL.

#include "cli/page_signing.h"

namespace {

// Windows forbids the quotation mark in paths, so quoting every path is enough for cmd.exe.
std::string Quoted(const std::string& Path) { return "\"" + Path + "\""; }

}  // namespace

bool SignPage(const std::string& PagePath, const std::string& KeyPath, const std::string& CertificatePath,
              const std::string& ChainPath, std::string& Reason) {
  std::string Command = "openssl cms -sign -binary -outform DER -nosmimecap -md sha256 -in " + Quoted(PagePath) +
                        " -out " + Quoted(PagePath + ".sig") + " -signer " + Quoted(CertificatePath) + " -inkey " +
                        Quoted(KeyPath);
  if (!ChainPath.empty()) Command += " -certfile " + Quoted(ChainPath);
  Reason = "sign-page is in the Linux build of webupdate; on Windows this OpenSSL command makes the same signature: " +
           Command;
  return false;
}

/*
 * Writes the build's locks out for --version; each line ends in a newline, so AboutText can append
 * the anchors' text straight after.
 */
#include "app/update_locks.h"

#include "platform/sys/text.h"
#include "webupdate/zuLockRules.h"

std::string UpdateLocksText(const TUpdateLocks& Locks) {
  std::string Text;
  if (Locks.PageSigned) Text += "Pages: read only with a valid signature (PAGE.sig) and the installer's SHA-256\n";
  if (Locks.SignedAfter) Text += "Signed after: " + UtcTimeText(*Locks.SignedAfter) + "\n";
  if (!Locks.MinimumVersion.empty()) Text += "Minimum version: " + sys::Utf16ToUtf8(Locks.MinimumVersion) + "\n";
  return Text;
}

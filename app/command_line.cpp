/*
 * Answers a command line that carries arguments with a text and an exit status. AnswerCommandLine
 * picks the text: HelpText is constant, while AboutText is put together at each call from the
 * version, the information address, the built-in locks and the trust anchors. Both go out through
 * ui::ShowProgramText, whose kind tells an answer from a refusal. The status goes back to main,
 * which returns it as it is.
 */
#include "app/command_line.h"

#include <string_view>

#include "app/update.h"
#include "app/update_locks.h"
#include "platform/sys/text.h"
#include "platform/trust/builtin_anchors.h"
#include "platform/ui/program_text.h"

namespace {

constexpr std::u16string_view ProgramName = u"updater";

// The version macro and the lock and anchor texts are narrow strings, while ShowProgramText gets
// UTF-16.
std::u16string Utf16(std::string_view Text) { return sys::Utf8ToUtf16(Text); }

}  // namespace

std::u16string HelpText() {
  return u"Usage: updater [--help | --version]\n"
         u"\n"
         u"Fetches the current installer of the product from its web site, verifies the\n"
         u"installer's signature and starts it. While it works it shows one small window;\n"
         u"it ends by itself once the installer has started, and otherwise after a message\n"
         u"that says why no installer was started. It takes no other arguments.\n"
         u"\n"
         u"  --help     show this text and end\n"
         u"  --version  show the version, the site's address and the certificates trusted\n"
         u"\n"
         u"Exit status:\n"
         u"  0  the installer was started (or --help, --version answered)\n"
         u"  1  no window could be shown\n"
         u"  2  an argument it does not take\n"
         u"  3  the site or the installer could not be fetched\n"
         u"  4  the site offers no newer version\n"
         u"  5  the installer could not be stored\n"
         u"  6  the installer failed the signature check or could not be started\n"
         u"  7  the window was closed before the check had ended\n";
}

std::u16string AboutText() {
  // The std::u16string starts the chain because a string_view cannot be added to a literal.
  return std::u16string(ProgramName) + u" " + Utf16(UPDATER_VERSION) + u"\n" + u"Site: " + InformationAddress() +
         u"\n" + Utf16(UpdateLocksText(BuiltinUpdateLocks) + trust::BuiltinAnchorsText());
}

int AnswerCommandLine(std::span<char* const> Arguments) {
  // Arguments[0] is read only when there is exactly one, so an empty span is never indexed.
  const std::string_view Only = Arguments.size() == 1 ? Arguments[0] : "";
  if (Only == "--help") {
    ui::ShowProgramText(ProgramName, HelpText(), ui::TProgramTextKind::Answer);
    return ecAnswered;
  }
  if (Only == "--version") {
    ui::ShowProgramText(ProgramName, AboutText(), ui::TProgramTextKind::Answer);
    return ecAnswered;
  }
  ui::ShowProgramText(ProgramName, u"updater: no such argument; it takes --help or --version alone.\n\n" + HelpText(),
                      ui::TProgramTextKind::Refusal);
  // Gives 2, which a calling script can tell from the 0 of an answered option.
  return ecArgumentRefused;
}

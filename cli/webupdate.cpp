// webupdate: runs the update engine without a window, for site publishers and scripts.

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/site_address.h"
#include "app/update_locks.h"
#include "cli/advice.h"
#include "cli/event_log.h"
#include "cli/page_maker.h"
#include "cli/page_signing.h"
#include "platform/sys/files.h"
#include "platform/sys/text.h"
#include "platform/trust/builtin_anchors.h"
#include "platform/trust/trust.h"
#include "platform/ui/application.h"
#include "webupdate/zuLockRules.h"
#include "webupdate/zuWebUpdate.h"

namespace {

// Parses one subcommand, applies its options and turns the outcome into an exit status that
// scripts can act on. verify, make-page and sign-page finish without an engine. check and page
// share one path through main: a desktop or headless application is created, the engine gets its
// address, connection and locks, the loggers are attached, and then the engine runs. Option values
// travel through locals of main that CLI11 fills during parsing, so nothing may read them earlier.
// Standard output carries the JSON lines of verify, check and page, while error messages go to
// standard error.
constexpr int ExitTrue = 0;
constexpr int ExitFalse = 1;
// Covers more than a malformed command line: a trust store that cannot be loaded, a lock option
// that cannot be used, a missing display and page fields that InfoPageText rejects also end with
// 2.
constexpr int ExitUsage = 2;
constexpr int ExitNoNewerVersion = 3;
constexpr int ExitNotStarted = 4;

// The help text is also the contract for scripts: the statuses listed here have to match the
// returns in main and Verify, so a change to either side needs the same change in the other.
const char* const Description =
    "webupdate runs the update engine of our programs without a window. Use it to check what "
    "your update site offers before you publish it, and to check an installer's signature "
    "before you upload it. With check --show-info it shows the engine's information dialog "
    "as a program would.\n\n"
    "The site's information page is an HTML page with META tags, one per line, for example:\n"
    "  <META NAME=\"zuProduct\" CONTENT=\"My Product\">\n"
    "  <META NAME=\"zuVersion\" CONTENT=\"2.1\">\n"
    "  <META NAME=\"zuDownload\" CONTENT=\"/download/setup.exe\">\n"
    "  <META NAME=\"zuClientSideName\" CONTENT=\"setup.exe\">\n"
    "  <META NAME=\"zuRunParameters\" CONTENT=\"/S\">\n"
    "and optionally zuAuthor, zuEmail, zuRedirection (the address of a further page to read "
    "instead) and zuSHA256 (the installer's SHA-256: a download with another digest is refused). "
    "make-page writes such a page for an installer, sign-page its signature for a stub that reads "
    "only signed pages; check and page then take the stub's locks as options (--page-trust-store, "
    "--signed-after, --minimum-version) and print a line {\"refused\": reason} when a page or the "
    "offered version is refused for one.\n\n"
    "Output: one JSON object per line on standard output, the engine's events in the order "
    "they happen, then a result line. Each HTTP request adds a line {\"fetch\": address after "
    "redirections, \"status\", \"statusLine\", \"length\" (the raw Content-Length), \"received\"} "
    "when it ends, with \"failure\" and \"detail\" when it failed (name not resolved, cannot "
    "connect, connection reset, redirection refused, body shorter than announced, too slow ...). "
    "A line {\"warning\": ...} points out what the engine takes as written but is rarely meant: "
    "a status other than 2xx, a port or another scheme than http:// in an address, a target "
    "folder without its final /.\n\n"
    "Exit status:\n"
    "  0  check: the update file was downloaded and (without --no-run) its signature is valid\n"
    "     and it was started (with --no-start: it would be started); page: every page was\n"
    "     read with a 2xx status and names a product and a version; verify: the signature is valid\n"
    "  1  failure: the page or the file could not be fetched, the file could not be stored\n"
    "     (OnCannotStore), the page names no product or version or was refused by a lock, the\n"
    "     update was declined or an existing file kept; page: a page failed, was not 2xx, was\n"
    "     refused by a lock, or lacks the product or version; verify: not valid\n"
    "  2  usage error\n"
    "  3  check: the offered version is not newer than --local-version (or older than\n"
    "     --minimum-version)\n"
    "  4  check: the file was downloaded but refused (by the page's digest, the signature test\n"
    "     or --signed-after) or could not be started; a line with the verdict follows the\n"
    "     OnCannotExecute event\n"
    "     (with --no-start, the verdict line follows the download)";

struct TConnectionOptions {
  // Wider than a port number, so the parser accepts a value above 65535 instead of reporting a
  // usage error. By the rule in the option's help, 65616 (65536 + 80) then means port 80.
  std::uint32_t Port = 80;
  std::string User;
};

// Options is bound by reference and written during App.parse, so it has to outlive the parse.
// check and page bind the same object, which works because a run has exactly one subcommand.
void AddConnectionOptions(CLI::App& Command, TConnectionOptions& Options) {
  Command.add_option("--port", Options.Port, "HTTP port of every request (only its low 16 bits count)")
      ->capture_default_str();
  Command.add_option("--user", Options.User,
                     "user name for servers that ask for one; the password is read from the "
                     "environment variable WEBUPDATE_PASSWORD, never from the command line");
}

void ApplyConnectionOptions(TzuWebUpdate& Engine, const TConnectionOptions& Options) {
  Engine.HTTPPort() = Options.Port;
  Engine.UserName() = sys::Utf8ToUtf16(Options.User);
  // getenv returns null for an unset variable, and a string cannot be built from null. An unset
  // variable therefore becomes an empty password, the same as one set to nothing.
  const char* Password = std::getenv("WEBUPDATE_PASSWORD");
  Engine.Password() = Password != nullptr ? sys::Utf8ToUtf16(Password) : u"";
}

// The locks of the stub, asked for one by one.
struct TLockOptions {
  std::string PageTrustStore;
  std::string SignedAfter;
  std::string MinimumVersion;
};

// WithVersionFloor is true for check and false for page, which compares no versions. For page,
// MinimumVersion then stays empty, and ApplyLockOptions can treat both subcommands alike.
void AddLockOptions(CLI::App& Command, TLockOptions& Options, bool WithVersionFloor) {
  Command.add_option("--page-trust-store", Options.PageTrustStore,
                     "read only pages that come with a valid signature (the page's address with .sig "
                     "appended) by a signer under this PEM file's certificates, the last of them naming the "
                     "installer's SHA-256 (zuSHA256), as a stub built with UpdatePageSigned does")
      ->check(CLI::ExistingFile);
  Command.add_option("--signed-after", Options.SignedAfter,
                     "UTC time (YYYY-MM-DD or YYYY-MM-DDThh:mm:ssZ): start only an installer whose signature "
                     "carries a trusted signing time at or after it, and with --page-trust-store read only pages "
                     "signed at or after it (UpdateSignedAfter)");
  if (WithVersionFloor)
    Command.add_option("--minimum-version", Options.MinimumVersion,
                       "refuse an offered version older than this one, as not newer (UpdateMinimumVersion)");
}

// False (and a message) when an option cannot be used.
bool ApplyLockOptions(TzuWebUpdate& Engine, const TLockOptions& Options) {
  // An empty text means the option was not given, and the engine's own value is left alone.
  // Without this test, a run without --signed-after would hand an empty text to ParseUtcTime.
  if (!Options.SignedAfter.empty()) {
    Engine.SignedAfter() = ParseUtcTime(Options.SignedAfter);
    // The parsed time is stored first and tested afterwards. On a failed parse the engine is left
    // without a time, so the caller has to stop on false rather than go on without the lock that
    // was asked for.
    if (!Engine.SignedAfter()) {
      std::cerr << "webupdate: --signed-after: not a UTC date or time (YYYY-MM-DD or YYYY-MM-DDThh:mm:ssZ): "
                << Options.SignedAfter << '\n';
      return false;
    }
  }
  // Assigned even when the option is missing, in which case the engine receives an empty text.
  Engine.MinimumVersion() = sys::Utf8ToUtf16(Options.MinimumVersion);
  if (Options.PageTrustStore.empty()) return true;
  std::string Reason;
  if (!trust::UsePageTrustStoreFile(Options.PageTrustStore, Reason)) {
    std::cerr << "webupdate: cannot use page trust store " << Options.PageTrustStore << ": " << Reason << '\n';
    return false;
  }
  // Set only after the store has loaded, so signed pages are not demanded without certificates to
  // test them against. When no page trust store is given, the function returns earlier and this
  // setting stays as the engine had it.
  Engine.PageSigned() = true;
  return true;
}

// Writes the information page for Installer to Output; the exit status.
int MakePage(const TPageFields& Fields, const std::string& Installer, const std::string& Output) {
  // The parser has already checked that the installer exists, but it may still be unreadable. A
  // failed open and a failed digest both leave Digest empty and share the one message below.
  const sys::TFileHandle File = sys::OpenForReading(sys::Utf8ToUtf16(Installer));
  const std::optional<trust::TSha256> Digest = File ? trust::FileSha256(File) : std::nullopt;
  if (!Digest) {
    std::cerr << "webupdate: make-page: cannot read " << Installer << '\n';
    return ExitFalse;
  }
  std::string Reason;
  const std::string Page = InfoPageText(Fields, Sha256Text(*Digest), Reason);
  // An empty page is how InfoPageText reports fields it cannot use, with the cause in Reason. This
  // is tested before the output is opened, so an existing page file is left untouched when the
  // fields are refused.
  if (Page.empty()) {
    std::cerr << "webupdate: make-page: " << Reason << '\n';
    return ExitUsage;
  }
  try {
    sys::TOutputFile Written(sys::Utf8ToUtf16(Output), sys::TOutputFile::ReplaceExisting);
    Written.Write(Page.data(), Page.size());
    // Closed explicitly inside the try block, so that a TFileError raised while closing is
    // reported with status 1 instead of the run ending as a success.
    Written.Close();
  } catch (const sys::TFileError& Error) {
    std::cerr << "webupdate: make-page: cannot write " << Output << ": " << Error.what() << '\n';
    return ExitFalse;
  }
  return ExitTrue;
}

// Loads the trust anchors of --trust-store; false (and a message) when that fails.
bool ApplyTrustStore(const std::string& Path) {
  std::string Reason;
  // An empty path means that no --trust-store was given and counts as success, leaving the current
  // anchors in place. The short-circuit keeps UseTrustStoreFile from being called with an empty
  // path.
  if (Path.empty() || trust::UseTrustStoreFile(Path, Reason)) return true;
  std::cerr << "webupdate: cannot use trust store " << Path << ": " << Reason << '\n';
  return false;
}

// The subcommand word of Arguments when it names none of Commands: what CLI11 would only
// call a missing subcommand.
std::string UnknownSubcommand(int argc, char** argv, std::initializer_list<const CLI::App*> Commands) {
  // Only the first argument is examined. If it starts with a dash it is an option such as --help,
  // and the parser deals with it. For "webupdate chek URL" the function returns "chek"; for a
  // known subcommand or no argument it returns an empty text.
  if (argc < 2 || argv[1][0] == '-') return "";
  for (const CLI::App* Command : Commands)
    if (Command->check_name(argv[1])) return "";
  return argv[1];
}

// The program's version and the defaults built into it: the site the stub of the same build
// reads, its locks and the certificates whose signatures it accepts.
std::string VersionAnswer() {
  // The stub's locks are its own: webupdate applies each only when asked for by its option.
  std::string Locks = UpdateLocksText(BuiltinUpdateLocks);
  // The heading is added only when there are locks to list, so a build without locks does not
  // print a heading with nothing under it.
  if (!Locks.empty())
    Locks = "The stub's locks (check and page apply them only as --page-trust-store, --signed-after, "
            "--minimum-version):\n" + Locks;
  std::string Text = "webupdate " UPDATER_VERSION "\nSite: " + sys::Utf16ToUtf8(InformationAddress()) + "\n" +
                     Locks + trust::BuiltinAnchorsText();
  // This removes the last character whatever it is, so the text put together above has to end with
  // a line break. If BuiltinAnchorsText stopped ending with one, the answer would lose a real
  // character.
  Text.pop_back();  // CLI11 ends the answer with a line break of its own
  return Text;
}

int Verify(const std::string& File) {
  const sys::TFileHandle Handle = sys::OpenForReading(sys::Utf8ToUtf16(File));
  // A file that cannot be opened becomes an invalid result instead of a separate error. Scripts
  // still get a signature line with the reason, and the status is 1.
  const trust::TTrustResult Result =
      Handle ? trust::VerifyFileSignature(Handle) : trust::TTrustResult{false, "cannot open file", "", 0, std::nullopt};
  WriteSignatureLine(std::cout, File, Result);
  return Result.Valid ? ExitTrue : ExitFalse;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App App(Description, "webupdate");
  // Exactly one subcommand per run. Several of them bind the same variables, such as URL,
  // TrustStore, Connection and Locks, and main later takes a run that is not page to be check.
  App.require_subcommand(1);
  App.get_formatter()->column_width(34);
  // VersionAnswer is passed as a function, so its text is put together only when the flag is used.
  App.set_version_flag("--version", VersionAnswer,
                       "print the program's version, the site and the certificates built in, and end");

  TConnectionOptions Connection;
  TLockOptions Locks;
  TPageFields PageFields;
  std::string Installer, PageOutput;
  // Defaults have to be in place before the options are declared, because capture_default_str
  // copies the value of that moment into the help text.
  std::string URL, LocalVersion = "1.0", TargetFolder, TrustStore, VerifyFile;
  std::string VersionFormat = "standard";
  bool Overwrite = false, NoRun = false, NoStart = false, NoTerminate = false;
  TEventLogChoices Choices;

  CLI::App* Check = App.add_subcommand(
      "check", "Run one whole update check against an information page: read it, compare versions, download "
               "the update file, verify its signature and start it.");
  // The address is not validated here. CommandAddressWarnings comments on it later, and the run
  // goes on regardless.
  Check->add_option("URL", URL, "address of the information page (http://host/path)")->required();
  Check->add_option("--local-version", LocalVersion, "the version installed locally")->capture_default_str();
  Check
      ->add_option("--version-format", VersionFormat,
                   "how versions compare: standard (dot-separated integers), string (text order) or number "
                   "(one decimal number)")
      ->check(CLI::IsMember({"standard", "string", "number"}))
      ->capture_default_str();
  Check->add_option("--target-folder", TargetFolder,
                    "folder for the update file, written with a trailing /; when it is not an existing folder, "
                    "the user's private temporary folder is used");
  AddConnectionOptions(*Check, Connection);
  Check->add_flag("--overwrite", Overwrite, "replace an existing file of the same name");
  // The option is kept in a variable so that --no-start can exclude it. Giving both is a usage
  // error, since one skips the signature test and the other exists to run it.
  CLI::Option* NoRunFlag = Check->add_flag("--no-run", NoRun, "download only: do not verify and start the file");
  Check
      ->add_flag("--no-start", NoStart,
                 "download and run the signature test, but start nothing: exit 0 when the file would be "
                 "started, 4 when it is refused (a release check)")
      ->excludes(NoRunFlag);
  Check->add_flag("--no-terminate", NoTerminate, "do not ask the host to end after starting the file");
  Check->add_flag("--decline", Choices.Decline, "answer 'no' when an update is available");
  Check->add_flag("--keep-existing", Choices.KeepExisting, "never overwrite an existing file");
  Check->add_flag("--progress", Choices.Progress, "also print a line for every chunk received");
  Check->add_flag("--show-info", Choices.ShowInfo,
                  "before downloading, show the information page in the engine's dialog and go on only when "
                  "OK is chosen (needs a display); without it the dialog is declined");
  Check->add_option("--trust-store", TrustStore, "PEM file of the certificates to trust instead of the built-in ones")
      ->check(CLI::ExistingFile);
  AddLockOptions(*Check, Locks, true);

  CLI::App* Page = App.add_subcommand(
      "page", "Read an information page (following its redirections) and print what the engine found in it.");
  Page->add_option("URL", URL, "address of the information page")->required();
  AddConnectionOptions(*Page, Connection);
  AddLockOptions(*Page, Locks, false);

  CLI::App* MakePageCommand = App.add_subcommand(
      "make-page", "Write the information page for an installer: its fields as META tags, and the installer's "
                   "SHA-256 (zuSHA256), which ties the page to this one file.");
  MakePageCommand->add_option("INSTALLER", Installer, "the installer the page offers")->required()->check(CLI::ExistingFile);
  MakePageCommand->add_option("-o,--output", PageOutput, "the page file to write (replaced if it exists)")->required();
  MakePageCommand->add_option("--product", PageFields.Product, "product name (zuProduct)")->required();
  // Inside make-page, --version takes the offered version as its value. The flag that prints the
  // program's own version belongs to the main command and goes before the subcommand.
  MakePageCommand->add_option("--version", PageFields.Version, "offered version (zuVersion)")->required();
  MakePageCommand->add_option("--download", PageFields.Download,
                              "the installer's address, full or a path on the site (zuDownload)")->required();
  MakePageCommand->add_option("--client-file", PageFields.ClientFile,
                              "the name the stub stores the installer under (zuClientSideName)")->required();
  MakePageCommand->add_option("--run-parameters", PageFields.RunParameters,
                              "parameters the installer is started with (zuRunParameters)");
  MakePageCommand->add_option("--author", PageFields.Author, "author (zuAuthor)");
  MakePageCommand->add_option("--email", PageFields.EMail, "contact address (zuEmail)");

  CLI::App* VerifyCommand = App.add_subcommand(
      "verify", "Check that an installer carries a valid signature from a trusted signer, as the engine "
                "does before it starts a downloaded file. Windows installers carry an Authenticode signature; "
                "any other file a PKCS#7 signature appended to it in the Linux kernel's module-signature "
                "layout.");
  // Unlike the file arguments of make-page and sign-page, this one has no existence check, so a
  // missing file is answered by Verify with a signature line and status 1 rather than as a usage
  // error.
  VerifyCommand->add_option("FILE", VerifyFile, "the file to check")->required();
  VerifyCommand
      ->add_option("--trust-store", TrustStore, "PEM file of the certificates to trust instead of the built-in ones")
      ->check(CLI::ExistingFile);

  std::string PageToSign, SignKey, SignCertificate, SignChain;
  CLI::App* SignPageCommand = App.add_subcommand(
      "sign-page", "Sign an information page: writes PAGE.sig, the detached signature (CMS, DER) over the page's "
                   "exact bytes that a stub built with UpdatePageSigned asks for. Publish both unchanged.");
  SignPageCommand->add_option("PAGE", PageToSign, "the page file")->required()->check(CLI::ExistingFile);
  SignPageCommand->add_option("--key", SignKey, "the signer's private key (PEM)")->required()->check(CLI::ExistingFile);
  SignPageCommand->add_option("--cert", SignCertificate, "the signer's certificate (PEM), with the code-signing usage")
      ->required()
      ->check(CLI::ExistingFile);
  // Optional: without it, SignPage receives an empty chain path.
  SignPageCommand->add_option("--chain", SignChain, "certificates between the signer and the anchor (PEM)")
      ->check(CLI::ExistingFile);

  // Runs before the parse so that a mistyped word is named in the message. Each new subcommand has
  // to be added to this list, or it is rejected here as unknown before CLI11 sees it.
  if (const std::string Word =
          UnknownSubcommand(argc, argv, {Check, Page, VerifyCommand, MakePageCommand, SignPageCommand});
      !Word.empty()) {
    std::cerr << "webupdate: unknown subcommand: " << Word << " (see webupdate --help)\n";
    return ExitUsage;
  }
  try {
    App.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::cout << App.help();
    return ExitTrue;
  } catch (const CLI::ParseError& Error) {
    // CLI11 also uses exceptions for successful ends such as --version; these have exit code 0,
    // and App.exit prints their answer. Real errors carry CLI11's own codes, which are replaced by
    // 2, the documented status.
    if (Error.get_exit_code() == 0) return App.exit(Error);
    std::string Message = Error.what();
    // Line breaks become spaces so that each error stays on one line of standard error.
    std::replace(Message.begin(), Message.end(), '\n', ' ');
    std::cerr << "webupdate: " << Message << " (see webupdate --help)\n";
    return ExitUsage;
  }

  // Has to come before Verify and the engine, which check signatures against these anchors.
  // Subcommands without the option leave TrustStore empty, and the call then changes nothing.
  if (!ApplyTrustStore(TrustStore)) return ExitUsage;
  if (VerifyCommand->parsed()) return Verify(VerifyFile);
  if (MakePageCommand->parsed()) return MakePage(PageFields, Installer, PageOutput);
  if (SignPageCommand->parsed()) {
    std::string Reason;
    if (SignPage(PageToSign, SignKey, SignCertificate, SignChain, Reason)) return ExitTrue;
    std::cerr << "webupdate: sign-page: " << Reason << '\n';
    return ExitFalse;
  }

  // Only the information dialog needs the desktop; everything else runs without a display.
  const bool Desktop = Check->parsed() && Choices.ShowInfo;
  // Declared before Engine and therefore destroyed after it. It is also still needed at the end,
  // when the result line reports whether the application was terminated.
  std::unique_ptr<ui::TApplication> Application;
  try {
    Application = std::make_unique<ui::TApplication>(Desktop ? ui::TBackendKind::Native : ui::TBackendKind::Headless);
  } catch (const std::runtime_error& Error) {
    std::cerr << "webupdate: --show-info needs a display: " << Error.what() << '\n';
    return ExitUsage;
  }
  TzuWebUpdate Engine(nullptr);
  Engine.ProductInfo().SetURL(sys::Utf8ToUtf16(URL));
  ApplyConnectionOptions(Engine, Connection);
  // Done before the first JSON line is written, so a lock option that cannot be used ends the run
  // with a message on standard error and nothing on standard output.
  if (!ApplyLockOptions(Engine, Locks)) return ExitUsage;

  for (const std::string& Warning : CommandAddressWarnings(URL, Connection.Port)) WriteWarningLine(std::cout, Warning);
  bool AnyFetchUnsuccessful = false;
  // Attached before either branch starts the engine, so that the first request is logged too. The
  // page branch reads AnyFetchUnsuccessful once its reading is over.
  AttachFetchLog(std::cout, AnyFetchUnsuccessful);

  bool Result = false;
  // Only the check branch hands this to the event log. For page it keeps its initial state, and
  // the exit status then depends on Result.
  TCheckOutcome Outcome;
  if (Page->parsed()) {
    // The engine reads an error page as a page without tags; a publisher's check must not pass it.
    Result = Engine.ReadInfoPage() && !AnyFetchUnsuccessful && !Engine.ProductName().empty() &&
             !Engine.ProductVersion().empty();
  } else {
    for (const std::string& Warning : TargetFolderWarnings(TargetFolder)) WriteWarningLine(std::cout, Warning);
    Engine.ProductInfo().Version() = sys::Utf8ToUtf16(LocalVersion);
    // The parser has limited the text to three words, so whatever is neither "string" nor "number"
    // here is "standard".
    Engine.ProductInfo().VersionFormat() =
        VersionFormat == "string" ? vfString : VersionFormat == "number" ? vfNumber : vfStandard;
    Engine.TargetFolder() = sys::Utf8ToUtf16(TargetFolder);
    if (Overwrite) Engine.Options().Include(uoOverwrite);
    // With --no-start the engine must not run the file either, so running is switched off for both
    // flags. The signature test that --no-start promises is then made below, after the engine has
    // returned.
    if (NoRun || NoStart) Engine.Options().Exclude(uoRunUpdate);
    if (NoTerminate) Engine.Options().Exclude(uoTerminate);
    // Has to be attached before CheckForAnUpdate: Choices supplies the answers to the engine's
    // questions, and Outcome collects what the code below and the exit status depend on.
    AttachEventLog(Engine, std::cout, Choices, Outcome);
    Result = Engine.CheckForAnUpdate();
    // A verdict is asked for only if the check succeeded and a file name was recorded. After a
    // declined or failed update there is no downloaded file to judge.
    if (NoStart && Result && !Outcome.FileName.empty()) {
      const trust::TTrustResult Verdict = StartVerdict(Engine, Outcome.FileName);
      WriteSignatureLine(std::cout, sys::Utf16ToUtf8(Outcome.FileName), Verdict);
      // Records a refused file in the same field as a failed start, so both end with status 4.
      // Result stays true, because the download itself succeeded.
      Outcome.CannotExecute = !Verdict.Valid;
    }
  }
  // The file's refusal has its verdict line; a page's or a version's is told here.
  if (!Engine.Refusal().empty() && !Outcome.CannotExecute) WriteRefusalLine(std::cout, Engine.Refusal());
  WriteResultLine(Engine, std::cout, Result, Application->Terminated());
  // The order of these tests decides the status. With --no-start and an invalid signature, Result
  // is true and CannotExecute is true; testing Result first would return 0 instead of 4. In the
  // same way, an offer that is not newer gets 3 before the general failure status 1 is considered.
  if (Outcome.CannotExecute) return ExitNotStarted;
  if (Outcome.NoUpdateFound) return ExitNoNewerVersion;
  return Result ? ExitTrue : ExitFalse;
}

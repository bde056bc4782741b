/*
 * Runs the webupdate command line against an HTTP server that lives as long as one test, then
 * checks the exit status, the JSON lines printed and the files left behind. A test sets pages and
 * files on the fixture's server, passes a shell-style argument string to RunWebUpdate, and picks
 * events, warnings, fetches, verdicts and the result out of the returned lines. Their order
 * matters: the result is read as the last line and a signature verdict as the one before it. Runs
 * within one test share server and folder, so a file downloaded by one run is there for the next.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/cli/webupdate_run.h"
#include "tests/support/http_server.h"
#include "tests/support/temp_folder.h"
#include "tests/trust/fixture_set.h"

namespace {

using clitest::RunWebUpdate;
using clitest::TRun;

// Keeps the order of printing and passes over lines of other kinds, such as fetches, warnings and
// the result. The list is empty when no event was printed, so a caller that takes back() relies on
// at least one.
std::vector<std::string> EventNames(const TRun& Run) {
  std::vector<std::string> Names;
  // The contains test has to come first: operator[] on a const json object has undefined behaviour
  // when the key is absent.
  for (const auto& Line : Run.Lines)
    if (Line.contains("event")) Names.push_back(Line["event"]);
  return Names;
}

// Gathers every warning and not just the first, so that a test can also fail on one too many.
std::vector<std::string> Warnings(const TRun& Run) {
  std::vector<std::string> Texts;
  for (const auto& Line : Run.Lines)
    if (Line.contains("warning")) Texts.push_back(Line["warning"]);
  return Texts;
}

// An information page offering version 2.0 of Tool, to be downloaded from Download.
testsupport::THttpResponse OfferPage(const std::string& Download) {
  // Download goes into the attribute unescaped, so it must hold no double quote. The client side
  // name is fixed, which is why each download in these tests lands in setup.bin: /signed.sh, for
  // instance, is saved under that name too.
  return testsupport::Page("<META NAME=\"zuProduct\" CONTENT=\"Tool\">\n<META NAME=\"zuVersion\" CONTENT=\"2.0\">\n"
                           "<META NAME=\"zuDownload\" CONTENT=\"" + Download + "\">\n"
                           "<META NAME=\"zuClientSideName\" CONTENT=\"setup.bin\">\n");
}

// GoogleTest builds a new fixture object for each test, so pages set and files written in one test
// do not reach another.
class CommandLine : public ::testing::Test {
 public:
  // The default site offers an unsigned 9-byte file. A test that needs something else at one of
  // these paths calls Set on it again.
  CommandLine() {
    Server.Set("/download/version.html", OfferPage("/setup.bin"));
    Server.Set("/setup.bin", testsupport::Page("installer"));
  }
  // The port travels as an option because the addresses in the tests carry none. The slash is
  // needed because the file name is appended to the folder exactly as written, and the single
  // quotes keep the shell from splitting the path.
  std::string Common() const {
    return "--port " + std::to_string(Server.Port()) + " --target-folder '" + Folder.Path().string() + "/'";
  }
  testsupport::THttpServer Server;
  testsupport::TTempFolder Folder;
};

// With --no-run the sequence stops at OnAfterDownload, so the missing signature of the served file
// does not matter here.
TEST_F(CommandLine, CheckPrintsEveryEventThenTheResult) {
  const TRun Run = RunWebUpdate("check --no-run " + Common() + " 127.0.0.1/download/version.html");
  EXPECT_EQ(Run.Status, 0) << Run.Errors;
  EXPECT_EQ(EventNames(Run), (std::vector<std::string>{"OnBeforeGetInfo", "OnAfterGetInfo", "OnUpdateAvailable",
                                                       "OnBeforeShowInfo", "OnGetClientFileName", "OnBeforeDownload",
                                                       "OnAfterDownload"}));
  EXPECT_TRUE(Warnings(Run).empty());
  const auto& Result = Run.Lines.back();
  EXPECT_EQ(Result["result"], true);
  EXPECT_EQ(Result["ProductName"], "Tool");
  EXPECT_EQ(Result["TerminateRequested"], false);
  // value() with a default lets the search step over lines that have no event key, where a plain
  // lookup on a const object would not be allowed.
  const auto Offer = std::find_if(Run.Lines.begin(), Run.Lines.end(),
                                  [](const nlohmann::json& Line) { return Line.value("event", "") == "OnUpdateAvailable"; });
  ASSERT_NE(Offer, Run.Lines.end());
  // 1.0 is the local version reported when no --local-version is given, so the 2.0 on the page
  // counts as an update.
  EXPECT_EQ((*Offer)["NewVersion"], "2.0");
  EXPECT_EQ((*Offer)["ActualVersion"], "1.0");
  EXPECT_EQ(testsupport::ReadFileBytes(Folder.File("setup.bin")), "installer");
}

TEST_F(CommandLine, ChoicesChangeTheOutcome) {
  // The order of the cases matters: the third one leaves setup.bin behind, and --keep-existing in
  // the fourth fails because of it. The third also shows the effect of the format: as strings
  // "2.0" sorts after "10", since '2' is greater than '1', so an update is offered, while as
  // numbers 10 would be the newer version.
  const struct {
    std::string Options;
    int Status;
    std::string LastEvent;
  } Cases[] = {
      {"--decline", 1, "OnUpdateAvailable"},
      {"--local-version 2.0", 3, "OnNoUpdateFound"},
      {"--local-version 10 --version-format string", 0, "OnAfterDownload"},
      {"--keep-existing", 1, "OnDownloadError"},  // the file of the case before exists now
  };
  for (const auto& Case : Cases) {
    const TRun Run = RunWebUpdate("check --no-run " + Case.Options + " " + Common() + " 127.0.0.1/download/version.html");
    EXPECT_EQ(Run.Status, Case.Status) << Case.Options;
    const auto Names = EventNames(Run);
    // Stops the test before back() is called on an empty vector, which is undefined.
    ASSERT_FALSE(Names.empty()) << Case.Options;
    EXPECT_EQ(Names.back(), Case.LastEvent) << Case.Options;
  }
}

TEST_F(CommandLine, ExitStatusTellsARefusedInstallerAndNothingNewFromAFailure) {
  Server.Set("/cut-short.html", OfferPage("/cut.bin"));
  testsupport::THttpResponse CutShort = testsupport::Page("installer");
  // The server sends 3 of the 9 bytes of "installer", so the body ends before the announced
  // length.
  CutShort.CutAfter = 3;
  Server.Set("/cut.bin", CutShort);
  // The event alone does not tell the outcome: a complete download and a cut one both end with
  // OnAfterDownload, and only the status, 0 against 1, separates them.
  const struct {
    std::string Options;
    std::string Page;
    int Status;
    std::string LastEvent;
  } Cases[] = {
      {"--no-run", "/download/version.html", 0, "OnAfterDownload"},
      {"", "/download/version.html", 4, "OnCannotExecute"},  // setup.bin carries no signature
      {"--local-version 2.0", "/download/version.html", 3, "OnNoUpdateFound"},
      {"--no-run", "/missing.html", 1, "OnDownloadError"},  // a 404 page names no product
      {"--no-run", "/cut-short.html", 1, "OnAfterDownload"},
  };
  for (const auto& Case : Cases) {
    // Several cases save to the same setup.bin, so --overwrite keeps a file left by one case from
    // deciding the next.
    const TRun Run = RunWebUpdate("check --overwrite " + Common() + " " + Case.Options + " 127.0.0.1" + Case.Page);
    EXPECT_EQ(Run.Status, Case.Status) << Case.Options << Case.Page;
    EXPECT_EQ(EventNames(Run).back(), Case.LastEvent) << Case.Options << Case.Page;
  }
}

TEST_F(CommandLine, ARefusedInstallerIsFollowedByTheSignatureVerdictThenRemoved) {
  const TRun Run = RunWebUpdate("check --overwrite " + Common() + " 127.0.0.1/download/version.html");
  // Guards the subtractions below: size() is unsigned, so with two lines size() - 3 would wrap
  // round to a huge index.
  ASSERT_GE(Run.Lines.size(), 3u);
  // The tail of the output is OnCannotExecute, then the verdict, then the result.
  const auto& Verdict = Run.Lines[Run.Lines.size() - 2];
  EXPECT_EQ(Run.Lines[Run.Lines.size() - 3]["event"], "OnCannotExecute");
  EXPECT_EQ(Verdict["file"], Folder.File("setup.bin").string());
  EXPECT_EQ(Verdict["valid"], false);
  EXPECT_EQ(Verdict["reason"], "no signature");
  EXPECT_FALSE(std::filesystem::exists(Folder.File("setup.bin"))) << "the refused file stayed";
}

TEST_F(CommandLine, WarnsOfWhatTheEngineTakesAsWritten) {
  const std::string Port = std::to_string(Server.Port());
  Server.Set("/port-in-download.html", OfferPage("http://127.0.0.1:" + Port + "/setup.bin"));
  // This folder exists, so the missing slash is the only thing to warn of in its case. The folder
  // "none" is not created but is passed with its slash, which leaves its absence as the only cause
  // there.
  std::filesystem::create_directory(Folder.File("sub"));
  const struct {
    std::string Arguments;
    std::string Warning;
  } Cases[] = {
      {"page 127.0.0.1:" + Port + "/download/version.html", "use --port " + Port},
      {"page https://127.0.0.1/download/version.html", "\"https:\" is taken as the host name"},
      {"check --no-run --port " + Port + " --target-folder '" + Folder.File("sub").string() + "' 127.0.0.1/download/version.html",
       "has no final /"},
      {"check --no-run --port " + Port + " --target-folder '" + Folder.File("none").string() + "/' 127.0.0.1/download/version.html",
       "is not an existing folder"},
      {"check --no-run " + Common() + " 127.0.0.1/port-in-download.html", "leave the port out of zuDownload"},
  };
  for (const auto& Case : Cases) {
    const TRun Run = RunWebUpdate(Case.Arguments);
    const auto Texts = Warnings(Run);
    // Exactly one warning is wanted, so a case also fails when its arguments set off a second,
    // unrelated one.
    ASSERT_EQ(Texts.size(), 1u) << Case.Arguments;
    EXPECT_NE(Texts[0].find(Case.Warning), std::string::npos) << Texts[0];
  }
  // The engine took the folder as written: the name was appended to it.
  EXPECT_TRUE(std::filesystem::exists(Folder.File("subsetup.bin")));
}

// The events look alike for quite different causes, so the cause has to be read from the fetch
// line. Each case therefore pairs a failure text with the event sequence it must not disturb.
TEST_F(CommandLine, EachFetchIsReportedWithItsCauseWhileTheEventsStayTheSame) {
  // OnDownloadError comes twice when the page cannot be fetched, once on each side of
  // OnAfterGetInfo. A 404 is a page that did arrive, so its case below has only the second one,
  // and its fetch line names no failure.
  const std::vector<std::string> PageFailed{"OnBeforeGetInfo", "OnDownloadError", "OnAfterGetInfo", "OnDownloadError"};
  const std::vector<std::string> DownloadFailed{"OnBeforeGetInfo",     "OnAfterGetInfo",  "OnUpdateAvailable",
                                                "OnBeforeShowInfo",    "OnGetClientFileName", "OnBeforeDownload",
                                                "OnDownloadError",     "OnAfterDownload"};
  testsupport::THttpResponse Silent;
  Silent.NoResponse = true;
  testsupport::THttpResponse Gzip = testsupport::Page("x");
  Gzip.Headers.push_back("Transfer-Encoding: gzip");
  testsupport::THttpResponse HugeHeader = testsupport::Page("x");
  // This makes a single header line of more than 71,680 bytes, while the body is one character, so
  // "too large" can only refer to the header.
  HugeHeader.Headers.push_back("X-Filler: " + std::string(70 * 1024, 'a'));
  testsupport::THttpResponse CutShort = testsupport::Page("installer");
  CutShort.CutAfter = 3;
  Server.Set("/silent.html", Silent);
  Server.Set("/ftp.html", testsupport::Redirect(302, "ftp://127.0.0.1/version.html"));
  // The page redirects to itself, so the run ends only because the client gives up following.
  Server.Set("/loop.html", testsupport::Redirect(302, "/loop.html"));
  Server.Set("/gzip.html", Gzip);
  Server.Set("/huge-header.html", HugeHeader);
  Server.Set("/short.html", OfferPage("/cut.bin"));
  Server.Set("/cut.bin", CutShort);

  // The folder options are written out in the loop instead of using Common(), because the first
  // case needs a port of its own, on which it expects no server.
  const std::string Port = "--port " + std::to_string(Server.Port());
  // The status is 0 in the cases that yield no page, even where an answer came, such as the 302 of
  // /ftp.html. The cut download reports 200, since its status line had arrived before the body
  // fell short.
  const struct {
    std::string Address;
    std::string Options;
    std::string Failure;  // of the last fetch
    int Status;           // of the last fetch
    std::vector<std::string> Events;
  } Cases[] = {
      {"127.0.0.1/download/version.html", "--port 1", "cannot connect", 0, PageFailed},
      {"nosuchhost.invalid/download/version.html", Port, "name not resolved", 0, PageFailed},
      {"https://127.0.0.1/download/version.html", Port, "not a host name", 0, PageFailed},
      {"127.0.0.1/silent.html", Port, "connection reset", 0, PageFailed},
      {"127.0.0.1/ftp.html", Port, "redirection refused", 0, PageFailed},
      {"127.0.0.1/loop.html", Port, "redirection refused", 0, PageFailed},
      {"127.0.0.1/gzip.html", Port, "transfer coding refused", 0, PageFailed},
      {"127.0.0.1/huge-header.html", Port, "too large", 0, PageFailed},
      {"127.0.0.1/short.html", Port, "body shorter than announced", 200, DownloadFailed},
      {"127.0.0.1/missing.html", Port, "", 404, {"OnBeforeGetInfo", "OnAfterGetInfo", "OnDownloadError"}},
  };
  for (const auto& Case : Cases) {
    const TRun Run = RunWebUpdate("check --no-run --overwrite --target-folder '" + Folder.Path().string() + "/' " +
                                  Case.Options + " " + Case.Address);
    EXPECT_EQ(Run.Status, 1) << Case.Address;
    EXPECT_EQ(EventNames(Run), Case.Events) << Case.Address;
    // The last fetch is the one that decides: for /short.html the page itself is fetched without
    // trouble and the download after it fails. The pointer refers into Run.Lines and is good only
    // while Run lives.
    const nlohmann::json* LastFetch = nullptr;
    for (const auto& Line : Run.Lines)
      if (Line.contains("fetch")) LastFetch = &Line;
    ASSERT_NE(LastFetch, nullptr) << Case.Address;
    EXPECT_EQ(LastFetch->value("failure", ""), Case.Failure) << Case.Address << ": " << LastFetch->dump();
    EXPECT_EQ((*LastFetch)["status"], Case.Status) << Case.Address;
    // Compares two booleans: a detail text must be present exactly when a failure is named, so the
    // 404 case must have none.
    EXPECT_EQ(!LastFetch->value("detail", "").empty(), !Case.Failure.empty()) << Case.Address;
  }
}

TEST_F(CommandLine, AFetchNamesWhereItEndedAndWarnsOfAStatusThatIsNotSuccess) {
  Server.Set("/old.html", testsupport::Redirect(301, "/download/version.html"));
  const TRun Run = RunWebUpdate("page --port " + std::to_string(Server.Port()) + " 127.0.0.1/old.html");
  // One fetch line and the result: following the redirection adds no line of its own, and the
  // fetch line gives the final address.
  ASSERT_EQ(Run.Lines.size(), 2u);
  EXPECT_EQ(Run.Lines[0]["fetch"], Server.Url("/download/version.html"));
  EXPECT_EQ(Run.Lines[0]["statusLine"], "HTTP/1.1 200 OK");
  // "length" is printed as text and "received" as a number, hence the conversion before comparing.
  EXPECT_EQ(Run.Lines[0]["length"], std::to_string(Run.Lines[0]["received"].get<int>()));
  EXPECT_GT(Run.Lines[0]["received"], 0);

  const TRun Missing = RunWebUpdate("page --port " + std::to_string(Server.Port()) + " 127.0.0.1/missing.html");
  ASSERT_EQ(Warnings(Missing).size(), 1u);
  EXPECT_NE(Warnings(Missing)[0].find("404"), std::string::npos) << Warnings(Missing)[0];
}

TEST_F(CommandLine, PasswordComesFromTheEnvironment) {
  Server.Set("/download/version.html", testsupport::BasicAuth("publisher", "s3cret", testsupport::Page("<META NAME=\"zuProduct\" CONTENT=\"P\">\n"
                                                                                           "<META NAME=\"zuVersion\" CONTENT=\"2\">\n")));
  // The user name is an option, while the password is handed to RunWebUpdate separately as an
  // environment setting.
  const std::string Page = "page --port " + std::to_string(Server.Port()) + " --user publisher 127.0.0.1/download/version.html";
  const TRun Allowed = RunWebUpdate(Page, "WEBUPDATE_PASSWORD=s3cret");
  ASSERT_FALSE(Allowed.Lines.empty());
  EXPECT_EQ(Allowed.Lines.back()["ProductName"], "P");
  EXPECT_EQ(Allowed.Status, 0);
  // Searches the whole dumped line, so the password is found under whatever key it might be
  // printed.
  for (const auto& Line : Allowed.Lines) EXPECT_EQ(Line.dump().find("s3cret"), std::string::npos) << Line.dump();
  // A wrong password still ends with a result line, but one whose product name is empty.
  EXPECT_EQ(RunWebUpdate(Page, "WEBUPDATE_PASSWORD=wrong").Lines.back()["ProductName"], "");
}

// A release check: the signature test's verdict on the downloaded file, and nothing started.
TEST_F(CommandLine, NoStartGivesTheVerdictOfTheSignatureTestAndStartsNothing) {
  const std::filesystem::path& Fixtures = trusttest::FixtureFolder();
  // A signed installer that would leave a mark if it ran.
  const std::filesystem::path Marker = Folder.File("started");
  // The script creates the marker file and does nothing else, so the marker's existence tells
  // whether the installer ran.
  testsupport::WriteFileBytes(Folder.File("installer.sh"), "#!/bin/sh\ntouch '" + Marker.string() + "'\n");
  // The issuing certificate goes in as the chain so that the signature can be traced from the
  // publisher to an anchor in the trust store. Everything after this depends on the signed file,
  // hence ASSERT.
  ASSERT_EQ(trusttest::RunProgram({"python3", SIGN_APPENDED_SCRIPT, Folder.File("installer.sh").string(),
                                   Folder.File("signed.sh").string(), "--signer", (Fixtures / "pki/publisher.pem").string(),
                                   "--key", (Fixtures / "pki/publisher.key").string(), "--chain",
                                   (Fixtures / "pki/issuing.pem").string()}),
            0);
  Server.Set("/signed.html", OfferPage("/signed.sh"));
  Server.Set("/signed.sh", testsupport::Page(testsupport::ReadFileBytes(Folder.File("signed.sh"))));
  Server.Set("/untrusted.html", OfferPage("/untrusted.sh"));
  Server.Set("/untrusted.sh", testsupport::Page(testsupport::ReadFileBytes(Fixtures / "scripts/untrusted.sh")));
  // Ends with the bare host, so that each case's path can be appended directly.
  const std::string Check = "check --no-start --overwrite --trust-store '" + (Fixtures / "anchors.pem").string() + "' " +
                            Common() + " 127.0.0.1";
  // The signer is reported even when it is not trusted; it is empty only for the file without a
  // signature.
  const struct {
    std::string Page;
    int Status;
    bool Valid;
    std::string Reason;
    std::string Signer;
  } Cases[] = {
      {"/signed.html", 0, true, "valid", "CN = Test Publisher, O = Updater Tests"},
      {"/untrusted.html", 4, false, "signer not trusted", "CN = Other Publisher, O = Elsewhere"},
      {"/download/version.html", 4, false, "no signature", ""},
  };
  for (const auto& Case : Cases) {
    const TRun Run = RunWebUpdate(Check + Case.Page);
    EXPECT_EQ(Run.Status, Case.Status) << Case.Page << Run.Errors;
    ASSERT_GE(Run.Lines.size(), 2u) << Case.Page;
    // Unlike a refusal in a run without --no-start, a refusal here brings no OnCannotExecute: the
    // last event is the same for all three verdicts, and the status and verdict line carry the
    // difference.
    EXPECT_EQ(EventNames(Run).back(), "OnAfterDownload") << Case.Page;
    const auto& Verdict = Run.Lines[Run.Lines.size() - 2];
    EXPECT_EQ(Verdict["file"], Folder.File("setup.bin").string()) << Case.Page;
    EXPECT_EQ(Verdict["valid"], Case.Valid) << Case.Page;
    EXPECT_EQ(Verdict["reason"], Case.Reason) << Case.Page;
    EXPECT_EQ(Verdict["signer"], Case.Signer) << Case.Page;
    EXPECT_EQ(Run.Lines.back()["TerminateRequested"], false) << Case.Page;
  }
  // This has to be checked before the next run, which starts the installer and creates the marker.
  EXPECT_FALSE(std::filesystem::exists(Marker)) << "the installer was started";
  // The same installer, checked without --no-start, is started: the mark is what a start leaves.
  EXPECT_EQ(RunWebUpdate("check --no-terminate --overwrite --trust-store '" + (Fixtures / "anchors.pem").string() + "' " +
                         Common() + " 127.0.0.1/signed.html")
                .Status,
            0);
  // The command may return before the started installer has done its work, so the marker is polled
  // for up to 100 times 50 ms, about 5 seconds, instead of being checked once.
  for (int Wait = 0; Wait < 100 && !std::filesystem::exists(Marker); ++Wait)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(std::filesystem::exists(Marker)) << "the signed installer does not leave its mark when started";
}

TEST_F(CommandLine, NoStartAndNoRunExcludeEachOther) {
  // The conflict is found while reading the arguments, so not even a first event or fetch line
  // appears.
  const TRun Run = RunWebUpdate("check --no-start --no-run " + Common() + " 127.0.0.1/download/version.html");
  EXPECT_EQ(Run.Status, 2);
  EXPECT_TRUE(Run.Lines.empty());
}

// A publisher's check of a page passes only a page the stub can use.
TEST_F(CommandLine, PageFailsUnlessEveryPageWasReadAndNamesProductAndVersion) {
  Server.Set("/no-version.html", testsupport::Page("<META NAME=\"zuProduct\" CONTENT=\"Tool\">\n"));
  Server.Set("/no-product.html", testsupport::Page("<META NAME=\"zuVersion\" CONTENT=\"2.0\">\n"));
  // The content is a complete offer, so the 410 status is the only reason for this page to fail.
  testsupport::THttpResponse Gone = OfferPage("/setup.bin");
  Gone.Status = 410;
  Server.Set("/gone.html", Gone);
  // Product and version are present on this page, so it is the redirection to a missing page that
  // fails it. /to-offer.html is the opposite: it names neither, and passes on what its target
  // says.
  Server.Set("/to-missing.html", testsupport::Page("<META NAME=\"zuProduct\" CONTENT=\"Tool\">\n"
                                                   "<META NAME=\"zuVersion\" CONTENT=\"2.0\">\n"
                                                   "<META NAME=\"zuRedirection\" CONTENT=\"/missing.html\">\n"));
  Server.Set("/to-offer.html", testsupport::Page("<META NAME=\"zuRedirection\" CONTENT=\"/download/version.html\">\n"));
  const struct {
    std::string Page;
    int Status;
  } Cases[] = {
      {"/download/version.html", 0}, {"/to-offer.html", 0},   {"/missing.html", 1},   {"/no-version.html", 1},
      {"/no-product.html", 1},       {"/gone.html", 1},       {"/to-missing.html", 1},
  };
  for (const auto& Case : Cases) {
    const TRun Run = RunWebUpdate("page --port " + std::to_string(Server.Port()) + " 127.0.0.1" + Case.Page);
    EXPECT_EQ(Run.Status, Case.Status) << Case.Page << ": " << (Run.Lines.empty() ? "" : Run.Lines.back().dump());
  }
  EXPECT_EQ(RunWebUpdate("page --port 1 127.0.0.1/download/version.html").Status, 1);
}

TEST_F(CommandLine, AnUnknownSubcommandIsNamed) {
  const TRun Run = RunWebUpdate("bogus");
  EXPECT_EQ(Run.Status, 2);
  EXPECT_EQ(Run.Errors, "webupdate: unknown subcommand: bogus (see webupdate --help)\n");
}

// The defaults built in, as the stub of the same build has them.
TEST_F(CommandLine, VersionNamesTheSiteAndTheTrustedCertificates) {
  // The output is plain text and not JSON, so the shell sends it to a file, which is read back
  // below.
  const TRun Run = RunWebUpdate("--version > '" + Folder.File("version").string() + "'");
  EXPECT_EQ(Run.Status, 0);
  const std::string Text = testsupport::ReadFileBytes(Folder.File("version"));
  // UPDATER_VERSION and SITE_HOST must be macros that expand to string literals, because they are
  // joined with their neighbours at compile time.
  EXPECT_TRUE(Text.starts_with("webupdate " UPDATER_VERSION "\nSite: http://" SITE_HOST "/download/version.html\n"))
      << Text;
  EXPECT_NE(Text.find("Trusted certificates:"), std::string::npos) << Text;
  // Wants exactly one newline at the end, with no blank line after the certificates.
  EXPECT_TRUE(Text.ends_with("\n") && !Text.ends_with("\n\n")) << Text;
}

TEST_F(CommandLine, UsageErrorsExitWithTwoAndOneLine) {
  for (const std::string Arguments : {"", "check", "check --port x http://h/", "check --version-format bad http://h/",
                                      "frobnicate", "verify"}) {
    // The arguments cover no subcommand at all, a missing address, a port that is no number, an
    // unknown version format, an unknown subcommand and verify without a file.
    const TRun Run = RunWebUpdate(Arguments);
    EXPECT_EQ(Run.Status, 2) << Arguments;
    EXPECT_TRUE(Run.Lines.empty()) << Arguments;
    // Counting newlines checks both that there is a message and that it is not followed by a
    // longer help text.
    EXPECT_EQ(std::count(Run.Errors.begin(), Run.Errors.end(), '\n'), 1) << Arguments << ": " << Run.Errors;
  }
}

TEST_F(CommandLine, VerifyReportsAnUnsignedFile) {
  testsupport::WriteFileBytes(Folder.File("plain.sh"), "#!/bin/sh\n");
  const TRun Run = RunWebUpdate("verify '" + Folder.File("plain.sh").string() + "'");
  // verify reports an unsigned file with status 1, where check uses 4 for an installer it refuses.
  EXPECT_EQ(Run.Status, 1);
  ASSERT_EQ(Run.Lines.size(), 1u);
  EXPECT_EQ(Run.Lines[0]["valid"], false);
  EXPECT_EQ(Run.Lines[0]["reason"], "no signature");
}

TEST_F(CommandLine, VerifyReportsTheTimeATimestampVouchesFor) {
  const std::filesystem::path& Fixtures = trusttest::FixtureFolder();
  const std::string Verify = "verify --trust-store '" + (Fixtures / "anchors.pem").string() + "' ";
  const TRun Stamped = RunWebUpdate(Verify + "'" + (Fixtures / "pe/timestamped.exe").string() + "'");
  EXPECT_EQ(Stamped.Status, 0) << Stamped.Errors;
  ASSERT_EQ(Stamped.Lines.size(), 1u);
  EXPECT_EQ(Stamped.Lines[0]["valid"], true);
  EXPECT_EQ(Stamped.Lines[0]["signedAt"], "2020-06-01T12:34:56Z");  // make_fixtures.py's STAMPED_IN_2020
  const TRun Plain = RunWebUpdate(Verify + "'" + (Fixtures / "pe/valid.exe").string() + "'");
  ASSERT_EQ(Plain.Lines.size(), 1u);
  EXPECT_EQ(Plain.Lines[0]["valid"], true);
  // Without a timestamp the key is left out altogether, not printed empty, so a reader of the
  // output must test for its presence.
  EXPECT_FALSE(Plain.Lines[0].contains("signedAt")) << Plain.Lines[0].dump();
}

}  // namespace

namespace {

// Returns the first refusal. The empty string stands for none, so searching it for an expected
// text finds nothing and the test fails as it should.
std::string Refusal(const TRun& Run) {
  for (const auto& Line : Run.Lines)
    if (Line.contains("refused")) return Line["refused"];
  return "";
}

// A publisher makes the page for a signed installer and signs it; a check with the stub's
// locks accepts the site, and refuses each thing the network could change.
TEST_F(CommandLine, APublisherMakesAndSignsAPageThatALockedCheckAccepts) {
  const std::filesystem::path& Fixtures = trusttest::FixtureFolder();
  const std::string Pki = (Fixtures / "pki").string();
  testsupport::WriteFileBytes(Folder.File("installer.sh"), "#!/bin/sh\nexit 0\n");
  ASSERT_EQ(trusttest::RunProgram({"python3", SIGN_APPENDED_SCRIPT, Folder.File("installer.sh").string(),
                                   Folder.File("signed.sh").string(), "--signer", Pki + "/publisher.pem", "--key",
                                   Pki + "/publisher.key", "--chain", Pki + "/issuing.pem"}),
            0);
  const std::string Page = Folder.File("version.html").string();
  // make-page is given the installer after signing, since appending a signature changes the file
  // and with it the digest written to the page.
  const TRun Made = RunWebUpdate("make-page '" + Folder.File("signed.sh").string() + "' -o '" + Page +
                                 "' --product Tool --version 2.0 --download /signed.sh --client-file setup.sh "
                                 "--run-parameters '/S /D=x'");
  ASSERT_EQ(Made.Status, 0) << Made.Errors;
  // Takes the digest from a separate program, so the expected value does not come from the code
  // under test.
  ASSERT_EQ(trusttest::RunProgram({"sh", "-c", "sha256sum '" + Folder.File("signed.sh").string() + "' > '" +
                                                   Folder.File("digest").string() + "'"}),
            0);
  // sha256sum prints 64 hexadecimal digits followed by the file name; only the digits are kept.
  const std::string Digest = testsupport::ReadFileBytes(Folder.File("digest")).substr(0, 64);
  EXPECT_EQ(testsupport::ReadFileBytes(Page),
            "<html><head>\n"
            "<META NAME=\"zuProduct\" CONTENT=\"Tool\">\n"
            "<META NAME=\"zuVersion\" CONTENT=\"2.0\">\n"
            "<META NAME=\"zuDownload\" CONTENT=\"/signed.sh\">\n"
            "<META NAME=\"zuClientSideName\" CONTENT=\"setup.sh\">\n"
            "<META NAME=\"zuRunParameters\" CONTENT=\"/S /D=x\">\n"
            "<META NAME=\"zuSHA256\" CONTENT=\"" + Digest + "\">\n"
            "</head><body></body></html>\n");
  // The signature is written beside the page with .sig added to its name and leaves the page
  // itself untouched. It is served under the page's address with the same ending.
  const TRun Signed = RunWebUpdate("sign-page '" + Page + "' --key '" + Pki + "/publisher.key' --cert '" + Pki +
                                   "/publisher.pem' --chain '" + Pki + "/issuing.pem'");
  ASSERT_EQ(Signed.Status, 0) << Signed.Errors;
  const std::string PageBytes = testsupport::ReadFileBytes(Page);
  Server.Set("/download/version.html", testsupport::Page(PageBytes));
  Server.Set("/download/version.html.sig", testsupport::Page(testsupport::ReadFileBytes(Page + ".sig")));
  Server.Set("/signed.sh", testsupport::Page(testsupport::ReadFileBytes(Folder.File("signed.sh"))));

  const std::string Anchors = "'" + (Fixtures / "anchors.pem").string() + "'";
  // page downloads no installer, so it gets only the page's trust store and the port, while check
  // also needs the trust store for installers and the target folder.
  const std::string PageLocked = "--page-trust-store " + Anchors + " --port " + std::to_string(Server.Port()) + " ";
  const std::string Locked = "--trust-store " + Anchors + " --page-trust-store " + Anchors + " " + Common() + " ";
  const std::string Site = " 127.0.0.1/download/version.html";
  const TRun Accepted = RunWebUpdate("check --no-start --overwrite " + Locked + Site);
  EXPECT_EQ(Accepted.Status, 0) << Accepted.Errors;
  EXPECT_EQ(Refusal(Accepted), "");
  EXPECT_EQ(RunWebUpdate("page " + PageLocked + Site).Status, 0);

  // What the network could do, and what each check says of it.
  struct {
    const char* What;
    std::string Arguments;
    std::string Served;  // the page served instead, when not empty
    int Status;
    // Part of the refusal text, not the whole. A bare date given to --signed-after is read as
    // midnight UTC, so 2100-01-01 comes back as 2100-01-01T00:00:00Z.
    std::string Refused;
  } Cases[] = {
      {"parameters changed", "check --no-start --overwrite " + Locked + Site,
       std::string(PageBytes).replace(PageBytes.find("/S /D=x"), 7, "/S /D=y"), 1, "signature refused"},
      {"page of the locked check", "page " + PageLocked + Site,
       std::string(PageBytes).replace(PageBytes.find("/S /D=x"), 7, "/S /D=y"), 1, "signature refused"},
      {"version below the floor", "check --no-start --overwrite --minimum-version 2.1 " + Locked + Site, "", 3,
       "version 2.0 is older than the minimum version 2.1"},
      {"page signed before the floor", "page --signed-after 2100-01-01 " + PageLocked + Site, "", 1,
       ", before 2100-01-01T00:00:00Z"},
  };
  // The first two cases change one character of the 7-character parameter text while the old .sig
  // stays on the server, so the signature no longer fits. The last two serve the genuine page and
  // are refused only because of a floor: version 2.0 lies below 2.1, and the signing date lies
  // before 2100.
  for (const auto& Case : Cases) {
    Server.Set("/download/version.html", testsupport::Page(Case.Served.empty() ? PageBytes : Case.Served));
    const TRun Run = RunWebUpdate(Case.Arguments);
    EXPECT_EQ(Run.Status, Case.Status) << Case.What << Run.Errors;
    EXPECT_NE(Refusal(Run).find(Case.Refused), std::string::npos) << Case.What << ": " << Refusal(Run);
  }
  // The genuine page must be in place again, so that the swapped installer is the only thing wrong
  // in the next run.
  Server.Set("/download/version.html", testsupport::Page(PageBytes));

  // An installer the page does not name: refused before the signature test, which would pass it.
  testsupport::WriteFileBytes(Folder.File("older.sh"), "#!/bin/sh\n# older\nexit 0\n");
  // Signed with the same key and chain as the real installer, so its signature is valid and only
  // the digest on the page tells the two apart.
  ASSERT_EQ(trusttest::RunProgram({"python3", SIGN_APPENDED_SCRIPT, Folder.File("older.sh").string(),
                                   Folder.File("older-signed.sh").string(), "--signer", Pki + "/publisher.pem", "--key",
                                   Pki + "/publisher.key", "--chain", Pki + "/issuing.pem"}),
            0);
  Server.Set("/signed.sh", testsupport::Page(testsupport::ReadFileBytes(Folder.File("older-signed.sh"))));
  const TRun Swapped = RunWebUpdate("check --no-start --overwrite " + Locked + Site);
  EXPECT_EQ(Swapped.Status, 4);
  ASSERT_GE(Swapped.Lines.size(), 2u);
  // The verdict line must quote the page's digest, which shows that the refusal came from the
  // comparison and not from the signature.
  EXPECT_NE(std::string(Swapped.Lines[Swapped.Lines.size() - 2]["reason"]).find("differs from the page's " + Digest),
            std::string::npos)
      << Swapped.Lines[Swapped.Lines.size() - 2].dump();
}

TEST_F(CommandLine, MakePageRefusesWhatTheEngineCouldNotReadBack) {
  testsupport::WriteFileBytes(Folder.File("setup.exe"), "MZ");
  // Complete except for --product, so the product name is the only argument that varies between
  // runs.
  const std::string Make = "make-page '" + Folder.File("setup.exe").string() + "' -o '" +
                           Folder.File("page.html").string() + "' --version 1 --download /setup.exe --client-file s ";
  // Each as the shell passes it on.
  for (const std::string& Product :
       {std::string("'say \"hi\"'"), std::string("\"$(printf 'a\\nb')\""), "'" + std::string(255, 'x') + "'",
        std::string("'Caf\xc3\xa9'")}) {
    // The four names contain a double quote, which would end the CONTENT attribute early, a line
    // break, 255 characters, and a letter outside ASCII that takes two bytes in UTF-8.
    const TRun Run = RunWebUpdate(Make + "--product " + Product);
    EXPECT_EQ(Run.Status, 2) << Product;
    // The message names the field on the page, zuProduct, and not the option that supplied it.
    EXPECT_NE(Run.Errors.find("zuProduct"), std::string::npos) << Run.Errors;
  }
  // The date is well formed but does not exist: February 2020 has 29 days. It must be refused as a
  // usage error and not rolled over into March.
  EXPECT_EQ(RunWebUpdate("check --signed-after 2020-02-30 127.0.0.1/x").Status, 2);
}

}  // namespace

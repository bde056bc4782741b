#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/webupdate_run.h"
#include "tests/support/http_server.h"
#include "tests/support/temp_folder.h"

namespace {

using clitest::RunWebUpdate;
using clitest::TRun;

std::vector<std::string> EventNames(const TRun& Run) {
  std::vector<std::string> Names;
  for (const auto& Line : Run.Lines)
    if (Line.contains("event")) Names.push_back(Line["event"]);
  return Names;
}

std::vector<std::string> Warnings(const TRun& Run) {
  std::vector<std::string> Texts;
  for (const auto& Line : Run.Lines)
    if (Line.contains("warning")) Texts.push_back(Line["warning"]);
  return Texts;
}

class CommandLine : public ::testing::Test {
 public:
  CommandLine() {
    Server.Set("/download/version.html",
               testsupport::Page("<META NAME=\"zuProduct\" CONTENT=\"Tool\">\n<META NAME=\"zuVersion\" CONTENT=\"2.0\">\n"
                                 "<META NAME=\"zuDownload\" CONTENT=\"/setup.bin\">\n"
                                 "<META NAME=\"zuClientSideName\" CONTENT=\"setup.bin\">\n"));
    Server.Set("/setup.bin", testsupport::Page("installer"));
  }
  std::string Common() const {
    return "--port " + std::to_string(Server.Port()) + " --target-folder '" + Folder.Path().string() + "/'";
  }
  testsupport::THttpServer Server;
  testsupport::TTempFolder Folder;
};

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
  EXPECT_EQ(Run.Lines[2]["NewVersion"], "2.0");
  EXPECT_EQ(Run.Lines[2]["ActualVersion"], "1.0");
  EXPECT_EQ(testsupport::ReadFileBytes(Folder.File("setup.bin")), "installer");
}

TEST_F(CommandLine, ChoicesChangeTheOutcome) {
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
    EXPECT_EQ(EventNames(Run).back(), Case.LastEvent) << Case.Options;
  }
}

TEST_F(CommandLine, ExitStatusTellsARefusedInstallerAndNothingNewFromAFailure) {
  Server.Set("/cut-short.html", testsupport::Page("<META NAME=\"zuProduct\" CONTENT=\"Tool\">\n"
                                                  "<META NAME=\"zuVersion\" CONTENT=\"2.0\">\n"
                                                  "<META NAME=\"zuDownload\" CONTENT=\"/cut.bin\">\n"));
  testsupport::THttpResponse CutShort = testsupport::Page("installer");
  CutShort.CutAfter = 3;
  Server.Set("/cut.bin", CutShort);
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
    const TRun Run = RunWebUpdate("check --overwrite " + Common() + " " + Case.Options + " 127.0.0.1" + Case.Page);
    EXPECT_EQ(Run.Status, Case.Status) << Case.Options << Case.Page;
    EXPECT_EQ(EventNames(Run).back(), Case.LastEvent) << Case.Options << Case.Page;
  }
}

TEST_F(CommandLine, ARefusedInstallerIsFollowedByTheSignatureVerdict) {
  const TRun Run = RunWebUpdate("check --overwrite " + Common() + " 127.0.0.1/download/version.html");
  ASSERT_GE(Run.Lines.size(), 3u);
  const auto& Verdict = Run.Lines[Run.Lines.size() - 2];
  EXPECT_EQ(Run.Lines[Run.Lines.size() - 3]["event"], "OnCannotExecute");
  EXPECT_EQ(Verdict["file"], Folder.File("setup.bin").string());
  EXPECT_EQ(Verdict["valid"], false);
  EXPECT_EQ(Verdict["reason"], "no signature");
}

TEST_F(CommandLine, WarnsOfWhatTheEngineTakesAsWritten) {
  const std::string Port = std::to_string(Server.Port());
  Server.Set("/port-in-download.html",
             testsupport::Page("<META NAME=\"zuProduct\" CONTENT=\"Tool\">\n<META NAME=\"zuVersion\" CONTENT=\"2.0\">\n"
                               "<META NAME=\"zuDownload\" CONTENT=\"http://127.0.0.1:" + Port + "/setup.bin\">\n"));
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
    ASSERT_EQ(Texts.size(), 1u) << Case.Arguments;
    EXPECT_NE(Texts[0].find(Case.Warning), std::string::npos) << Texts[0];
  }
  // The engine took the folder as written: the name was appended to it.
  EXPECT_TRUE(std::filesystem::exists(Folder.File("subsetup.bin")));
}

TEST_F(CommandLine, PasswordComesFromTheEnvironment) {
  Server.Set("/download/version.html", testsupport::BasicAuth("publisher", "s3cret", testsupport::Page("<META NAME=\"zuProduct\" CONTENT=\"P\">\n")));
  const std::string Page = "page --port " + std::to_string(Server.Port()) + " --user publisher 127.0.0.1/download/version.html";
  const TRun Allowed = RunWebUpdate(Page, "WEBUPDATE_PASSWORD=s3cret");
  ASSERT_EQ(Allowed.Lines.size(), 1u) << "page prints only its result line";
  EXPECT_EQ(Allowed.Lines[0]["ProductName"], "P");
  EXPECT_EQ(Allowed.Status, 0);
  EXPECT_EQ(RunWebUpdate(Page, "WEBUPDATE_PASSWORD=wrong").Lines[0]["ProductName"], "");
}

TEST_F(CommandLine, UsageErrorsExitWithTwoAndOneLine) {
  for (const std::string Arguments : {"", "check", "check --port x http://h/", "check --version-format bad http://h/",
                                      "frobnicate", "verify"}) {
    const TRun Run = RunWebUpdate(Arguments);
    EXPECT_EQ(Run.Status, 2) << Arguments;
    EXPECT_TRUE(Run.Lines.empty()) << Arguments;
    EXPECT_EQ(std::count(Run.Errors.begin(), Run.Errors.end(), '\n'), 1) << Arguments << ": " << Run.Errors;
  }
}

TEST_F(CommandLine, VerifyReportsAnUnsignedFile) {
  testsupport::WriteFileBytes(Folder.File("plain.sh"), "#!/bin/sh\n");
  const TRun Run = RunWebUpdate("verify '" + Folder.File("plain.sh").string() + "'");
  EXPECT_EQ(Run.Status, 1);
  ASSERT_EQ(Run.Lines.size(), 1u);
  EXPECT_EQ(Run.Lines[0]["valid"], false);
  EXPECT_EQ(Run.Lines[0]["reason"], "no signature");
}

}  // namespace

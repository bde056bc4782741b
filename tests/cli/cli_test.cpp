#include <gtest/gtest.h>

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
  ASSERT_EQ(Run.Lines.size(), 8u) << "an event a line, then the result";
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
      {"--local-version 2.0", 1, "OnNoUpdateFound"},
      {"--local-version 10 --version-format string", 0, "OnAfterDownload"},
      {"--keep-existing", 1, "OnDownloadError"},  // the file of the case before exists now
  };
  for (const auto& Case : Cases) {
    const TRun Run = RunWebUpdate("check --no-run " + Case.Options + " " + Common() + " 127.0.0.1/download/version.html");
    EXPECT_EQ(Run.Status, Case.Status) << Case.Options;
    const auto Names = EventNames(Run);
    ASSERT_FALSE(Names.empty()) << Case.Options;
    EXPECT_EQ(Names.back(), Case.LastEvent) << Case.Options;
  }
}

TEST_F(CommandLine, PasswordComesFromTheEnvironment) {
  Server.Set("/download/version.html", testsupport::BasicAuth("publisher", "s3cret", testsupport::Page("<META NAME=\"zuProduct\" CONTENT=\"P\">\n")));
  const std::string Page = "page --port " + std::to_string(Server.Port()) + " --user publisher 127.0.0.1/download/version.html";
  const TRun Allowed = RunWebUpdate(Page, "WEBUPDATE_PASSWORD=s3cret");
  ASSERT_EQ(Allowed.Lines.size(), 1u) << "page prints only its result line";
  EXPECT_EQ(Allowed.Lines[0]["ProductName"], "P");
  EXPECT_EQ(Allowed.Status, 0);
  const TRun Refused = RunWebUpdate(Page, "WEBUPDATE_PASSWORD=wrong");
  ASSERT_EQ(Refused.Lines.size(), 1u);
  EXPECT_EQ(Refused.Lines[0]["ProductName"], "");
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

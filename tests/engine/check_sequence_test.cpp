/*
 * Runs whole update checks against a local HTTP server and compares the exact order of the
 * engine's events, and the result, with those expected. A table drives the first test: each entry
 * adjusts the ready-made site, engine or log before the check runs. The tests after the table
 * cover what a list of events cannot show, such as a nested check, an abort between transfers and
 * an exception thrown by a handler. A test that replaces one of the handlers EngineTest attached
 * loses that event's log entry.
 */
#include <functional>

#include "tests/engine/engine_fixture.h"

namespace enginetest {
namespace {

using Events = std::vector<std::string>;

// Nothing from the dialog itself follows OnBeforeShowInfo, because the log's handler declines to
// show it.
const Events UpToShowInfo = {"OnBeforeGetInfo", "progress", "OnAfterGetInfo", "OnUpdateAvailable", "OnBeforeShowInfo"};

Events Then(Events Head, const Events& Tail) {
  Head.insert(Head.end(), Tail.begin(), Tail.end());
  return Head;
}

struct TOutcome {
  const char* Name;
  // Called after EngineTest's constructor has set up a check that succeeds, so a case changes just
  // what makes it different.
  std::function<void(EngineTest&, testsupport::THttpServer&, TzuWebUpdate&, TEventLog&)> Arrange;
  Events Expected;
  bool Result;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const TOutcome& Outcome, std::ostream* Out) { *Out << Outcome.Name; }

class CheckSequence : public EngineTest, public ::testing::WithParamInterface<TOutcome> {};

TEST_P(CheckSequence, FiresItsEventsInOrderAndReturnsItsResult) {
  GetParam().Arrange(*this, Server, Engine, Log);
  EXPECT_EQ(Engine.CheckForAnUpdate(), GetParam().Result);
  EXPECT_EQ(Log.Events, GetParam().Expected);
  EXPECT_TRUE(Log.ActiveInEveryHandler);
  EXPECT_FALSE(Engine.Active());
}

void Nothing(EngineTest&, testsupport::THttpServer&, TzuWebUpdate&, TEventLog&) {}

// Sets the headers to just those given, so a case can break Content-Length or leave it out.
testsupport::THttpResponse WithHeaders(std::vector<std::string> Headers, std::string Body) {
  testsupport::THttpResponse Response;
  Response.Headers = std::move(Headers);
  Response.Body = std::move(Body);
  return Response;
}

const TOutcome Outcomes[] = {
    {"Success", Nothing, Then(UpToShowInfo, {"OnGetClientFileName", "OnBeforeDownload", "progress", "OnAfterDownload"}),
     true},
    {"SuccessOverAnExistingFile",
     [](EngineTest& T, auto&, TzuWebUpdate& E, auto&) {
       // An existing target makes OnClientFileExists fire; without uoOverwrite, as in
       // ExistingFileMayNotBeOverwritten, the check would end there.
       testsupport::WriteFileBytes(T.Folder.File("setup.bin"), "old");
       E.Options().Include(uoOverwrite);
     },
     Then(UpToShowInfo,
          {"OnGetClientFileName", "OnClientFileExists", "OnBeforeDownload", "progress", "OnAfterDownload"}),
     true},
    {"UnsignedFileIsNotStarted", [](auto&, auto&, TzuWebUpdate& E, auto&) { E.Options().Include(uoRunUpdate); },
     Then(UpToShowInfo,
          {"OnGetClientFileName", "OnBeforeDownload", "progress", "OnAfterDownload", "OnCannotExecute"}),
     true},
    {"PageNotReceived",
     [](auto&, testsupport::THttpServer& S, auto&, auto&) {
       // No answer at all gives OnDownloadError twice, before and after OnAfterGetInfo; the bad
       // Content-Length in the next case gives the second alone.
       testsupport::THttpResponse Silent;
       Silent.NoResponse = true;
       S.Set("/download/version.html", Silent);
     },
     {"OnBeforeGetInfo", "OnDownloadError", "OnAfterGetInfo", "OnDownloadError"}, false},
    {"PageBrokenByItsContentLength",
     [](auto&, testsupport::THttpServer& S, auto&, auto&) {
       S.Set("/download/version.html", WithHeaders({"Content-Length: 12a"}, "<html></html"));
     },
     {"OnBeforeGetInfo", "OnAfterGetInfo", "OnDownloadError"}, false},
    {"PageWithoutProductName",
     [](EngineTest& T, auto&, auto&, auto&) {
       TSitePage Page;
       // TSitePage::Text leaves out the tag of an empty field, so the page arrives whole but lacks
       // the product.
       Page.Product.clear();
       T.ServeInfo(Page);
     },
     {"OnBeforeGetInfo", "progress", "OnAfterGetInfo", "OnDownloadError"}, false},
    {"PageWithoutVersion",
     [](EngineTest& T, auto&, auto&, auto&) {
       TSitePage Page;
       Page.Version.clear();
       T.ServeInfo(Page);
     },
     {"OnBeforeGetInfo", "progress", "OnAfterGetInfo", "OnDownloadError"}, false},
    {"VersionNotNewer",
     [](auto&, auto&, TzuWebUpdate& E, auto&) { E.ProductInfo().Version() = u"2.0"; },
     {"OnBeforeGetInfo", "progress", "OnAfterGetInfo", "OnNoUpdateFound"}, false},
    {"HostDeclines", [](auto&, auto&, auto&, TEventLog& L) { L.CanUpdate = false; },
     {"OnBeforeGetInfo", "progress", "OnAfterGetInfo", "OnUpdateAvailable"}, false},
    {"ExistingFileMayNotBeOverwritten",
     [](EngineTest& T, auto&, auto&, auto&) {
       testsupport::WriteFileBytes(T.Folder.File("setup.bin"), "old");
     },
     Then(UpToShowInfo, {"OnGetClientFileName", "OnClientFileExists", "OnDownloadError"}), false},
    {"DownloadWithoutContentLength",
     [](auto&, testsupport::THttpServer& S, auto&, auto&) {
       S.Set("/download/setup.bin", WithHeaders({}, "bytes"));
     },
     Then(UpToShowInfo, {"OnGetClientFileName", "OnBeforeDownload", "OnDownloadError", "OnAfterDownload"}), false},
    {"DownloadCutShort",
     [](auto&, testsupport::THttpServer& S, auto&, auto&) {
       auto Response = testsupport::GeneratedPage(50000);
       // The connection ends 20000 bytes into 50000, so progress has been reported before the
       // error.
       Response.CutAfter = 20000;
       S.Set("/download/setup.bin", Response);
     },
     Then(UpToShowInfo,
          {"OnGetClientFileName", "OnBeforeDownload", "progress", "OnDownloadError", "OnAfterDownload"}),
     false},
    {"DownloadBrokenByItsContentLength",
     [](auto&, testsupport::THttpServer& S, auto&, auto&) {
       // 2147483648 is 2^31, one more than a std::int32_t, the type of the sizes OnDownload
       // reports, can hold. The transfer ends without progress and without OnDownloadError, but
       // OnAfterDownload still fires.
       S.Set("/download/setup.bin", WithHeaders({"Content-Length: 2147483648"}, "bytes"));
     },
     Then(UpToShowInfo, {"OnGetClientFileName", "OnBeforeDownload", "OnAfterDownload"}), false},
    {"DownloadFileCannotBeCreated",
     [](EngineTest& T, auto&, auto&, auto&) {
       TSitePage Page;
       // This name refers to a folder and not to a file, and the failure shows as OnCannotStore,
       // not as OnDownloadError.
       Page.ClientFileName = "..";
       T.ServeInfo(Page);
     },
     Then(UpToShowInfo, {"OnGetClientFileName", "OnBeforeDownload", "OnCannotStore", "OnAfterDownload"}), false},
};

INSTANTIATE_TEST_SUITE_P(Outcomes, CheckSequence, ::testing::ValuesIn(Outcomes),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(EngineTest, RunUpdateFollowsTheTerminateOption) {
  Engine.Options() = {uoTerminate};
  EXPECT_TRUE(Engine.CheckForAnUpdate());
  EXPECT_FALSE(Application.Terminated()) << "nothing is started, so nothing ends";

  // uoOverwrite is needed because the first check has left setup.bin in the folder.
  Engine.Options() = {uoRunUpdate, uoTerminate, uoOverwrite};
  EXPECT_TRUE(Engine.CheckForAnUpdate());
  EXPECT_TRUE(Application.Terminated()) << "the end is asked for even when the start failed";
}

TEST_F(EngineTest, NestedCheckIsRefusedAndTheRunningOneGoesOn) {
  bool NestedResult = true;
  std::size_t EventsBeforeNested = 0;
  // Replaces the log's handler, so no "progress" is recorded, and the two counts differ only if
  // the nested check fires an event.
  Engine.OnDownload() = [&](ui::TObject*, std::int32_t, std::int32_t) {
    EventsBeforeNested = Log.Events.size();
    NestedResult = Engine.CheckForAnUpdate();
    EXPECT_EQ(Log.Events.size(), EventsBeforeNested);
    EXPECT_TRUE(Engine.Active());
  };
  EXPECT_TRUE(Engine.CheckForAnUpdate());
  EXPECT_FALSE(NestedResult);
  EXPECT_FALSE(Engine.Active());
  EXPECT_EQ(DownloadedFile(), "update file bytes");
}

TEST_F(EngineTest, AbortWhileNoTransferRunsIsForgotten) {
  // The page's transfer is over and the download has not begun; the abort must not carry over to
  // the download.
  Engine.OnAfterGetInfo() = [&](ui::TObject*) { Engine.Abort(); };
  EXPECT_TRUE(Engine.CheckForAnUpdate());
  EXPECT_EQ(DownloadedFile(), "update file bytes");
}

TEST_F(EngineTest, ErrorFromAHandlerReachesTheHostAndLeavesTheEngineReady) {
  Engine.OnUpdateAvailable() = [](ui::TObject*, const std::u16string&, const std::u16string&, bool&) {
    throw std::runtime_error("host failure");
  };
  EXPECT_THROW(Engine.CheckForAnUpdate(), std::runtime_error);
  EXPECT_FALSE(Engine.Active());
  // Puts back the full set of handlers, including the one that threw.
  Log.Attach(Engine);
  EXPECT_TRUE(Engine.CheckForAnUpdate());
}

}  // namespace
}  // namespace enginetest

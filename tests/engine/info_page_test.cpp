/*
 * Checks how the engine turns information pages into its fields, and what it keeps when a
 * redirection fails or never ends. The tests serve their pages first, then run either ReadInfoPage
 * for the parsing alone or the whole CheckForAnUpdate, and compare the engine's fields last. The
 * redirection tests also look at the server's request count or the recorded events, because the
 * fields do not show how many pages were fetched or how the check ended.
 */
#include "tests/engine/engine_fixture.h"

namespace enginetest {
namespace {

TEST_F(EngineTest, ReadsTheWorkedExamplePage) {
  Server.Set("/download/version.html",
             testsupport::Page("<html><head>\r\n"
                               "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html\">\r\n"
                               "<META NAME=\"zuProduct\" CONTENT=\"Sample Product\">\r\n"
                               "<META NAME=\"zuVersion\" CONTENT=\"2.4\">\r\n"
                               "<META NAME=\"zuVersion\" content=\"2.5.1\">\r\n"
                               "<META NAME=\"zuDownload\" CONTENT=\"/download/setup.exe\">\r\n"
                               "<META NAME=\"zuClientSideName\" CONTENT=\"setup.exe\">\r\n"
                               "<META NAME=\"zuRunParameters\" CONTENT=\"/S\">\r\n"
                               "<meta name=\"zuAuthor\" content=\"Lower Case\">\r\n"
                               "<META NAME=\"zuAuthor\" CONTENT=\"Sample Team\"><META NAME=\"zuEmail\" "
                               "CONTENT=\"team@example.com\">\r\n"
                               "</head><body>Sample</body></html>\r\n"));
  ASSERT_TRUE(Engine.ReadInfoPage());
  EXPECT_EQ(Engine.ProductName(), u"Sample Product");
  // The page gives 2.4 and then 2.5.1: the later line wins, and its lower-case content attribute
  // is read as well.
  EXPECT_EQ(Engine.ProductVersion(), u"2.5.1");
  EXPECT_EQ(Engine.UpdateURL(), u"/download/setup.exe");
  EXPECT_EQ(Engine.ClientFileName(), u"setup.exe");
  EXPECT_EQ(Engine.RunParameters(), u"/S");
  EXPECT_EQ(Engine.Author(), u"Sample Team");
  // The zuEmail tag stands second on the zuAuthor line, and the field is expected to stay empty.
  EXPECT_EQ(Engine.EMail(), u"");
  EXPECT_EQ(Engine.RedirectionURL(), u"");
}

TEST_F(EngineTest, LaterLinesWinAndRenamedTagsAreRead) {
  Engine.TagInfo().Version() = u"Release";
  Engine.TagInfo().Author() = u"Release";  // two tags of one name fill both fields
  Server.Set("/download/version.html", testsupport::Page("<META NAME=\"zuProduct\" CONTENT=\"P\">\n"
                                                         "<META NAME=\"Release\" CONTENT=\"3.0\">\n"
                                                         "<META NAME=\"zuVersion\" CONTENT=\"9.9\">\n"
                                                         "<META NAME=\"zuProduct\" CONTENT=\"\">\n"));
  ASSERT_TRUE(Engine.ReadInfoPage());
  // The zuVersion line with 9.9 comes later but no longer matches the renamed tag, so 3.0 stays.
  EXPECT_EQ(Engine.ProductVersion(), u"3.0");
  EXPECT_EQ(Engine.Author(), u"3.0");
  EXPECT_EQ(Engine.ProductName(), u"") << "a later empty value empties the field";
}

TEST_F(EngineTest, FollowsARedirectionChainAndKeepsNothingOfTheFirstPage) {
  TSitePage First;
  First.Product = "First Product";
  First.Redirection = "/download/second.html";
  ServeInfo(First);
  TSitePage Second;
  Second.RunParameters.clear();
  Server.Set("/download/second.html", testsupport::Page(Second.Text()));
  ASSERT_TRUE(Engine.CheckForAnUpdate());
  EXPECT_EQ(Engine.ProductName(), u"Sample Product");
  // The first page carries the default /S, so an empty value shows that it did not survive the
  // redirection.
  EXPECT_EQ(Engine.RunParameters(), u"");
  EXPECT_EQ(Engine.RedirectionURL(), u"");
  EXPECT_EQ(Server.Requests().size(), 3u);
}

TEST_F(EngineTest, FailedFetchAfterARedirectionKeepsTheRedirectingPagesFileNameAndAddress) {
  TSitePage First;
  First.ClientFileName = "first.bin";
  First.Redirection = "/download/missing.html";
  ServeInfo(First);
  testsupport::THttpResponse Silent;
  Silent.NoResponse = true;
  Server.Set("/download/missing.html", Silent);
  EXPECT_FALSE(Engine.CheckForAnUpdate());
  EXPECT_EQ(Engine.ClientFileName(), u"first.bin");
  EXPECT_EQ(Engine.RedirectionURL(), u"/download/missing.html");
  // The redirecting page did give a product name; unlike the two fields above, this one is
  // cleared.
  EXPECT_EQ(Engine.ProductName(), u"");
  ASSERT_FALSE(Log.Events.empty());
  EXPECT_EQ(Log.Events.back(), "OnDownloadError");
}

TEST_F(EngineTest, RedirectionLoopEndsAsAFailedFetch) {
  TSitePage Loop;
  Loop.Redirection = "http://127.0.0.1/download/version.html";
  ServeInfo(Loop);
  EXPECT_FALSE(Engine.CheckForAnUpdate());
  // The page names itself as its target, so only a limit can end the chain: ten fetches, the first
  // included.
  EXPECT_EQ(Server.Requests().size(), 10u);
  // The ten fetches share one pair of info events, and with nothing logged between them their
  // downloads fold into a single progress.
  EXPECT_EQ(Log.Events, (std::vector<std::string>{"OnBeforeGetInfo", "progress", "OnAfterGetInfo", "OnDownloadError"}));
  EXPECT_EQ(Engine.ProductName(), u"");

  // Every check starts again at the information address.
  ServeInfo(TSitePage{});
  EXPECT_TRUE(Engine.CheckForAnUpdate());
}

}  // namespace
}  // namespace enginetest

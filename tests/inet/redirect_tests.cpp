// Redirections and authentication: the client follows the one and answers the other by
// itself, and credentials never reach another host.

#include <gtest/gtest.h>

#include "tests/inet/fetch.h"
#include "tests/support/http_server.h"

namespace {

using inettest::Fetch;
using testsupport::BasicAuth;
using testsupport::Page;
using testsupport::Redirect;
using testsupport::THttpServer;

constexpr const char* Final = "the final page";

// Count redirections from Name + "1" on, each to the next path, the last to "/final".
void SetChain(THttpServer& Server, const std::string& Name, int Count) {
  for (int I = 1; I <= Count; ++I)
    Server.Set(Name + std::to_string(I), Redirect(302, I < Count ? Name + std::to_string(I + 1) : "/final"));
}

TEST(Redirection, IsFollowedToTheFinalResponse) {
  THttpServer Server;
  Server.Set("/final", Page(Final));
  Server.Set("/absolute", Redirect(302, Server.Url("/final")));
  Server.Set("/path-only", Redirect(301, "/final"));
  Server.Set("/see-other", Redirect(303, "/final"));
  Server.Set("/chain1", Redirect(307, "/chain2"));
  Server.Set("/chain2", Redirect(308, Server.Url("/chain3")));
  Server.Set("/chain3", Redirect(302, "final"));  // relative to /chain3
  SetChain(Server, "/ten", 10);  // as many as are followed
  for (const char16_t* Start : {u"/absolute", u"/path-only", u"/see-other", u"/chain1", u"/ten1"}) {
    const auto Result = Fetch(Server, Start);
    EXPECT_TRUE(Result.Sent);
    // The length is the final page's, not the redirection's.
    EXPECT_EQ(Result.ContentLength, u"14");
    EXPECT_EQ(Result.Body, Final);
    EXPECT_TRUE(Result.EndedOk);
    ASSERT_FALSE(Server.Requests().empty());
    EXPECT_EQ(Server.Requests().back().Path, "/final");
    EXPECT_EQ(Server.Requests().back().Version, "HTTP/1.0");
  }
}

TEST(Redirection, FailsWhenItLeadsNowhereSafe) {
  THttpServer Server;
  Server.Set("/loop", Redirect(302, "/loop"));
  Server.Set("/file", Redirect(302, "file:///etc/passwd"));
  // To this server's own port: followed as if it were http, it would reach the server.
  Server.Set("/ftp", Redirect(302, "ftp://127.0.0.1:" + std::to_string(Server.Port()) + "/x"));
  SetChain(Server, "/eleven", 11);
  const struct {
    const char16_t* Start;
    std::size_t Requests;
  } Cases[] = {
      // The first request and ten redirections, then the loop ends.
      {u"/loop", 11},
      {u"/eleven1", 11},
      {u"/file", 1},
      {u"/ftp", 1},
  };
  for (const auto& Case : Cases) {
    const std::size_t Before = Server.Requests().size();
    const auto Result = Fetch(Server, Case.Start);
    EXPECT_FALSE(Result.Sent);
    EXPECT_FALSE(Result.ContentLength);
    EXPECT_FALSE(Result.EndedOk);
    EXPECT_TRUE(Result.Body.empty());
    EXPECT_EQ(Server.Requests().size() - Before, Case.Requests);
  }
}

TEST(Authentication, AnswersABasicChallengeWithTheConnectionsCredentials) {
  const struct {
    const char* Name;
    std::u16string User, Password;
    std::string Body;
    std::size_t Requests;
  } Cases[] = {
      {"right", u"user", u"p\u00e4ss:word", Final, 2},
      {"wrong", u"user", u"guess", "<html><body>Unauthorized</body></html>\n", 2},
      {"none", u"", u"", "<html><body>Unauthorized</body></html>\n", 1},
  };
  for (const auto& Case : Cases) {
    THttpServer Server;
    Server.Set("/protected", BasicAuth("user", "p\xC3\xA4ss:word", Page(Final)));
    const auto Result = Fetch(Server, u"/protected", Case.User, Case.Password);
    EXPECT_TRUE(Result.Sent) << Case.Name;
    EXPECT_EQ(Result.Body, Case.Body) << Case.Name;
    EXPECT_TRUE(Result.EndedOk) << Case.Name;
    const auto Requests = Server.Requests();
    ASSERT_EQ(Requests.size(), Case.Requests) << Case.Name;
    // Never sent ahead of a challenge.
    EXPECT_FALSE(Requests[0].Header("Authorization")) << Case.Name;
  }
}

TEST(Authentication, CredentialsStayWithTheirHost) {
  THttpServer Server;
  THttpServer Other("127.0.0.2");
  THttpServer OtherPort;  // the same address, another port: another server
  OtherPort.Set("/x", BasicAuth("user", "secret", Page(Final)));
  Other.Set("/x", BasicAuth("user", "secret", Page(Final)));
  Server.Set("/x", BasicAuth("user", "secret", Page(Final)));
  Server.Set("/to-other-address", BasicAuth("user", "secret", Redirect(302, Other.Url("/x"))));
  Server.Set("/to-other-name",
             BasicAuth("user", "secret", Redirect(302, "http://localhost:" + std::to_string(Server.Port()) + "/x")));
  Server.Set("/to-other-port", BasicAuth("user", "secret", Redirect(302, OtherPort.Url("/x"))));
  Server.Set("/to-same-host", BasicAuth("user", "secret", Redirect(302, "/x")));
  // The same port on an address whose text begins with the server's own.
  THttpServer Resembling("127.0.0.12", Server.Port());
  Resembling.Set("/x", BasicAuth("user", "secret", Page(Final)));
  Server.Set("/to-resembling-host", BasicAuth("user", "secret", Redirect(302, Resembling.Url("/x"))));
  // And the other way: to an address that begins the server's own. Both have seen no
  // credentials before, which a client may keep for the host that took them.
  THttpServer Longer("127.0.0.34");
  THttpServer Shorter("127.0.0.3", Longer.Port());
  Shorter.Set("/x", BasicAuth("user", "secret", Page(Final)));
  Longer.Set("/to-shorter-host", BasicAuth("user", "secret", Redirect(302, Shorter.Url("/x"))));

  const auto ToOtherAddress = Fetch(Server, u"/to-other-address", u"user", u"secret");
  EXPECT_NE(ToOtherAddress.Body, Final);
  ASSERT_EQ(Other.Requests().size(), 1u);
  EXPECT_FALSE(Other.Requests()[0].Header("Authorization"));

  const auto ToOtherName = Fetch(Server, u"/to-other-name", u"user", u"secret");
  EXPECT_NE(ToOtherName.Body, Final);
  auto Requests = Server.Requests();
  ASSERT_FALSE(Requests.empty());
  EXPECT_EQ(Requests.back().Path, "/x");
  EXPECT_EQ(Requests.back().Header("Host"), "localhost:" + std::to_string(Server.Port()));
  EXPECT_FALSE(Requests.back().Header("Authorization"));

  const auto ToOtherPort = Fetch(Server, u"/to-other-port", u"user", u"secret");
  EXPECT_NE(ToOtherPort.Body, Final);
  ASSERT_EQ(OtherPort.Requests().size(), 1u);
  EXPECT_FALSE(OtherPort.Requests()[0].Header("Authorization"));

  const auto ToResemblingHost = Fetch(Server, u"/to-resembling-host", u"user", u"secret");
  EXPECT_NE(ToResemblingHost.Body, Final);
  ASSERT_EQ(Resembling.Requests().size(), 1u);
  EXPECT_FALSE(Resembling.Requests()[0].Header("Authorization"));
  inettest::TFetchArguments FromLonger;
  FromLonger.Host = u"127.0.0.34";
  FromLonger.Port = Longer.Port();
  FromLonger.ObjectName = u"/to-shorter-host";
  FromLonger.UserName = u"user";
  FromLonger.Password = u"secret";
  const auto ToShorterHost = Fetch(FromLonger);
  EXPECT_NE(ToShorterHost.Body, Final);
  ASSERT_EQ(Shorter.Requests().size(), 1u);
  EXPECT_FALSE(Shorter.Requests()[0].Header("Authorization"));

  // On the same host they still answer the next challenge.
  const auto ToSameHost = Fetch(Server, u"/to-same-host", u"user", u"secret");
  EXPECT_EQ(ToSameHost.Body, Final);
}

}  // namespace

// What the client puts on the wire, and which hosts it refuses to put anything there for.

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/inet/inet.h"
#include "platform/sys/text.h"
#include "tests/inet/fetch.h"
#include "tests/support/http_server.h"

namespace {

using inettest::Fetch;
using inettest::TFetchArguments;
using testsupport::THttpServer;

struct TWireCase {
  const char* Name;
  std::vector<std::u16string_view> AcceptTypes;
  std::string AcceptLine;  // empty: no Accept header
};

// A request's lines, its headers in sorted order: their order carries no meaning, and each
// system's client keeps its own.
std::vector<std::string> RequestLines(const std::string& Raw) {
  std::vector<std::string> Lines;
  // Splits at each CRLF: "A\r\nB\r\n\r\n" gives "A", "B" and an empty line for the blank one that
  // ends the headers. Nothing is added after the last CRLF, because Start then equals the size.
  for (std::size_t Start = 0; Start < Raw.size();) {
    const std::size_t End = Raw.find("\r\n", Start);
    if (End == std::string::npos) {
      Lines.push_back(Raw.substr(Start));  // never in a request that ended properly
      break;
    }
    Lines.push_back(Raw.substr(Start, End - Start));
    Start = End + 2;
  }
  // The request line stays first and only the rest is sorted, which moves the empty line to index
  // 1. The check for empty keeps begin() + 1 within the vector.
  if (!Lines.empty()) std::sort(Lines.begin() + 1, Lines.end());
  return Lines;
}

// Compares the complete set of lines, so a header the client adds on its own fails the test just
// as a missing one does.
TEST(Request, IsAnHttp10GetWithAgentAndAcceptOnly) {
  const TWireCase Cases[] = {
      {"engine", {u"*/*"}, "Accept: */*\r\n"},
      {"none", {}, ""},
      {"two", {u"text/html", u"*/*"}, "Accept: text/html, */*\r\n"},
  };
  for (const TWireCase& Case : Cases) {
    // A new server for each case, so that exactly one recorded request is expected each time.
    THttpServer Server;
    Server.Set("/dir/page.html", testsupport::Page("x"));
    TFetchArguments Arguments;
    Arguments.Port = Server.Port();
    Arguments.ObjectName = u"/dir/page.html";
    Arguments.AcceptTypes = Case.AcceptTypes;
    Fetch(Arguments);

    const auto Requests = Server.Requests();
    ASSERT_EQ(Requests.size(), 1u) << Case.Name;
    // Checked on the raw text, because sorting the lines hides where the blank line stood.
    EXPECT_TRUE(Requests[0].Raw.ends_with("\r\n\r\n")) << Case.Name;
    EXPECT_EQ(RequestLines(Requests[0].Raw),
              RequestLines("GET /dir/page.html HTTP/1.0\r\n"
                           "Host: 127.0.0.1:" + std::to_string(Server.Port()) + "\r\n"
                           "User-Agent: TzuWebUpdate\r\n" + Case.AcceptLine + "\r\n"))
        << Case.Name;
  }
}

#ifdef _WIN32
// WinINet removes dot segments itself, as browsers do; the resource named stays the same.
const char DotSegmentsTarget[] = "/b/c";
#else
const char DotSegmentsTarget[] = "/a/../b/./c";  // sent as given, not normalised
#endif

// Object names are escaped only where they would break the request line or change its meaning: a
// space becomes %20 and "#" becomes %23, while "?" and an existing %41 pass unchanged. CR and LF
// become %0D%0A, so the text after them stays in the target and forms no header.
TEST(Request, ObjectNameBecomesTheRequestTarget) {
  const struct {
    std::u16string ObjectName;
    std::string Target;
  } Cases[] = {
      {u"/dir/file", "/dir/file"},
      {u"", "/"},
      {u"file.exe", "/file.exe"},  // a bare name from an address without "/"
      {u"//host/x", "//host/x"},
      {u"/a/../b/./c", DotSegmentsTarget},
      {u"/x?q=1&r=%41", "/x?q=1&r=%41"},
      {u"/a b\tc", "/a%20b%09c"},
      {u"/p#frag", "/p%23frag"},
      {u"/caf\u00e9", "/caf%C3%A9"},
      {u"/x\r\nInjected: 1", "/x%0D%0AInjected:%201"},
  };
  THttpServer Server;
  for (const auto& Case : Cases) {
    // The result is ignored, since only the target the server recorded matters. The server is
    // shared by the cases, so back() below is the request just made.
    Fetch(Server, Case.ObjectName);
    const auto Requests = Server.Requests();
    ASSERT_FALSE(Requests.empty());
    EXPECT_EQ(Requests.back().Path, Case.Target) << sys::Utf16ToUtf8(Case.ObjectName);
    EXPECT_FALSE(Requests.back().Header("Injected"));
  }
}

// Host text that is more than a plain name or address must make the send fail before anything
// reaches the server, not be cut down to the part that would work.
TEST(Request, HostTextNeverChangesWhereTheRequestGoes) {
  THttpServer Server;
  Server.Set("/", testsupport::Page("reached"));
  const std::uint16_t Open = Server.Port();
  // Paired with the host text that carries the open port: only a client that took the port from
  // the text instead of the argument would reach the server.
  const std::uint16_t Closed = inettest::ClosedPort();
  const std::u16string OpenText = sys::Utf8ToUtf16(std::to_string(Open));
  // Each would reach the server if the host text could bring its own port, user, path,
  // query, fragment or header into the request.
  const struct {
    std::u16string Host;
    std::uint16_t Port;
  } Cases[] = {
      {u"", Open},
      {u"https:", Open},
      {u"127.0.0.1:" + OpenText, Closed},
      {u"127.0.0.1:", Open},
      {u"user@127.0.0.1", Open},
      {u"user:password@127.0.0.1", Open},
      {u"127.0.0.1/x", Open},
      {u"127.0.0.1?", Open},
      {u"127.0.0.1#", Open},
      {u"127.0.0.1\\", Open},
      {u"127.0.0.1 ", Open},
      {u" 127.0.0.1", Open},
      {u"127.0.0.1\r\nX: y", Open},
      {u"127.0.0.1%2F", Open},
      {u"[::ffff:127.0.0.1]", Open},
  };
  for (const auto& Case : Cases) {
    TFetchArguments Arguments;
    Arguments.Host = Case.Host;
    Arguments.Port = Case.Port;
    const auto Result = Fetch(Arguments);
    EXPECT_FALSE(Result.Sent) << sys::Utf16ToUtf8(Case.Host);
    EXPECT_FALSE(Result.ContentLength) << sys::Utf16ToUtf8(Case.Host);
    EXPECT_FALSE(Result.EndedOk) << sys::Utf16ToUtf8(Case.Host);
  }
  // Checked once after the loop, as the server's record covers all the cases together.
  EXPECT_TRUE(Server.Requests().empty());
}

TEST(Request, ConnectionFailuresShowInQueryAndRead) {
  // The name ends in .invalid, a top-level domain reserved so that it never resolves, which makes
  // the lookup fail without depending on a real host.
  const struct {
    const char* Name;
    std::u16string Host;
    std::uint16_t Port;
  } Cases[] = {
      {"refused", u"127.0.0.1", inettest::ClosedPort()},
      {"unresolvable", u"no-such-host.invalid", 80},
  };
  // The failure must show at each later step as well: no length, and a first read that fails
  // instead of reporting an empty body that ended properly.
  for (const auto& Case : Cases) {
    TFetchArguments Arguments;
    Arguments.Host = Case.Host;
    Arguments.Port = Case.Port;
    const auto Result = Fetch(Arguments);
    EXPECT_FALSE(Result.Sent) << Case.Name;
    EXPECT_FALSE(Result.ContentLength) << Case.Name;
    EXPECT_FALSE(Result.EndedOk) << Case.Name;
    EXPECT_TRUE(Result.Body.empty()) << Case.Name;
  }
}

TEST(Request, NullAndWrongHandlesFail) {
  EXPECT_FALSE(inet::Connect(nullptr, u"127.0.0.1", 80, u"", u""));
  EXPECT_FALSE(inet::OpenRequest(nullptr, u"GET", u"/", u"HTTP/1.0", {u"*/*"}, inet::FlagReload));
  EXPECT_FALSE(inet::SendRequest(nullptr));
  char16_t Length[8] = {u'?'};
  EXPECT_FALSE(inet::QueryContentLength(nullptr, Length, sizeof Length));
  char Chunk[16];
  // Nonzero, so that the 0 expected after the failed read must come from ReadBody.
  std::uint32_t Count = 7;
  EXPECT_FALSE(inet::ReadBody(nullptr, Chunk, sizeof Chunk, Count));
  EXPECT_EQ(Count, 0u);
  inet::TInternetCloser()(nullptr);

  // A handle of another kind is no request, connection or session.
  inet::TInternetHandle Internet = inet::OpenSession(u"TzuWebUpdate");
  // The checks below need live handles of the wrong kind; with null ones they would only repeat
  // the checks above.
  ASSERT_TRUE(Internet);
  // The test starts no server, so getting a connection handle must not depend on one answering at
  // this port.
  inet::TInternetHandle Connect = inet::Connect(Internet.get(), u"127.0.0.1", 80, u"", u"");
  ASSERT_TRUE(Connect);
  // Each call gets a handle from another level: a connection where a session belongs, a session
  // where a connection or a request belongs, and a connection where a request belongs.
  EXPECT_FALSE(inet::Connect(Connect.get(), u"127.0.0.1", 80, u"", u""));
  EXPECT_FALSE(inet::OpenRequest(Internet.get(), u"GET", u"/", u"HTTP/1.0", {u"*/*"}, 0));
  EXPECT_FALSE(inet::SendRequest(Connect.get()));
  EXPECT_FALSE(inet::QueryContentLength(Internet.get(), Length, sizeof Length));
  EXPECT_FALSE(inet::ReadBody(Connect.get(), Chunk, sizeof Chunk, Count));
}

TEST(Request, OutlivesItsSessionAndConnection) {
  THttpServer Server;
  Server.Set("/page", testsupport::Page("content"));
  inet::TInternetHandle Internet = inet::OpenSession(u"TzuWebUpdate");
  inet::TInternetHandle Connect = inet::Connect(Internet.get(), u"127.0.0.1", Server.Port(), u"", u"");
  inet::TInternetHandle Request =
      inet::OpenRequest(Connect.get(), u"GET", u"/page", u"HTTP/1.0", {u"*/*"}, inet::FlagReload);
  // Released before the send, parent first, so the request must hold on to all it needs from both:
  // the host and port to reach, and the agent name checked at the end.
  Internet.reset();
  Connect.reset();
  ASSERT_TRUE(inet::SendRequest(Request.get()));
  char Chunk[64];
  std::uint32_t Count = 0;
  // One read is expected to bring all 7 bytes of the page; the 64-byte chunk leaves room for them.
  ASSERT_TRUE(inet::ReadBody(Request.get(), Chunk, sizeof Chunk, Count));
  EXPECT_EQ(std::string(Chunk, Count), "content");
  EXPECT_EQ(Server.Requests().at(0).Header("User-Agent"), "TzuWebUpdate");
}

TEST(Request, QueryAndReadBeforeSendFail) {
  THttpServer Server;
  inet::TInternetHandle Internet = inet::OpenSession(u"TzuWebUpdate");
  inet::TInternetHandle Connect = inet::Connect(Internet.get(), u"127.0.0.1", Server.Port(), u"", u"");
  // Opening the request must succeed although nothing has been sent; the empty request list at the
  // end shows that it made no contact with the server.
  inet::TInternetHandle Request = inet::OpenRequest(Connect.get(), u"GET", u"/", u"HTTP/1.0", {u"*/*"}, 0);
  ASSERT_TRUE(Request);
  char16_t Length[8];
  EXPECT_FALSE(inet::QueryContentLength(Request.get(), Length, sizeof Length));
  char Chunk[16];
  std::uint32_t Count = 0;
  // It has to be a failure: true with a count of 0 is how a body that ended properly looks, and
  // Fetch would record it as such.
  EXPECT_FALSE(inet::ReadBody(Request.get(), Chunk, sizeof Chunk, Count));
  EXPECT_TRUE(Server.Requests().empty());
}

}  // namespace

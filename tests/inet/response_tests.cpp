// What the caller gets of a response: the raw Content-Length of the final response, and
// the body in reads of at most the size it asks for.

#include <gtest/gtest.h>

#include "platform/inet/inet.h"
#include "platform/sys/text.h"
#include "tests/inet/fetch.h"
#include "tests/support/http_server.h"

namespace {

using inettest::Fetch;
using inettest::TFetchArguments;
using testsupport::THttpResponse;
using testsupport::THttpServer;

// Twelve bytes, so a readable "Content-Length: 12" agrees with the body exactly and every row can
// expect the same body back.
constexpr const char* Twelve = "hello world!";

TEST(ContentLength, IsTheRawValueOfTheHeader) {
  // 509 zeros and "12" make 511 characters that still read as 12. The last row puts one more zero
  // in front: 512 characters, and the length is then reported as absent.
  const std::string Digits511 = std::string(509, '0') + "12";
  const struct {
    const char* Name;
    std::vector<std::string> Headers;
    std::optional<std::u16string> Length;
    bool EndsOk;  // a body shorter than a readable length is a failed read
  } Cases[] = {
      {"plain", {"Content-Length: 12"}, u"12", true},
      {"absent", {}, std::nullopt, true},
      {"letters after digits", {"Content-Length: 12a"}, u"12a", true},
      // Not a length to the engine's integer rule: the connection ends the body.
      {"beyond 32 bits", {"Content-Length: 2147483648"}, u"2147483648", true},
      {"letters only", {"Content-Length: abc"}, u"abc", true},
      {"negative", {"Content-Length: -5"}, u"-5", true},
      {"empty", {"Content-Length:"}, u"", true},
      {"whitespace around", {"Content-Length: \t 12 \t"}, u"12", true},
      {"name in lower case", {"content-length: 12"}, u"12", true},
      {"first of two", {"X-Other: 1", "Content-Length: 12", "Content-Length: 99"}, u"12", true},
      {"511 characters fit", {"Content-Length: " + Digits511}, sys::Utf8ToUtf16(Digits511), true},
      {"512 characters do not", {"Content-Length: 0" + Digits511}, std::nullopt, true},
  };
  THttpServer Server;
  // Each round replaces the script at the same path, so a row depends on nothing but its own
  // headers.
  for (const auto& Case : Cases) {
    THttpResponse Response;
    Response.Headers = Case.Headers;
    Response.Body = Twelve;
    Server.Set("/page", Response);
    const auto Result = Fetch(Server, u"/page");
    EXPECT_TRUE(Result.Sent) << Case.Name;
    EXPECT_EQ(Result.ContentLength, Case.Length) << Case.Name;
    // The body is whole in every row. A value that is no length, such as "-5" or "12a", must not
    // shorten it or make the read fail.
    EXPECT_EQ(Result.Body, Twelve) << Case.Name;
    EXPECT_EQ(Result.EndedOk, Case.EndsOk) << Case.Name;
  }
}

// The buffer size counts bytes, not characters, and a query that fails for lack of room can be
// repeated with a larger size.
TEST(ContentLength, DoesNotFitASmallBuffer) {
  THttpServer Server;
  Server.Set("/page", testsupport::Page(Twelve));
  // Each handle is opened from the one before it. As locals they are destroyed in reverse order:
  // request, connection, session.
  inet::TInternetHandle Internet = inet::OpenSession(u"TzuWebUpdate");
  inet::TInternetHandle Connect = inet::Connect(Internet.get(), u"127.0.0.1", Server.Port(), u"", u"");
  inet::TInternetHandle Request = inet::OpenRequest(Connect.get(), u"GET", u"/page", u"HTTP/1.0", {u"*/*"}, 0);
  ASSERT_TRUE(inet::SendRequest(Request.get()));
  // Filled with x so that the closing zero has to come from the query; building the string below
  // relies on finding it within the three elements.
  char16_t Length[3] = {u'x', u'x', u'x'};
  EXPECT_FALSE(inet::QueryContentLength(Request.get(), Length, 4));  // "12" and the zero need 6 bytes
  EXPECT_TRUE(inet::QueryContentLength(Request.get(), Length, 6));
  EXPECT_EQ(std::u16string(Length), u"12");
}

// One scripted response, the size asked for in each read, and what must come of it: the bytes
// delivered and whether the body ended without a failed read.
struct TBodyCase {
  const char* Name;
  THttpResponse Response;
  std::uint32_t ReadSize;
  std::string Body;
  bool EndsOk;
};

// Works on its own copy and returns it, as the three helpers below do, so they can be nested:
// Cut(InPieces(...)).
THttpResponse InPieces(THttpResponse Response, std::size_t Size, int DelayMs) {
  Response.PieceSize = Size;
  Response.PieceDelay = std::chrono::milliseconds(DelayMs);
  return Response;
}

// After counts body bytes, not header bytes: a cut at 0 still lets the request succeed and
// delivers an empty body.
THttpResponse Cut(THttpResponse Response, std::uint64_t After) {
  Response.CutAfter = After;
  return Response;
}

// Takes away the end of the connection as a sign that the body is over, which leaves only the
// length.
THttpResponse KeptOpen(THttpResponse Response) {
  Response.KeepOpen = true;
  return Response;
}

// Clears the whole header list, so only the end of the connection can end the body.
THttpResponse WithoutLength(THttpResponse Response) {
  Response.Headers.clear();
  return Response;
}

TEST(Body, ArrivesWholeInReadsOfAtMostTheAskedSize) {
  constexpr std::uint64_t Small = 5000;
  // 3145745 bytes, a multiple of neither read size in use: 1025 leaves 20 bytes over and 4096
  // leaves 17. The last read therefore has to cope with less than it asked for.
  constexpr std::uint64_t Big = 3 * 1024 * 1024 + 17;
  const std::string SmallBody = inettest::GeneratedBody(Small);
  const std::string BigBody = inettest::GeneratedBody(Big);
  // The last row cuts at 4000 of 5000 bytes yet ends well: with no length announced, a cut looks
  // the same as a normal end. The "cut" row differs only in having a length, and fails.
  const TBodyCase Cases[] = {
      {"empty", testsupport::Page(""), 1025, "", true},
      {"small", testsupport::GeneratedPage(Small), 1025, SmallBody, true},
      {"small, one byte a read", testsupport::GeneratedPage(Small), 1, SmallBody, true},
      {"small, larger reads than the body", testsupport::GeneratedPage(Small), 1 << 20, SmallBody, true},
      {"big at once", testsupport::GeneratedPage(Big), 1025, BigBody, true},
      {"big in slow pieces", InPieces(testsupport::GeneratedPage(Big), 65536, 5), 1025, BigBody, true},
      {"big in odd pieces", InPieces(testsupport::GeneratedPage(Big), 1000, 0), 4096, BigBody, true},
      {"big without length", WithoutLength(testsupport::GeneratedPage(Big)), 1025, BigBody, true},
      // More bytes than announced: the announced length ends the body.
      {"longer than announced", [] { auto R = testsupport::Page("0123456789"); R.Headers = {"Content-Length: 4"}; return R; }(),
       1025, "0123", true},
      // Cut connections: what arrived is delivered; a body short of its length then fails.
      {"cut", Cut(testsupport::GeneratedPage(Small), 4000), 1025, SmallBody.substr(0, 4000), false},
      {"cut in slow pieces", Cut(InPieces(testsupport::GeneratedPage(Big), 65536, 2), 1000000), 1025,
       BigBody.substr(0, 1000000), false},
      {"cut before the body", Cut(testsupport::GeneratedPage(Small), 0), 1025, "", false},
      {"cut without length", Cut(WithoutLength(testsupport::GeneratedPage(Small)), 4000), 1025,
       SmallBody.substr(0, 4000), true},
  };
  THttpServer Server;
  for (const TBodyCase& Case : Cases) {
    Server.Set("/file", Case.Response);
    TFetchArguments Arguments;
    Arguments.Port = Server.Port();
    Arguments.ObjectName = u"/file";
    Arguments.ReadSize = Case.ReadSize;
    const auto Result = Fetch(Arguments);
    EXPECT_TRUE(Result.Sent) << Case.Name;
    EXPECT_LE(Result.LargestRead, Case.ReadSize) << Case.Name;
    EXPECT_FALSE(Result.ReadBeyondBuffer) << Case.Name;
    // Sizes are compared on their own first. The contents go through a plain == because EXPECT_EQ
    // would print both bodies, up to 3 MiB each, on a mismatch.
    EXPECT_EQ(Result.Body.size(), Case.Body.size()) << Case.Name;
    EXPECT_TRUE(Result.Body == Case.Body) << Case.Name;
    EXPECT_EQ(Result.EndedOk, Case.EndsOk) << Case.Name;
  }
}

// A server that keeps the connection open after the body: the length ends it.
TEST(Body, LengthEndsTheBodyOnAConnectionKeptOpen) {
  // The empty body is the edge case: a length of 0 must end the body before any byte has come, or
  // the read would wait on the open connection.
  for (const std::string& Body : {inettest::GeneratedBody(5000), std::string()}) {
    THttpServer Server;
    Server.Set("/file", KeptOpen(Body.empty() ? testsupport::Page("") : testsupport::GeneratedPage(Body.size())));
    const auto Result = Fetch(Server, u"/file");
    EXPECT_TRUE(Result.Sent) << Body.size();
    EXPECT_TRUE(Result.Body == Body) << Body.size();
    EXPECT_TRUE(Result.EndedOk) << Body.size();
  }
}

// An error page is delivered like any other response: sending succeeds, and its length and body
// can be read.
TEST(Body, StatusIsNotExamined) {
  THttpServer Server;  // "/missing" has no script: a 404 page
  const auto Result = Fetch(Server, u"/missing");
  EXPECT_TRUE(Result.Sent);
  EXPECT_TRUE(Result.EndedOk);
  EXPECT_NE(Result.Body.find("Not Found"), std::string::npos);
  // Compared with the size received, so the test does not depend on the wording of the page.
  EXPECT_EQ(Result.ContentLength, sys::Utf8ToUtf16(std::to_string(Result.Body.size())));
}

// Without a response there is no length at all, which differs from an empty header: that gives a
// present but empty text.
TEST(Body, NoResponseFailsEverything) {
  THttpServer Server;
  THttpResponse Silent;
  Silent.NoResponse = true;
  Server.Set("/silent", Silent);
  const auto Result = Fetch(Server, u"/silent");
  EXPECT_FALSE(Result.Sent);
  EXPECT_FALSE(Result.ContentLength);
  EXPECT_FALSE(Result.EndedOk);
}

TEST(Body, OversizedHeadersFailEverything) {
  THttpServer Server;
  THttpResponse Response = testsupport::Page("x");
  // Some 91,000 bytes of headers, added to a page that is otherwise well formed, so their size
  // alone makes the send fail.
  for (int I = 0; I < 90; ++I) Response.Headers.push_back("X-Filler-" + std::to_string(I) + ": " + std::string(1000, 'f'));
  Server.Set("/page", Response);
  const auto Result = Fetch(Server, u"/page");
  EXPECT_FALSE(Result.Sent);
  EXPECT_FALSE(Result.ContentLength);
  EXPECT_FALSE(Result.EndedOk);
}

// The end of the body is a successful read with a count of 0, and it can be asked for again
// without turning into a failure.
TEST(Body, ReadAfterTheEndStaysAtTheEnd) {
  THttpServer Server;
  Server.Set("/page", testsupport::Page("abc"));
  inet::TInternetHandle Internet = inet::OpenSession(u"TzuWebUpdate");
  inet::TInternetHandle Connect = inet::Connect(Internet.get(), u"127.0.0.1", Server.Port(), u"", u"");
  inet::TInternetHandle Request = inet::OpenRequest(Connect.get(), u"GET", u"/page", u"HTTP/1.0", {u"*/*"}, 0);
  ASSERT_TRUE(inet::SendRequest(Request.get()));
  EXPECT_TRUE(inet::SendRequest(Request.get()));  // a second send changes nothing
  char Chunk[16];
  std::uint32_t Count = 0;
  ASSERT_TRUE(inet::ReadBody(Request.get(), Chunk, sizeof Chunk, Count));
  EXPECT_EQ(Count, 3u);
  for (int I = 0; I < 3; ++I) {
    EXPECT_TRUE(inet::ReadBody(Request.get(), Chunk, sizeof Chunk, Count));
    EXPECT_EQ(Count, 0u);
  }
  // Two sends on the same handle reached the server as one request.
  EXPECT_EQ(Server.Requests().size(), 1u);
}

}  // namespace

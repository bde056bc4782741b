// What a server on the path cannot make the client do: run past the length the engine
// reads, hand over bytes it transformed, or keep the caller from its window while it waits.

#include <gtest/gtest.h>

#include <chrono>

#include "tests/inet/fetch.h"
#include "tests/support/http_server.h"

namespace {

using inettest::Fetch;
using inettest::TFetchArguments;
using testsupport::THttpResponse;
using testsupport::THttpServer;

const std::string& Gzipped = testsupport::GzippedUpdateFileBytes;

TFetchArguments From(const THttpServer& Server) {
  TFetchArguments Arguments;
  Arguments.Port = Server.Port();
  Arguments.ObjectName = u"/file";
  return Arguments;
}

TEST(HostileServer, BodyEndsWhereTheEnginesIntegerRuleReadsTheLength) {
  constexpr std::uint64_t Sent = 64 * 1024;
  const std::string Body = inettest::GeneratedBody(Sent);
  const struct {
    const char* Value;
    std::uint64_t Delivered;
  } Cases[] = {
      {"1000", 1000},  {"+1000", 1000}, {"0x3E8", 1000}, {"0X3e8", 1000}, {"$3E8", 1000},
      {"x3E8", 1000},  {"X3E8", 1000},  {"0", 0},
      // No length to the rule: the end of the connection ends the body.
      {"-5", Sent}, {"$FFFFFFFF", Sent}, {"2147483648", Sent}, {"1000a", Sent}, {"1 000", Sent},
  };
  THttpServer Server;
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Value);
    THttpResponse Response;
    Response.Headers = {std::string("Content-Length: ") + Case.Value};
    Response.GeneratedSize = Sent;
    Server.Set("/file", Response);
    const auto Result = Fetch(From(Server));
    EXPECT_TRUE(Result.EndedOk);
    EXPECT_EQ(Result.Body.size(), Case.Delivered);
    EXPECT_TRUE(Result.Body == Body.substr(0, Case.Delivered));
  }
}

TEST(HostileServer, OnlyTheChunkedTransferCodingIsUndone) {
  const std::string Chunked = "5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n";
  const struct {
    const char* Name;
    std::vector<std::string> Headers;
    std::string Body;
    std::optional<std::string> Delivered;  // nothing: the request fails
  } Cases[] = {
      {"chunked", {"Transfer-Encoding: chunked"}, Chunked, "hello world"},
      {"chunked, any case", {"Transfer-Encoding: Chunked"}, Chunked, "hello world"},
      {"gzip", {"Transfer-Encoding: gzip", "Content-Length: 17"}, Gzipped, std::nullopt},
      {"gzip without a length", {"Transfer-Encoding: gzip"}, Gzipped, std::nullopt},
      {"gzip, then chunked", {"Transfer-Encoding: gzip, chunked"}, Chunked, std::nullopt},
      {"gzip and chunked on two lines", {"Transfer-Encoding: gzip", "Transfer-Encoding: chunked"}, Chunked,
       std::nullopt},
      {"deflate", {"Transfer-Encoding: deflate"}, "x", std::nullopt},
      {"identity", {"Transfer-Encoding: identity"}, "x", std::nullopt},
      {"unknown", {"Transfer-Encoding: x-custom"}, "x", std::nullopt},
      {"empty", {"Transfer-Encoding:"}, "x", std::nullopt},
      // A content coding is the content itself: it arrives as sent.
      {"content coding", {"Content-Encoding: gzip", "Content-Length: 37"}, Gzipped, Gzipped},
  };
  THttpServer Server;
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    THttpResponse Response;
    Response.Headers = Case.Headers;
    Response.Body = Case.Body;
    Server.Set("/file", Response);
    const auto Result = Fetch(From(Server));
    EXPECT_EQ(Result.Sent, Case.Delivered.has_value());
    EXPECT_EQ(Result.EndedOk, Case.Delivered.has_value());
    EXPECT_EQ(Result.Body, Case.Delivered.value_or(""));
  }
}

// A stall of the server, before its headers or inside its body.
struct TStallCase {
  const char* Name;
  THttpResponse Response;
  bool InBody;
};

std::vector<TStallCase> StallCases(std::chrono::milliseconds Stall) {
  THttpResponse BeforeHeaders = testsupport::Page("ab");
  BeforeHeaders.HeadDelay = Stall;
  THttpResponse AfterHeaders = testsupport::Page("ab");
  AfterHeaders.BodyDelay = Stall;
  THttpResponse InsideBody = testsupport::Page("ab");
  InsideBody.PieceSize = 1;
  InsideBody.PieceDelay = Stall;
  return {{"before the headers", BeforeHeaders, false},
          {"after the headers", AfterHeaders, true},
          {"inside the body", InsideBody, true}};
}

// A fetch whose wait hook counts its runs and lets it go on.
inettest::TFetchResult FetchCountingWaits(const THttpServer& Server, int& Runs) {
  TFetchArguments Arguments = From(Server);
  Arguments.WaitHook = [&Runs] {
    ++Runs;
    return true;
  };
  return Fetch(Arguments);
}

TEST(HostileServer, WaitHookRunsWhileTheServerStalls) {
  using Clock = std::chrono::steady_clock;
  constexpr auto Stall = std::chrono::milliseconds(1000);
  THttpServer Server;
  for (const auto& Case : StallCases(Stall)) {
    SCOPED_TRACE(Case.Name);
    Server.Set("/file", Case.Response);
    int Runs = 0;
    const Clock::time_point Start = Clock::now();
    const auto Result = FetchCountingWaits(Server, Runs);
    const auto Took = Clock::now() - Start;
    EXPECT_TRUE(Result.EndedOk);
    EXPECT_EQ(Result.Body, "ab");
    // At least every 100 ms: as many runs as the fetch took tenths of a second.
    EXPECT_GE(Runs, Took / std::chrono::milliseconds(100)) << "in " << Took / std::chrono::milliseconds(1) << " ms";
  }
}

// The hook says yes for a while, so that the headers a server sends at once have arrived on
// a busy machine too, then no: that answer is the last it is asked for.
TEST(HostileServer, WaitHookEndsTheWaitWhenItGivesUp) {
  using Clock = std::chrono::steady_clock;
  THttpServer Server;
  for (const auto& Case : StallCases(std::chrono::milliseconds(3000))) {
    SCOPED_TRACE(Case.Name);
    Server.Set("/file", Case.Response);
    int RunsFromTheNo = 0;
    TFetchArguments Arguments = From(Server);
    const Clock::time_point GiveUp = Clock::now() + std::chrono::milliseconds(500);
    Arguments.WaitHook = [&RunsFromTheNo, GiveUp] {
      if (Clock::now() < GiveUp) return true;
      ++RunsFromTheNo;
      return false;
    };
    const auto Result = Fetch(Arguments);
    EXPECT_EQ(RunsFromTheNo, 1);
    EXPECT_EQ(Result.Sent, Case.InBody);
    EXPECT_FALSE(Result.EndedOk);
    EXPECT_NE(Result.Body, "ab");
  }
}

}  // namespace

// The floor under a transfer's speed: first on a clock the test drives, then in a real
// transfer of each system's client against servers that trickle or stall, with a window of a
// second instead of a minute so that the test takes seconds.

#include <gtest/gtest.h>

#include <chrono>

#include "platform/inet/receive_floor.h"
#include "tests/inet/floor_transfer.h"
#include "tests/support/http_server.h"

namespace {

using namespace std::chrono_literals;
using testsupport::THttpResponse;
using testsupport::THttpServer;

// Feeds a floor Bytes at the end of every Step of waiting, for Duration; true as long as it
// never fell below.
bool StaysAbove(inet::TReceiveFloor& Floor, std::chrono::milliseconds Step, std::uint64_t Bytes,
                std::chrono::milliseconds Duration) {
  for (auto Waited = Step; Waited <= Duration; Waited += Step) {
    Floor.Waited(Step);
    Floor.Received(Bytes);
    if (Floor.Below()) return false;
  }
  return true;
}

TEST(ReceiveFloor, A56kLineAlwaysPasses) {
  // Half of 56 kbit/s, in packets of 1460 bytes, with a ten-second outage every minute.
  inet::TReceiveFloor Floor(inet::DefaultReceiveLimit);
  for (int Minute = 0; Minute < 30; ++Minute) {
    ASSERT_TRUE(StaysAbove(Floor, 417ms, 1460, 50s)) << Minute;
    ASSERT_TRUE(StaysAbove(Floor, 1s, 0, 10s)) << Minute;
  }
}

TEST(ReceiveFloor, TricklingAndSilenceFallBelowAfterOneWindow) {
  const struct {
    const char* Name;
    std::chrono::milliseconds Step;
    std::uint64_t Bytes;
  } Cases[] = {
      {"8 bytes every 55 s", 55s, 8},
      {"a byte every 100 ms", 100ms, 1},
      {"nothing", 1s, 0},
      {"just under the floor a minute", 1s, 32 * 1024 / 60 - 1},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    inet::TReceiveFloor Floor(inet::DefaultReceiveLimit);
    EXPECT_TRUE(StaysAbove(Floor, Case.Step, Case.Bytes, 59s)) << "judged before a whole window";
    EXPECT_FALSE(StaysAbove(Floor, Case.Step, Case.Bytes, 60s + Case.Step));
  }
}

TEST(ReceiveFloor, ABurstCarriesTheTransferOnlyWhileItIsInTheWindow) {
  inet::TReceiveFloor Floor(inet::DefaultReceiveLimit);
  EXPECT_TRUE(StaysAbove(Floor, 1s, 0, 30s));
  Floor.Received(10 * 1024 * 1024);
  EXPECT_TRUE(StaysAbove(Floor, 1s, 0, 59s));
  EXPECT_FALSE(StaysAbove(Floor, 1s, 0, 1s));
}

TEST(ReceiveFloor, EndsATransferThatTricklesOrStalls) {
  // Every server here would finish in ten seconds; below the floor the transfer ends first.
  THttpResponse Trickling = testsupport::Page(std::string(800, 't'));  // 8 bytes every 100 ms
  Trickling.PieceSize = 8;
  Trickling.PieceDelay = 100ms;
  THttpResponse BeforeHeaders = testsupport::Page("late");
  BeforeHeaders.HeadDelay = 10s;
  THttpResponse AfterHeaders = testsupport::Page("late");
  AfterHeaders.BodyDelay = 10s;
  THttpResponse Slow = testsupport::Page(std::string(20000, 's'));  // 2000 bytes every 100 ms
  Slow.PieceSize = 2000;
  Slow.PieceDelay = 100ms;
  const struct {
    const char* Name;
    THttpResponse Response;
    bool Sent;
    bool Completes;
  } Cases[] = {
      {"trickling", Trickling, true, false},
      {"stalled before the headers", BeforeHeaders, false, false},
      {"stalled after the headers", AfterHeaders, true, false},
      {"slow but above the floor", Slow, true, true},
  };
  THttpServer Server;
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    Server.Set("/file", Case.Response);
    const inettest::TFloorOutcome Outcome = inettest::TransferWithFloor(Server, {1s, 1000});
    EXPECT_EQ(Outcome.Sent, Case.Sent);
    EXPECT_EQ(Outcome.EndedOk, Case.Completes);
    EXPECT_EQ(Outcome.Body == Case.Response.Body, Case.Completes);
  }
}

}  // namespace

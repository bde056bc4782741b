/*
 * Runs one GET from opening a session to the last read and records what a caller could observe, so
 * that tests assert on a TFetchResult instead of driving handles. The server overload only fills
 * in arguments and hands them to the main Fetch. The remaining helpers supply expected body bytes
 * and a port that refuses connections.
 */
#include "tests/inet/fetch.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "platform/inet/inet.h"
#include "tests/support/sockets.h"

namespace inettest {

namespace {
constexpr char Guard = '\x5A';
constexpr std::uint32_t GuardBytes = 64;
}  // namespace

TFetchResult Fetch(const TFetchArguments& Arguments) {
  TFetchResult Result;
  inet::TInternetHandle Internet = inet::OpenSession(u"TzuWebUpdate");
  inet::TInternetHandle Connect =
      inet::Connect(Internet.get(), Arguments.Host, Arguments.Port, Arguments.UserName, Arguments.Password);
  inet::TInternetHandle Request = inet::OpenRequest(Connect.get(), u"GET", Arguments.ObjectName, u"HTTP/1.0",
                                                    Arguments.AcceptTypes, inet::FlagReload);
  if (Arguments.WaitHook) inet::SetWaitHook(Request.get(), Arguments.WaitHook);
  // A failed send does not return early: the query and the read still run, so tests can check that
  // they fail too.
  Result.Sent = inet::SendRequest(Request.get());

  char16_t Length[512];
  if (inet::QueryContentLength(Request.get(), Length, sizeof Length)) Result.ContentLength = Length;

  std::vector<char> Chunk(Arguments.ReadSize + GuardBytes);
  for (;;) {
    std::fill(Chunk.begin(), Chunk.end(), Guard);
    // Starts nonzero so that a failed read has to set the count to 0 itself to pass the check
    // below.
    std::uint32_t Count = 12345;
    Result.EndedOk = inet::ReadBody(Request.get(), Chunk.data(), Arguments.ReadSize, Count);
    if (!Result.EndedOk) {
      EXPECT_EQ(Count, 0u) << "a failed read reports no bytes";
      break;
    }
    if (Count == 0) break;
    Result.LargestRead = std::max(Result.LargestRead, Count);
    if (std::any_of(Chunk.begin() + Arguments.ReadSize, Chunk.end(), [](char C) { return C != Guard; }))
      Result.ReadBeyondBuffer = true;
    // With ReadSize 1025 and a reported count of 2000, only 1025 bytes are kept, so no guard bytes
    // enter the body; the loop then ends.
    Result.Body.append(Chunk.data(), std::min(Count, Arguments.ReadSize));
    if (Count > Arguments.ReadSize) break;
  }
  return Result;
}

TFetchResult Fetch(const testsupport::THttpServer& Server, std::u16string ObjectName, std::u16string UserName,
                   std::u16string Password) {
  TFetchArguments Arguments;
  Arguments.Port = Server.Port();
  Arguments.ObjectName = std::move(ObjectName);
  Arguments.UserName = std::move(UserName);
  Arguments.Password = std::move(Password);
  return Fetch(Arguments);
}

std::string GeneratedBody(std::uint64_t Size) {
  std::string Body(Size, '\0');
  for (std::uint64_t I = 0; I < Size; ++I) Body[I] = testsupport::GeneratedByte(I);
  return Body;
}

std::uint16_t ClosedPort() {
  std::uint16_t Port = 0;
  // Closed without taking a connection: the port refuses connections until it is reused.
  testsupport::sockets::Close(testsupport::sockets::Listen("127.0.0.1", 0, Port));
  return Port;
}

}  // namespace inettest

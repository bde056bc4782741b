#pragma once
// One GET through the HTTP client, made the way the update engine makes it, with
// everything the caller of the client gets to see.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/http_server.h"

namespace inettest {

struct TFetchArguments {
  std::u16string Host = u"127.0.0.1";
  std::uint16_t Port = 0;
  std::u16string ObjectName;
  std::u16string UserName;
  std::u16string Password;
  std::vector<std::u16string_view> AcceptTypes = {u"*/*"};
  std::uint32_t ReadSize = 1025;
  std::function<bool()> WaitHook;  // none when empty
};

struct TFetchResult {
  bool Sent = false;
  std::optional<std::u16string> ContentLength;  // when the query succeeded
  std::string Body;
  bool EndedOk = false;         // the last read returned true (with a count of 0)
  std::uint32_t LargestRead = 0;
  bool ReadBeyondBuffer = false;  // a read touched bytes past the size it was given
};

TFetchResult Fetch(const TFetchArguments& Arguments);
// A fetch of Path from Server with the engine's settings.
TFetchResult Fetch(const testsupport::THttpServer& Server, std::u16string ObjectName, std::u16string UserName = u"",
                   std::u16string Password = u"");

// The body a GeneratedPage of that size sends.
std::string GeneratedBody(std::uint64_t Size);

// A port on 127.0.0.1 that nothing listens on.
std::uint16_t ClosedPort();

}  // namespace inettest

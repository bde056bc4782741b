// The system's proxy settings as the POSIX client reads them: the environment's variables.

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "tests/inet/fetch.h"
#include "tests/support/http_server.h"

namespace {

using inettest::Fetch;
using inettest::TFetchArguments;
using testsupport::THttpServer;

// Sets an environment variable for the life of the object.
class TEnvironmentVariable {
 public:
  // Keeps the Name pointer, not a copy, so the text must outlive the object; string literals do.
  TEnvironmentVariable(const char* Name, const std::string& Value) : FName(Name) {
    // The old value is copied because setenv may invalidate what getenv returned.
    if (const char* Old = std::getenv(Name)) FOld = Old;
    setenv(Name, Value.c_str(), 1);
  }
  ~TEnvironmentVariable() {
    // A variable that was not set before is removed again, not left behind as an empty one.
    if (FOld) setenv(FName, FOld->c_str(), 1);
    else unsetenv(FName);
  }

 private:
  const char* FName;
  std::optional<std::string> FOld;
};

TEST(Request, GoesThroughTheProxyOfTheEnvironment) {
  THttpServer Proxy;
  // A client sends a proxy the whole URL as request target, so the page is registered under that
  // instead of a path.
  Proxy.Set("http://update.example:8080/version.html", testsupport::Page("via proxy"));
  TEnvironmentVariable HttpProxy("http_proxy", Proxy.Url(""));
  // Replaces an inherited exclusion list for the length of the test.
  TEnvironmentVariable NoProxy("no_proxy", "");

  TFetchArguments Arguments;
  Arguments.Host = u"update.example";
  Arguments.Port = 8080;
  Arguments.ObjectName = u"/version.html";
  const auto Result = Fetch(Arguments);
  EXPECT_TRUE(Result.Sent);
  EXPECT_EQ(Result.Body, "via proxy");
  ASSERT_EQ(Proxy.Requests().size(), 1u);
  EXPECT_EQ(Proxy.Requests()[0].Header("User-Agent"), "TzuWebUpdate");
}

}  // namespace

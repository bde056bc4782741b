// Which host names a connection's credentials may follow to: the same name, the letter case
// of ASCII letters aside. A name that begins or ends like the other is another host.

#include <gtest/gtest.h>

#include <string>

#include "platform/inet/host_name.h"

namespace {

TEST(HostName, SameHostOnlyForTheSameName) {
  const struct {
    std::string A, B;
    bool Same;
  } Cases[] = {
      {"update.example", "update.example", true},
      {"Update.EXAMPLE", "update.example", true},
      {"127.0.0.1", "127.0.0.1", true},
      {"127.0.0.1", "127.0.0.12", false},
      {"127.0.0.1", "27.0.0.1", false},
      {"update.example", "update.example.net", false},
      {"update.example", "evil-update.example", false},
      {"update.example", "update.example.", false},
      {"update.example", "updatf.example", false},
      {"localhost", "127.0.0.1", false},
      // Only ASCII letters have a case: UTF-8 bytes and the characters beside the letters
      // ("@" and "`", "[" and "{") are themselves.
      {"\xC3\xA9.example", "\xC3\x89.example", false},
      {"a@b", "a`b", false},
      {"a[b", "a{b", false},
      {"", "", true},
      {"", "a", false},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.A + " / " + Case.B);
    EXPECT_EQ(inet::IsSameHost(Case.A, Case.B), Case.Same);
    EXPECT_EQ(inet::IsSameHost(Case.B, Case.A), Case.Same);
  }
}

}  // namespace

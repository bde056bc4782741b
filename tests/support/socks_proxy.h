#pragma once
// A SOCKS proxy on 127.0.0.1 (socks_proxy.py, run by python3) that records, for every
// connection asked of it, whether the client sent the target's name or an address it had
// resolved itself, and answers the request itself. Ended when the object goes.
//
//   testsupport::TSocksProxy Proxy;
//   ... request http://localhost/... through socks5h://127.0.0.1:<Proxy.Port()> ...
//   EXPECT_EQ(Proxy.Requests(), std::vector<std::string>{"socks5 name localhost"});

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

namespace testsupport {

class TSocksProxy {
 public:
  TSocksProxy();
  ~TSocksProxy();
  TSocksProxy(const TSocksProxy&) = delete;
  TSocksProxy& operator=(const TSocksProxy&) = delete;

  std::uint16_t Port() const { return FPort; }
  // One line a connection, in order: "socks5 name HOST", "socks4 address 127.0.0.1" ...
  std::vector<std::string> Requests() const;

 private:
  TTempFolder FFolder;
  pid_t FChild = -1;
  std::uint16_t FPort = 0;
};

}  // namespace testsupport

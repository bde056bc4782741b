#pragma once
// A scriptable HTTP/1.x server for tests.
//
// It listens on an ephemeral port of a loopback address (127.0.0.1 unless told otherwise;
// any 127.x.y.z works on Linux) in a thread of its own and serves every connection in a
// thread of its own: it reads one request, records it, sends the response scripted for the
// request's path (exact match of the request target, query included) and closes the
// connection. A path without a script gets a 404 page. The destructor stops everything
// and joins every thread.
//
//   testsupport::THttpServer Server;
//   Server.Set("/download/version.html", testsupport::Page("<META NAME=...>"));
//   Server.Set("/old", testsupport::Redirect(302, "/download/version.html"));
//   ... fetch Server.Url("/old") ...
//   EXPECT_EQ(Server.Requests().at(0).Path, "/old");

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/sockets.h"

namespace testsupport {

struct THttpResponse {
  int Status = 200;
  std::string Reason = "OK";
  std::string Version = "HTTP/1.1";  // of the status line
  // Header lines sent exactly as given, without line breaks. Nothing is added: a
  // response has a Content-Length only when one is listed here (the helpers below add
  // a correct one).
  std::vector<std::string> Headers;
  std::string Body;
  // Instead of Body, a body made while it is sent: this many bytes, byte i being
  // GeneratedByte(i). Nothing of it is held in memory.
  std::optional<std::uint64_t> GeneratedSize;

  // How it is delivered.
  std::chrono::milliseconds HeadDelay{0};    // the pause before the status line
  std::chrono::milliseconds BodyDelay{0};    // the pause between the headers and the body
  std::size_t PieceSize = 0;                 // the body in pieces of this many bytes; 0: at once
  std::chrono::milliseconds PieceDelay{0};   // the pause before every piece after the first
  std::optional<std::uint64_t> CutAfter;     // close the connection after this many body bytes
  bool NoResponse = false;                   // close the connection without sending anything
  bool KeepOpen = false;                     // after the response, wait for the client to close

  // When set, only requests with these Basic credentials get this response; the others
  // get 401 with "WWW-Authenticate: Basic realm=\"test\"" and a small page.
  std::optional<std::pair<std::string, std::string>> BasicCredentials;
};

// 200 with the body and its Content-Length.
THttpResponse Page(std::string Body);
// 200 with Content-Length Size and a generated body of that size (GeneratedByte).
THttpResponse GeneratedPage(std::uint64_t Size);
// A redirection (301, 302, 303, 307, 308) to Location, with a small page.
THttpResponse Redirect(int Status, std::string Location);
// Then, but only for requests that carry the Basic credentials User and Password.
THttpResponse BasicAuth(std::string User, std::string Password, THttpResponse Then);

// Byte Index of a generated body: deterministic, with no short period.
char GeneratedByte(std::uint64_t Index);

// "update file bytes" compressed by `gzip -n`: a body for tests of transfer and content
// codings.
extern const std::string GzippedUpdateFileBytes;

struct THttpRequest {
  std::string Raw;  // the request line and the header lines, up to and with the empty line
  std::string Method;
  std::string Path;  // the request target as sent
  std::string Version;
  std::vector<std::pair<std::string, std::string>> Headers;  // in order; names as sent, values trimmed

  // The value of the first header of that name (letter case ignored).
  std::optional<std::string> Header(std::string_view Name) const;
};

class THttpServer {
 public:
  // Port 0: an ephemeral one. A given port lets servers on two addresses share it, as two
  // hosts reached through one HTTPPort would.
  explicit THttpServer(std::string Address = "127.0.0.1", std::uint16_t Port = 0);
  ~THttpServer();
  THttpServer(const THttpServer&) = delete;
  THttpServer& operator=(const THttpServer&) = delete;

  const std::string& Address() const { return FAddress; }
  std::uint16_t Port() const { return FPort; }
  // "http://address:port" followed by Path.
  std::string Url(std::string_view Path) const;

  // The response to requests for Path from now on.
  void Set(const std::string& Path, THttpResponse Response);
  // Every request received so far, in the order they arrived.
  std::vector<THttpRequest> Requests() const;

 private:
  void AcceptLoop();
  void Serve(sockets::TSocket Connection);
  void Respond(sockets::TSocket Connection, const THttpResponse& Response);
  bool SendAll(sockets::TSocket Connection, std::string_view Bytes);
  // Sleeps for Delay unless the server stops first; false when it stops.
  bool Pause(std::chrono::milliseconds Delay);
  void Close(sockets::TSocket Connection);

  std::string FAddress;
  std::uint16_t FPort = 0;
  sockets::TSocket FListener = sockets::NoSocket;

  mutable std::mutex FLock;
  std::condition_variable FStopSignal;
  bool FStopping = false;
  std::map<std::string, THttpResponse> FResponses;
  std::vector<THttpRequest> FRequests;
  std::set<sockets::TSocket> FOpenConnections;
  std::vector<std::thread> FConnectionThreads;
  std::thread FAcceptThread;
};

}  // namespace testsupport

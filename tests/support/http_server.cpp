/*
 * Answers HTTP requests in tests with responses scripted per path, deliverable late, in pieces or
 * cut short. An accept thread hands each connection to a thread of its own, which reads one
 * request head, records it, looks up the response and sends it. One mutex guards the scripts, the
 * recorded requests, the open connections and the stop flag, but is not held during network calls
 * that may block. Stopping relies on order: raise the flag, shut the sockets down, join the accept
 * thread, then the connection threads.
 */
#include "tests/support/http_server.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace testsupport {

namespace {

// A request head larger than this is not read to its end; the connection is dropped.
constexpr std::size_t MaxRequestHeadBytes = 64 * 1024;
constexpr std::size_t GeneratedBlockBytes = 64 * 1024;

std::string_view Trim(std::string_view Text) {
  const std::size_t First = Text.find_first_not_of(" \t");
  if (First == std::string_view::npos) return {};
  // The early return leaves at least one character that is not blank, so the search from the end
  // cannot fail here.
  return Text.substr(First, Text.find_last_not_of(" \t") - First + 1);
}

bool SameName(std::string_view A, std::string_view B) {
  // Sizes are compared first because std::equal reads B for the length of A. Only ASCII letters
  // are folded, whatever the locale.
  return A.size() == B.size() && std::equal(A.begin(), A.end(), B.begin(), [](char X, char Y) {
           const auto Lower = [](char C) { return C >= 'A' && C <= 'Z' ? static_cast<char>(C + 32) : C; };
           return Lower(X) == Lower(Y);
         });
}

std::string Base64(std::string_view Bytes) {
  static constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string Out;
  std::size_t I = 0;
  for (; I + 2 < Bytes.size(); I += 3) {
    // The casts keep bytes above 0x7F from being sign-extended, which would push N >> 18 past the
    // alphabet. Example: "a:b" is 0x613A62, split into 24, 19, 41 and 34, giving "YTpi".
    const unsigned N = (static_cast<unsigned char>(Bytes[I]) << 16) | (static_cast<unsigned char>(Bytes[I + 1]) << 8) |
                       static_cast<unsigned char>(Bytes[I + 2]);
    Out += {Alphabet[N >> 18], Alphabet[(N >> 12) & 63], Alphabet[(N >> 6) & 63], Alphabet[N & 63]};
  }
  // One byte left over yields two characters and "==" ("a" becomes "YQ=="); two left over yield
  // three and one "=".
  if (I + 1 == Bytes.size()) {
    const unsigned N = static_cast<unsigned char>(Bytes[I]) << 16;
    Out += {Alphabet[N >> 18], Alphabet[(N >> 12) & 63], '=', '='};
  } else if (I + 2 == Bytes.size()) {
    const unsigned N = (static_cast<unsigned char>(Bytes[I]) << 16) | (static_cast<unsigned char>(Bytes[I + 1]) << 8);
    Out += {Alphabet[N >> 18], Alphabet[(N >> 12) & 63], Alphabet[(N >> 6) & 63], '='};
  }
  return Out;
}

THttpResponse SmallPage(int Status, std::string Reason, std::string Text) {
  THttpResponse Response = Page("<html><body>" + Text + "</body></html>\n");
  Response.Status = Status;
  Response.Reason = std::move(Reason);
  return Response;
}

THttpRequest ParseHead(std::string Head) {
  THttpRequest Request;
  std::string_view Rest = Head;
  bool First = true;
  while (!Rest.empty()) {
    const std::size_t End = Rest.find('\n');
    std::string_view Line = Rest.substr(0, End);
    Rest = End == std::string_view::npos ? std::string_view{} : Rest.substr(End + 1);
    if (Line.ends_with('\r')) Line.remove_suffix(1);
    if (Line.empty()) break;
    if (First) {
      First = false;
      const std::size_t A = Line.find(' ');
      // Without a first space B is npos too, so Path and Version stay empty. For "GET /a
      // HTTP/1.1", A is 3 and B is 6, so Path is the 2 characters from index 4.
      const std::size_t B = A == std::string_view::npos ? A : Line.find(' ', A + 1);
      Request.Method = Line.substr(0, A);
      if (A != std::string_view::npos) Request.Path = Line.substr(A + 1, B == std::string_view::npos ? B : B - A - 1);
      if (B != std::string_view::npos) Request.Version = Line.substr(B + 1);
      continue;
    }
    const std::size_t Colon = Line.find(':');
    if (Colon == std::string_view::npos) {
      // A line without a colon is kept as a name with an empty value, so a test can still see it.
      Request.Headers.emplace_back(std::string(Line), std::string());
    } else {
      Request.Headers.emplace_back(std::string(Line.substr(0, Colon)), std::string(Trim(Line.substr(Colon + 1))));
    }
  }
  // Moved only now: Rest and Line are views into Head, while the other fields hold copies.
  Request.Raw = std::move(Head);
  return Request;
}

}  // namespace

THttpResponse Page(std::string Body) {
  THttpResponse Response;
  // The size must be read before Body is moved away below.
  Response.Headers = {"Content-Length: " + std::to_string(Body.size())};
  Response.Body = std::move(Body);
  return Response;
}

THttpResponse GeneratedPage(std::uint64_t Size) {
  THttpResponse Response;
  Response.Headers = {"Content-Length: " + std::to_string(Size)};
  Response.GeneratedSize = Size;
  return Response;
}

THttpResponse Redirect(int Status, std::string Location) {
  static const std::map<int, std::string> Reasons = {{301, "Moved Permanently"}, {302, "Found"},
                                                     {303, "See Other"},         {307, "Temporary Redirect"},
                                                     {308, "Permanent Redirect"}};
  const auto Reason = Reasons.find(Status);
  THttpResponse Response = SmallPage(Status, Reason == Reasons.end() ? "Redirect" : Reason->second, "Moved");
  Response.Headers.push_back("Location: " + Location);
  return Response;
}

THttpResponse BasicAuth(std::string User, std::string Password, THttpResponse Then) {
  Then.BasicCredentials = {std::move(User), std::move(Password)};
  return Then;
}

char GeneratedByte(std::uint64_t Index) {
  // A mix of the index's bytes: neighbouring blocks differ, so a block delivered twice,
  // dropped or out of place shows.
  std::uint64_t X = Index * 0x9E3779B97F4A7C15ull;
  // Folds bits 53 to 60 into bits 24 to 31, the ones returned. The result depends on Index alone,
  // so any piece can be generated without the ones before it.
  X ^= X >> 29;
  return static_cast<char>(X >> 24);
}

// Built from a list of characters so that the zero bytes count; construction from a plain C string
// would end at the first one.
const std::string GzippedUpdateFileBytes = {
    '\x1f', '\x8b', '\x08', '\x00', '\x00', '\x00', '\x00', '\x00', '\x00', '\x03', '\x2b', '\x2d', '\x48',
    '\x49', '\x2c', '\x49', '\x55', '\x48', '\xcb', '\xcc', '\x49', '\x55', '\x48', '\xaa', '\x2c', '\x49',
    '\x2d', '\x06', '\x00', '\xc2', '\x88', '\xc7', '\x11', '\x11', '\x00', '\x00', '\x00'};

std::optional<std::string> THttpRequest::Header(std::string_view Name) const {
  for (const auto& [Key, Value] : Headers)
    if (SameName(Key, Name)) return Value;
  return std::nullopt;
}

THttpServer::THttpServer(std::string Address, std::uint16_t Port) : FAddress(std::move(Address)) {
  FListener = sockets::Listen(FAddress, Port, FPort);
  if (FListener == sockets::NoSocket) throw std::runtime_error("cannot listen on " + FAddress);
  // Started last, once the listener is known to be valid: a throw above leaves no running thread
  // behind.
  FAcceptThread = std::thread([this] { AcceptLoop(); });
}

THttpServer::~THttpServer() {
  {
    std::lock_guard Guard(FLock);
    FStopping = true;
    // Shut down but not closed: the serving thread still uses the socket and closes it itself.
    // Under the lock, no socket in the set can have been closed already.
    for (const sockets::TSocket Connection : FOpenConnections) sockets::ShutDown(Connection);
  }
  FStopSignal.notify_all();
  sockets::ShutDown(FListener);  // wakes accept()
  FAcceptThread.join();
  // Closed only after the join, so the accept loop never uses a closed socket.
  sockets::Close(FListener);
  // No thread is added any more: the accept loop has ended.
  for (std::thread& Thread : FConnectionThreads) Thread.join();
}

std::string THttpServer::Url(std::string_view Path) const {
  return "http://" + FAddress + ":" + std::to_string(FPort) + std::string(Path);
}

void THttpServer::Set(const std::string& Path, THttpResponse Response) {
  std::lock_guard Guard(FLock);
  FResponses[Path] = std::move(Response);
}

std::vector<THttpRequest> THttpServer::Requests() const {
  std::lock_guard Guard(FLock);
  return FRequests;
}

void THttpServer::AcceptLoop() {
  for (;;) {
    const sockets::TSocket Connection = sockets::Accept(FListener);
    // Checking the flag and registering the connection under one lock leaves no gap: either the
    // destructor finds the connection in the set, or this loop sees the flag and closes it.
    std::lock_guard Guard(FLock);
    if (FStopping) {
      if (Connection != sockets::NoSocket) sockets::Close(Connection);
      return;
    }
    if (Connection == sockets::NoSocket) return;
    FOpenConnections.insert(Connection);
    FConnectionThreads.emplace_back([this, Connection] { Serve(Connection); });
  }
}

void THttpServer::Serve(sockets::TSocket Connection) {
  std::string Head;
  char Buffer[4096];
  std::size_t End = std::string::npos;
  while (End == std::string::npos) {
    const long Count = sockets::Receive(Connection, Buffer, sizeof Buffer);
    if (Count <= 0 || Head.size() + Count > MaxRequestHeadBytes) {
      Close(Connection);
      return;
    }
    Head.append(Buffer, Count);
    // Searches all of Head, since the empty line may be split between two receives.
    if (const std::size_t Crlf = Head.find("\r\n\r\n"); Crlf != std::string::npos) {
      End = Crlf + 4;
    } else if (const std::size_t Lf = Head.find("\n\n"); Lf != std::string::npos) {
      End = Lf + 2;
    }
  }
  // Drops whatever arrived after the empty line; a request body is not parsed or recorded.
  Head.resize(End);

  THttpRequest Request = ParseHead(std::move(Head));
  THttpResponse Response;
  {
    std::lock_guard Guard(FLock);
    // Recorded before anything is sent, so a client holding its response finds its request in
    // Requests(). Refused and unanswered requests are recorded too.
    FRequests.push_back(Request);
    const auto Scripted = FResponses.find(Request.Path);
    // Copied, so a slow delivery needs no lock and a later Set does not alter it.
    Response = Scripted != FResponses.end() ? Scripted->second : SmallPage(404, "Not Found", "Not Found");
  }
  if (Response.BasicCredentials) {
    const auto& [User, Password] = *Response.BasicCredentials;
    // A missing header compares unequal and is refused as well. User and Password refer into
    // Response and must not be used once it is replaced.
    if (Request.Header("Authorization") != "Basic " + Base64(User + ":" + Password)) {
      Response = SmallPage(401, "Unauthorized", "Unauthorized");
      Response.Headers.push_back("WWW-Authenticate: Basic realm=\"test\"");
    }
  }
  if (!Response.NoResponse) Respond(Connection, Response);
  Close(Connection);
}

void THttpServer::Respond(sockets::TSocket Connection, const THttpResponse& Response) {
  if (Response.HeadDelay.count() > 0 && !Pause(Response.HeadDelay)) return;
  std::string Head = Response.Version + " " + std::to_string(Response.Status) + " " + Response.Reason + "\r\n";
  for (const std::string& Line : Response.Headers) Head += Line + "\r\n";
  Head += "\r\n";
  if (!SendAll(Connection, Head)) return;
  if (Response.BodyDelay.count() > 0 && !Pause(Response.BodyDelay)) return;

  const std::uint64_t Size = Response.GeneratedSize ? *Response.GeneratedSize : Response.Body.size();
  // CutAfter beyond the size changes nothing. With size 10, CutAfter 7 and PieceSize 3, the pieces
  // are 3, 3 and 1 bytes, while the headers still go out as scripted.
  const std::uint64_t Limit = std::min(Size, Response.CutAfter.value_or(Size));
  const std::uint64_t Piece =
      Response.PieceSize != 0 ? Response.PieceSize : (Response.GeneratedSize ? GeneratedBlockBytes : Limit);
  std::string Generated;
  for (std::uint64_t Sent = 0; Sent < Limit;) {
    if (Sent != 0 && Response.PieceDelay.count() > 0 && !Pause(Response.PieceDelay)) return;
    const std::uint64_t Count = std::min(Piece, Limit - Sent);
    std::string_view Bytes;
    if (Response.GeneratedSize) {
      Generated.resize(Count);
      for (std::uint64_t I = 0; I < Count; ++I) Generated[I] = GeneratedByte(Sent + I);
      Bytes = Generated;
    } else {
      Bytes = std::string_view(Response.Body).substr(Sent, Count);
    }
    if (!SendAll(Connection, Bytes)) return;
    Sent += Count;
  }
  // Discards input until the client closes or the destructor shuts the socket down. A cut response
  // skips this, as it has to end by closing.
  if (Response.KeepOpen && !Response.CutAfter) {
    char Buffer[256];
    while (sockets::Receive(Connection, Buffer, sizeof Buffer) > 0) {
    }
  }
}

bool THttpServer::SendAll(sockets::TSocket Connection, std::string_view Bytes) {
  while (!Bytes.empty()) {
    const long Count = sockets::Send(Connection, Bytes.data(), Bytes.size());
    // Zero counts as failure, otherwise the loop could spin without progress.
    if (Count <= 0) return false;
    Bytes.remove_prefix(Count);
  }
  return true;
}

bool THttpServer::Pause(std::chrono::milliseconds Delay) {
  std::unique_lock Guard(FLock);
  // wait_for returns the predicate's value, hence the negation. It releases the lock while
  // waiting, and testing the flag first means a stop signalled before the wait is not missed.
  return !FStopSignal.wait_for(Guard, Delay, [this] { return FStopping; });
}

void THttpServer::Close(sockets::TSocket Connection) {
  std::lock_guard Guard(FLock);
  // Erased and closed under one lock: a closed socket's number can be reused, and a stale entry
  // would make the destructor shut down the wrong one.
  FOpenConnections.erase(Connection);
  sockets::Close(Connection);
}

}  // namespace testsupport

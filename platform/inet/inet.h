#pragma once
// The HTTP client, shaped like the calls the update engine makes: open a session, connect
// to a host, open a GET request, send it, ask for its content length, read the body in
// pieces, close. Every call accepts a null handle and then fails, so a caller may make
// them in sequence and look only at the later results.
//
// Everything a server sends is bounded. Connecting may take 60 s. After that a request
// must receive at least 32 KiB in every 60 s that it spends waiting for the network
// (about 4.4 kbit/s; a 56 kbit/s modem line carries more than ten times that): a server
// that trickles bytes to hold a request open fails it like a cut connection.
//
// The body comes as the server sent it: the only transfer coding undone is "chunked",
// which merely frames the body; a response with any other (gzip ...) fails, and content
// codings are never decoded.
//
// On Windows the system's client, WinINet, does the work: its proxy settings,
// authentication and time-outs apply as they are there. The host check, the short-body
// rule, the request reports, the wait hook, the receive floor and the redirections (their
// count, protocols and where credentials go) are ours on both systems: WinINet runs in its
// asynchronous mode so that a waiting call can run the hook, and its own following of
// redirections is switched off.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace inet {

class TInternetObject;  // a session, connection or request; defined by the backend

struct TInternetCloser {
  void operator()(TInternetObject* Handle) const;  // InternetCloseHandle
};
using TInternetHandle = std::unique_ptr<TInternetObject, TInternetCloser>;

// Fetch from the origin server, never from a cache. Whatever the flags, a request sends no
// cookie, keeps none that a response sets, and is written into no cache.
constexpr std::uint32_t FlagReload = 0x80000000u;

// A session: the agent is sent as the User-Agent of every request. The system's proxy
// settings apply, read for each request's address through libproxy: the desktop's settings
// (GNOME, KDE), a PAC script they name, else the environment's variables (http_proxy,
// https_proxy, no_proxy ...; a PAC script as "pac+file://..." or "pac+http://..."). The
// first proxy of libproxy's answer that libcurl supports is used (http, https, socks4,
// socks4a, socks5, socks5h; "socks" as socks5h), and it carries the redirections of that
// request too. Without libproxy only the environment's variables count. Credentials in a
// proxy's address go to that proxy only; a connection's credentials never go to a proxy.
// Null when the agent holds a control character.
TInternetHandle OpenSession(std::u16string_view Agent);

// A connection to an HTTP server. The credentials answer the server's authentication
// challenges (Basic, Digest) and are never sent to another host, nor ahead of a challenge;
// an empty user name means none. The port always comes from Port (0: the HTTP port, 80):
// null when ServerName is not a plain host name (empty, or holding ":", "@", "/", "?",
// "#", whitespace ...), so that no text from outside can change where a request goes.
TInternetHandle Connect(TInternetObject* Internet, std::u16string_view ServerName, std::uint16_t Port,
                        std::u16string_view UserName, std::u16string_view Password);

// A request on a connection. Verb "GET" (or empty); Version "HTTP/1.0" or "HTTP/1.1". The
// object name is the request target: "/" when empty, with "/" put in front when it lacks
// one, bytes that may not stand in a request line percent-encoded, and otherwise as given.
// AcceptTypes become the Accept header (none when empty). No other header of ours is sent.
TInternetHandle OpenRequest(TInternetObject* Connection, std::u16string_view Verb, std::u16string_view ObjectName,
                            std::u16string_view Version, const std::vector<std::u16string_view>& AcceptTypes,
                            std::uint32_t Flags);

// While a request waits for the network (SendRequest for the headers, ReadBody for body
// bytes), Hook runs at least every 100 ms, so that a caller on a window's thread can keep
// its window serviced. When Hook returns false the waiting call gives up and
// fails as on a cut connection; the request is of no further use.
using TWaitHook = std::function<bool()>;
void SetWaitHook(TInternetObject* Request, TWaitHook Hook);

// Sends the request and waits for the final response's headers (up to 10 redirections
// followed, to http and https only). True when they arrived.
bool SendRequest(TInternetObject* Request);

// The raw value of the final response's Content-Length header as zero-terminated UTF-16
// text in Buffer, whose size is BufferLength bytes. False when the response has no such
// header, when the text and its terminating zero do not fit, or when the request failed.
bool QueryContentLength(TInternetObject* Request, char16_t* Buffer, std::uint32_t BufferLength);

// Reads up to NumberOfBytesToRead bytes of the body. True with a count of 0 at the end of
// the body; false on a failure (connection cut, time-out), also when the body ended short
// of its Content-Length, once every byte received has been read. The body ends at the
// Content-Length when sys::TryReadInteger reads it as a length that is not negative, the
// reading the engine gives it; otherwise at the end of the connection.
bool ReadBody(TInternetObject* Request, void* Buffer, std::uint32_t NumberOfBytesToRead,
              std::uint32_t& NumberOfBytesRead);

// Why a request failed, kept with the request the way the Windows client keeps an error
// code for each failed call, so that a tool can tell its user what went wrong.
enum class TFailure : std::uint8_t {
  None,
  NotAHostName,     // Connect refused the server name
  NameNotResolved,
  CannotConnect,    // refused, unreachable
  TimedOut,         // connecting took longer than 60 s
  ConnectionReset,  // the connection broke, or closed without a response
  RedirectRefused,  // more than 10 redirections, or one to a protocol other than http and https
  BodyShort,        // the body ended before its Content-Length
  TooSlow,          // below the receive floor
  TooLarge,         // more header text than a response may have
  CodingRefused,    // a transfer coding other than chunked
  GivenUp,          // the wait hook gave the request up
  Other,            // TLS, proxy ...: the detail says what
};
// A few words for a person: "name not resolved", "redirection refused" ...
const char* FailureText(TFailure Failure);

// What one request came to so far.
struct TRequestReport {
  std::string Url;          // of the final response, after redirections; else the one asked for
                            // (the server name alone when Connect refused it)
  std::string StatusLine;   // the final response's, without its line break; empty when none came
  int Status = 0;           // its status code; 0 when none came
  std::optional<std::string> ContentLength;  // its Content-Length, raw
  std::uint64_t Received = 0;                // body bytes read
  TFailure Failure = TFailure::None;
  std::string Detail;  // the failure in the client's words: "Maximum (10) redirects followed"
};

// The report of a request; an empty report for a null handle or one that is no request.
TRequestReport QueryReport(TInternetObject* Request);

// For this thread: Observer hears the report of every request closed on this thread, and
// of every connection refused by Connect (a report with its address and the
// failure NotAHostName), so that a tool can list each fetch without touching its caller.
// It must not throw. An empty Observer removes it.
using TRequestObserver = std::function<void(const TRequestReport&)>;
void SetRequestObserver(TRequestObserver Observer);

}  // namespace inet

/*
 * Keeps one observer for each thread and passes it the reports of requests and of refused host
 * names; it also words failures as short texts. An observer set on one thread hears nothing
 * reported on another, and without one a report is dropped.
 */
#include "platform/inet/request_report.h"

#include <utility>

namespace inet {

namespace {

thread_local TRequestObserver RequestObserver;

}  // namespace

// An empty Observer turns reporting off for the calling thread.
void SetRequestObserver(TRequestObserver Observer) { RequestObserver = std::move(Observer); }

bool HasRequestObserver() { return static_cast<bool>(RequestObserver); }

void ObserveRequest(const TRequestReport& Report) {
  if (RequestObserver) RequestObserver(Report);
}

void ObserveRefusedHost(const std::string& Host) {
  if (!RequestObserver) return;
  TRequestReport Report;
  Report.Url = Host;
  Report.Failure = TFailure::NotAHostName;
  Report.Detail = "\"" + Host + "\" is not a host name";
  RequestObserver(Report);
}

// With no default in the switch, a compiler can warn when a new enumerator lacks its text; the
// last return covers values outside the list.
const char* FailureText(TFailure Failure) {
  switch (Failure) {
    case TFailure::None: return "";
    case TFailure::NotAHostName: return "not a host name";
    case TFailure::NameNotResolved: return "name not resolved";
    case TFailure::CannotConnect: return "cannot connect";
    case TFailure::TimedOut: return "timed out";
    case TFailure::ConnectionReset: return "connection reset";
    case TFailure::RedirectRefused: return "redirection refused";
    case TFailure::BodyShort: return "body shorter than announced";
    case TFailure::TooSlow: return "too slow";
    case TFailure::TooLarge: return "too large";
    case TFailure::CodingRefused: return "transfer coding refused";
    case TFailure::GivenUp: return "given up";
    case TFailure::Other: return "failed";
  }
  return "failed";
}

}  // namespace inet

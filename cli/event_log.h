#pragma once
// Writes what the engine does as JSON lines, one object per event, in the order it fires.

#include <ostream>
#include <string>

#include "platform/trust/trust.h"
#include "webupdate/zuWebUpdate.h"

struct TEventLogChoices {
  bool Decline = false;       // the update-available handler says no
  bool KeepExisting = false;  // an existing file is not overwritten
  bool Progress = false;      // progress events are written too
  bool ShowInfo = false;      // the information dialog is shown (otherwise it is declined)
};

// How a check ended, beyond its result: what a script needs to tell "nothing to do" and "a
// release that must not ship" from a failure.
struct TCheckOutcome {
  bool NoUpdateFound = false;  // the offered version is not newer
  bool CannotExecute = false;  // the file was downloaded but refused by the signature test or not started
  std::u16string FileName;     // where the update file was stored
};

// Assigns a handler to every event of Engine and records the outcome in Outcome, which
// must outlive the check. The information dialog is declined unless Choices.ShowInfo
// allows it. When the engine cannot execute the file, the signature test's verdict on it
// follows the event's line, so the publisher sees why.
void AttachEventLog(TzuWebUpdate& Engine, std::ostream& Out, const TEventLogChoices& Choices,
                    TCheckOutcome& Outcome);

// From now on, a line for every HTTP request this thread makes, when it ends: {"fetch":
// address after redirections, "status", "statusLine", "length" (the raw Content-Length),
// "received" (body bytes)}, with "failure" and "detail" when it failed; then a warning
// line when the final status is not 2xx, which the engine does not look at. AnyUnsuccessful
// (which must outlive the requests) is set when a request failed or ended without a 2xx status.
void AttachFetchLog(std::ostream& Out, bool& AnyUnsuccessful);

// What Engine's test says of the downloaded File when it is about to start it: whether the
// file may be started at all (its type, its owner), then the page's digest, the signature and
// the signing-time floor.
trust::TTrustResult StartVerdict(const TzuWebUpdate& Engine, const std::u16string& File);

// {"warning": Text}: something the engine takes as written that is rarely what a publisher means.
void WriteWarningLine(std::ostream& Out, const std::string& Text);

// The signature test's verdict on File: {"file", "valid", "reason", "signer"}, and "signedAt"
// (ISO 8601, UTC: "2020-06-01T12:34:56Z") when a valid timestamp vouches for the signing time.
void WriteSignatureLine(std::ostream& Out, const std::string& File, const trust::TTrustResult& Result);

// {"refused": Reason}: why the engine refused a page or the offered version for a lock.
void WriteRefusalLine(std::ostream& Out, const std::string& Reason);

// The closing line: the result and what the engine read from the page.
void WriteResultLine(TzuWebUpdate& Engine, std::ostream& Out, bool Result, bool TerminateRequested);

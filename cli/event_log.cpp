/*
 * Turns the engine's events and the HTTP layer's request reports into JSON lines on one stream.
 * AttachEventLog and AttachFetchLog only install callbacks, so they must run before the check
 * whose lines are wanted; the callbacks then build an object and hand it to WriteLine, the one
 * place that writes. Some handlers also answer the engine through its reference parameters, as the
 * choices say. The file name that OnAfterDownload stores in the outcome is what OnCannotExecute
 * later tests.
 */
#include "cli/event_log.h"

#include <nlohmann/json.hpp>

#include <cstdint>

#include "cli/advice.h"
#include "platform/inet/inet.h"
#include "platform/shell/shell.h"
#include "platform/sys/text.h"
#include "webupdate/zuLockRules.h"

namespace {

using nlohmann::ordered_json;

std::string Utf8(std::u16string_view Text) { return sys::Utf16ToUtf8(Text); }

// An indent of -1 keeps the object on one line, and invalid UTF-8 is replaced, where the default
// handler would throw. The flush lets a reader on a pipe see each line as it is written.
void WriteLine(std::ostream& Out, const ordered_json& Line) {
  // Text from the page may be anything; it is escaped, never interpreted.
  Out << Line.dump(-1, ' ', false, ordered_json::error_handler_t::replace) << '\n' << std::flush;
}

// The ordered type keeps keys as inserted, so "event" comes first and the fields a handler adds
// follow it.
ordered_json Event(const char* Name) { return ordered_json{{"event", Name}}; }

}  // namespace

// The handlers hold Out, Outcome and Engine by reference, so all three must live as long as events
// can fire. Choices is copied into the handlers that need it and may go away after the call.
void AttachEventLog(TzuWebUpdate& Engine, std::ostream& Out, const TEventLogChoices& Choices,
                    TCheckOutcome& Outcome) {
  // Name is kept as a pointer, not copied, which suits the string literals passed here.
  auto Notify = [&Out](const char* Name) { return [&Out, Name](ui::TObject*) { WriteLine(Out, Event(Name)); }; };
  Engine.OnBeforeGetInfo() = Notify("OnBeforeGetInfo");
  Engine.OnAfterGetInfo() = [&Out, &Engine](ui::TObject*) {
    WriteLine(Out, Event("OnAfterGetInfo"));
    // UpdateURL is read when the event fires, not when the handler is attached, so the warnings
    // concern the address the engine holds by then.
    for (const std::string& Warning : PageAddressWarnings(Utf8(Engine.UpdateURL()))) WriteWarningLine(Out, Warning);
  };
  Engine.OnDownloadError() = Notify("OnDownloadError");
  Engine.OnCannotStore() = Notify("OnCannotStore");
  Engine.OnNoUpdateFound() = [&Out, &Outcome](ui::TObject*) {
    Outcome.NoUpdateFound = true;
    WriteLine(Out, Event("OnNoUpdateFound"));
  };
  Engine.OnCannotExecute() = [&Out, &Outcome, &Engine](ui::TObject*) {
    Outcome.CannotExecute = true;
    WriteLine(Out, Event("OnCannotExecute"));
    // The engine keeps its verdict to itself; the same tests on the same file give it again.
    WriteSignatureLine(Out, Utf8(Outcome.FileName), StartVerdict(Engine, Outcome.FileName));
  };
  Engine.OnDownload() = [&Out, Choices](ui::TObject*, std::int32_t Total, std::int32_t Downloaded) {
    if (!Choices.Progress) return;
    auto Line = Event("OnDownload");
    Line["Total"] = Total;
    Line["Downloaded"] = Downloaded;
    WriteLine(Out, Line);
  };
  Engine.OnUpdateAvailable() = [&Out, Choices](ui::TObject*, const std::u16string& ActualVersion,
                                               const std::u16string& NewVersion, bool& CanUpdate) {
    auto Line = Event("OnUpdateAvailable");
    Line["ActualVersion"] = Utf8(ActualVersion);
    Line["NewVersion"] = Utf8(NewVersion);
    // The line is written before the choice is applied: a declined update is still logged with
    // both versions. Without Decline, CanUpdate keeps the value the engine passed in.
    WriteLine(Out, Line);
    if (Choices.Decline) CanUpdate = false;
  };
  Engine.OnBeforeShowInfo() = [&Out, Choices](ui::TObject*, bool& ShowInfo, bool&) {
    WriteLine(Out, Event("OnBeforeShowInfo"));
    // ShowInfo is only ever turned off here, and the unnamed second flag is left as the engine set
    // it.
    if (!Choices.ShowInfo) ShowInfo = false;
  };
  Engine.OnAfterShowInfo() = [&Out](ui::TObject*, bool CheckForUpdate) {
    auto Line = Event("OnAfterShowInfo");
    Line["CheckForUpdate"] = CheckForUpdate;
    WriteLine(Out, Line);
  };
  Engine.OnGetClientFileName() = [&Out](ui::TObject*, std::u16string& FileName) {
    auto Line = Event("OnGetClientFileName");
    Line["FileName"] = Utf8(FileName);
    WriteLine(Out, Line);
  };
  Engine.OnClientFileExists() = [&Out, Choices](ui::TObject*, std::u16string& FileName, bool& Overwrite) {
    // Set before the line is built, so the logged Overwrite is the answer the engine gets back.
    if (Choices.KeepExisting) Overwrite = false;
    auto Line = Event("OnClientFileExists");
    Line["FileName"] = Utf8(FileName);
    Line["Overwrite"] = Overwrite;
    WriteLine(Out, Line);
  };
  auto FileEvent = [&Out](const char* Name) {
    return [&Out, Name](ui::TObject*, const std::u16string& FileName) {
      auto Line = Event(Name);
      Line["FileName"] = Utf8(FileName);
      WriteLine(Out, Line);
    };
  };
  Engine.OnBeforeDownload() = FileEvent("OnBeforeDownload");
  // Wraps the plain file logger to record the name as well; Log is a copy owned by this handler,
  // so it outlives FileEvent.
  Engine.OnAfterDownload() = [&Outcome, Log = FileEvent("OnAfterDownload")](ui::TObject* Sender,
                                                                           const std::u16string& FileName) {
    Outcome.FileName = FileName;
    Log(Sender, FileName);
  };
}

// A file that may not be started never reaches TestUpdateFile: the result is then invalid, with
// the refusal as its reason and no signer or signing time. Tested stays alive until the test has
// returned.
trust::TTrustResult StartVerdict(const TzuWebUpdate& Engine, const std::u16string& File) {
  const shell::TFileToStart Tested(File);
  return Tested ? Engine.TestUpdateFile(Tested.Tested())
                : trust::TTrustResult{false, Tested.Refusal(), "", 0, std::nullopt};
}

void AttachFetchLog(std::ostream& Out, bool& AnyUnsuccessful) {
  inet::SetRequestObserver([&Out, &AnyUnsuccessful](const inet::TRequestReport& Report) {
    ordered_json Line{{"fetch", Report.Url}, {"status", Report.Status}, {"statusLine", Report.StatusLine}};
    // A missing Content-Length is written as null, so the key is present in every fetch line.
    Line["length"] = Report.ContentLength ? ordered_json(*Report.ContentLength) : ordered_json(nullptr);
    Line["received"] = Report.Received;
    if (Report.Failure != inet::TFailure::None) {
      Line["failure"] = inet::FailureText(Report.Failure);
      Line["detail"] = Report.Detail;
    }
    WriteLine(Out, Line);
    // A 404 sets the flag and adds a warning. A 200 whose transfer failed sets the flag but adds
    // none, as does a failure with status 0, where there is no answer to quote. The flag is never
    // cleared here, so one bad request marks the whole run.
    const bool Success = Report.Status >= 200 && Report.Status <= 299;
    if (Report.Failure != inet::TFailure::None || !Success) AnyUnsuccessful = true;
    if (Report.Status != 0 && !Success)
      WriteWarningLine(Out, Report.Url + " answered \"" + Report.StatusLine +
                                "\"; the engine does not look at the status and takes the body as the content");
  });
}

void WriteWarningLine(std::ostream& Out, const std::string& Text) { WriteLine(Out, ordered_json{{"warning", Text}}); }

void WriteSignatureLine(std::ostream& Out, const std::string& File, const trust::TTrustResult& Result) {
  ordered_json Line{{"file", File}, {"valid", Result.Valid}, {"reason", Result.Reason}, {"signer", Result.Signer}};
  // Without a signing time the key is left out, not written as null.
  if (Result.SignedAt) Line["signedAt"] = UtcTimeText(*Result.SignedAt);
  WriteLine(Out, Line);
}

void WriteRefusalLine(std::ostream& Out, const std::string& Reason) { WriteLine(Out, ordered_json{{"refused", Reason}}); }

// The values are read from Engine at the moment of the call, so this belongs after the check has
// ended.
void WriteResultLine(TzuWebUpdate& Engine, std::ostream& Out, bool Result, bool TerminateRequested) {
  WriteLine(Out, ordered_json{
                     {"result", Result},
                     {"ProductName", Utf8(Engine.ProductName())},
                     {"ProductVersion", Utf8(Engine.ProductVersion())},
                     {"UpdateURL", Utf8(Engine.UpdateURL())},
                     {"ClientFileName", Utf8(Engine.ClientFileName())},
                     {"RedirectionURL", Utf8(Engine.RedirectionURL())},
                     {"Author", Utf8(Engine.Author())},
                     {"EMail", Utf8(Engine.EMail())},
                     {"RunParameters", Utf8(Engine.RunParameters())},
                     {"TerminateRequested", TerminateRequested},
                 });
}

#pragma once
// Writes what the engine does as JSON lines, one object per event, in the order it fires.

#include <ostream>

#include "webupdate/zuWebUpdate.h"

struct TEventLogChoices {
  bool Decline = false;       // the update-available handler says no
  bool KeepExisting = false;  // an existing file is not overwritten
  bool Progress = false;      // progress events are written too
  bool ShowInfo = false;      // the information dialog is shown (otherwise it is declined)
};

// Assigns a handler to every event of Engine. The information dialog is declined unless
// Choices.ShowInfo allows it.
void AttachEventLog(TzuWebUpdate& Engine, std::ostream& Out, const TEventLogChoices& Choices);

// The closing line: the result and what the engine read from the page.
void WriteResultLine(TzuWebUpdate& Engine, std::ostream& Out, bool Result, bool TerminateRequested);

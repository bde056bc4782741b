// The headless backend: controls without a display, a virtual clock, scripted users.

#include <algorithm>
#include <cassert>
#include <limits>

#include "platform/ui/backend.h"
#include "platform/ui/headless/headless.h"

namespace ui {

namespace {

class THeadlessBackend;

// Passes each form event on to the backend, which holds the shared activation state. The backend
// keeps plain pointers to forms, so the destructor has to report the form gone.
class THeadlessForm final : public TFormPeer {
 public:
  THeadlessForm(THeadlessBackend& System, TForm& Form) : FSystem(System), FForm(Form) {}
  ~THeadlessForm() override;
  void Show() override;
  void Hide() override;
  void ShowModal() override;
  void EndModal() override;
  std::uintptr_t Handle() const override { return reinterpret_cast<std::uintptr_t>(&FForm); }

 private:
  THeadlessBackend& FSystem;
  TForm& FForm;
};

// Text metrics of a small dialog font: 5 pixels a character, 13 pixels a line.
class THeadlessLabel final : public TLabelPeer {
 public:
  TSize MeasureText(const std::u16string& Text) override {
    int Lines = 1;
    std::size_t Longest = 0;
    std::size_t LineStart = 0;
    // Runs one step past the end, so that the last line is measured like those ended by a break.
    // An empty text is thus one line, 0 by 13.
    for (std::size_t I = 0; I <= Text.size(); ++I) {
      if (I == Text.size() || Text[I] == u'\n') {
        std::size_t Length = I - LineStart;
        // Leaves the CR of a CR LF out of the width: "ab\r\ncde" has lines of 2 and 3 characters
        // and measures 15 by 26. The length check keeps I - 1 inside the current line.
        if (Length > 0 && Text[I - 1] == u'\r') --Length;
        Longest = std::max(Longest, Length);
        if (I < Text.size()) ++Lines;
        LineStart = I + 1;
      }
    }
    return {static_cast<int>(Longest) * 5, Lines * 13};
  }
};

// Writes into the backend's own list, so the addresses stay on record after the browser control is
// gone.
class THeadlessBrowser final : public TWebBrowserPeer {
 public:
  explicit THeadlessBrowser(std::vector<std::u16string>& Record) : FRecord(Record) {}
  void Navigate(const std::u16string& Address) override { FRecord.push_back(Address); }

 private:
  std::vector<std::u16string>& FRecord;
};

class THeadlessTimer final : public TTimerPeer {
 public:
  THeadlessTimer(THeadlessBackend& System, TTimer& Timer) : FSystem(System), FTimer(Timer) {}
  // The schedule holds a plain pointer to the timer, so its entry must go before the timer does.
  ~THeadlessTimer() override { Stop(); }
  void Start(unsigned Interval) override;
  void Stop() override;

 private:
  THeadlessBackend& FSystem;
  TTimer& FTimer;
};

// One object serves both sides: the application sees a backend, a test script sees the system it
// steers. Nothing happens by itself; pending activations and timers run only when a call pumps
// them, and the clock moves only when a timer fires or AdvanceTime is called.
class THeadlessBackend final : public TApplicationBackend, public headless::THeadlessSystem {
 public:
  explicit THeadlessBackend(TApplication& Owner) : FApplication(Owner) {}

  // The application backend.
  void SetTitle(const std::u16string&) override {}
  void SetIcon(const std::vector<std::span<const std::uint8_t>>&) override {}
  // Delivers activations only. No timer fires here, because the clock stands still; the loop is
  // there since a handler may post another activation.
  void ProcessMessages() override {
    while (RunPending()) {
    }
  }
  // With no activation waiting, jumps to the next timer however far off it is. False means that
  // neither an activation nor a timer is left, so waiting longer would change nothing.
  bool HandleMessage() override { return RunPending() || FireNextTimer(std::numeric_limits<std::uint64_t>::max()); }
  void Terminate() override {}
  int MessageBox(const std::u16string& Text, const std::u16string& Caption, unsigned Flags) override;
  int ScreenPixelsPerInch() override { return PixelsPerInch; }

  std::unique_ptr<TFormPeer> CreateFormPeer(TForm& Form) override {
    return std::make_unique<THeadlessForm>(*this, Form);
  }
  std::unique_ptr<TLabelPeer> CreateLabelPeer(TLabel&) override { return std::make_unique<THeadlessLabel>(); }
  std::unique_ptr<TImagePeer> CreateImagePeer(TImage&) override { return std::make_unique<TImagePeer>(); }
  std::unique_ptr<TProgressBarPeer> CreateProgressBarPeer(TProgressBar&) override {
    return std::make_unique<TProgressBarPeer>();
  }
  std::unique_ptr<TPanelPeer> CreatePanelPeer(TPanel&) override { return std::make_unique<TPanelPeer>(); }
  std::unique_ptr<TButtonPeer> CreateButtonPeer(TButton&) override { return std::make_unique<TButtonPeer>(); }
  std::unique_ptr<TCheckBoxPeer> CreateCheckBoxPeer(TCheckBox&) override {
    return std::make_unique<TCheckBoxPeer>();
  }
  std::unique_ptr<TWebBrowserPeer> CreateWebBrowserPeer(TWebBrowser&) override {
    return std::make_unique<THeadlessBrowser>(FNavigations);
  }
  std::unique_ptr<TTimerPeer> CreateTimerPeer(TTimer& Timer) override {
    return std::make_unique<THeadlessTimer>(*this, Timer);
  }

  // The scripted window system.
  std::uint64_t Now() const override { return FNow; }
  // Fires each timer at its own due time, not at the target. With a 1000 ms timer started at 0,
  // advancing by 2500 fires it at 1000 and 2000 and leaves the clock at 2500, the next tick due at
  // 3000.
  void AdvanceTime(std::uint64_t Milliseconds) override {
    const std::uint64_t Target = FNow + Milliseconds;
    ProcessMessages();
    while (!FApplication.Terminated() && FireNextTimer(Target)) ProcessMessages();
    // A handler may itself run the clock past Target, for example through a message box, and the
    // clock must not go back.
    FNow = std::max(FNow, Target);
  }
  // The old form hears of its loss before the new one hears of its gain. Activating the active
  // form again notifies nobody.
  void Activate(TForm& Form) override {
    if (FActive == &Form) return;
    Deactivate();
    FActive = &Form;
    Form.NotifyActivated(true);
  }
  void Deactivate() override {
    if (FActive == nullptr) return;
    TForm* Form = FActive;
    // Cleared before the notice, so that a handler asking for the active form finds none.
    FActive = nullptr;
    Form->NotifyActivated(false);
  }
  TForm* ActiveForm() const override { return FActive; }
  void CloseByUser(TForm& Form) override { Form.NotifyCloseRequest(); }
  void ResizeByUser(TForm& Form, int Width, int Height) override { Form.NotifyClientResized(Width, Height); }
  void PressKey(TForm& Form, TDialogKey Key) override { Form.HandleDialogKey(Key); }
  const std::vector<headless::TMessageBoxRecord>& MessageBoxes() const override { return FMessageBoxes; }
  const std::vector<std::u16string>& Navigations() const override { return FNavigations; }
  // Every open modal loop holds exactly one entry in FReturnTo, a null one if no form was active
  // when it began.
  int ModalDepth() const override { return static_cast<int>(FReturnTo.size()); }

  // For the peers.
  void PostActivation(TForm& Form) { FPendingActivation = &Form; }
  // Forgets the form without a deactivation notice, and drops an activation still waiting for it.
  void FormHidden(TForm& Form) {
    if (FPendingActivation == &Form) FPendingActivation = nullptr;
    if (FActive == &Form) FActive = nullptr;
  }
  void FormDestroyed(TForm& Form) {
    FormHidden(Form);
    // Entries are nulled, not erased: each loop pops its own entry at its end, and a missing one
    // would shift the others.
    std::replace(FReturnTo.begin(), FReturnTo.end(), &Form, static_cast<TForm*>(nullptr));
  }
  // A modal loop takes activation from the active form and gives it back at its end.
  void BeginModalLoop() {
    // Saved first, since Deactivate clears FActive.
    FReturnTo.push_back(FActive);
    Deactivate();
  }
  void EndModalLoop() {
    TForm* Previous = FReturnTo.back();
    FReturnTo.pop_back();
    // Posted, not done at once: the form becomes active at the next pumping of messages. A form
    // destroyed or hidden meanwhile gets nothing back.
    if (Previous != nullptr && Previous->Visible()) PostActivation(*Previous);
  }
  // The first of the scripted results, if any and if still wanted.
  int TakeScriptedResult() {
    // 0 stands for no result. After termination the remaining results stay in the queue.
    if (FApplication.Terminated() || ModalResults.empty()) return 0;
    const int Result = ModalResults.front();
    ModalResults.pop_front();
    return Result;
  }
  // Adds an entry without looking for an older one, so a running timer must be stopped before it
  // is started again, as TTimer::Update does.
  void StartTimer(TTimer& Timer, unsigned Interval) {
    FTimers.push_back({&Timer, Interval, FNow + Interval, ++FSequence});
  }
  void StopTimer(TTimer& Timer) {
    std::erase_if(FTimers, [&](const TScheduled& Entry) { return Entry.Timer == &Timer; });
  }

 private:
  struct TScheduled {
    TTimer* Timer;
    unsigned Interval;
    std::uint64_t Due;
    std::uint64_t Sequence;  // orders timers due at the same moment: the earlier started first
  };

  bool RunPending() {
    if (FPendingActivation == nullptr) return false;
    TForm* Form = FPendingActivation;
    // Emptied before the call, so that an activation posted by a handler is kept for the next
    // round.
    FPendingActivation = nullptr;
    Activate(*Form);
    return true;
  }

  // Moves the clock to the first timer due no later than Limit and fires it.
  bool FireNextTimer(std::uint64_t Limit) {
    auto Next = std::min_element(FTimers.begin(), FTimers.end(), [](const TScheduled& A, const TScheduled& B) {
      return A.Due != B.Due ? A.Due < B.Due : A.Sequence < B.Sequence;
    });
    if (Next == FTimers.end() || Next->Due > Limit) return false;
    // A timer can be overdue when AdvanceTime moved the clock on after termination; the clock then
    // stays where it is.
    FNow = std::max(FNow, Next->Due);
    // Rescheduled before the handler runs, because the handler may change FTimers and leave Next
    // invalid.
    Next->Due = FNow + Next->Interval;
    // A fresh number puts the timer behind others due at the same moment. With a 500 ms timer
    // started before a 1000 ms one, the second goes first at 1000, as the first was renumbered at
    // 500.
    Next->Sequence = ++FSequence;
    TTimer* Timer = Next->Timer;  // the handler may stop, restart or free timers
    Timer->Timer();
    return true;
  }

  TApplication& FApplication;
  std::uint64_t FNow = 0;
  std::uint64_t FSequence = 0;
  std::vector<TScheduled> FTimers;
  TForm* FActive = nullptr;
  // A single slot: a later post replaces one not yet delivered.
  TForm* FPendingActivation = nullptr;
  std::vector<TForm*> FReturnTo;
  std::vector<headless::TMessageBoxRecord> FMessageBoxes;
  std::vector<std::u16string> FNavigations;
};

// Seeks the answer in a fixed order: the OnMessageBox hook, then a scripted result, then the
// running of messages until nothing is left to wait for. Until then 0 means undecided. The box is
// recorded before it is answered, so a hook already finds it in MessageBoxes.
int THeadlessBackend::MessageBox(const std::u16string& Text, const std::u16string& Caption, unsigned Flags) {
  // An index, because a box shown from within this one may grow the list and move its records.
  const std::size_t Index = FMessageBoxes.size();
  FMessageBoxes.push_back({Text, Caption, Flags, 0, false});
  const int Escape = MessageBoxEscapeResult(Flags);
  // After termination the box never opens: no hook is asked and no scripted result is used up.
  if (FApplication.Terminated()) {
    FMessageBoxes[Index].Result = Escape;
    FMessageBoxes[Index].EndedByTerminate = true;
    return Escape;
  }

  BeginModalLoop();
  int Answer = 0;
  if (OnMessageBox) {
    // A copy, so that the hook's argument survives further boxes being recorded.
    const headless::TMessageBoxRecord Box = FMessageBoxes[Index];
    Answer = OnMessageBox(Box);
  }
  if (Answer == 0) Answer = TakeScriptedResult();
  // While some timer stays scheduled, HandleMessage keeps succeeding and only termination ends the
  // wait.
  while (Answer == 0 && !FApplication.Terminated()) {
    if (!HandleMessage()) Answer = Escape;
  }
  // Still 0 here only if termination ended the loop. An answer given by the hook counts as an
  // answer even if the hook also terminated the application.
  const bool EndedByTerminate = Answer == 0;
  if (EndedByTerminate) Answer = Escape;
  EndModalLoop();

  FMessageBoxes[Index].Result = Answer;
  FMessageBoxes[Index].EndedByTerminate = EndedByTerminate;
  return Answer;
}

THeadlessForm::~THeadlessForm() { FSystem.FormDestroyed(FForm); }

void THeadlessForm::Show() { FSystem.PostActivation(FForm); }

void THeadlessForm::Hide() { FSystem.FormHidden(FForm); }

// Returns without pumping messages. The hook goes first and may set the result itself; a scripted
// one is taken only if the form still has none, so the queue is not used up needlessly.
void THeadlessForm::ShowModal() {
  FSystem.BeginModalLoop();
  FSystem.Activate(FForm);
  if (FSystem.OnShowModal) FSystem.OnShowModal(FForm);
  if (FForm.ModalResult() == mrNone) {
    if (const int Result = FSystem.TakeScriptedResult()) FForm.SetModalResult(Result);
  }
}

// Pairs with ShowModal, whose entry in FReturnTo it pops. The form that was active before gets its
// activation posted.
void THeadlessForm::EndModal() {
  FSystem.FormHidden(FForm);
  FSystem.EndModalLoop();
}

void THeadlessTimer::Start(unsigned Interval) { FSystem.StartTimer(FTimer, Interval); }

void THeadlessTimer::Stop() { FSystem.StopTimer(FTimer); }

}  // namespace

std::unique_ptr<TApplicationBackend> CreateHeadlessBackend(TApplication& Owner) {
  return std::make_unique<THeadlessBackend>(Owner);
}

namespace headless {

// Valid only while the application runs on the headless backend.
THeadlessSystem& System() {
  auto* Backend = dynamic_cast<THeadlessBackend*>(&Application().Backend());
  assert(Backend != nullptr && "the application is not headless");
  return *Backend;
}

}  // namespace headless

}  // namespace ui

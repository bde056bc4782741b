// The framework's behaviour on the headless backend: timers on the virtual clock,
// activation, modal loops, message boxes and the end of the application.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/application.h"
#include "platform/ui/forms.h"
#include "platform/ui/headless/headless.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/timer.h"

namespace {

using ui::headless::System;

class HeadlessTest : public ::testing::Test {
 protected:
  ui::TApplication App{ui::TBackendKind::Headless};
};

// A form with a three-second timer, wired like the update window: activation enables
// the timer, the tick disables it.
class TTimedForm : public ui::TForm {
 public:
  explicit TTimedForm(ui::TComponent* AOwner) : TForm(AOwner) {
    Timer1 = new ui::TTimer(this);
    Timer1->SetInterval(3000);
    Timer1->SetEnabled(false);
    Timer1->OnTimer() = [this](ui::TObject*) {
      Timer1->SetEnabled(false);
      Ticks.push_back(System().Now());
      if (TerminateOnTick) ui::Application().Terminate();
    };
    OnActivate() = [this](ui::TObject*) {
      ++Activations;
      Timer1->SetEnabled(true);
    };
  }
  ui::TTimer* Timer1;
  std::vector<std::uint64_t> Ticks;
  int Activations = 0;
  bool TerminateOnTick = false;
};

TEST_F(HeadlessTest, EnablingARunningTimerKeepsItsFirstTick) {
  auto* Form = ui::Create<TTimedForm>(&App);
  System().Activate(*Form);
  System().AdvanceTime(1000);
  System().Deactivate();
  System().Activate(*Form);  // enables the running timer once more
  EXPECT_EQ(Form->Activations, 2);
  System().AdvanceTime(1999);
  EXPECT_TRUE(Form->Ticks.empty());
  System().AdvanceTime(1);
  EXPECT_EQ(Form->Ticks, (std::vector<std::uint64_t>{3000}));
  // The tick disabled it: nothing more, however long we wait.
  System().AdvanceTime(60000);
  EXPECT_EQ(Form->Ticks.size(), 1u);
  EXPECT_FALSE(Form->Timer1->Enabled());
  // A later activation starts a fresh interval.
  System().Deactivate();
  System().Activate(*Form);
  System().AdvanceTime(3000);
  EXPECT_EQ(Form->Ticks, (std::vector<std::uint64_t>{3000, 66000}));
}

TEST_F(HeadlessTest, TimersFireInDueOrderAndANewIntervalRestartsTheCount) {
  std::vector<std::pair<char, std::uint64_t>> Ticks;
  ui::TTimer A(nullptr);
  ui::TTimer B(nullptr);
  A.SetInterval(300);
  B.SetInterval(500);
  A.OnTimer() = [&](ui::TObject*) { Ticks.emplace_back('A', System().Now()); };
  B.OnTimer() = [&](ui::TObject*) { Ticks.emplace_back('B', System().Now()); };
  System().AdvanceTime(1000);
  EXPECT_EQ(Ticks, (std::vector<std::pair<char, std::uint64_t>>{
                       {'A', 300}, {'B', 500}, {'A', 600}, {'A', 900}, {'B', 1000}}));
  Ticks.clear();
  System().AdvanceTime(100);  // now 1100; A was due at 1200
  A.SetInterval(250);         // counts from now: 1350
  A.SetInterval(250);         // the same interval again changes nothing
  System().AdvanceTime(400);
  EXPECT_EQ(Ticks, (std::vector<std::pair<char, std::uint64_t>>{{'A', 1350}, {'B', 1500}}));
}

TEST_F(HeadlessTest, ShowingAFormActivatesItOnceMessagesAreHandled) {
  auto* First = ui::Create<TTimedForm>(&App);
  auto* Second = ui::Create<TTimedForm>(&App);
  int Deactivations = 0;
  First->OnDeactivate() = [&](ui::TObject*) { ++Deactivations; };

  First->Show();
  EXPECT_EQ(First->Activations, 0);
  App.ProcessMessages();
  EXPECT_EQ(First->Activations, 1);
  EXPECT_TRUE(First->Active());
  System().Activate(*First);  // already active: no event
  EXPECT_EQ(First->Activations, 1);

  Second->Show();
  App.ProcessMessages();
  EXPECT_EQ(Second->Activations, 1);
  EXPECT_FALSE(First->Active());
  EXPECT_EQ(Deactivations, 1);
  EXPECT_EQ(System().ActiveForm(), Second);
}

// The information dialog's layout in small: OK and Cancel on a bottom panel, a check box.
class TDialog : public ui::TForm {
 public:
  explicit TDialog(ui::TComponent* AOwner) : TForm(AOwner) {
    SetClientWidth(522);
    SetClientHeight(426);
    Panel_Bottom = new ui::TPanel(this);
    Panel_Bottom->SetParent(this);
    Panel_Bottom->SetAlign(ui::alBottom);
    btn_OK = new ui::TButton(this);
    btn_OK->SetParent(Panel_Bottom);
    btn_OK->SetCaption(u"&OK");
    btn_OK->SetDefault(true);
    btn_OK->SetModalResult(ui::mrOk);
    btn_Cancel = new ui::TButton(this);
    btn_Cancel->SetParent(Panel_Bottom);
    btn_Cancel->SetCaption(u"&Cancel");
    btn_Cancel->SetCancel(true);
    btn_Cancel->SetModalResult(ui::mrCancel);
    chk_FutureUpdate = new ui::TCheckBox(this);
    chk_FutureUpdate->SetParent(this);
  }
  ui::TPanel* Panel_Bottom;
  ui::TButton* btn_OK;
  ui::TButton* btn_Cancel;
  ui::TCheckBox* chk_FutureUpdate;
};

TEST_F(HeadlessTest, ModalResultsComeFromButtonsKeysQueueOrClosing) {
  auto* Dialog = ui::Create<TDialog>(&App);
  struct TCase {
    const char* Name;
    std::function<void(TDialog&)> User;  // what the user does while the dialog is up
    std::vector<int> Queue;
    ui::TModalResult Expected;
  };
  const std::vector<TCase> Cases = {
      {"OK clicked", [](TDialog& D) { D.btn_OK->Click(); }, {}, ui::mrOk},
      {"Cancel clicked", [](TDialog& D) { D.btn_Cancel->Click(); }, {}, ui::mrCancel},
      {"Enter", [](TDialog& D) { System().PressKey(D, ui::TDialogKey::Return); }, {}, ui::mrOk},
      {"Escape", [](TDialog& D) { System().PressKey(D, ui::TDialogKey::Escape); }, {}, ui::mrCancel},
      {"closed", [](TDialog& D) { System().CloseByUser(D); }, {}, ui::mrCancel},
      {"queued", nullptr, {ui::mrOk}, ui::mrOk},
      {"nothing happens", nullptr, {}, ui::mrCancel},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    bool ShownModal = false;
    System().OnShowModal = [&](ui::TForm& Form) {
      ShownModal = &Form == Dialog && Dialog->Visible() && Dialog->Active() && System().ModalDepth() == 1;
      Dialog->chk_FutureUpdate->SetChecked(true);
      if (Case.User) Case.User(*Dialog);
    };
    System().ModalResults.assign(Case.Queue.begin(), Case.Queue.end());
    Dialog->chk_FutureUpdate->SetChecked(false);
    EXPECT_EQ(Dialog->ShowModal(), Case.Expected);
    EXPECT_TRUE(ShownModal);
    EXPECT_FALSE(Dialog->Visible());
    EXPECT_EQ(System().ModalDepth(), 0);
    EXPECT_TRUE(Dialog->chk_FutureUpdate->Checked());  // the dialog's state outlives the loop
  }
}

TEST_F(HeadlessTest, MessageBoxIsRecordedAndGivesActivationBack) {
  auto* Form = ui::Create<TTimedForm>(&App);
  Form->Show();
  App.ProcessMessages();
  ASSERT_EQ(Form->Activations, 1);

  bool FormActiveDuringBox = true;
  System().OnMessageBox = [&](const ui::headless::TMessageBoxRecord& Box) {
    FormActiveDuringBox = Form->Active();
    EXPECT_EQ(Box.Caption, u"Error");
    return 0;  // the user waits; the box ends by itself once nothing else can happen
  };
  const std::u16string Text = u"Could not download.\r\nCheck your connection.";
  EXPECT_EQ(App.ShowMessageBox(Text, u"Error", ui::MsgBoxOk | ui::MsgBoxIconError), ui::IdOk);
  EXPECT_FALSE(FormActiveDuringBox);
  // Closing the box hands activation back to the form.
  App.ProcessMessages();
  EXPECT_TRUE(Form->Active());
  EXPECT_EQ(Form->Activations, 2);

  System().OnMessageBox = [](const ui::headless::TMessageBoxRecord&) { return ui::IdCancel; };
  EXPECT_EQ(App.ShowMessageBox(u"Go on?", u"Question", ui::MsgBoxOkCancel | ui::MsgBoxIconQuestion), ui::IdCancel);

  const auto& Boxes = System().MessageBoxes();
  ASSERT_EQ(Boxes.size(), 2u);
  EXPECT_EQ(Boxes[0].Text, Text);
  EXPECT_EQ(Boxes[0].Caption, u"Error");
  EXPECT_EQ(Boxes[0].Flags, ui::MsgBoxOk | ui::MsgBoxIconError);
  EXPECT_EQ(Boxes[0].Result, ui::IdOk);
  EXPECT_FALSE(Boxes[0].EndedByTerminate);
  EXPECT_EQ(Boxes[1].Result, ui::IdCancel);
  App.ProcessMessages();
  EXPECT_EQ(Form->Activations, 3);
}

TEST_F(HeadlessTest, TerminateEndsEveryRunningModalLoop) {
  auto* Dialog = ui::Create<TDialog>(&App);
  ui::TTimer Terminator(nullptr);
  Terminator.SetInterval(500);
  Terminator.OnTimer() = [&](ui::TObject*) { App.Terminate(); };

  int BoxResult = 0;
  System().OnShowModal = [&](ui::TForm&) {
    // A message box on top of the modal dialog; the timer ends both loops.
    BoxResult = App.ShowMessageBox(u"First failure", u"Error", ui::MsgBoxOk | ui::MsgBoxIconError);
  };
  EXPECT_EQ(Dialog->ShowModal(), ui::mrCancel);
  EXPECT_EQ(BoxResult, ui::IdOk);
  EXPECT_EQ(System().Now(), 500u);
  ASSERT_EQ(System().MessageBoxes().size(), 1u);
  EXPECT_TRUE(System().MessageBoxes()[0].EndedByTerminate);

  // After the request every new modal loop ends at once, without waiting for the user.
  bool Asked = false;
  System().OnMessageBox = [&](const ui::headless::TMessageBoxRecord&) {
    Asked = true;
    return ui::IdOk;
  };
  EXPECT_EQ(App.ShowMessageBox(u"Second failure", u"Error", ui::MsgBoxOk | ui::MsgBoxIconError), ui::IdOk);
  EXPECT_FALSE(Asked);
  ASSERT_EQ(System().MessageBoxes().size(), 2u);
  EXPECT_TRUE(System().MessageBoxes()[1].EndedByTerminate);
  EXPECT_EQ(Dialog->ShowModal(), ui::mrCancel);
  EXPECT_FALSE(Dialog->Visible());
}

// The stored definition (the constructor) is in place when the creation handler runs.
class TDefinedForm : public ui::TForm {
 public:
  explicit TDefinedForm(ui::TComponent* AOwner) : TForm(AOwner) {
    SetCaption(u"Download Update");
    SetClientWidth(492);
    SetClientHeight(78);
    Label1 = new ui::TLabel(this);
    Label1->SetParent(this);
    Label1->SetBounds(70, 16, 171, 13);
    Label1->SetCaption(u"Downloading update. Please wait...");
    OnCreate() = [this](ui::TObject* Sender) {
      CreatedWithLabel = Sender == this && Label1 != nullptr && Label1->Parent() == this;
      CaptionAtCreate = Caption();
      ReferenceSetAtCreate = Self == this;
      SetCaption(u"Update software");
    };
  }
  ui::TLabel* Label1;
  inline static TDefinedForm* Self = nullptr;
  bool CreatedWithLabel = false;
  bool ReferenceSetAtCreate = false;
  std::u16string CaptionAtCreate;
};

TEST_F(HeadlessTest, CreateFormRunsTheCreationHandlerAfterTheDefinition) {
  EXPECT_EQ(App.MainFormHandle(), 0u);
  App.Initialize();
  App.SetTitle(u"Software Update");
  App.CreateForm(TDefinedForm::Self);
  TDefinedForm* Form = TDefinedForm::Self;
  EXPECT_TRUE(Form->CreatedWithLabel);
  EXPECT_TRUE(Form->ReferenceSetAtCreate);
  EXPECT_EQ(Form->CaptionAtCreate, u"Download Update");
  EXPECT_EQ(Form->Caption(), u"Update software");
  EXPECT_EQ(App.Title(), u"Software Update");
  EXPECT_EQ(App.MainForm(), Form);
  EXPECT_NE(App.MainFormHandle(), 0u);
  EXPECT_FALSE(Form->Visible());  // Run shows it

  // A second form does not replace the main form.
  TDefinedForm* Other = nullptr;
  App.CreateForm(Other);
  EXPECT_EQ(App.MainForm(), Form);
}

TEST_F(HeadlessTest, RunShowsTheMainFormAndReturnsOnceTerminated) {
  TTimedForm* Form = nullptr;
  App.CreateForm(Form);
  Form->TerminateOnTick = true;
  App.Run();  // shown, activated, ticks 3 s later and terminates
  EXPECT_TRUE(App.Terminated());
  EXPECT_TRUE(Form->Visible());
  EXPECT_EQ(Form->Activations, 1);
  EXPECT_EQ(Form->Ticks, (std::vector<std::uint64_t>{3000}));
  // Once terminated, the clock fires nothing.
  Form->Timer1->SetEnabled(true);
  System().AdvanceTime(10000);
  EXPECT_EQ(Form->Ticks.size(), 1u);
}

TEST_F(HeadlessTest, ClosingTheMainFormEndsTheApplication) {
  TTimedForm* Form = nullptr;
  App.CreateForm(Form);
  Form->Timer1->OnTimer() = [&](ui::TObject*) { System().CloseByUser(*Form); };
  App.Run();
  EXPECT_TRUE(App.Terminated());
  EXPECT_EQ(System().Now(), 3000u);
}

TEST_F(HeadlessTest, RunReturnsWhenNothingCanHappenAnyMore) {
  TDefinedForm* Form = nullptr;
  App.CreateForm(Form);
  App.Run();  // no timer: a real desktop would wait for the user forever
  EXPECT_FALSE(App.Terminated());
  EXPECT_TRUE(Form->Active());
}

}  // namespace

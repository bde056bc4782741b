/*
 * Takes a form from construction through showing to closing. While FLoading is set, the definition
 * fills in properties and a request to show is only noted; EnsureCreated then scales, lays out,
 * fires the first events and shows the form. ShowModal handles messages until FModalResult is no
 * longer mrNone, and Close or other code ends it by setting that field. The backend reports
 * activation, resizing and dialog keys through the Notify... and Handle... methods, with FSyncing
 * keeping a reported size from being sent back to the window.
 */
#include "platform/ui/forms.h"

#include <stdexcept>

#include "platform/ui/application.h"
#include "platform/ui/backend.h"
#include "platform/ui/std_controls.h"

namespace ui {

namespace {

// Searches depth first in placement order, not focus order, and returns the first match. A hidden
// container hides the buttons inside it from the search too.
TButton* FindButton(const TWinControl& Container, TDialogKey Key) {
  for (TControl* Control : Container.Controls()) {
    if (!Control->Visible()) continue;
    if (auto* Button = dynamic_cast<TButton*>(Control)) {
      if (Key == TDialogKey::Return ? Button->Default() : Button->Cancel()) return Button;
    } else if (auto* Inner = dynamic_cast<TWinControl*>(Control)) {
      if (TButton* Found = FindButton(*Inner, Key)) return Found;
    }
  }
  return nullptr;
}

// Value * Numerator / Denominator, rounded half away from zero.
int MulDiv(int Value, int Numerator, int Denominator) {
  // Division truncates toward zero, so half the denominator is added with the product's sign: -11
  // * 120 / 96 is -13.75 and gives -14. The wider type keeps the product from overflowing.
  const long long Product = static_cast<long long>(Value) * Numerator;
  const long long Half = Denominator / 2;
  return static_cast<int>(Product >= 0 ? (Product + Half) / Denominator : (Product - Half) / Denominator);
}

// Scales each edge, not the width and height, so that controls that touched stay touching.
void ScaleBounds(TControl& Control, int Numerator, int Denominator) {
  const auto Scale = [&](int Value) { return MulDiv(Value, Numerator, Denominator); };
  // At 120/96, a control at 1 with width 1 becomes 1 to 3 and still meets its neighbour, which
  // moves from 2 to 3. Scaling the width alone would give 1 and leave a gap.
  const int Left = Scale(Control.Left());
  const int Top = Scale(Control.Top());
  Control.SetBounds(Left, Top, Scale(Control.Left() + Control.Width()) - Left,
                    Scale(Control.Top() + Control.Height()) - Top);
  if (auto* Container = dynamic_cast<TWinControl*>(&Control)) {
    // ScaleTo runs while FLoading still holds back Realign, so no layout moves a child between its
    // parent's scaling and its own.
    for (TControl* Child : Container->Controls()) ScaleBounds(*Child, Numerator, Denominator);
  }
}

}  // namespace

TForm::TForm(TComponent* AOwner) : TWinControl(AOwner) {
  // Set before SetPeer, which passes the hidden state and the size on to the new peer.
  FVisible = false;
  FWidth = 320;
  FHeight = 240;
  SetPeer(Application().Backend().CreateFormPeer(*this));
  FormPeer().SetCaption(FCaption);
  FormPeer().SetBorder(FBorderStyle, FBorderIcons);
  FormPeer().SetPosition(FPosition);
  FormPeer().SetFont(FFontName, FFontHeight);
}

TForm::~TForm() {
  // What the form owns goes while its window is still there.
  DestroyComponents();
  Application().FormDestroyed(*this);
}

TFormPeer& TForm::FormPeer() const { return static_cast<TFormPeer&>(Peer()); }

void TForm::AfterConstruction() { EnsureCreated(); }

void TForm::EnsureCreated() {
  // Only the first call does the work, whether it comes from AfterConstruction or ShowModal.
  if (!FLoading) return;
  if (FScaled) ScaleTo(Application().Backend().ScreenPixelsPerInch());
  // Must come after scaling and before RealignTree, because Realign and Resize do nothing while
  // the form is loading.
  FLoading = false;
  RealignTree();
  ResizeTree();
  if (FOnCreate) FOnCreate(this);
  if (FVisibleRequested) {
    FVisibleRequested = false;
    SetVisible(true);
  }
}

void TForm::ScaleTo(int ScreenPixelsPerInch) {
  // Also leaves the form alone when either resolution is unusable, which keeps zero out of the
  // divisions.
  if (ScreenPixelsPerInch <= 0 || FPixelsPerInch <= 0 || ScreenPixelsPerInch == FPixelsPerInch) return;
  // The font first, so that controls that size themselves to their text measure it anew.
  SetFont(FFontName, MulDiv(FFontHeight, ScreenPixelsPerInch, FPixelsPerInch));
  ScaleBounds(*this, ScreenPixelsPerInch, FPixelsPerInch);
  // Updated last, as both scalings above divide by the designed value.
  FPixelsPerInch = ScreenPixelsPerInch;
}

void TForm::SetCaption(std::u16string Value) {
  FCaption = std::move(Value);
  FormPeer().SetCaption(FCaption);
}

void TForm::SetFont(std::u16string Name, int Height) {
  FFontName = std::move(Name);
  FFontHeight = Height;
  FormPeer().SetFont(FFontName, FFontHeight);
  FontChangedTree();
}

void TForm::SetBorderStyle(TFormBorderStyle Value) {
  FBorderStyle = Value;
  FormPeer().SetBorder(FBorderStyle, FBorderIcons);
}

void TForm::SetBorderIcons(TBorderIcons Value) {
  FBorderIcons = Value;
  FormPeer().SetBorder(FBorderStyle, FBorderIcons);
}

void TForm::SetPosition(TPosition Value) {
  FPosition = Value;
  FormPeer().SetPosition(FPosition);
}

void TForm::BoundsChanged(bool Resized) {
  // The inherited version would always tell the peer; here a size that came from the window must
  // not go back to it.
  if (!FSyncing) UpdatePeerBounds();
  if (Resized) Realign();
}

void TForm::SetVisible(bool Value) {
  if (FLoading) {
    FVisibleRequested = Value;
    return;
  }
  if (Value == FVisible) return;
  FVisible = Value;
  if (Value) {
    FormPeer().Show();
  } else {
    FormPeer().Hide();
    // Deactivation is reported here without waiting for the window system; NotifyActivated ignores
    // a repeat.
    NotifyActivated(false);
  }
}

void TForm::Close() {
  // Tested first, so that closing a main form shown modally ends only its modal loop. ShowModal
  // does the hiding.
  if (FModal) {
    FModalResult = mrCancel;
  } else if (Application().MainForm() == this) {
    Application().Terminate();
  } else {
    SetVisible(false);
  }
}

TModalResult TForm::ShowModal() {
  EnsureCreated();
  if (FVisible || FModal) throw std::logic_error("ShowModal: the form is shown already");
  TApplication& App = Application();
  if (App.Terminated()) return mrCancel;

  // A result left from an earlier run would end the loop before it began.
  FModalResult = mrNone;
  FModal = true;
  FVisible = true;
  // Runs on every way out, exceptions included. The return value is copied before this, so an
  // OnDeactivate handler cannot alter it.
  struct TEnd {
    TForm& Form;
    ~TEnd() {
      Form.FModal = false;
      Form.FVisible = false;
      Form.FormPeer().EndModal();
      Form.NotifyActivated(false);
    }
  } End{*this};
  FormPeer().ShowModal();
  while (FModalResult == mrNone) {
    // When HandleMessage reports that nothing can ever happen, cancelling keeps the loop from
    // spinning forever.
    if (App.Terminated() || !App.Backend().HandleMessage()) FModalResult = mrCancel;
  }
  // Termination overrides a result set during the same message, even mrOk.
  if (App.Terminated()) FModalResult = mrCancel;
  return FModalResult;
}

void TForm::NotifyActivated(bool Active) {
  if (Active == FActive) return;
  // Stored before the handlers run, so that they see the new state and a nested call with the same
  // value is dropped.
  FActive = Active;
  if (Active && FOnActivate) FOnActivate(this);
  if (!Active && FOnDeactivate) FOnDeactivate(this);
}

void TForm::NotifyClientResized(int AWidth, int AHeight) {
  FSyncing = true;
  struct TGuard {
    bool& Flag;
    ~TGuard() { Flag = false; }
  } Guard{FSyncing};
  SetBounds(Left(), Top(), AWidth, AHeight);
}

bool TForm::HandleDialogKey(TDialogKey Key) {
  // Even if several buttons qualify, only the first one found is clicked.
  TButton* Button = FindButton(*this, Key);
  if (Button == nullptr) return false;
  Button->Click();
  return true;
}

}  // namespace ui

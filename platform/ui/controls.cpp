/*
 * Keeps the tree of controls and lays it out, with every property stored here first and passed to
 * the peer only if there is one. Size changes run through SetBounds, which stores the result,
 * calls BoundsChanged and, for an aligned control, has the parent run Realign; that in turn calls
 * SetBounds on the children. FAligning and the early return for unchanged bounds keep this circle
 * from running on. While the form is loading, Realign and Resize do nothing, so the form later
 * catches up with RealignTree and ResizeTree.
 */
#include "platform/ui/controls.h"

#include <algorithm>

#include "platform/ui/backend.h"
#include "platform/ui/forms.h"

namespace ui {

TControl::TControl(TComponent* AOwner) : TComponent(AOwner) {}

TControl::~TControl() {
  // Leave the parent's native container before the peer goes.
  if (FParent != nullptr) {
    TWinControl* OldParent = FParent;
    // Cleared before the old parent is told, so that nothing called from here on still finds this
    // control attached to it.
    FParent = nullptr;
    OldParent->Remove(*this);
    if (FPeer != nullptr) FPeer->SetParent(nullptr);
    if (FAlign != alNone) OldParent->Realign();
  }
  FPeer.reset();
}

// Peer must not be null. Properties set before the peer existed are replayed here, the native
// parent first because the bounds are relative to it.
void TControl::SetPeer(std::unique_ptr<TControlPeer> Peer) {
  FPeer = std::move(Peer);
  if (FParent != nullptr && FParent->HasPeer()) FPeer->SetParent(&FParent->Peer());
  UpdatePeerBounds();
  FPeer->SetVisible(FVisible);
  FPeer->SetCursor(FCursor);
}

// The control goes last in the new parent's placement and focus order. The font is passed on
// before the layout, since a control that sizes itself to its text may change size with it.
void TControl::SetParent(TWinControl* AParent) {
  if (AParent == FParent) return;
  TWinControl* OldParent = FParent;
  FParent = AParent;
  if (OldParent != nullptr) OldParent->Remove(*this);
  if (FParent != nullptr) FParent->Insert(*this);
  if (FPeer != nullptr) {
    FPeer->SetParent(FParent != nullptr && FParent->HasPeer() ? &FParent->Peer() : nullptr);
    UpdatePeerBounds();
  }
  // This control and those inside it now take another form's font.
  FontChanged();
  if (auto* Container = dynamic_cast<TWinControl*>(this)) Container->FontChangedTree();
  if (FAlign != alNone && OldParent != nullptr) OldParent->Realign();
  RequestAlign();
}

TForm* TControl::ParentForm() {
  for (TControl* Control = this; Control != nullptr; Control = Control->FParent) {
    if (auto* Form = dynamic_cast<TForm*>(Control)) return Form;
  }
  return nullptr;
}

// A control on no form counts as loaded, so it aligns and fires OnResize at once.
bool TControl::Loading() {
  TForm* Form = ParentForm();
  return Form != nullptr && Form->FLoading;
}

void TControl::FontChanged() {
  TForm* Form = ParentForm();
  if (FPeer != nullptr && Form != nullptr) FPeer->SetFont(Form->FontName(), Form->FontHeight());
}

// CanAutoSize may correct the requested size before negative sizes become 0. The parent lays out
// before Resize runs, so an OnResize handler sees the size the layout settled on, not the one
// asked for.
void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  CanAutoSize(AWidth, AHeight);
  AWidth = std::max(AWidth, 0);
  AHeight = std::max(AHeight, 0);
  if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight) return;
  const bool Resized = AWidth != FWidth || AHeight != FHeight;
  FLeft = ALeft;
  FTop = ATop;
  FWidth = AWidth;
  FHeight = AHeight;
  BoundsChanged(Resized);
  RequestAlign();
  if (Resized) Resize();
}

void TControl::BoundsChanged(bool) { UpdatePeerBounds(); }

void TControl::UpdatePeerBounds() {
  if (FPeer == nullptr) return;
  // With a frame of 1, a control at Left 10 and 50 wide spans 11 to 61 in the native container.
  const int Border = FParent != nullptr ? FParent->BorderSize() : 0;
  FPeer->SetBounds({FLeft + Border, FTop + Border, FLeft + Border + FWidth, FTop + Border + FHeight});
}

void TControl::Resize() {
  if (FOnResize && !Loading()) FOnResize(this);
}

void TControl::RequestAlign() {
  // An unaligned control takes no space in the layout, so its changes need no new one.
  if (FParent != nullptr && FAlign != alNone) FParent->Realign();
}

void TControl::SetAlign(TAlign Value) {
  if (Value == FAlign) return;
  const TAlign Old = FAlign;
  FAlign = Value;
  // RequestAlign would miss a change to alNone, after which the siblings must take over the space
  // given up.
  if (FParent != nullptr && (Old != alNone || Value != alNone)) FParent->Realign();
}

void TControl::SetVisible(bool Value) {
  if (Value == FVisible) return;
  FVisible = Value;
  if (FPeer != nullptr) FPeer->SetVisible(Value);
  // Realign skips hidden controls, so the siblings close the gap or make room again.
  RequestAlign();
}

void TControl::SetCursor(TCursor Value) {
  if (Value == FCursor) return;
  FCursor = Value;
  if (FPeer != nullptr) FPeer->SetCursor(Value);
}

int TControl::TabOrder() const {
  if (FParent == nullptr) return -1;
  const auto& List = FParent->FTabList;
  return static_cast<int>(std::find(List.begin(), List.end(), this) - List.begin());
}

void TControl::SetTabOrder(int Value) {
  if (FParent == nullptr) return;
  auto& List = FParent->FTabList;
  std::erase(List, this);
  // The control is already out of the list, so the upper limit is the last place: among three
  // controls, 5 becomes 2. Negative values become 0.
  const auto Index = std::clamp<std::ptrdiff_t>(Value, 0, static_cast<std::ptrdiff_t>(List.size()));
  List.insert(List.begin() + Index, this);
  FParent->TabOrderChanged();
}

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {}

TWinControl::~TWinControl() {
  // The children stay with their owner; they only leave this container.
  while (!FControls.empty()) FControls.back()->SetParent(nullptr);
}

// A width of 100 with a frame of 1 leaves 98; a width of 1 gives 0, not -1.
int TWinControl::ClientWidth() const { return std::max(Width() - 2 * BorderSize(), 0); }
int TWinControl::ClientHeight() const { return std::max(Height() - 2 * BorderSize(), 0); }

// SetTabOrder later reorders FTabList alone. FControls keeps the placement order, which decides
// ties in Realign.
void TWinControl::Insert(TControl& Control) {
  FControls.push_back(&Control);
  FTabList.push_back(&Control);
  TabOrderChanged();
}

void TWinControl::Remove(TControl& Control) {
  std::erase(FControls, &Control);
  std::erase(FTabList, &Control);
  TabOrderChanged();
}

void TWinControl::TabOrderChanged() {
  if (HasPeer()) Peer().SetTabList(FTabList);
}

void TWinControl::BoundsChanged(bool Resized) {
  TControl::BoundsChanged(Resized);
  // A mere move needs no layout, because the children's positions are relative to this control.
  if (Resized) Realign();
}

void TWinControl::Realign() {
  // Each child's SetBounds below asks for a layout of this same parent; FAligning drops those
  // nested requests. The guard clears it even if an OnResize handler throws.
  if (FAligning || Loading()) return;
  FAligning = true;
  struct TGuard {
    bool& Flag;
    ~TGuard() { Flag = false; }
  } Guard{FAligning};

  // Area is what remains for the controls still to come: top, bottom, left, right, then client. In
  // a 200 by 100 area, an alTop control 20 high and an alLeft one 50 wide leave alClient 150 by 80
  // at (50, 20).
  TRect Area = AlignRect();
  auto Aligned = [this](TAlign Align, auto Before) {
    std::vector<TControl*> List;
    for (TControl* Control : FControls) {
      if (Control->FVisible && Control->FAlign == Align) List.push_back(Control);
    }
    // The sort must be stable: ties keep placement order, and the alClient comparison treats all
    // controls as equal.
    std::stable_sort(List.begin(), List.end(), Before);
    return List;
  };
  // Controls at the same edge keep the order of their stored positions, the one nearest
  // the edge first; the one placed first wins a tie.
  for (TControl* C : Aligned(alTop, [](TControl* A, TControl* B) { return A->FTop < B->FTop; })) {
    C->SetBounds(Area.Left, Area.Top, Area.Width(), C->FHeight);
    // FHeight is read again after SetBounds, as CanAutoSize may have changed it. The limit keeps
    // Area from turning negative: in 30 pixels, two controls 20 high move Top to 20, then 30.
    Area.Top = std::min(Area.Top + C->FHeight, Area.Bottom);
  }
  for (TControl* C : Aligned(alBottom, [](TControl* A, TControl* B) {
         return A->FTop + A->FHeight > B->FTop + B->FHeight;
       })) {
    C->SetBounds(Area.Left, Area.Bottom - C->FHeight, Area.Width(), C->FHeight);
    Area.Bottom = std::max(Area.Bottom - C->FHeight, Area.Top);
  }
  for (TControl* C : Aligned(alLeft, [](TControl* A, TControl* B) { return A->FLeft < B->FLeft; })) {
    C->SetBounds(Area.Left, Area.Top, C->FWidth, Area.Height());
    Area.Left = std::min(Area.Left + C->FWidth, Area.Right);
  }
  for (TControl* C : Aligned(alRight, [](TControl* A, TControl* B) {
         return A->FLeft + A->FWidth > B->FLeft + B->FWidth;
       })) {
    C->SetBounds(Area.Right - C->FWidth, Area.Top, C->FWidth, Area.Height());
    Area.Right = std::max(Area.Right - C->FWidth, Area.Left);
  }
  // Each alClient control gets the whole remaining area, so several of them overlap.
  for (TControl* C : Aligned(alClient, [](TControl*, TControl*) { return false; })) {
    C->SetBounds(Area.Left, Area.Top, Area.Width(), Area.Height());
  }
}

void TWinControl::FontChangedTree() {
  // A copy, because a control that resizes itself for the new font can fire OnResize, and a
  // handler may change FControls.
  const std::vector<TControl*> Children = FControls;
  for (TControl* Control : Children) {
    Control->FontChanged();
    if (auto* Container = dynamic_cast<TWinControl*>(Control)) Container->FontChangedTree();
  }
}

void TWinControl::ClientOriginChanged() {
  for (TControl* Control : FControls) Control->UpdatePeerBounds();
}

void TWinControl::RealignTree() {
  // Outer containers go first, since their layout sets the sizes the inner ones divide up. The
  // walk also reaches containers whose size does not change and which SetBounds would therefore
  // not realign.
  Realign();
  const std::vector<TControl*> Children = FControls;
  for (TControl* Control : Children) {
    if (auto* Container = dynamic_cast<TWinControl*>(Control)) Container->RealignTree();
  }
}

void TWinControl::ResizeTree() {
  // Fires whether or not the size changed, so handlers get a first call even for controls that the
  // layout left alone.
  Resize();
  const std::vector<TControl*> Children = FControls;
  for (TControl* Control : Children) {
    if (auto* Container = dynamic_cast<TWinControl*>(Control)) {
      Container->ResizeTree();
    } else {
      Control->Resize();
    }
  }
}

}  // namespace ui

/*
 * Each control keeps its own state and mirrors what must be displayed to a peer, which the
 * application's backend creates in the control's constructor. Setters store the value first and
 * then tell the peer, so anything called back sees the new state. The label and the picture size
 * themselves by setting their present bounds again and letting CanAutoSize replace width and
 * height. The progress bar and the panel derive pixels from their settings: the filled width and
 * the area left for aligned controls.
 */
#include "platform/ui/std_controls.h"

#include <algorithm>

#include "platform/ui/application.h"
#include "platform/ui/backend.h"

namespace ui {

// Label

TLabel::TLabel(TComponent* AOwner) : TControl(AOwner) {
  SetPeer(Application().Backend().CreateLabelPeer(*this));
  AdjustBounds();
}

// The cast holds because the constructor sets a label peer; the other controls' peer accessors
// rest on the same rule.
TLabelPeer& TLabel::LabelPeer() const { return static_cast<TLabelPeer&>(Peer()); }

void TLabel::SetCaption(std::u16string Value) {
  FCaption = std::move(Value);
  LabelPeer().SetCaption(FCaption);
  AdjustBounds();
}

void TLabel::SetAutoSize(bool Value) {
  FAutoSize = Value;
  AdjustBounds();
}

void TLabel::FontChanged() {
  TControl::FontChanged();
  AdjustBounds();
}

void TLabel::AdjustBounds() {
  // The bounds passed are the old ones; the new size comes in through CanAutoSize.
  if (FAutoSize) SetBounds(Left(), Top(), Width(), Height());
}

void TLabel::CanAutoSize(int& AWidth, int& AHeight) {
  // Off any form the label has no font to measure its text in (it shows in its form's):
  // it takes its size once it is on one, when it hears of the font.
  if (!FAutoSize || !HasPeer() || ParentForm() == nullptr) return;
  const TSize Size = LabelPeer().MeasureText(FCaption);
  AWidth = Size.Width;
  AHeight = Size.Height;
}

// Image

bool ReadPngSize(std::span<const std::uint8_t> Data, TSize& Size) {
  static constexpr std::uint8_t Signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  static constexpr std::uint8_t HeaderChunk[] = {0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  // Signature, then the header chunk: length 13, type, width and height (big-endian).
  if (Data.size() < 33) return false;
  if (!std::equal(std::begin(Signature), std::end(Signature), Data.begin())) return false;
  if (!std::equal(std::begin(HeaderChunk), std::end(HeaderChunk), Data.begin() + 8)) return false;
  // Each byte is widened before its shift, so the arithmetic stays unsigned. Bytes 0, 0, 1, 44
  // give 300.
  auto ReadUint32 = [&](std::size_t At) {
    return std::uint32_t{Data[At]} << 24 | std::uint32_t{Data[At + 1]} << 16 | std::uint32_t{Data[At + 2]} << 8 |
           std::uint32_t{Data[At + 3]};
  };
  // The 8 signature bytes and the chunk's length and type come first, so the width starts at 16
  // and the height at 20.
  const std::uint32_t Width = ReadUint32(16);
  const std::uint32_t Height = ReadUint32(20);
  constexpr std::uint32_t Largest = 1u << 16;  // far beyond any picture a window shows
  // The limit also makes the casts to int below lossless. Size is written only on success.
  if (Width == 0 || Height == 0 || Width > Largest || Height > Largest) return false;
  Size = {static_cast<int>(Width), static_cast<int>(Height)};
  return true;
}

TImage::TImage(TComponent* AOwner) : TControl(AOwner) {
  SetBounds(0, 0, 105, 105);
  SetPeer(Application().Backend().CreateImagePeer(*this));
}

TImagePeer& TImage::ImagePeer() const { return static_cast<TImagePeer&>(Peer()); }

bool TImage::LoadPicture(std::span<const std::uint8_t> Png) {
  TSize Size;
  // Only the header is checked, and before anything is changed, so a refused picture leaves the
  // old one in place.
  if (!ReadPngSize(Png, Size)) return false;
  FPicture.assign(Png.begin(), Png.end());
  // Must be set before SetBounds, as CanAutoSize reads it.
  FPictureSize = Size;
  ImagePeer().SetPicture(FPicture);
  if (FAutoSize) SetBounds(Left(), Top(), Width(), Height());
  return true;
}

void TImage::SetAutoSize(bool Value) {
  FAutoSize = Value;
  // Switching it off leaves the control at its present size.
  if (FAutoSize) SetBounds(Left(), Top(), Width(), Height());
}

void TImage::SetTransparent(bool Value) {
  FTransparent = Value;
  ImagePeer().SetTransparent(Value);
}

void TImage::CanAutoSize(int& AWidth, int& AHeight) {
  // Until a picture is loaded the control keeps the size it was given.
  if (!FAutoSize || !HasPicture()) return;
  AWidth = FPictureSize.Width;
  AHeight = FPictureSize.Height;
}

// Progress bar

TProgressBar::TProgressBar(TComponent* AOwner) : TControl(AOwner) {
  SetBounds(0, 0, 150, 16);
  SetPeer(Application().Backend().CreateProgressBarPeer(*this));
  // FFilled starts at -1, which no real width equals, so this first call always reaches the peer.
  UpdateBar();
}

TProgressBarPeer& TProgressBar::BarPeer() const { return static_cast<TProgressBarPeer&>(Peer()); }

void TProgressBar::SetMin(int Value) {
  FMin = Value;
  // std::clamp needs its lower bound no greater than the upper. With Max still at 100, setting Min
  // to 150 moves Position to 150 instead of breaking that rule.
  FPosition = std::clamp(FPosition, FMin, std::max(FMin, FMax));
  UpdateBar();
}

void TProgressBar::SetMax(int Value) {
  FMax = Value;
  FPosition = std::clamp(FPosition, FMin, std::max(FMin, FMax));
  UpdateBar();
}

void TProgressBar::SetPosition(int Value) {
  Value = std::clamp(Value, FMin, std::max(FMin, FMax));
  if (Value == FPosition) return;
  FPosition = Value;
  UpdateBar();
}

void TProgressBar::BoundsChanged(bool Resized) {
  TControl::BoundsChanged(Resized);
  // The constructor sets bounds before there is a peer to tell.
  if (Resized && HasPeer()) UpdateBar();
}

void TProgressBar::UpdateBar() {
  // Computed in long long, as the difference of two ints, and its product with the width, may not
  // fit an int. Division rounds down: on a bar 150 pixels wide with range 0 to 1000, positions 327
  // to 333 all fill 49 pixels. An empty or reversed range fills none.
  const long long Range = static_cast<long long>(FMax) - FMin;
  const int Filled =
      Range > 0 ? static_cast<int>((static_cast<long long>(FPosition) - FMin) * Width() / Range) : 0;
  // The width is compared too, since a resized bar needs redrawing even if its filled part is
  // unchanged.
  if (Filled == FFilled && Width() == FFilledOf) return;
  FFilled = Filled;
  FFilledOf = Width();
  BarPeer().SetProgress(Filled, Width());
}

// Panel

TPanel::TPanel(TComponent* AOwner) : TWinControl(AOwner) {
  SetBounds(0, 0, 185, 41);
  SetPeer(Application().Backend().CreatePanelPeer(*this));
}

TPanelPeer& TPanel::PanelPeer() const { return static_cast<TPanelPeer&>(Peer()); }

// Each bevel present takes BevelWidth off every side. Both at width 4 inset by 8: a client area
// from 0,0 to 100,6 becomes 8 to 92 across and, the bottom being held at the top, 8 to 8 down.
TRect TPanel::AlignRect() const {
  int Inset = 0;
  if (FBevelOuter != bvNone) Inset += FBevelWidth;
  if (FBevelInner != bvNone) Inset += FBevelWidth;
  TRect Area = ClientRect();
  Area.Left += Inset;
  Area.Top += Inset;
  Area.Right = std::max(Area.Right - Inset, Area.Left);
  Area.Bottom = std::max(Area.Bottom - Inset, Area.Top);
  return Area;
}

void TPanel::FrameChanged() {
  PanelPeer().FrameChanged();
  // AlignRect depends on the bevels, so aligned controls must be placed again.
  Realign();
}

void TPanel::SetCaption(std::u16string Value) {
  FCaption = std::move(Value);
  // The caption takes no room from aligned controls, so nothing is realigned.
  PanelPeer().FrameChanged();
}

void TPanel::SetBevelOuter(TBevelCut Value) {
  FBevelOuter = Value;
  FrameChanged();
}

void TPanel::SetBevelInner(TBevelCut Value) {
  FBevelInner = Value;
  FrameChanged();
}

void TPanel::SetBevelWidth(int Value) {
  // At least 1; a bevel is removed with bvNone, not with a width of 0.
  FBevelWidth = std::max(Value, 1);
  FrameChanged();
}

void TPanel::SetBorderStyle(TBorderStyle Value) {
  FBorderStyle = Value == bsSingle ? bsSingle : bsNone;
  // The client area moves with the frame, and the controls in it with it.
  ClientOriginChanged();
  FrameChanged();
}

// Button

TButton::TButton(TComponent* AOwner) : TControl(AOwner) {
  SetBounds(0, 0, 75, 25);
  SetPeer(Application().Backend().CreateButtonPeer(*this));
}

TButtonPeer& TButton::ButtonPeer() const { return static_cast<TButtonPeer&>(Peer()); }

void TButton::SetCaption(std::u16string Value) {
  FCaption = std::move(Value);
  ButtonPeer().SetCaption(FCaption);
}

void TButton::SetDefault(bool Value) {
  FDefault = Value;
  ButtonPeer().SetDefault(Value);
}

void TButton::Click() {
  // Set before the handler runs, so that OnClick can still change or clear the form's result.
  if (TForm* Form = ParentForm()) Form->SetModalResult(FModalResult);
  if (FOnClick) FOnClick(this);
}

// Check box

TCheckBox::TCheckBox(TComponent* AOwner) : TControl(AOwner) {
  SetBounds(0, 0, 97, 17);
  SetPeer(Application().Backend().CreateCheckBoxPeer(*this));
}

TCheckBoxPeer& TCheckBox::CheckBoxPeer() const { return static_cast<TCheckBoxPeer&>(Peer()); }

void TCheckBox::SetCaption(std::u16string Value) {
  FCaption = std::move(Value);
  CheckBoxPeer().SetCaption(FCaption);
}

void TCheckBox::SetChecked(bool Value) {
  // Keeps OnClick to real changes, and ends the exchange if a peer reports back the state it was
  // just given.
  if (Value == FChecked) return;
  FChecked = Value;
  CheckBoxPeer().SetChecked(Value);
  if (FOnClick) FOnClick(this);
}

}  // namespace ui

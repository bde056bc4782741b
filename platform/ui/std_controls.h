#pragma once
// The standard controls: label, picture, progress bar, panel, push button, check box.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/ui/controls.h"
#include "platform/ui/forms.h"

namespace ui {

class TLabelPeer;
class TImagePeer;
class TProgressBarPeer;
class TPanelPeer;
class TButtonPeer;
class TCheckBoxPeer;

// One or more lines of text. With AutoSize (the default) the label takes the size of its
// text; its left edge stays where it is.
class TLabel : public TControl {
 public:
  explicit TLabel(TComponent* AOwner);

  const std::u16string& Caption() const { return FCaption; }
  void SetCaption(std::u16string Value);
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool Value);

 protected:
  void CanAutoSize(int& AWidth, int& AHeight) override;
  void FontChanged() override;

 private:
  TLabelPeer& LabelPeer() const;
  void AdjustBounds();

  std::u16string FCaption;
  bool FAutoSize = true;
};

// A picture from PNG data; pixels with alpha show what lies behind them.
class TImage : public TControl {
 public:
  explicit TImage(TComponent* AOwner);

  // Takes a PNG image (any colour type, alpha included). False, and the picture is left
  // as it was, when the data is not a PNG image.
  bool LoadPicture(std::span<const std::uint8_t> Png);
  bool HasPicture() const { return !FPicture.empty(); }
  int PictureWidth() const { return FPictureSize.Width; }
  int PictureHeight() const { return FPictureSize.Height; }
  const std::vector<std::uint8_t>& Picture() const { return FPicture; }

  // With AutoSize the control takes the size of its picture.
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool Value);
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool Value);

 protected:
  void CanAutoSize(int& AWidth, int& AHeight) override;

 private:
  TImagePeer& ImagePeer() const;

  std::vector<std::uint8_t> FPicture;
  TSize FPictureSize;
  bool FAutoSize = false;
  bool FTransparent = false;
};

// The size in pixels a PNG image declares in its header; nothing when Data is not PNG.
bool ReadPngSize(std::span<const std::uint8_t> Data, TSize& Size);

// A horizontal bar that fills from Min to Max as Position grows; Position stays within
// the range. The window system hears of a change only when the filled part would gain or
// lose a pixel, so frequent small steps cost next to nothing.
class TProgressBar : public TControl {
 public:
  explicit TProgressBar(TComponent* AOwner);

  int Min() const { return FMin; }
  int Max() const { return FMax; }
  int Position() const { return FPosition; }
  void SetMin(int Value);
  void SetMax(int Value);
  void SetPosition(int Value);
  // The filled width in pixels, as last given to the window system.
  int FilledWidth() const { return FFilled; }

 protected:
  void BoundsChanged(bool Resized) override;

 private:
  TProgressBarPeer& BarPeer() const;
  void UpdateBar();

  int FMin = 0;
  int FMax = 100;
  int FPosition = 0;
  int FFilled = -1;
  int FFilledOf = -1;
};

enum TBevelCut : std::uint8_t { bvNone, bvLowered, bvRaised, bvSpace };

// A container with an optional one-pixel frame (BorderStyle bsSingle), two bevels inside it
// and a caption in its middle. Aligned controls share the area inside the bevels.
class TPanel : public TWinControl {
 public:
  explicit TPanel(TComponent* AOwner);

  const std::u16string& Caption() const { return FCaption; }
  void SetCaption(std::u16string Value);
  TBevelCut BevelOuter() const { return FBevelOuter; }
  void SetBevelOuter(TBevelCut Value);
  TBevelCut BevelInner() const { return FBevelInner; }
  void SetBevelInner(TBevelCut Value);
  int BevelWidth() const { return FBevelWidth; }
  void SetBevelWidth(int Value);
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle Value);

 protected:
  int BorderSize() const override { return FBorderStyle == bsSingle ? 1 : 0; }
  TRect AlignRect() const override;

 private:
  TPanelPeer& PanelPeer() const;
  void FrameChanged();

  std::u16string FCaption;
  TBevelCut FBevelOuter = bvRaised;
  TBevelCut FBevelInner = bvNone;
  int FBevelWidth = 1;
  TBorderStyle FBorderStyle = bsNone;
};

// A push button. Its caption marks the mnemonic with "&" ("&&" is a plain "&"). Default
// makes Enter click it, Cancel makes Escape click it; a click sets the form's ModalResult
// to the button's.
class TButton : public TControl {
 public:
  explicit TButton(TComponent* AOwner);

  const std::u16string& Caption() const { return FCaption; }
  void SetCaption(std::u16string Value);
  bool Default() const { return FDefault; }
  void SetDefault(bool Value);
  bool Cancel() const { return FCancel; }
  void SetCancel(bool Value) { FCancel = Value; }
  TModalResult ModalResult() const { return FModalResult; }
  void SetModalResult(TModalResult Value) { FModalResult = Value; }
  TNotifyEvent& OnClick() { return FOnClick; }

  // What a click by the user does.
  void Click();

 private:
  TButtonPeer& ButtonPeer() const;

  std::u16string FCaption;
  bool FDefault = false;
  bool FCancel = false;
  TModalResult FModalResult = mrNone;
  TNotifyEvent FOnClick;
};

// A check box with a caption ("&" marks the mnemonic). OnClick fires whenever Checked
// changes, by the user or by code.
class TCheckBox : public TControl {
 public:
  explicit TCheckBox(TComponent* AOwner);

  const std::u16string& Caption() const { return FCaption; }
  void SetCaption(std::u16string Value);
  bool Checked() const { return FChecked; }
  void SetChecked(bool Value);
  TNotifyEvent& OnClick() { return FOnClick; }

 private:
  TCheckBoxPeer& CheckBoxPeer() const;

  std::u16string FCaption;
  bool FChecked = false;
  TNotifyEvent FOnClick;
};

}  // namespace ui

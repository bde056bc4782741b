#pragma once
// Forms: the windows of the program. A form subclass's constructor is its stored
// definition (layout, settings, handler wiring); create it with ui::Create or the
// application's CreateForm so that the creation handler runs after the definition.

#include <cstdint>
#include <initializer_list>
#include <string>

#include "platform/ui/controls.h"

namespace ui {

class TFormPeer;

using TModalResult = int;
constexpr TModalResult mrNone = 0;
constexpr TModalResult mrOk = 1;
constexpr TModalResult mrCancel = 2;
constexpr TModalResult mrAbort = 3;
constexpr TModalResult mrRetry = 4;
constexpr TModalResult mrIgnore = 5;
constexpr TModalResult mrYes = 6;
constexpr TModalResult mrNo = 7;

// Form borders; a panel takes bsNone or bsSingle (a one-pixel frame).
enum TFormBorderStyle : std::uint8_t { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
using TBorderStyle = TFormBorderStyle;

enum TBorderIcon : std::uint8_t { biSystemMenu = 0, biMinimize = 1, biMaximize = 2, biHelp = 3 };

// The buttons of a title bar; biSystemMenu stands for the close button as well.
class TBorderIcons {
 public:
  constexpr TBorderIcons() = default;
  constexpr TBorderIcons(std::initializer_list<TBorderIcon> Icons) {
    for (auto Icon : Icons) FBits = static_cast<std::uint8_t>(FBits | (1u << Icon));
  }
  constexpr bool Contains(TBorderIcon Icon) const { return (FBits >> Icon) & 1u; }
  constexpr bool Empty() const { return FBits == 0; }
  constexpr bool operator==(const TBorderIcons&) const = default;

 private:
  std::uint8_t FBits = 0;
};

enum TPosition : std::uint8_t {
  poDesigned,
  poDefault,
  poDefaultPosOnly,
  poDefaultSizeOnly,
  poScreenCenter,
  poDesktopCenter,
  poMainFormCenter,
  poOwnerFormCenter
};

enum class TDialogKey : std::uint8_t { Return, Escape };

class TForm : public TWinControl {
 public:
  explicit TForm(TComponent* AOwner);
  ~TForm() override;

  // Ends the building of the form: lays it out, fires the first OnResize events, then
  // OnCreate, then shows the form if its definition made it visible.
  void AfterConstruction() override;

  const std::u16string& Caption() const { return FCaption; }
  void SetCaption(std::u16string Value);
  TFormBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TFormBorderStyle Value);
  TBorderIcons BorderIcons() const { return FBorderIcons; }
  void SetBorderIcons(TBorderIcons Value);
  TPosition Position() const { return FPosition; }
  void SetPosition(TPosition Value);
  // The font of the form and its controls; Height negative is the em size in pixels
  // (-11: 8 points at 96 pixels per inch). Default "Tahoma", -11.
  const std::u16string& FontName() const { return FFontName; }
  int FontHeight() const { return FFontHeight; }
  void SetFont(std::u16string Name, int Height);
  // A form's Width and Height are those of its client area; the frame and title bar lie
  // outside it.
  void SetClientWidth(int Value) { SetWidth(Value); }
  void SetClientHeight(int Value) { SetHeight(Value); }
  // A scaled form (the default) was designed for a screen of PixelsPerInch (96 unless set)
  // and, once built from its definition and before its creation handler runs, follows the
  // screen's resolution: the positions and sizes of the form and its controls and the height
  // of its font are multiplied by screen / designed pixels per inch. PixelsPerInch is then
  // the screen's. An unscaled form keeps its pixel sizes on any screen.
  bool Scaled() const { return FScaled; }
  void SetScaled(bool Value) { FScaled = Value; }
  int PixelsPerInch() const { return FPixelsPerInch; }
  void SetPixelsPerInch(int Value) { FPixelsPerInch = Value; }

  // Showing a form that is still being built waits until it is built.
  void SetVisible(bool Value) override;
  // A modal form ends its modal loop with mrCancel; the main form ends the application;
  // any other form hides.
  void Close();
  // Shows the form, runs a modal loop until ModalResult is set (by code or a button), the
  // form is closed or the application is terminated (mrCancel), then hides it. Returns at
  // once with mrCancel once the application has been terminated.
  TModalResult ShowModal();
  TModalResult ModalResult() const { return FModalResult; }
  void SetModalResult(TModalResult Value) { FModalResult = Value; }
  bool Modal() const { return FModal; }
  bool Active() const { return FActive; }

  TNotifyEvent& OnCreate() { return FOnCreate; }
  TNotifyEvent& OnActivate() { return FOnActivate; }
  TNotifyEvent& OnDeactivate() { return FOnDeactivate; }

  // What the window system tells the form (called by backends).
  void NotifyActivated(bool Active);
  void NotifyClientResized(int AWidth, int AHeight);
  void NotifyCloseRequest() { Close(); }
  // Enter clicks the default button, Escape the cancel button. False when there is none.
  bool HandleDialogKey(TDialogKey Key);

  TFormPeer& FormPeer() const;

 protected:
  void BoundsChanged(bool Resized) override;

 private:
  friend class TControl;
  void EnsureCreated();
  void ScaleTo(int ScreenPixelsPerInch);

  bool FLoading = true;
  bool FSyncing = false;
  bool FVisibleRequested = false;
  bool FModal = false;
  bool FActive = false;
  bool FScaled = true;
  int FPixelsPerInch = 96;
  std::u16string FCaption;
  TFormBorderStyle FBorderStyle = bsSizeable;
  TBorderIcons FBorderIcons{biSystemMenu, biMinimize, biMaximize};
  TPosition FPosition = poDefaultPosOnly;
  std::u16string FFontName = u"Tahoma";
  int FFontHeight = -11;
  TModalResult FModalResult = mrNone;
  TNotifyEvent FOnCreate;
  TNotifyEvent FOnActivate;
  TNotifyEvent FOnDeactivate;
};

}  // namespace ui

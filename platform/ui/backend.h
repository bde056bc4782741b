#pragma once
// What a user-interface backend supplies to the backend-neutral classes: the message loop
// and message box, and one peer for each control, form and timer. A neutral object owns
// its peer, keeps every property itself and tells the peer about each change; the peer
// mirrors it in the window system and reports what the user does through the neutral
// object's Notify... and Handle... operations. Peer operations a backend has no use for
// are no-ops here.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>
#include <string>
#include <vector>

#include "platform/ui/application.h"
#include "platform/ui/controls.h"
#include "platform/ui/forms.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/timer.h"
#include "platform/ui/web_browser.h"

namespace ui {

class TControlPeer {
 public:
  virtual ~TControlPeer() = default;
  // Parent is the peer of the new parent control, or null.
  virtual void SetParent(TControlPeer* /*Parent*/) {}
  // Bounds in the parent's native container (the client area offset by the parent's frame).
  virtual void SetBounds(const TRect& /*Bounds*/) {}
  virtual void SetVisible(bool /*Visible*/) {}
  virtual void SetCursor(TCursor /*Cursor*/) {}
  // The font of the form the control is on (Height as TForm::SetFont takes it).
  virtual void SetFont(const std::u16string& /*Name*/, int /*Height*/) {}
  // For containers: the children in keyboard focus order.
  virtual void SetTabList(const std::vector<TControl*>& /*Controls*/) {}
};

class TFormPeer : public TControlPeer {
 public:
  // SetBounds gives the designed position (used with poDesigned) and the client size.
  virtual void SetCaption(const std::u16string& /*Caption*/) {}
  virtual void SetBorder(TFormBorderStyle /*Style*/, TBorderIcons /*Icons*/) {}
  virtual void SetPosition(TPosition /*Position*/) {}
  // Height as the framework counts it: negative for the em size in pixels.
  virtual void SetFont(const std::u16string& /*Name*/, int /*Height*/) {}
  virtual void Show() = 0;
  virtual void Hide() = 0;
  // Shows the form as the modal window of the application; EndModal hides it again.
  virtual void ShowModal() = 0;
  virtual void EndModal() = 0;
  virtual std::uintptr_t Handle() const = 0;
};

class TLabelPeer : public TControlPeer {
 public:
  virtual void SetCaption(const std::u16string& /*Caption*/) {}
  virtual TSize MeasureText(const std::u16string& Text) = 0;
};

class TImagePeer : public TControlPeer {
 public:
  virtual void SetPicture(const std::vector<std::uint8_t>& /*Png*/) {}
  virtual void SetTransparent(bool /*Transparent*/) {}
};

class TProgressBarPeer : public TControlPeer {
 public:
  // Filled of Width pixels are filled; called only when either changed.
  virtual void SetProgress(int /*Filled*/, int /*Width*/) {}
};

class TPanelPeer : public TControlPeer {
 public:
  // Caption, bevels or frame changed; the peer reads them from its panel.
  virtual void FrameChanged() {}
};

class TButtonPeer : public TControlPeer {
 public:
  virtual void SetCaption(const std::u16string& /*Caption*/) {}
  virtual void SetDefault(bool /*Default*/) {}
};

class TCheckBoxPeer : public TControlPeer {
 public:
  virtual void SetCaption(const std::u16string& /*Caption*/) {}
  virtual void SetChecked(bool /*Checked*/) {}
};

class TWebBrowserPeer : public TControlPeer {
 public:
  virtual void Navigate(const std::u16string& Address) = 0;
};

class TTimerPeer {
 public:
  virtual ~TTimerPeer() = default;
  // Start: the first tick Interval ms from now, then every Interval ms until Stop.
  virtual void Start(unsigned Interval) = 0;
  // Stop: no tick after this; stopping a stopped timer does nothing.
  virtual void Stop() = 0;
};

class TApplicationBackend {
 public:
  virtual ~TApplicationBackend() = default;
  virtual void SetTitle(const std::u16string& Title) = 0;
  // The program's icon, the same picture in several sizes, for every window.
  virtual void SetIcon(const std::vector<std::span<const std::uint8_t>>& Pngs) = 0;
  // The same, the sizes decoded; false when the backend does not take pixels (it is then
  // given the PNGs).
  virtual bool SetIconPixels(const std::vector<TPixels>& /*Sizes*/) { return false; }
  // Handles what is pending, without waiting; cheap when nothing is.
  virtual void ProcessMessages() = 0;
  // Waits for something to happen and handles it; false when nothing ever can.
  virtual bool HandleMessage() = 0;
  // The application has been terminated: wake any waiting loop so that it sees it.
  virtual void Terminate() = 0;
  virtual int ShowMessageBox(const std::u16string& Text, const std::u16string& Caption, unsigned Flags) = 0;
  // The screen's resolution in pixels per inch, as the desktop sets it for text.
  virtual int ScreenPixelsPerInch() = 0;

  virtual std::unique_ptr<TFormPeer> CreateFormPeer(TForm& Form) = 0;
  virtual std::unique_ptr<TLabelPeer> CreateLabelPeer(TLabel& Label) = 0;
  virtual std::unique_ptr<TImagePeer> CreateImagePeer(TImage& Image) = 0;
  virtual std::unique_ptr<TProgressBarPeer> CreateProgressBarPeer(TProgressBar& Bar) = 0;
  virtual std::unique_ptr<TPanelPeer> CreatePanelPeer(TPanel& Panel) = 0;
  virtual std::unique_ptr<TButtonPeer> CreateButtonPeer(TButton& Button) = 0;
  virtual std::unique_ptr<TCheckBoxPeer> CreateCheckBoxPeer(TCheckBox& CheckBox) = 0;
  virtual std::unique_ptr<TWebBrowserPeer> CreateWebBrowserPeer(TWebBrowser& Browser) = 0;
  virtual std::unique_ptr<TTimerPeer> CreateTimerPeer(TTimer& Timer) = 0;
};

// Button numbers of a message box, from its flags.
inline bool MessageBoxHasCancel(unsigned Flags) { return (Flags & 0x0F) == MsgBoxOkCancel; }
inline int MessageBoxEscapeResult(unsigned Flags) { return MessageBoxHasCancel(Flags) ? IdCancel : IdOk; }

std::unique_ptr<TApplicationBackend> CreateHeadlessBackend(TApplication& Owner);
std::unique_ptr<TApplicationBackend> CreateNativeBackend(TApplication& Owner);

}  // namespace ui

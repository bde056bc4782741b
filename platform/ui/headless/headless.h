#pragma once
// The headless window system: no display, a virtual clock, and everything the user would
// do scripted by the test. Reach it with ui::headless::System() while a headless
// application exists.
//
// It behaves like a desktop: showing a form activates it once pending messages are
// handled; a modal loop (ShowModal, MessageBox) deactivates the active form and gives
// activation back when it ends; timers fire only as the virtual clock advances, in the
// order they fall due.

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/forms.h"

namespace ui::headless {

struct TMessageBoxRecord {
  std::u16string Text;
  std::u16string Caption;
  unsigned Flags = 0;
  int Result = 0;
  // True when the box ended because the application was terminated (or already was).
  bool EndedByTerminate = false;
};

class THeadlessSystem {
 public:
  virtual ~THeadlessSystem() = default;

  // The virtual clock: milliseconds since the application was created.
  virtual std::uint64_t Now() const = 0;
  // Lets Milliseconds pass on the message loop: handles what is pending, then fires each
  // timer that falls due, in due order, with Now() at its due time. Once the application
  // is terminated no timer fires; the clock still moves.
  virtual void AdvanceTime(std::uint64_t Milliseconds) = 0;

  // The user activates Form (deactivating the active one); OnActivate fires at once.
  virtual void Activate(TForm& Form) = 0;
  // The user switches to another program: the active form is deactivated.
  virtual void Deactivate() = 0;
  virtual TForm* ActiveForm() const = 0;
  // The user closes Form from the window system (title bar, window menu).
  virtual void CloseByUser(TForm& Form) = 0;
  // The user gives Form's client area a new size.
  virtual void ResizeByUser(TForm& Form, int Width, int Height) = 0;
  // The user presses Enter or Escape in Form.
  virtual void PressKey(TForm& Form, TDialogKey Key) = 0;

  // Modal loops. A form shown with ShowModal is activated, then OnShowModal runs (it may
  // click buttons, change controls, advance the clock, terminate). If the loop has not
  // ended then, the next of ModalResults ends it; otherwise the loop waits on the virtual
  // clock, firing timers, until something ends it; with no timer left it ends with
  // mrCancel, as if the user had closed the form.
  std::function<void(TForm& Form)> OnShowModal;
  // Message boxes likewise: OnMessageBox returns the button the user presses, or 0 to leave
  // the box open; then ModalResults; then the timers; with no timer left the box ends as if
  // closed (IDOK for MB_OK, IDCANCEL for MB_OKCANCEL).
  std::function<int(const TMessageBoxRecord& Box)> OnMessageBox;
  std::deque<int> ModalResults;

  // The screen's resolution that scaled forms created from now on are built for.
  int PixelsPerInch = 96;

  // Every message box shown, in order, with its result once it has ended.
  virtual const std::vector<TMessageBoxRecord>& MessageBoxes() const = 0;
  // Every address a web browser was told to navigate to, in order.
  virtual const std::vector<std::u16string>& Navigations() const = 0;
  // Modal loops running now.
  virtual int ModalDepth() const = 0;
};

// The headless window system of the current application, which must be headless.
THeadlessSystem& System();

}  // namespace ui::headless
